#pragma once

// How the desktop shows tray icons, decided once at start as Qt decides it.
enum class TrayKind {
    None,            // no notification area: the window must stay reachable on its own
    Classic,         // the XEmbed notification area; Qt draws its own balloons
    StatusNotifier,  // a StatusNotifierItem host over D-Bus; balloons are desktop notifications
};

TrayKind DetectTrayKind();
