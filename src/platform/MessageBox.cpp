#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
MessageBoxHandler g_handler;

}  // namespace

void WriteMessageToStandardError(const std::string& text) {
    std::fprintf(stderr, "Sorvane: %s\n", text.c_str());
    std::fflush(stderr);
}

void ShowMessageBox(const std::string& text) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_handler;
    }
    if (handler)
        handler(text);
    else
        WriteMessageToStandardError(text);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::exchange(g_handler, std::move(handler));
}
