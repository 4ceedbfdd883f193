#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/MessageBox.h"

// A handler may show a window, which only the thread that installed it may touch: a message from
// another thread goes to standard error instead.
TEST(MessageBox, HandlerIsCalledOnlyOnTheThreadThatInstalledIt) {
    std::vector<std::string> shown;
    std::vector<std::thread::id> threads;
    const MessageBoxHandler saved = SetMessageBoxHandler([&](const std::string& text) {
        shown.push_back(text);
        threads.push_back(std::this_thread::get_id());
    });
    testing::internal::CaptureStderr();
    ShowMessageBox("from the installing thread");
    std::thread other([] { ShowMessageBox("from another thread"); });
    other.join();
    const std::string standardError = testing::internal::GetCapturedStderr();
    SetMessageBoxHandler(saved);

    EXPECT_EQ(shown, std::vector<std::string>{"from the installing thread"});
    EXPECT_EQ(threads, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(standardError, "Sorvane: from another thread\n");
}
