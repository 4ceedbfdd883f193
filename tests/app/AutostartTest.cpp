/*
 * Tests how autostart entries are named, written and removed, with the configuration folder
 * pointed at made-up or temporary places. The content tests either match the Exec line literally
 * or pass the entry through ReadDesktopEntry and then SplitExec, which undo the two layers of
 * escaping in the reverse order of writing. Capture runs an install or a removal and hands back
 * its status, standard output and message box texts together. The hostile folder names go through
 * both the bare text generation and the full round trip of install, read and remove. The
 * environment belongs to the whole process, so each change to it is held by a ScopedEnvironment.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/Autostart.h"
#include "app/CCommandLineInfo.h"
#include "app/Escaped.h"
#include "platform/MessageBox.h"
#include "platform/SysCalls.h"
#include "support/TestSupport.h"

namespace {

// Sets an environment variable for the test's length, or unsets it with nullptr.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        // The old value is copied, because the pointer from getenv may no longer hold it once
        // setenv or unsetenv has run.
        if (const char* old = getenv(name)) m_old = old, m_bHadOld = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (m_bHadOld)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* m_name;
    std::string m_old;
    // Tells a variable that was set but empty from one that was not set, which must be unset again
    // rather than set to "".
    bool m_bHadOld = false;
};

}  // namespace

// The name is built from the file name without ".ini", with unsuitable characters turned into "_",
// and 16 hex digits that depend on the configuration's path but not on the configuration home. So
// "my job\n$(x).ini" gives "my_job___x_": the blank, the newline, "$", "(" and ")" become one "_"
// each. Another extension stays in the name, as does ".ini" when nothing stands before it. A
// relative XDG_CONFIG_HOME counts as unset, and without HOME as well the path is empty.
TEST(Autostart, EntryPathFollowsXdgConfigHome) {
    const struct {
        const char* configHome;
        const char* home;
        const char* configuration;
        std::string expected;
    } cases[] = {
        {"/cfg", "/home/u", "/etc/sorvane/job.ini",
         "/cfg/autostart/sorvane-job-4b5da5019ebd9133.desktop"},
        {nullptr, "/home/u", "/x/job.ini",
         "/home/u/.config/autostart/sorvane-job-4135197a0c36afd2.desktop"},
        {"relative", "/home/u", "/x/job.ini",
         "/home/u/.config/autostart/sorvane-job-4135197a0c36afd2.desktop"},
        {"/cfg", "/home/u", "/x/scans.conf",
         "/cfg/autostart/sorvane-scans.conf-87afbb51e487a3b5.desktop"},
        {"/cfg", "/home/u", "/x/.ini", "/cfg/autostart/sorvane-.ini-e788c33bb3444e03.desktop"},
        {"/cfg", "/home/u", "/x/my job\n$(x).ini",
         "/cfg/autostart/sorvane-my_job___x_-25b334fefc5534f7.desktop"},
        {nullptr, nullptr, "/x/job.ini", ""},
    };
    for (const auto& c : cases) {
        // Both guards end with the iteration, so no case sees the variables of the one before.
        ScopedEnvironment configHome("XDG_CONFIG_HOME", c.configHome);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(GetAutostartEntryPath(c.configuration), c.expected) << c.configuration;
    }
}

// A long name is cut to its first 64 bytes, so that the entry's name stays a name.
TEST(Autostart, EntryNameKeepsTheStartOfALongName) {
    ScopedEnvironment configHome("XDG_CONFIG_HOME", "/cfg");
    const std::string path = GetAutostartEntryPath("/x/" + std::string(300, 'j') + ".ini");
    const std::string start = "/cfg/autostart/sorvane-" + std::string(64, 'j') + "-";
    EXPECT_EQ(path.substr(0, start.size()), start);
    // After the cut name and its "-" come just the 16 hex digits and the extension, however long
    // the file name was.
    EXPECT_EQ(path.size(), start.size() + 16 + std::string(".desktop").size());
}

// Two configurations of one name, in two folders, have an entry each.
TEST(Autostart, ConfigurationsOfOneNameHaveAnEntryEach) {
    ScopedEnvironment configHome("XDG_CONFIG_HOME", "/cfg");
    EXPECT_NE(GetAutostartEntryPath("/a/scan.ini"), GetAutostartEntryPath("/b/scan.ini"));
    // The same path must give the same name each time, since a removal finds the entry by
    // computing its name again.
    EXPECT_EQ(GetAutostartEntryPath("/a/scan.ini"), GetAutostartEntryPath("/a/scan.ini"));
}

// Two escapings lie on top of each other: the quoting inside Exec, then that of string values in
// the key file. A quote becomes \" and then \\", and one backslash becomes two and then four. A
// "%" is doubled instead, because a single one would start a field code.
TEST(Autostart, ExecLineQuotesEachArgument) {
    const struct {
        const char* configuration;
        const char* exec;
    } cases[] = {
        {"/srv/job.ini", R"(Exec="/usr/bin/sorvane" "/srv/job.ini")"},
        {"/srv/my jobs/a.ini", R"(Exec="/usr/bin/sorvane" "/srv/my jobs/a.ini")"},
        {"/srv/100%/a.ini", R"(Exec="/usr/bin/sorvane" "/srv/100%%/a.ini")"},
        {R"(/srv/"q"/a.ini)", R"(Exec="/usr/bin/sorvane" "/srv/\\"q\\"/a.ini")"},
        {"/srv/$HOME`x`/a.ini", R"(Exec="/usr/bin/sorvane" "/srv/\\$HOME\\`x\\`/a.ini")"},
        {R"(/srv/back\slash.ini)", R"(Exec="/usr/bin/sorvane" "/srv/back\\\\slash.ini")"},
    };
    for (const auto& c : cases) {
        const std::string entry = MakeAutostartEntry("/usr/bin/sorvane", c.configuration);
        // The newlines on both sides make this match a whole line, so nothing may stand before
        // Exec= or after the last quote.
        EXPECT_NE(entry.find(std::string("\n") + c.exec + "\n"), std::string::npos)
            << c.configuration << "\n"
            << entry;
        // Searching backwards from position 0 can match at the very start only, which makes this a
        // prefix test.
        EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
    }
}

namespace {

// What a desktop reads from an entry: each key of [Desktop Entry], as often as it appears, with
// its string value unescaped. A line it cannot read is kept under the key "?".
std::multimap<std::string, std::string> ReadDesktopEntry(const std::string& text) {
    // A multimap keeps repeated keys, so a second Exec smuggled in by a path raises the count
    // instead of replacing the first or being lost.
    std::multimap<std::string, std::string> keys;
    std::string group;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            group = line;
            continue;
        }
        const std::size_t equals = line.find('=');
        // A line without "=" or outside the main group goes under "?", which ExpectEntryStarts
        // wants absent; a path that breaks out of its line is thus noticed even if it forms no
        // key.
        if (group != "[Desktop Entry]" || equals == std::string::npos) {
            keys.emplace("?", line);
            continue;
        }
        std::string value;
        for (std::size_t i = equals + 1; i < line.size(); ++i) {
            // A backslash at the very end of the line has nothing to escape and is kept as it is.
            if (line[i] != '\\' || i + 1 == line.size()) {
                value += line[i];
                continue;
            }
            // The escaped character is consumed here, so a doubled backslash before "n" yields a
            // backslash and an "n", not a newline. From \\$HOME this leaves \$HOME, whose last
            // backslash is for SplitExec to remove.
            const char escaped = line[++i];
            value += escaped == 'n'   ? '\n'
                     : escaped == 'r' ? '\r'
                     : escaped == 't' ? '\t'
                     : escaped == 's' ? ' '
                                      : escaped;
        }
        // Blanks between the key and "=" are dropped from the key; blanks after "=" stay in the
        // value.
        keys.emplace(line.substr(0, line.find_last_not_of(' ', equals - 1) + 1), value);
    }
    return keys;
}

// The arguments of an unescaped Exec value: quoted ones with \", \`, \$ and \\ for those
// characters, "%%" for "%". An argument with any other field code is kept as "?".
std::vector<std::string> SplitExec(const std::string& exec) {
    std::vector<std::string> arguments;
    // The header does not advance i; each branch below moves it past what it has read.
    for (std::size_t i = 0; i < exec.size();) {
        if (exec[i] == ' ') {
            ++i;
            continue;
        }
        std::string argument;
        if (exec[i] == '"') {
            // A backslash takes the next character along unread, so an escaped quote does not end
            // the argument.
            for (++i; i < exec.size() && exec[i] != '"'; ++i)
                argument += exec[i] == '\\' ? exec[++i] : exec[i];
            ++i;
        } else {
            for (; i < exec.size() && exec[i] != ' '; ++i) argument += exec[i];
        }
        std::string codes;
        for (std::size_t j = 0; j < argument.size(); ++j) {
            // The second "%" of a pair is consumed by ++j, so "100%%u" becomes "100%u". A "%" at
            // the end or before another character gives up the whole list for a single "?", which
            // cannot equal the two arguments that ExpectEntryStarts compares with.
            if (argument[j] == '%' && (j + 1 == argument.size() || argument[++j] != '%'))
                return {"?"};
            codes += argument[j];
        }
        arguments.push_back(codes);
    }
    return arguments;
}

// An entry as a desktop reads it: exactly one Exec, which starts the binary with the
// configuration, and the configuration's own key; no carriage return, where some readers end a
// line.
void ExpectEntryStarts(const std::string& entry, const std::string& binary,
                       const std::string& configuration) {
    EXPECT_EQ(entry.find('\r'), std::string::npos) << entry;
    const auto keys = ReadDesktopEntry(entry);
    EXPECT_EQ(keys.count("?"), 0u) << entry;
    // An assertion rather than an expectation, because the next check dereferences what find
    // returns. It leaves this function only, not the calling test.
    ASSERT_EQ(keys.count("Exec"), 1u) << entry;
    EXPECT_EQ(SplitExec(keys.find("Exec")->second),
              (std::vector<std::string>{binary, configuration}))
        << entry;
    ASSERT_EQ(keys.count("X-Sorvane-Configuration"), 1u) << entry;
    EXPECT_EQ(keys.find("X-Sorvane-Configuration")->second, configuration) << entry;
}

// Paths that try to add a key of their own, or to change what Exec starts. Those with a
// control character are refused by --install-autostart.
const struct {
    const char* label;
    // A single path component without "/", since the install test creates it with one mkdir.
    std::string folder;
    // Concerns the install test only; MakeAutostartEntry has to encode the refused names correctly
    // too.
    bool refused;
} kHostileFolders[] = {
    {"newline and Exec", "jobs\nExec=sh -c 'touch owned'", true},
    {"carriage return", "jobs\rExec=sh", true},
    {"tab", "jobs\tx", true},
    {"escape", "jobs\x1b[2J", true},
    {"backslash", "back\\slash\\n", false},
    {"quotes", "say \"hi\" 'there'", false},
    {"dollar", "$HOME${PATH}", false},
    {"backquote", "`id`", false},
    {"percent", "100%u %% %f", false},
    {"key-file syntax", "[Desktop Entry] ; # x=y", false},
};

// Each of the program's own texts.
std::string Capture(const std::function<int()>& run, int& status,
                    std::vector<std::string>& messages) {
    messages.clear();
    // The handler records the texts in place of the message box. It refers to the caller's vector,
    // so the previous one is put back before returning.
    const MessageBoxHandler previous =
        SetMessageBoxHandler([&](const std::string& text) { messages.push_back(text); });
    testing::internal::CaptureStdout();
    status = run();
    // Text still in stdio's buffer has to reach the capture before it is read.
    std::fflush(stdout);
    SetMessageBoxHandler(previous);
    return testing::internal::GetCapturedStdout();
}

CCommandLineInfo CommandLine(const std::string& option, const std::string& path) {
    return CCommandLineInfo::Parse({option, path});
}

}  // namespace

TEST(Autostart, EntryOfAHostilePathStartsJustThatPath) {
    // The binary's path is as hostile as the configuration's here, since both end up in Exec.
    for (const auto& c : kHostileFolders) {
        SCOPED_TRACE(c.label);
        const std::string configuration = "/srv/" + c.folder + "/job.ini";
        ExpectEntryStarts(MakeAutostartEntry("/opt/" + c.folder + "/sorvane", configuration),
                          "/opt/" + c.folder + "/sorvane", configuration);
    }
}

// Written by --install-autostart, read back as a desktop reads it, and removed again; or, for a
// path with a control character, refused without an entry.
TEST(Autostart, InstallWritesAnEntryThatStartsJustThatPath) {
    for (const auto& c : kHostileFolders) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // The "config" folder is not created by the test, so a successful install has to make it
        // and "autostart" inside it.
        ScopedEnvironment configHome("XDG_CONFIG_HOME", (dir / "config").c_str());
        ASSERT_EQ(mkdir((dir / c.folder).c_str(), 0700), 0);
        const std::string configuration = dir / c.folder + "/job.ini";
        WriteFile(configuration, "[General]\nSourcePath=/in\nDestinationPath=/out\nWildCard=*\n");
        const std::string entry = GetAutostartEntryPath(configuration);

        // No check expects -1, so a status that was never assigned cannot pass.
        int status = -1;
        std::vector<std::string> messages;
        const std::string out = Capture(
            [&] { return InstallAutostart(CommandLine("--install-autostart", configuration)); },
            status, messages);
        if (c.refused) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(out, "");
            ASSERT_EQ(messages.size(), 1u);
            // The message names a path that may itself hold a newline, which must not reach the
            // text raw.
            EXPECT_EQ(messages[0].find('\n'), std::string::npos) << messages[0];
            EXPECT_NE(messages[0].find("holds a control character"), std::string::npos);
            // The refusal comes before anything is created, even the folder for the entry.
            EXPECT_FALSE(FileExists(dir / "config/autostart"));
            continue;
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(messages, std::vector<std::string>{});
        char binary[PATH_MAX];
        // The entry must name the running binary by its resolved path, which here is the test
        // program itself.
        ASSERT_NE(realpath("/proc/self/exe", binary), nullptr);
        ExpectEntryStarts(ReadFile(entry), binary, configuration);
        // The line names both paths, escaped as the program's output always is.
        EXPECT_EQ(out, "Autostart entry \"" + Escaped(entry) +
                           "\" written: Sorvane starts with \"" + Escaped(configuration) +
                           "\" at login\n");

        EXPECT_EQ(
            Capture(
                [&] { return RemoveAutostart(CommandLine("--remove-autostart", configuration)); },
                status, messages),
            "Autostart entry \"" + Escaped(entry) + "\" removed\n");
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(FileExists(entry));
    }
}

// --remove-autostart removes only the entry that the program wrote for that very
// configuration; whatever else stands under the entry's name is the user's and stays.
TEST(Autostart, RemoveLeavesEveryOtherEntryAlone) {
    TempDir dir;
    ScopedEnvironment configHome("XDG_CONFIG_HOME", dir.Path().c_str());
    const std::string configuration = dir / "job.ini";
    const std::string entry = GetAutostartEntryPath(configuration);
    ASSERT_EQ(mkdir((dir / "autostart").c_str(), 0700), 0);
    // The text the program would write for this configuration, kept outside "autostart" as the
    // target for the link case below.
    const std::string ours = MakeAutostartEntry("/usr/bin/sorvane", configuration);
    WriteFile(dir / "ours.desktop", ours);
    int status = -1;
    std::vector<std::string> messages;
    EXPECT_EQ(
        Capture([&] { return RemoveAutostart(CommandLine("--remove-autostart", configuration)); },
                status, messages),
        "No autostart entry \"" + entry + "\" to remove\n");
    // Nothing to remove counts as success and is told on standard output, unlike the refusals
    // below, which give 1 and a message box.
    EXPECT_EQ(status, 0);

    const struct {
        const char* label;
        std::function<void()> make;
    } cases[] = {
        {"hand-written",
         [&] {
             WriteFile(entry,
                       "[Desktop Entry]\nType=Application\nExec=sorvane " + configuration + "\n");
         }},
        {"for another configuration",
         [&] { WriteFile(entry, MakeAutostartEntry("/usr/bin/sorvane", configuration + "x")); }},
        {"a link to the program's entry",
         [&] { ASSERT_EQ(symlink((dir / "ours.desktop").c_str(), entry.c_str()), 0); }},
    };
    // The first two cases differ from the program's entry in content. The link leads to exactly
    // the right content, so only its being a link can get it refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.make();
        EXPECT_EQ(
            Capture(
                [&] { return RemoveAutostart(CommandLine("--remove-autostart", configuration)); },
                status, messages),
            "");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(messages, std::vector<std::string>{"The autostart entry \"" + entry +
                                                     "\" is not the one Sorvane writes for \"" +
                                                     configuration + "\"; it is left as it is"});
        // Looks at the name itself without following a link, so a link that was removed would show
        // even though its target remains.
        struct stat left;
        EXPECT_EQ(lstat(entry.c_str(), &left), 0);
        // Frees the name for the next case; symlink would fail on an existing file.
        unlink(entry.c_str());
    }
    // The link's target must not have been touched through the link either.
    EXPECT_EQ(ReadFile(dir / "ours.desktop"), ours);
}

// An entry that cannot be read is left, and the message box says why.
TEST(Autostart, RemoveSaysWhyItCannotReadTheEntry) {
    TempDir dir;
    ScopedEnvironment configHome("XDG_CONFIG_HOME", dir.Path().c_str());
    const std::string configuration = dir / "job.ini";
    const ScopedSysCalls restore;
    // Fails the way the system call does, with errno set and -1 returned; the comma expression
    // does both.
    Sys().open = [](const char*, int, mode_t) { return errno = EIO, -1; };
    int status = -1;
    std::vector<std::string> messages;
    EXPECT_EQ(
        Capture([&] { return RemoveAutostart(CommandLine("--remove-autostart", configuration)); },
                status, messages),
        "");
    // No entry exists here either, but an error other than absence must not pass for "nothing to
    // remove", which would give 0.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(messages, std::vector<std::string>{"Unable to read the autostart entry \"" +
                                                 GetAutostartEntryPath(configuration) +
                                                 "\": Input/output error"});
}
