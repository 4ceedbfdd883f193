#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <iostream>
#include <string>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

// SIGTERM while 20,000 small files wait to be copied to another file system: the program ends
// between two files or abandons the copy under way, exits 0, and every file is whole in
// exactly one of the two folders.
TEST(ShutdownTest, LongCycleAcrossFileSystemsEndsPromptly) {
    constexpr int kFiles = 20000;
    TempDir onExt4("/tmp");
    TempDir onTmpfs("/dev/shm");
    const std::string source = onExt4 / "in";
    const std::string destination = onTmpfs / "out";
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(destination.c_str(), 0755), 0);
    for (int i = 0; i < kFiles; ++i)
        WriteFile(source + "/" + std::to_string(i), "content " + std::to_string(i));
    WriteFile(onExt4 / "move.ini", "[General]\nSourcePath=" + source +
                                       "\nDestinationPath=" + destination +
                                       "\nWildCard=*\nScanTime=3600\n"
                                       "SettleTime=0\n");
    ChildProcess program({SORVANE_BINARY, "--headless", "move.ini"}, onExt4.Path(), {"LC_ALL=C"});
    // Lines come in batches: a read may bring more than were waited for.
    ASSERT_GE(program.WaitForLines(6 + 1 + 200).size(), 6u + 1 + 200) << program.Errors();

    const auto signalled = std::chrono::steady_clock::now();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - signalled;
    std::cout << "SIGTERM to exit: " << took.count() << " s\n";
    RecordProperty("seconds_to_exit", std::to_string(took.count()));

    EXPECT_EQ(program.Lines().back().find("Sorvane shutdown") != std::string::npos, true);
    int moved = 0;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = std::to_string(i);
        const bool inSource = FileExists(source + "/" + name);
        const bool inDestination = FileExists(destination + "/" + name);
        ASSERT_NE(inSource, inDestination) << name;
        const std::string& where = inSource ? source : destination;
        ASSERT_EQ(ReadFile(where + "/" + name), "content " + name);
        moved += inDestination;
    }
    EXPECT_LT(moved, kFiles) << "the cycle was not cut short";
}

}  // namespace
