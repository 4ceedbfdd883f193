/*
 * Runs the writer program as another user and turns its output into a map from file name to
 * checksum. The constructor builds the command line for m_process; Finish waits for the end before
 * it reads the collected lines and errors.
 */
#include "SoakWriter.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "support/TestUser.h"

namespace {

std::vector<std::string> WriterCommand(const std::string& program, int seconds, std::uint64_t seed,
                                       const std::vector<std::string>& folders) {
    std::vector<std::string> argv = {program, std::to_string(seconds), std::to_string(seed)};
    argv.insert(argv.end(), folders.begin(), folders.end());
    return argv;
}

}  // namespace

SoakWriter::SoakWriter(const std::string& program, const TestUser& user, int seconds,
                       std::uint64_t seed, const std::vector<std::string>& folders)
    : m_process(user.Command(WriterCommand(program, seconds, seed, folders))) {}

int SoakWriter::Finish(std::map<std::string, Checksum>& written,
                       std::vector<std::string>& problems) {
    const int status = m_process.Wait();
    for (const std::string& line : m_process.Lines()) {
        char name[64];
        std::uint64_t size = 0, value = 0;
        // The width 63 leaves room for the closing null. The size is decimal and the value
        // hexadecimal: "x.dat 4096 ff" gives 4096 and 255.
        if (std::sscanf(line.c_str(), "%63s %" SCNu64 " %" SCNx64, name, &size, &value) == 3)
            written[name] = Checksum(value, size);
        else
            problems.push_back("writer: unreadable line \"" + line + "\"");
    }
    const std::string& errors = m_process.Errors();
    for (std::size_t from = 0; from < errors.size();) {
        // Without a last newline find gives npos, which min cuts to the size, so the final piece
        // is reported too and the loop ends.
        const std::size_t end = std::min(errors.find('\n', from), errors.size());
        problems.push_back("writer: " + errors.substr(from, end - from));
        from = end + 1;
    }
    return status;
}
