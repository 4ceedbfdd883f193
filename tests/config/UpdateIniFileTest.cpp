/*
 * Tests the writer that changes values in an ini file while keeping the rest of its text. The text
 * edit is checked first on strings alone and read back with CIniFile; the other tests save real
 * files in the fixture's folder and compare contents, modes, owners and the number of folder
 * entries. Failures are forced, and the temporary file observed, by replacing entries of the Sys()
 * table while a ScopedSysCalls is in scope. Saves under another user run through TestUser and hand
 * their messages back over a pipe.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/CIniFile.h"
#include "config/UpdateIniFile.h"
#include "platform/SysCalls.h"
#include "support/TestSupport.h"
#include "support/TestUser.h"

namespace {

// One edit: applying values to before must give after byte for byte. The same values are then
// looked up in the result, so they are both input and expected reading.
struct TextCase {
    const char* name;
    std::string before;
    IniValues values;
    std::string after;
};

// A new key goes after the last key of its section, ahead of the blank line that ends it: WildCard
// lands right below MyKey. A value that begins or ends with a blank, or is itself in quotes, gets
// one more pair of double quotes so that reading gives it back whole.
const TextCase kTextCases[] = {
    {"new file",
     "",
     {{"SourcePath", "/in"}, {"ScanTime", "5"}},
     "[General]\nSourcePath=/in\nScanTime=5\n"},
    {"comments, unknown keys, blank lines and another section kept",
     "; my mover\n[General]\n; where from\nSourcePath=/old\nMyKey=mine\n\n[Other]\nA=1\n",
     {{"SourcePath", "/new"}, {"WildCard", "*.txt"}},
     "; my mover\n[General]\n; where from\nSourcePath=/new\nMyKey=mine\nWildCard=*.txt\n\n"
     "[Other]\nA=1\n"},
    {"the key's spelling and the blanks before its value kept",
     "[general]\n  sourcepath = /old  \n",
     {{"SourcePath", "/new"}},
     "[general]\n  sourcepath = /new\n"},
    {"section after another one",
     "[Other]\nSourcePath=/x\n[General]\nScanTime=1\n",
     {{"SourcePath", "/in"}},
     "[Other]\nSourcePath=/x\n[General]\nScanTime=1\nSourcePath=/in\n"},
    {"only the first of two sections and keys changed",
     "[General]\nScanTime=1\nScanTime=2\n[General]\nScanTime=3\n",
     {{"ScanTime", "9"}},
     "[General]\nScanTime=9\nScanTime=2\n[General]\nScanTime=3\n"},
    {"no section: one added at the end",
     "; nothing yet\n[Other]\nA=1",
     {{"Watch", "1"}},
     "; nothing yet\n[Other]\nA=1\n\n[General]\nWatch=1\n"},
    {"a section without keys gets them after its header",
     "[General]\n\n[Other]\n",
     {{"Watch", "1"}},
     "[General]\nWatch=1\n\n[Other]\n"},
    {"last line without an end",
     "[General]\nWatch=0",
     {{"Watch", "1"}, {"QuietIdle", "1"}},
     "[General]\nWatch=1\nQuietIdle=1\n"},
    {"CR LF lines stay CR LF",
     "[General]\r\nWatch=0\r\n",
     {{"Watch", "1"}, {"ScanTime", "5"}},
     "[General]\r\nWatch=1\r\nScanTime=5\r\n"},
    {"byte order mark kept",
     "\xEF\xBB\xBF[General]\nWatch=0\n",
     {{"Watch", "1"}},
     "\xEF\xBB\xBF[General]\nWatch=1\n"},
    {"commented key is not the key",
     "[General]\n;Watch=0\n",
     {{"Watch", "1"}},
     "[General]\nWatch=1\n;Watch=0\n"},
    {"values with blanks, quotes and other bytes",
     "[General]\n",
     {{"A", " lead"},
      {"B", "trail\t"},
      {"C", "\"quoted\""},
      {"D", "'x'"},
      {"E", "a;b=c [d]"},
      {"F", "esc\x1b[31m\xC3\xBC\xFF"},
      {"G", ""},
      {"H", "in the middle"}},
     "[General]\nA=\" lead\"\nB=\"trail\t\"\nC=\"\"quoted\"\"\nD=\"'x'\"\nE=a;b=c [d]\n"
     "F=esc\x1b[31m\xC3\xBC\xFF\nG=\nH=in the middle\n"},
};

// A configuration the program starts with; the folders need not exist yet.
std::string Good(const std::string& dir) {
    // The comment, the key Mine and the section [Other] let a comparison with this text show
    // whether a save lost lines it was not asked to change.
    return "; kept\n[General]\nSourcePath=" + dir + "/in\nDestinationPath=" + dir +
           "/out\nWildCard=*.txt\nMine=1\n[Other]\nB=2\n";
}

// The writer, its notice of what the file could not keep expected empty.
bool Update(const std::string& path, const IniValues& values, std::string& error) {
    // A notice fails the test without ending it, and the caller still gets the result of the save.
    // Tests that expect a notice call UpdateIniFile directly.
    std::string notice;
    const bool updated = UpdateIniFile(path, values, error, notice);
    EXPECT_EQ(notice, "") << path;
    return updated;
}

// googletest builds a new fixture for each test, so the files of one test are not left for the
// next.
class UpdateIniFileTest : public testing::Test {
protected:
    std::string Path() const { return m_dir / "job.ini"; }
    TempDir m_dir;
};

}  // namespace

TEST(UpdatedIniText, ChangesOnlyTheValuesAndReadsBackAsGiven) {
    for (const TextCase& c : kTextCases) {
        const std::string after = UpdatedIniText(c.before, c.values);
        EXPECT_EQ(after, c.after) << c.name;
        // Comparing the text would not show that the quoting can be undone; reading each value
        // back does.
        const CIniFile ini = CIniFile::FromText(after);
        for (const auto& [key, value] : c.values)
            EXPECT_EQ(ini.ReadWholeString(key, "General"), value) << c.name << ": " << key;
    }
}

TEST_F(UpdateIniFileTest, WritesNewAndExistingFiles) {
    std::string error;
    // There is no file yet, so this save has to create it, and the values given must be enough for
    // a valid configuration.
    ASSERT_TRUE(Update(Path(),
                       {{"SourcePath", m_dir / "in"},
                        {"DestinationPath", m_dir / "out dir"},
                        {"WildCard", "*.txt"}},
                       error))
        << error;
    // The / operator binds tighter than +, so each path is put together before it is joined to the
    // text around it.
    EXPECT_EQ(ReadFile(Path()), "[General]\nSourcePath=" + m_dir / "in" + "\nDestinationPath=" +
                                    m_dir / "out dir" + "\nWildCard=*.txt\n");

    WriteFile(Path(), Good(m_dir.Path()));
    // A mode without rights for group and others shows whether the save carries permissions over
    // instead of using defaults.
    chmod(Path().c_str(), 0600);
    ASSERT_TRUE(Update(Path(), {{"WildCard", "*.pdf"}, {"ScanTime", "5"}}, error)) << error;
    std::string expected = Good(m_dir.Path());
    // The expected text is the old one with two edits: the five characters of "*.txt" replaced,
    // and the new key put at the end of [General], which is just before [Other].
    expected.replace(expected.find("*.txt"), 5, "*.pdf");
    expected.insert(expected.find("[Other]"), "ScanTime=5\n");
    EXPECT_EQ(ReadFile(Path()), expected);
    struct stat status;
    ASSERT_EQ(stat(Path().c_str(), &status), 0);
    // The mask 07777 drops the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 07777, 0600u) << "the file keeps its permissions";
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(UpdateIniFileTest, RefusesWhatTheProgramWouldNotStartWithAndLeavesTheFile) {
    const std::string dir = m_dir.Path();
    // The check covers the configuration that would result, not just the values passed: the
    // destination dir/in/ is refused because the file already has dir/in as its source, and the
    // slash at the end makes no difference. The string with the zero byte is built with its
    // length, 7, since it would otherwise end at that byte. A line break would let one value start
    // a further line of the file.
    const struct {
        const char* name;
        IniValues values;
        std::string refusal;
    } cases[] = {
        {"no source",
         {{"SourcePath", ""}},
         "A SourcePath must be specified in the [General] section of the configuration file"},
        {"*.* as the wildcard",
         {{"WildCard", "*.*"}},
         "A valid WildCard must be specified in the [General] section of the configuration "
         "file. Note *.* is NOT a valid wildcard."},
        {"one folder for both",
         {{"DestinationPath", dir + "/in/"}},
         "The SourcePath and DestinationPath must not be the same folder"},
        {"an unknown conflict rule",
         {{"OnConflict", "ask"}},
         "OnConflict must be one of replace, skip, rename, newer in the [General] section of "
         "the configuration file"},
        {"a log without a name",
         {{"LogFileEnabled", "1"}, {"LogFileDirectory", dir}},
         "A valid LogFileName must be specified in the [General] section of the configuration "
         "file"},
        {"a source too long",
         {{"SourcePath", "/" + std::string(300, 'x')}},
         "The SourcePath in the [General] section of the configuration file is too long"},
        {"a line break in a value",
         {{"WildCard", "*.txt\nSourcePath=/etc"}},
         "The WildCard cannot hold a line break or a zero byte"},
        {"a zero byte in a value",
         {{"WildCard", std::string("*.txt\0x", 7)}},
         "The WildCard cannot hold a line break or a zero byte"},
    };
    std::filesystem::create_directories(dir + "/in");
    for (const auto& c : cases) {
        // The file is written anew for each row, so a row that wrongly changed it cannot affect
        // the next.
        WriteFile(Path(), Good(dir));
        std::string error;
        EXPECT_FALSE(Update(Path(), c.values, error)) << c.name;
        EXPECT_EQ(error, c.refusal) << c.name;
        EXPECT_EQ(ReadFile(Path()), Good(dir)) << c.name;
    }
    // A new file that would lack the section's required keys is not made at all.
    std::string error;
    // ScanTime alone would give a [General] section without SourcePath, DestinationPath and
    // WildCard.
    EXPECT_FALSE(Update(m_dir / "new.ini", {{"ScanTime", "5"}}, error));
    EXPECT_FALSE(FileExists(m_dir / "new.ini"));
}

TEST_F(UpdateIniFileTest, AFailedWriteLeavesTheOldFileWholeAndNoTemporary) {
    const struct {
        const char* name;
        // Replaces one system call with a failing one; the rest of the table keeps working, so
        // each row stops the save at a different step.
        void (*fail)(SysCalls& calls);
    } cases[] = {
        {"disk full halfway through the write",
         [](SysCalls& calls) {
             // Short writes come before the error, so part of the text is already in the
             // temporary. A writer that goes on with the rest of 100 bytes sees 50, 25, 12, 6 and
             // 3 taken, then ENOSPC with 4 left.
             calls.write = [](int fd, const void* buffer, std::size_t count) -> ssize_t {
                 if (count > 4) return RealSysCalls().write(fd, buffer, count / 2);
                 errno = ENOSPC;
                 return -1;
             };
         }},
        {"fsync fails",
         [](SysCalls& calls) {
             calls.fsync = [](int) {
                 errno = EIO;
                 return -1;
             };
         }},
        {"rename fails",
         [](SysCalls& calls) {
             calls.renameat2 = [](int, const char*, int, const char*, unsigned) {
                 errno = EXDEV;
                 return -1;
             };
         }},
        {"the temporary cannot be made",
         [](SysCalls& calls) {
             calls.openat = [](int, const char*, int, mode_t) {
                 errno = EDQUOT;
                 return -1;
             };
         }},
    };
    for (const auto& c : cases) {
        WriteFile(Path(), Good(m_dir.Path()));
        std::string error;
        {
            // The replaced call must be in force for the save and gone before the next row
            // installs its own, hence the inner block.
            ScopedSysCalls restore;
            c.fail(Sys());
            EXPECT_FALSE(Update(Path(), {{"WildCard", "*.pdf"}, {"ScanTime", "7"}}, error))
                << c.name;
        }
        // rfind from position 0 tests for a prefix. The end of the message is left open because it
        // differs with the error.
        EXPECT_EQ(error.rfind("Unable to write \"" + Path() + "\": ", 0), 0u) << c.name << error;
        EXPECT_EQ(ReadFile(Path()), Good(m_dir.Path())) << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()),
                                std::filesystem::directory_iterator()),
                  1)
            << c.name << ": a temporary file is left";
    }
}

// A job kept elsewhere and linked into the folder is saved where it lives; the link stays.
TEST_F(UpdateIniFileTest, SavesThroughASymbolicLinkToTheFileItNames) {
    std::filesystem::create_directories(m_dir / "jobs");
    std::filesystem::create_directories(m_dir / "kept");
    // A relative target counts from the folder of the link, not from the working directory:
    // jobs/job.ini leads to jobs/../kept/job.ini.
    const struct {
        const char* name;
        std::string target;  // as the link holds it
    } cases[] = {
        {"absolute", m_dir / "kept/job.ini"},
        {"relative", "../kept/job.ini"},
    };
    for (const auto& c : cases) {
        const std::string link = m_dir / "jobs/job.ini";
        WriteFile(m_dir / "kept/job.ini", Good(m_dir.Path()));
        // Removes the link itself and not the file it names. Without this the second symlink call
        // would fail because the name is taken; in the first round there is nothing to remove,
        // which is no error.
        std::filesystem::remove(link);
        ASSERT_EQ(symlink(c.target.c_str(), link.c_str()), 0);
        std::string error;
        ASSERT_TRUE(Update(link, {{"ScanTime", "7"}}, error)) << c.name << ": " << error;
        // Renaming a new file onto the link would turn it into a plain file and leave the kept one
        // old. Reading the link back shows it is still a link with the same target text.
        EXPECT_EQ(std::filesystem::read_symlink(link), c.target) << c.name;
        std::string expected = Good(m_dir.Path());
        expected.insert(expected.find("[Other]"), "ScanTime=7\n");
        EXPECT_EQ(ReadFile(m_dir / "kept/job.ini"), expected) << c.name;
        // Both folders are counted, since a temporary could be left beside the link as well as
        // beside the file.
        for (const char* folder : {"jobs", "kept"})
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir / folder),
                                    std::filesystem::directory_iterator()),
                      1)
                << c.name << ": something besides the job in " << folder;
    }
    // A link to a link is not followed further, and says so.
    ASSERT_EQ(symlink((m_dir / "jobs/job.ini").c_str(), (m_dir / "jobs/second.ini").c_str()), 0);
    std::string error;
    EXPECT_FALSE(Update(m_dir / "jobs/second.ini", {{"ScanTime", "8"}}, error));
    EXPECT_EQ(error, "Unable to read \"" + m_dir / "jobs/job.ini" +
                         "\": Too many levels of symbolic links");
}

namespace {

// The temporary file of a save: the mode it is created with, and its state when the first byte
// of the new text goes into it.
struct TemporaryWatch {
    mode_t created = 0;
    bool written = false;
    struct stat atFirstWrite {};
};
// The replacement calls are lambdas without captures, so they record what they see here. It is
// reset for each mode, or the first write of an earlier save would count for the next.
TemporaryWatch g_watch;

}  // namespace

// Someone watching the folder opens the temporary file the moment it appears: it must never
// let them read what the old file did not.
TEST_F(UpdateIniFileTest, TheNewTextIsNeverMoreOpenThanTheOld) {
    // 0400 gives even the owner no right to write, yet the save must succeed and keep that mode.
    // 0604 gives others more than the group, so the two sets of bits must not be mixed up.
    for (const mode_t mode : {0600, 0640, 0604, 0400, 0664}) {
        WriteFile(Path(), Good(m_dir.Path()));
        ASSERT_EQ(chmod(Path().c_str(), mode), 0);
        g_watch = {};
        std::string error;
        {
            ScopedSysCalls restore;
            Sys().openat = [](int folderFd, const char* name, int flags, mode_t created) {
                // Opens without O_CREAT make no file and carry no meaningful mode, so they are
                // passed on unrecorded.
                if (flags & O_CREAT) g_watch.created = created;
                return RealSysCalls().openat(folderFd, name, flags, created);
            };
            Sys().write = [](int fd, const void* bytes, std::size_t count) -> ssize_t {
                // The state is taken before the bytes are passed on, and just once: after a
                // successful fstat, later writes leave it alone.
                if (!g_watch.written) g_watch.written = fstat(fd, &g_watch.atFirstWrite) == 0;
                return RealSysCalls().write(fd, bytes, count);
            };
            // A failed ASSERT returns from the test here, and the destructor of restore still puts
            // the real calls back.
            ASSERT_TRUE(Update(Path(), {{"ScanTime", "5"}}, error)) << error;
        }
        // The temporary may be created with the owner's read and write bits of the old mode and no
        // others: at most 0600 for 0640, at most 0400 for 0400. The check uses the mode asked for,
        // so the umask cannot hide a wider one.
        EXPECT_EQ(g_watch.created & ~(mode & 0600), 0u)
            << std::oct << mode << ": the temporary was made " << g_watch.created;
        ASSERT_TRUE(g_watch.written);
        // The final mode must already be set when the first byte goes in, not after the text is
        // written.
        EXPECT_EQ(g_watch.atFirstWrite.st_mode & 07777, mode) << std::oct << mode;
        struct stat status;
        ASSERT_EQ(stat(Path().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
    }
}

namespace {

// The error tells why a save failed, the notice what a successful one could not keep, so a notice
// can come with saved being true.
struct SaveResult {
    bool saved = false;
    std::string error;
    std::string notice;
};

// Saves the file as the user with these groups besides the user's own, or as root without a user.
SaveResult SaveAs(const TestUser* user, const std::vector<gid_t>& groups, const std::string& path) {
    SaveResult result;
    // Without a user the save runs in this process with its own rights, so the strings can be
    // filled in directly.
    if (!user) {
        result.saved = UpdateIniFile(path, {{"ScanTime", "5"}}, result.error, result.notice);
        return result;
    }
    int channel[2];
    if (pipe(channel) != 0) return {false, "no pipe", ""};
    const int status = user->Run(
        [&] {
            SaveResult saved;
            saved.saved = UpdateIniFile(path, {{"ScanTime", "5"}}, saved.error, saved.notice);
            // A zero byte separates the two strings; with no error the message starts with it.
            const std::string message = saved.error + '\0' + saved.notice;
            // Nothing is read until Run returns, so the message has to fit the pipe's buffer or
            // this write would block. The lambda returns 0 only if the save succeeded and the
            // whole message went out.
            return write(channel[1], message.data(), message.size()) == ssize_t(message.size()) &&
                           saved.saved
                       ? 0
                       : 1;
        },
        groups);
    // While a write end is open here, read would wait for more instead of reporting the end, and
    // the loop below would not finish.
    close(channel[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, std::size_t(count));
    close(channel[0]);
    result.saved = status == 0;
    result.error = message.substr(0, message.find('\0'));
    // Without a separator no full message arrived: what came is taken as the error and the notice
    // stays empty.
    if (message.find('\0') != std::string::npos)
        result.notice = message.substr(message.find('\0') + 1);
    return result;
}

}  // namespace

// A job shared with a group, 0640, saved by its owner who is in that group, or by root: it keeps
// its owner, group and permissions. Saved by an owner outside the group, it cannot keep the
// group: it says so, and lets the owner's own group read nothing.
TEST_F(UpdateIniFileTest, KeepsTheOwnerAndTheGroupOrSaysWhy) {
    const TestUser owner, partner;
    if (!owner.Created() || !partner.Created()) GTEST_SKIP() << owner.Reason();
    // The save makes a temporary and renames it in this folder, which takes write permission on
    // the folder and not just on the file.
    ASSERT_EQ(chown(m_dir.Path().c_str(), owner.Uid(), owner.Gid()), 0);
    // The fields group, mode and notice are what is expected after the save; each row starts from
    // the partner's group and 0640. In the last row the file ends up in the owner's own group, so
    // the group's read bit must go and 0640 becomes 0600.
    const struct {
        const char* name;
        const TestUser* savedBy;
        std::vector<gid_t> groups;
        gid_t group;
        mode_t mode;
        std::string notice;
    } cases[] = {
        {"the owner in the file's group", &owner, {partner.Gid()}, partner.Gid(), 0640, ""},
        {"root", nullptr, {}, partner.Gid(), 0640, ""},
        {"the owner outside the file's group",
         &owner,
         {},
         owner.Gid(),
         0600,
         "Saved \"" + Path() + "\" without its group \"" + partner.Name() +
             "\", the group's rights and any access control list: Operation not permitted"},
    };
    for (const auto& c : cases) {
        // A save may have left another group and mode behind, so all three are set again for each
        // row.
        WriteFile(Path(), Good(m_dir.Path()));
        ASSERT_EQ(chown(Path().c_str(), owner.Uid(), partner.Gid()), 0);
        ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
        const SaveResult result = SaveAs(c.savedBy, c.groups, Path());
        EXPECT_TRUE(result.saved) << c.name << ": " << result.error;
        EXPECT_EQ(result.notice, c.notice) << c.name;
        struct stat status;
        ASSERT_EQ(stat(Path().c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, owner.Uid()) << c.name;
        EXPECT_EQ(status.st_gid, c.group) << c.name;
        EXPECT_EQ(status.st_mode & 07777, c.mode) << c.name << std::oct << ": " << status.st_mode;
        EXPECT_NE(ReadFile(Path()).find("ScanTime=5"), std::string::npos) << c.name;
    }
}

// A job shared with one more user through an access list keeps the list.
TEST_F(UpdateIniFileTest, KeepsTheAccessList) {
    const char* const name = "system.posix_acl_access";
    // As the kernel stores it: the owner may read and write, user 4321 and the mask read,
    // the group and others nothing.
    const char entries[] = {2,    0, 0, 0,                             // version
                            1,    0, 6, 0, -1,         -1,   -1, -1,   // owner
                            2,    0, 4, 0, char(0xe1), 0x10, 0,  0,    // user 4321
                            4,    0, 0, 0, -1,         -1,   -1, -1,   // group
                            0x10, 0, 4, 0, -1,         -1,   -1, -1,   // mask
                            0x20, 0, 0, 0, -1,         -1,   -1, -1};  // others
    // The length is passed because the list contains zero bytes.
    const std::string list(entries, sizeof entries);
    WriteFile(Path(), Good(m_dir.Path()));
    // Not every file system takes access lists, so a failure here skips the test.
    if (setxattr(Path().c_str(), name, list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
    std::string error;
    ASSERT_TRUE(Update(Path(), {{"ScanTime", "5"}}, error)) << error;
    char held[256];
    const ssize_t size = getxattr(Path().c_str(), name, held, sizeof held);
    // A missing or unreadable list becomes an empty string, which differs from the one set and
    // fails the comparison.
    EXPECT_EQ(size > 0 ? std::string(held, std::size_t(size)) : "", list);
    struct stat status;
    ASSERT_EQ(stat(Path().c_str(), &status), 0);
    // With an access list the group bits of the mode show the mask, so they read 4 although the
    // group's own entry grants nothing.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}
