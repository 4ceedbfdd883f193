#pragma once

#include <string>

// Where a warning's balloon goes: the tray icon of the main window. Called on the reporting
// thread, so an implementation must not wait for the user-interface thread.
class IBalloonSink {
public:
    virtual ~IBalloonSink() = default;
    virtual int ShowBalloon(const std::string& title, const std::string& text,
                            unsigned timeout) = 0;
};
