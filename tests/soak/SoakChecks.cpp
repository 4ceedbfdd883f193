/*
 * Judges what a soak run left behind, from the files alone. CheckFolders walks the folders and
 * holds each file against the checksum recorded when it was written; CheckCyclicLog reads a log as
 * raw bytes and holds its records against its header. Both collect their findings as lines of
 * text, so an empty result means that nothing was found wrong.
 */
#include "SoakChecks.h"

#include <dirent.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "events/CCyclicLog.h"

namespace {

std::string Hex(std::uint64_t value) {
    // Sixteen hex digits and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// The paths of everything but folders under folder, relative to it; folders are walked.
void EntriesBelow(const std::string& folder, const std::string& relative,
                  std::vector<std::string>& paths) {
    DIR* dir = opendir((folder + "/" + relative).c_str());
    // A folder that cannot be opened adds no paths; files expected only there are then reported as
    // lost by CheckFolders.
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // A symbolic link to a folder is not DT_DIR, so it is listed as an entry and not walked.
        if (entry->d_type == DT_DIR)
            EntriesBelow(folder, relative + name + "/", paths);
        else
            paths.push_back(relative + name);
    }
    closedir(dir);
}

// The caller makes sure that text reaches to from + count; CheckCyclicLog does so by turning away
// anything shorter than the header first.
bool IsDigits(const std::string& text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Event records begin with the type's label.
bool HasLabel(const std::string& record) {
    // Each label is padded to 12 characters, the length compared below.
    for (const char* label : {"Information ", "Warning     ", "Error       "})
        if (record.compare(0, 12, label) == 0) return true;
    return false;
}

}  // namespace

std::vector<std::string> CheckFolders(const std::vector<std::string>& folders,
                                      const std::map<std::string, Checksum>& expected,
                                      std::set<std::string>* whole) {
    std::vector<std::string> problems;
    // Names are relative, so the same name in two folders is one file delivered twice. A name is
    // spoilt for good once any copy is a second one or has the wrong content, even if another copy
    // is whole.
    std::set<std::string> seen, spoilt;
    for (const std::string& folder : folders) {
        std::vector<std::string> names;
        EntriesBelow(folder, "", names);
        for (const std::string& name : names) {
            const std::string path = folder + "/" + name;
            const auto wanted = expected.find(name);
            if (wanted == expected.end()) {
                problems.push_back("unexpected entry " + path);
                continue;
            }
            if (!seen.insert(name).second) {
                problems.push_back("second copy " + path);
                spoilt.insert(name);
            }
            Checksum found;
            // When the file cannot be read, the line below reports the size and checksum of the
            // part read until then.
            if (!ChecksumOfFile(path.c_str(), found) || !(found == wanted->second)) {
                spoilt.insert(name);
                problems.push_back("wrong content " + path + ": " + std::to_string(found.Size()) +
                                   " bytes " + Hex(found.Value()) + ", written " +
                                   std::to_string(wanted->second.Size()) + " bytes " +
                                   Hex(wanted->second.Value()));
            }
        }
    }
    for (const auto& [name, checksum] : expected)
        if (!seen.count(name)) problems.push_back("lost " + name);
    if (whole)
        for (const std::string& name : seen)
            if (!spoilt.count(name)) whole->insert(name);
    return problems;
}

std::vector<std::string> CheckCyclicLog(const std::string& path, int width, int count) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // A record is width characters followed by "\r\n".
    const std::size_t recordSize = std::size_t(width) + 2;
    // The header takes 23 bytes: 10 for width and count, 4 for the next position, 6 for " 0000 ",
    // 1 for the state and 2 for the line end. The fixed offsets below rely on this check.
    if (bytes.size() < 23)
        return {path + ": " + std::to_string(bytes.size()) + " bytes, no header"};
    char expected[32];
    // A width of 80 and a count of 100 give "0080 0100 ".
    std::snprintf(expected, sizeof expected, "%04d %04d ", width, count);
    const bool layout = bytes.compare(0, 10, expected) == 0 && IsDigits(bytes, 10, 4) &&
                        bytes.compare(14, 6, " 0000 ") == 0 && IsDigits(bytes, 20, 1) &&
                        bytes.compare(21, 2, "\r\n") == 0;
    if (!layout) return {path + ": bad header \"" + bytes.substr(0, 21) + "\""};
    // The header stores the position plus 2, so "0002" stands for record 0 and "0007" for record
    // 5, with five records before it.
    const int next = std::stoi(bytes.substr(10, 4)) - 2;
    const int state = bytes[20] - '0';
    if (next < 0 || next >= count || state > 2)
        return {path + ": header out of range \"" + bytes.substr(0, 21) + "\""};

    std::vector<std::string> problems;
    if ((bytes.size() - 23) % recordSize != 0)
        problems.push_back(path + ": " + std::to_string(bytes.size()) + " bytes, a part record");
    const std::size_t records = (bytes.size() - 23) / recordSize;
    // Records are written, a batch at a time, before the header that counts them: up to a batch
    // more than counted is a kill between the two.
    const std::size_t counted = state == 2 ? std::size_t(count) : std::size_t(next);
    // In state 2 the file must hold exactly count records, since new ones replace old ones;
    // otherwise the records before next are the least it may hold.
    const std::size_t most =
        state == 2 ? std::size_t(count) : counted + std::size_t(CCyclicLog::kBatchRecords);
    if (records < counted || records > most)
        problems.push_back(path + ": " + std::to_string(records) + " records, header counts " +
                           std::to_string(counted));
    // Only whole records are looked at; a part record at the end has been reported above.
    for (std::size_t i = 0; i < records; ++i) {
        const std::string record = bytes.substr(23 + i * recordSize, recordSize);
        // The first line break must come right at width, so a record that is cut short or has a
        // break inside its text is caught.
        if (record.find_first_of("\r\n") != std::size_t(width) ||
            record.compare(std::size_t(width), 2, "\r\n") != 0 || !HasLabel(record))
            problems.push_back(path + ": record " + std::to_string(i) + " malformed: \"" +
                               record.substr(0, 60) + "\"");
    }
    return problems;
}
