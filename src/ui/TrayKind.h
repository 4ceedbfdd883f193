#pragma once

// How the desktop shows tray icons now.
enum class TrayKind {
    None,            // no notification area: the window must stay reachable on its own
    Classic,         // the XEmbed notification area; Qt draws its own balloons
    StatusNotifier,  // a StatusNotifierItem host over D-Bus; balloons are desktop notifications
};

// Whether a StatusNotifierWatcher on the session bus reports a registered host.
bool IsStatusNotifierHostRegistered();
