/*
 * Finds the user's jobs and decides which names a job may have. The listing opens the folder once,
 * checks its entries through that descriptor, reads the two paths of each job it keeps and sorts
 * at the end, since a folder is read in no particular order.
 */
#include "config/JobFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "config/CIniFile.h"
#include "platform/CFileDescriptor.h"
#include "platform/CFolderStream.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"
#include "platform/UserFolders.h"

namespace {

constexpr std::string_view kExtension = ".ini";

// A file name's limit, less the extension.
constexpr std::size_t kMaxNameLength = 255 - kExtension.size();

}  // namespace

std::string JobNameOf(const std::string& path) {
    // Without a "/" the search gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    // Strictly longer, so that a file called just ".ini" does not end up with an empty name.
    if (name.size() > kExtension.size() && name.ends_with(kExtension))
        name.resize(name.size() - kExtension.size());
    return name;
}

std::string GetJobFolder() {
    const std::string configHome = GetConfigHome();
    // An empty result is passed on as it is; appending to it would name "/sorvane" at the root.
    return configHome.empty() ? configHome : configHome + "/sorvane";
}

std::vector<JobEntry> ListJobs(const std::string& folder) {
    std::vector<JobEntry> jobs;
    const CFileDescriptor folderFd(OpenFolderToList(folder));
    CFolderStream stream;
    std::error_code error;
    if (!folderFd.IsOpen() || !stream.Open(folderFd.Get(), error)) return jobs;
    while (const dirent* entry = stream.Next()) {
        const std::string name = entry->d_name;
        struct stat status;
        // The flags of 0 make fstatat follow symbolic links, so a link counts as what it points to
        // and a dangling one is skipped.
        if (name.size() <= kExtension.size() || !name.ends_with(kExtension) || name[0] == '.' ||
            Sys().fstatat(folderFd.Get(), name.c_str(), &status, 0) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        const std::string path = JoinPath(folder, name);
        const CIniFile ini(path);
        // A file that lacks these keys is still listed, with empty paths.
        jobs.push_back({name.substr(0, name.size() - kExtension.size()), path,
                        ini.ReadWholeString("SourcePath", "General"),
                        ini.ReadWholeString("DestinationPath", "General")});
    }
    std::sort(jobs.begin(), jobs.end(),
              [](const JobEntry& a, const JobEntry& b) { return a.name < b.name; });
    return jobs;
}

bool IsValidJobName(const std::string& name, std::string& refusal) {
    // The empty test must stay first, as front() needs a character. Bytes are compared unsigned
    // below, so that those of UTF-8 letters, negative where char is signed, do not pass for
    // control characters. The longest name is 255 - 4 = 251 bytes.
    if (name.empty())
        refusal = "A job needs a name";
    else if (name.front() == '.')
        refusal = "A job's name must not start with \".\"";
    else if (name.find('/') != std::string::npos)
        refusal = "A job's name must not hold \"/\"";
    else if (std::any_of(name.begin(), name.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        refusal = "A job's name must not hold a control character";
    else if (name.size() > kMaxNameLength)
        refusal = "A job's name must be at most " + std::to_string(kMaxNameLength) + " bytes long";
    else
        return true;
    return false;
}
