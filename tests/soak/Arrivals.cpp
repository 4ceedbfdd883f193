/*
 * The constructor starts a non-blocking inotify watch, and Drain empties its queue into counts per
 * name, so Counts and Complete tell only what the last Drain had read.
 */
#include "Arrivals.h"

#include <sys/inotify.h>
#include <unistd.h>

Arrivals::Arrivals(const std::string& folder) {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0 && inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        close(m_fd);
        m_fd = -1;
    }
}

Arrivals::~Arrivals() {
    if (m_fd >= 0) close(m_fd);
}

void Arrivals::Drain() {
    alignas(inotify_event) char buffer[1 << 16];
    ssize_t count;
    while (m_fd >= 0 && (count = read(m_fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW) m_overflow = true;
            // An overflow event belongs to no file and has no name, so it is not counted.
            if (event->len > 0) ++m_counts[event->name];
            // Events vary in length: len covers the name with its padding.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}
