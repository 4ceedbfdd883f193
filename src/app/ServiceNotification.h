#pragma once

#include <string>

// Tells systemd, through the socket in $NOTIFY_SOCKET, where a Type=notify service stands.
// Without that variable, as outside systemd, nothing is sent.

// The worker runs: start-up is over ("READY=1").
void NotifyServiceReady();

// The shutdown has begun ("STOPPING=1").
void NotifyServiceStopping();

// Whether systemd listens, so that the status is worth sending.
bool ServiceWantsStatus();

// What the service is doing, for `systemctl status` ("STATUS=<status>"): one line.
void NotifyServiceStatus(const std::string& status);
