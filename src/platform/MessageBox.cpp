#include "platform/MessageBox.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/StandardDescriptors.h"

namespace {

std::mutex g_mutex;
MessageBoxHandler g_handler;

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
