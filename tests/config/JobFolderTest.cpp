/*
 * Checks which directory entries count as jobs, where the job folder lies and which names a job
 * may have. The listing test fills a folder with both jobs and near misses and compares the
 * entries in name order. The name test pairs each name with the exact refusal text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/JobFolder.h"
#include "support/TestSupport.h"

TEST(JobFolder, ListsTheRegularIniFilesByNameWithTheirFolders) {
    TempDir dir;
    WriteFile(dir / "b job.ini", "[General]\nSourcePath=/in b\nDestinationPath=/out\n");
    // The key's case and the quotes must not matter, and the missing destination must come back
    // empty rather than drop the job.
    WriteFile(dir / "a.ini", "[General]\nsourcepath=\"/in\"\n");
    WriteFile(dir / "line\nbreak.ini", "");
    WriteFile(dir / ".hidden.ini", "");
    WriteFile(dir / "notes.txt", "");
    WriteFile(dir / ".ini", "");
    WriteFile(dir / "a.ini.12-0", "");
    std::filesystem::create_directories(dir / "folder.ini");
    // A job kept elsewhere, linked in; links that lead to no regular file are no jobs.
    std::filesystem::create_directories(dir / "kept");
    WriteFile(dir / "kept/job.ini", "[General]\nSourcePath=/kept\n");
    // The target is relative, so it is resolved from the folder that holds the link.
    ASSERT_EQ(symlink("kept/job.ini", (dir / "linked.ini").c_str()), 0);
    ASSERT_EQ(symlink("missing.ini", (dir / "dangling.ini").c_str()), 0);
    ASSERT_EQ(symlink("folder.ini", (dir / "folder link.ini").c_str()), 0);

    const std::vector<JobEntry> jobs = ListJobs(dir.Path());
    // Asserted, since the indexing below would run past the end of a shorter list.
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].name, "a");
    EXPECT_EQ(jobs[0].path, dir / "a.ini");
    EXPECT_EQ(jobs[0].sourcePath, "/in");
    EXPECT_EQ(jobs[0].destinationPath, "");
    EXPECT_EQ(jobs[1].name, "b job");
    EXPECT_EQ(jobs[1].sourcePath, "/in b");
    EXPECT_EQ(jobs[1].destinationPath, "/out");
    EXPECT_EQ(jobs[2].name, "line\nbreak");
    EXPECT_EQ(jobs[3].name, "linked");
    // The entry keeps the link's own path, while its folders come from the file the link leads to.
    EXPECT_EQ(jobs[3].path, dir / "linked.ini");
    EXPECT_EQ(jobs[3].sourcePath, "/kept");
    EXPECT_TRUE(ListJobs(dir / "missing").empty());
}

TEST(JobFolder, TheFolderIsSorvaneInTheConfigurationFolder) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string previous = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(GetJobFolder(), "/somewhere/config/sorvane");
    // A variable that was unset is removed again, as an empty one would not be the same state.
    saved ? setenv("XDG_CONFIG_HOME", previous.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

TEST(JobFolder, RefusesNamesThatAreNoPlainFileName) {
    // 251 bytes plus the 4 of ".ini" make 255, the usual longest file name on Linux. The accented
    // name is split in two literals because the hex escape would otherwise swallow the "be" after
    // it.
    const struct {
        std::string name;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {"backup", nullptr},
        {"photos to NAS (daily)", nullptr},
        {"\xC3\xBC"
         "bertragung",
         nullptr},
        {std::string(251, 'x'), nullptr},
        {"", "A job needs a name"},
        {".hidden", "A job's name must not start with \".\""},
        {"..", "A job's name must not start with \".\""},
        {"a/b", "A job's name must not hold \"/\""},
        {"line\nbreak", "A job's name must not hold a control character"},
        {"esc\x1b[31m", "A job's name must not hold a control character"},
        {"del\x7f", "A job's name must not hold a control character"},
        {std::string(252, 'x'), "A job's name must be at most 251 bytes long"},
    };
    for (const auto& c : cases) {
        std::string refusal;
        EXPECT_EQ(IsValidJobName(c.name, refusal), c.refusal == nullptr) << c.name;
        // An accepted name must leave the refusal text empty.
        EXPECT_EQ(refusal, c.refusal ? c.refusal : "") << c.name;
    }
}
