/*
 * Reports the service's state to systemd; the 0 passed to sd_notify leaves NOTIFY_SOCKET set, so
 * that later calls still find it.
 */
#include "app/ServiceNotification.h"

#include <systemd/sd-daemon.h>

#include <cstdlib>

void NotifyServiceReady() {
    sd_notify(0, "READY=1");
}

void NotifyServiceStopping() {
    sd_notify(0, "STOPPING=1");
}

bool ServiceWantsStatus() {
    return std::getenv("NOTIFY_SOCKET") != nullptr;
}

void NotifyServiceStatus(const std::string& status) {
    sd_notify(0, ("STATUS=" + status).c_str());
}
