#include "platform/MessageBox.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/StandardDescriptors.h"

namespace {

std::mutex g_mutex;
MessageBoxHandler g_handler;
std::thread::id g_handlerThread;

}  // namespace

// Every message here stops something the user asked for, so the journal files it as an error.
void WriteMessageToStandardError(const std::string& text) {
    const char* level = IsJournalStream(STDERR_FILENO) ? "<3>" : "";
    std::fprintf(stderr, "%sSorvane: %s\n", level, text.c_str());
    std::fflush(stderr);
}

void ShowMessageBox(const std::string& text) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // A handler may show a window, which no other thread than the installing one may touch.
        if (std::this_thread::get_id() == g_handlerThread) handler = g_handler;
    }
    if (handler)
        handler(text);
    else
        WriteMessageToStandardError(text);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_handlerThread = std::this_thread::get_id();
    return std::exchange(g_handler, std::move(handler));
}
