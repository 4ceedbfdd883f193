/*
 * Runs the program as a child process with one command line after another and compares its exit
 * status, standard output and standard error with literal texts, then looks at what the run left
 * on disk. A test builds folders and an ini file below m_dir, calls Run, and reads the result from
 * m_child. The folder lasts through the whole test, while m_child stands for the latest run, so
 * its output has to be checked before Run is called again. Status 0 means success, 1 a refused
 * configuration, 2 refused options and 3 an accepted configuration with a folder that cannot be
 * used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/TestUser.h"

namespace {

// The program run to its end in a fresh folder, as a user would run it from a terminal.
class CheckAndOptionsTest : public testing::Test {
protected:
    // As user when one is given, as root otherwise.
    int Run(const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment = {}, const TestUser* user = nullptr) {
        // The arguments are appended before the user's Command sees the vector, so that the whole
        // command line, program included, runs as that user.
        std::vector<std::string> argv = {SORVANE_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        if (user) argv = user->Command(argv);
        // The empty display variables offer the child no desktop session. LC_ALL=C keeps system
        // error texts in English, which the expected messages contain word for word, as in "No
        // such file or directory".
        std::vector<std::string> env = {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C"};
        env.insert(env.end(), environment.begin(), environment.end());
        // The child runs in m_dir, so that a relative argument such as job.ini is found there. The
        // assignment destroys the previous child, and a reference kept to its output would dangle.
        m_child = std::make_unique<ChildProcess>(argv, m_dir.Path(), env);
        const int status = m_child->Wait();
        // A child that ended by a signal yields -1, which no real exit status equals, so a crash
        // cannot pass for an expected status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The source goes into the file as given, relative or absolute. The destination is named but
    // not created: a test that wants it usable has to make the folder itself. The keys stay in
    // [General], the last section, so a test can append more lines to the file.
    void WriteConfiguration(const std::string& name, const std::string& source) {
        WriteFile(m_dir / name, "[General]\nSourcePath=" + source + "\nDestinationPath=" +
                                    m_dir / "out" + "\nWildCard=*.txt\nScanTime=7\n");
    }

    // Counts the direct entries, subfolders included, without going into them. A folder that does
    // not exist makes directory_iterator throw, which fails the test instead of counting zero.
    std::size_t CountEntries(const std::string& folder) const {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
            ++count;
        return count;
    }

    // Declared before m_child and therefore destroyed after it: the child object is gone before
    // its working folder is.
    TempDir m_dir;
    std::unique_ptr<ChildProcess> m_child;
};

}  // namespace

// The file in/a.txt matches the configuration's wildcard, so a run that went on to scan in spite
// of the refusal would have something to move.
TEST_F(CheckAndOptionsTest, UnknownOptionsAreRefusedWithStatusTwoAndNothingMoves) {
    std::filesystem::create_directories(m_dir / "in");
    WriteFile(m_dir / "in/a.txt", "a");
    WriteConfiguration("job.ini", "in");
    // Unknown options are tried before, between and after the other arguments. The line "--choose
    // --check job.ini" breaks two rules, and the one about excluding options is reported, not the
    // one about the configuration file.
    const struct {
        std::vector<std::string> arguments;
        std::string why;
    } cases[] = {
        {{"--dry-run", "job.ini"}, "unknown option \"--dry-run\""},
        {{"--headless", "-n", "job.ini"}, "unknown option \"-n\""},
        {{"job.ini", "--verbose"}, "unknown option \"--verbose\""},
        {{"--check", "--remove-autostart", "job.ini"},
         "--check, --install-autostart, --remove-autostart and --choose exclude each other"},
        {{"--choose", "--check", "job.ini"},
         "--check, --install-autostart, --remove-autostart and --choose exclude each other"},
        {{"--choose", "job.ini"}, "--choose takes neither a configuration file nor --headless"},
        {{"--choose", "--headless"}, "--choose takes neither a configuration file nor --headless"},
        {{"--choose"}, "--choose needs the desktop program, sorvane-desktop"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.arguments), 2) << c.why;
        // The whole of standard error is compared, so the reason and the usage have to come once,
        // on one line, with nothing else around them.
        EXPECT_EQ(m_child->Errors(),
                  "Sorvane: " + c.why +
                      ". Usage: sorvane [--headless | --check | --install-autostart | "
                      "--remove-autostart] CONFIG.ini | sorvane-desktop --choose\n");
        EXPECT_TRUE(m_child->Lines().empty()) << c.why;
        EXPECT_TRUE(FileExists(m_dir / "in/a.txt")) << c.why;
        EXPECT_FALSE(FileExists(m_dir / "out")) << c.why;
    }
}

TEST_F(CheckAndOptionsTest, CheckListsFiftyWantedNamesAndTheCountOfTenThousandInUnderASecond) {
    std::filesystem::create_directories(m_dir / "in");
    // These 10000 files are the ones to be counted. The three entries made next must stay out of
    // the count, each for another reason: other.dat misses the wildcard, keep-me.txt is excluded,
    // and folder.txt matches by name but is a folder.
    for (int i = 0; i < 10000; ++i) WriteFile(m_dir / ("in/file" + std::to_string(i) + ".txt"), "");
    WriteFile(m_dir / "in/other.dat", "");
    WriteFile(m_dir / "in/keep-me.txt", "");
    std::filesystem::create_directories(m_dir / "in/folder.txt");
    WriteConfiguration("job.ini", m_dir / "in");
    // ReadFile is an argument and so is done before WriteFile starts, which lets the file be
    // extended in place.
    WriteFile(m_dir / "job.ini",
              ReadFile(m_dir / "job.ini") + "Exclude=keep*.txt|*.part\nOnConflict=Skip\n");

    // The clock starts after the files are made and covers the whole run of the child, from its
    // start to its end.
    const auto start = std::chrono::steady_clock::now();
    // The status is 3 because the destination folder is missing; the source can be used, so its
    // files are listed all the same.
    EXPECT_EQ(Run({"--check", "job.ini"}), 3) << m_child->Errors();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(1));

    const std::vector<std::string>& lines = m_child->Lines();
    // The 19 lines ahead of the names. Keys missing from the file appear with the values in
    // effect, such as SettleTime=2, and "Skip" comes back as "skip".
    const std::vector<std::string> head = {
        "Configuration file \"" + m_dir / "job.ini" + "\" is accepted",
        "[General]",
        "SourcePath=" + m_dir / "in",
        "DestinationPath=" + m_dir / "out",
        "WildCard=*.txt",
        "ScanTime=7",
        "SettleTime=2",
        "Watch=0",
        "Exclude=keep*.txt|*.part",
        "Recursive=0",
        "DestinationSubfolder=",
        "OnConflict=skip",
        "QuietIdle=0",
        "Notify=every",
        "LogFileEnabled=0",
        "LogFileName=",
        "LogFileDirectory=",
        "The destination path \"" + m_dir / "out" +
            "\" is not accessible. Reason: No such file or directory (opening the folder)",
        "Files the next scan would move from \"" + m_dir / "in" + "\":",
    };
    // 19 head lines, 50 names and the count make 70. This has to be an ASSERT, because the lines
    // are indexed below.
    ASSERT_EQ(lines.size(), head.size() + 50 + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(head.size())), head);
    // Which 50 of the names are listed, and in what order, is left open. The prefix still tells
    // the wanted files from the rest: "  folder.txt" and "  keep-me.txt" do not begin with "
    // file".
    for (std::size_t i = head.size(); i < head.size() + 50; ++i)
        EXPECT_TRUE(lines[i].rfind("  file", 0) == 0 && lines[i].ends_with(".txt")) << lines[i];
    EXPECT_EQ(lines.back(), "10000 file(s), the first 50 listed");
    EXPECT_EQ(m_child->Errors(), "");
    // The 10000 files plus other.dat, keep-me.txt and folder.txt: the check has moved nothing.
    EXPECT_EQ(CountEntries(m_dir / "in"), 10003u);
    EXPECT_FALSE(FileExists(m_dir / "out"));
}

// Names and values are other users' to choose: each is printed escaped, as the event lines are,
// so none can forge a line, steer root's terminal, or print as another name.
TEST_F(CheckAndOptionsTest, CheckEscapesNamesAndValues) {
    // The folder's real name holds one backslash, in\box; the output is expected to show two.
    const std::string source = m_dir / "in\\box";
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(m_dir / "out");
    // The first name would erase its terminal line and write over it, the second would add a false
    // count line. The third holds a real backslash followed by n; doubling the backslash keeps it
    // apart from an escaped line feed.
    const struct {
        std::string name, shown;
    } cases[] = {
        {"x\x1b[2K\r  forged.txt", "  x\\x1b[2K\\r  forged.txt"},
        {"y\n0 file(s)\n.txt", "  y\\n0 file(s)\\n.txt"},
        {"back\\nslash.txt", "  back\\\\nslash.txt"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        WriteFile(source + "/" + c.name, "");
        expected.push_back(c.shown);
    }
    WriteConfiguration("job.ini", source);

    EXPECT_EQ(Run({"--check", "job.ini"}), 0) << m_child->Errors();
    const std::vector<std::string>& lines = m_child->Lines();
    // The same 19 head lines as in a check with a missing destination, then the three names and
    // the count, 23 in all. A raw line feed let through from a name would make the number wrong.
    ASSERT_EQ(lines.size(), 19u + std::size(cases) + 1);
    EXPECT_EQ(lines[2], "SourcePath=" + m_dir / "in\\\\box");
    EXPECT_EQ(lines[18], "Files the next scan would move from \"" + m_dir / "in\\\\box\":");
    // Cuts off the head and the count line. Both lists are then sorted, since the order of the
    // listing is not part of what is tested.
    std::vector<std::string> listed(lines.begin() + 19, lines.end() - 1);
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(lines.back(), "3 file(s)");
}

TEST_F(CheckAndOptionsTest, CheckReadsAsAStartDoes) {
    std::filesystem::create_directories(m_dir / "in");
    std::filesystem::create_directories(m_dir / "elsewhere/sub");
    std::filesystem::create_directories(m_dir / "out");
    WriteFile(m_dir / "in/a.txt", "");
    WriteFile(m_dir / "in/b.txt", "");
    WriteConfiguration("elsewhere/job.ini", m_dir / "in");
    WriteConfiguration("gone.ini", m_dir / "gone");
    WriteFile(m_dir / "bad.ini", "[General]\nSourcePath=in\nDestinationPath=out\nWildCard=*.*\n");
    // The link leads to elsewhere/sub, so the system resolves link/../job.ini to
    // elsewhere/job.ini. Merely striking out "link/.." from the text would give job.ini in m_dir,
    // which does not exist.
    std::filesystem::create_directory_symlink(m_dir / "elsewhere/sub", m_dir / "link");
    // A missing source still counts as an accepted configuration, with status 3, and its complaint
    // is the last line because no file list follows. The refused ones give status 1 and leave
    // standard output empty.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string first;  // the first line on standard output
        std::string last;   // its last line
        std::string errors;
    } cases[] = {
        {{"--check", "link/../job.ini"},
         0,
         "Configuration file \"" + m_dir / "elsewhere/job.ini" + "\" is accepted",
         "2 file(s)",
         ""},
        {{"--check", "gone.ini"},
         3,
         "Configuration file \"" + m_dir / "gone.ini" + "\" is accepted",
         "The source path \"" + m_dir / "gone" +
             "\" is not accessible. Reason: No such file or directory (opening the folder)",
         ""},
        {{"--check", "bad.ini"},
         1,
         "",
         "",
         "Sorvane: A valid WildCard must be specified in the [General] section of the "
         "configuration file. Note *.* is NOT a valid wildcard.\n"},
        {{"--check", "missing.ini"},
         1,
         "",
         "",
         "Sorvane: Unable to open the specified configuration file \"" + m_dir / "missing.ini" +
             "\"\n"},
        {{"--check"},
         1,
         "",
         "",
         "Sorvane: A Configuration file must be specified on the command line.\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.arguments), c.status) << c.arguments.back();
        const std::vector<std::string>& lines = m_child->Lines();
        // The test for emptiness comes first because front() and back() on an empty vector are
        // undefined; a silent run compares as "".
        EXPECT_EQ(lines.empty() ? "" : lines.front(), c.first);
        EXPECT_EQ(lines.empty() ? "" : lines.back(), c.last);
        EXPECT_EQ(m_child->Errors(), c.errors);
    }
    EXPECT_EQ(CountEntries(m_dir / "in"), 2u);
}

TEST_F(CheckAndOptionsTest, AutostartEntryIsWrittenAndRemoved) {
    // The source folder is not created, yet the entry is installed: the configuration has to be
    // valid for that, but its folders need not exist.
    WriteConfiguration("job.ini", m_dir / "in");
    // Keeps the entry inside the test's folder, away from the autostart folder of whoever runs the
    // tests.
    const std::string configHome = "XDG_CONFIG_HOME=" + m_dir / "config";
    const std::string autostart = m_dir / "config/autostart";

    EXPECT_EQ(Run({"--install-autostart", "job.ini"}, {configHome}), 0) << m_child->Errors();
    // The entry's name holds the configuration's and a hash of its path.
    ASSERT_EQ(CountEntries(autostart), 1u);
    const std::string entry = std::filesystem::directory_iterator(autostart)->path();
    EXPECT_EQ(entry.substr(0, (autostart + "/sorvane-job-").size()), autostart + "/sorvane-job-");
    // The 16 characters more are the hash between "sorvane-job-" and ".desktop".
    EXPECT_EQ(entry.size(), (autostart + "/sorvane-job-.desktop").size() + 16);
    EXPECT_EQ(m_child->Lines(), std::vector<std::string>{"Autostart entry \"" + entry +
                                                         "\" written: Sorvane starts with \"" +
                                                         m_dir / "job.ini" + "\" at login"});
    const std::string text = ReadFile(entry);
    // The line feeds at both ends make this match a whole line, with program and configuration
    // each in quotes and the configuration given by its full path.
    EXPECT_NE(
        text.find("\nExec=\"" + std::string(SORVANE_BINARY) + "\" \"" + m_dir / "job.ini" + "\"\n"),
        std::string::npos)
        << text;

    EXPECT_EQ(Run({"--remove-autostart", "job.ini"}, {configHome}), 0);
    EXPECT_EQ(m_child->Lines(),
              std::vector<std::string>{"Autostart entry \"" + entry + "\" removed"});
    EXPECT_FALSE(FileExists(entry));
    // Removing an entry that is already gone is a success too, with a message of its own.
    EXPECT_EQ(Run({"--remove-autostart", "job.ini"}, {configHome}), 0);
    EXPECT_EQ(m_child->Lines(),
              std::vector<std::string>{"No autostart entry \"" + entry + "\" to remove"});

    WriteFile(m_dir / "bad.ini", "[General]\nWildCard=*.txt\n");
    EXPECT_EQ(Run({"--install-autostart", "bad.ini"}, {configHome}), 1);
    EXPECT_EQ(m_child->Errors(),
              "Sorvane: A SourcePath must be specified in the [General] "
              "section of the configuration file\n");
    // The refused configuration has left no entry behind. The autostart folder itself outlives the
    // removal, or the count would throw.
    EXPECT_EQ(CountEntries(autostart), 0u);
}

// --check answers for the user who runs it, as a scan would go for that user: a folder the user
// cannot use is named with the reason the scan would meet, no names are listed from a source
// that cannot be used, and the status is 3.
TEST_F(CheckAndOptionsTest, CheckTellsTheUserWhichFolderAScanCouldNotUseAndWhy) {
    const TestUser user;
    if (!user.Created()) GTEST_SKIP() << user.Reason();
    // The other user has to pass through this folder to reach the configuration and the folders
    // below it.
    ASSERT_EQ(chmod(m_dir.Path().c_str(), 0755), 0);
    const std::string mine = m_dir / "mine", alsoMine = m_dir / "also-mine";
    const std::string rootOnly = m_dir / "root-only", rootsToRead = m_dir / "roots-to-read";
    const std::string gone = m_dir / "gone";
    for (const std::string& folder : {mine, alsoMine}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(chown(folder.c_str(), user.Uid(), user.Gid()), 0);
    }
    // The two folders stay with the user running the test. Mode 0700 shuts the other user out
    // altogether; 0755 lets that user list and read, but removing a file takes write permission on
    // its folder, which a move needs.
    ASSERT_EQ(mkdir(rootOnly.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(rootsToRead.c_str(), 0755), 0);
    WriteFile(mine + "/a.txt", "");
    WriteFile(rootsToRead + "/b.txt", "");
    const auto notAccessible = [](const char* what, const std::string& path, const char* why) {
        return std::string("The ") + what + " \"" + path + "\" is not accessible. Reason: " + why;
    };
    const std::string accessible = "The destination path \"" + alsoMine + "\" is accessible";
    // The folder lines are expected in the order destination, source, log folder, where a usable
    // source gets no line. An unusable source suppresses the file list; an unusable destination or
    // log folder does not, though the status is 3 in each of these cases.
    const struct {
        const char* what;
        std::string source, destination, more;
        int status;
        std::vector<std::string> folders;  // the lines that tell of the folders, in order
        std::vector<std::string> listed;   // the file list, when there is one
    } cases[] = {
        {"all well", mine, alsoMine, "", 0, {accessible}, {"  a.txt", "1 file(s)"}},
        {"a destination only root may enter",
         mine,
         rootOnly,
         "",
         3,
         {notAccessible("destination path", rootOnly, "Permission denied (writing in the folder)")},
         {"  a.txt", "1 file(s)"}},
        {"a missing source",
         gone,
         alsoMine,
         "",
         3,
         {accessible,
          notAccessible("source path", gone, "No such file or directory (opening the folder)")},
         {}},
        {"a source only root may list",
         rootOnly,
         alsoMine,
         "",
         3,
         {accessible,
          notAccessible("source path", rootOnly, "Permission denied (opening the folder)")},
         {}},
        {"a source whose files only root may remove",
         rootsToRead,
         alsoMine,
         "",
         3,
         {accessible, notAccessible("source path", rootsToRead,
                                    "Permission denied (removing files from the folder)")},
         {}},
        {"a log folder only root may enter",
         mine,
         alsoMine,
         "LogFileEnabled=1\nLogFileName=sorvane.log\nLogFileDirectory=" + rootOnly + "\n",
         3,
         {accessible,
          notAccessible("log folder", rootOnly, "Permission denied (writing in the folder)")},
         {"  a.txt", "1 file(s)"}},
    };
    for (const auto& c : cases) {
        WriteFile(m_dir / "job.ini", "[General]\nSourcePath=" + c.source + "\nDestinationPath=" +
                                         c.destination + "\nWildCard=*.txt\nScanTime=7\n" + c.more);
        EXPECT_EQ(Run({"--check", "job.ini"}, {}, &user), c.status) << c.what << m_child->Errors();
        const std::vector<std::string>& lines = m_child->Lines();
        std::vector<std::string> folders;
        // Both phrases are needed, as " is accessible" does not occur within " is not accessible".
        // The lines keep their order, so the comparison covers that as well.
        for (const std::string& line : lines)
            if (line.find(" is accessible") != std::string::npos ||
                line.find(" is not accessible") != std::string::npos)
                folders.push_back(line);
        EXPECT_EQ(folders, c.folders) << c.what;
        const std::string heading = "Files the next scan would move from \"" + c.source + "\":";
        const auto at = std::find(lines.begin(), lines.end(), heading);
        // Without the heading there is no file list, which matches the empty lists of the unusable
        // sources. Otherwise everything after the heading counts, down to the number of files.
        EXPECT_EQ(at == lines.end() ? std::vector<std::string>{}
                                    : std::vector<std::string>(at + 1, lines.end()),
                  c.listed)
            << c.what;
        EXPECT_EQ(m_child->Errors(), "") << c.what;
    }
    EXPECT_TRUE(FileExists(mine + "/a.txt") && FileExists(rootsToRead + "/b.txt"));
}

// A refusal names the key of the file that is likely a typo of the key it misses; a key that is
// far from it is no typo, and letter case alone makes no other key.
TEST_F(CheckAndOptionsTest, ARefusalNamesTheKeyTheFileHasInsteadOfTheMissingOne) {
    const std::string wildCard =
        "A valid WildCard must be specified in the [General] section of the configuration file. "
        "Note *.* is NOT a valid wildcard.";
    // This text ends without a full stop, unlike the wildcard one, so the cases that expect a hint
    // put "." between it and the typo text, which begins with a space.
    const auto required = [](const char* key) {
        return std::string("A ") + key +
               " must be specified in the [General] section of the configuration file";
    };
    const auto typo = [](const char* has, const char* key) {
        return std::string(" The file has \"") + has + "\": is it a typo of \"" + key + "\"?";
    };
    const std::string paths = "SourcePath=in\nDestinationPath=out\n";
    // A dropped letter, swapped letters and an added one still count as typos, even two swaps in
    // "DestinatoinPaht". "Wild" and "Source" are each four letters short of their key and get no
    // hint. With both Pattern and WildCards in the file, the nearer one is named, not the first.
    const struct {
        std::string keys;
        std::string refusal;
    } cases[] = {
        {paths + "WildCrd=*.txt\n", wildCard + typo("WildCrd", "WildCard")},
        {paths + "wildcrad=*.txt\n", wildCard + typo("wildcrad", "WildCard")},
        {paths + "Pattern=*.txt\nWildCards=*.txt\n", wildCard + typo("WildCards", "WildCard")},
        {"SourcePth=in\nDestinationPath=out\nWildCard=*.txt\n",
         required("SourcePath") + "." + typo("SourcePth", "SourcePath")},
        {"SourcePath=in\nDestinatoinPaht=out\nWildCard=*.txt\n",
         required("DestinationPath") + "." + typo("DestinatoinPaht", "DestinationPath")},
        {paths + "WildCard=*.txt\nLogFileEnabled=1\nLogFileName=s.log\nLogFileDirectry=log\n",
         required("valid LogFileDirectory") + "." + typo("LogFileDirectry", "LogFileDirectory")},
        {paths + "Pattern=*.txt\n", wildCard},
        {paths + "Wild=*.txt\n", wildCard},
        {"Source=in\nDestinationPath=out\nWildCard=*.txt\n", required("SourcePath")},
    };
    for (const auto& c : cases) {
        WriteFile(m_dir / "job.ini", "[General]\n" + c.keys);
        EXPECT_EQ(Run({"--check", "job.ini"}), 1) << c.keys;
        EXPECT_EQ(m_child->Errors(), "Sorvane: " + c.refusal + "\n") << c.keys;
    }
    WriteFile(m_dir / "job.ini", "[General]\n" + paths + "wildcard=*.txt\n");
    // Neither in nor out exists here, so success cannot be expected; what matters is that the
    // status is not the 1 of a refusal. The value must then appear under the key's usual spelling,
    // WildCard.
    EXPECT_NE(Run({"--check", "job.ini"}), 1) << m_child->Errors();
    EXPECT_TRUE(std::find(m_child->Lines().begin(), m_child->Lines().end(), "WildCard=*.txt") !=
                m_child->Lines().end());
}
