#include "mover/CopyFileData.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <memory>

#include "mover/CClaimedSource.h"
#include "mover/CStopSignal.h"
#include "mover/ICopyProgress.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

// Large enough for full speed, small enough that a lease break is noticed soon.
constexpr std::size_t kChunk = 8u << 20;
constexpr std::size_t kBufferSize = 1u << 20;

enum class Method { kCopyRange, kSendFile, kReadWrite };

// Errors that say the method does not apply to this pair of files, rather than that the copy
// failed: the next method is tried instead.
bool Unsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EBADF;
}

class CChunkCopier {
public:
    CChunkCopier(int in, int out) : m_in(in), m_out(out) {}

    // Bytes copied by one step of at most count, 0 at the end of the source, -1 on failure.
    ssize_t Step(std::size_t count) {
        for (;;) {
            const ssize_t copied = TryStep(count);
            if (copied >= 0) return copied;
            if (errno == EINTR) continue;
            if (m_method == Method::kReadWrite || !Unsupported(errno)) return -1;
            m_method = m_method == Method::kCopyRange ? Method::kSendFile : Method::kReadWrite;
        }
    }

private:
    ssize_t TryStep(std::size_t count) {
        switch (m_method) {
            case Method::kCopyRange:
                return Sys().copy_file_range(m_in, nullptr, m_out, nullptr, count, 0);
            case Method::kSendFile:
                return Sys().sendfile(m_out, m_in, nullptr, count);
            case Method::kReadWrite:
                return ReadWrite(std::min(count, kBufferSize));
        }
        return -1;
    }

    ssize_t ReadWrite(std::size_t limit) {
        if (!m_buffer) m_buffer = std::make_unique<char[]>(kBufferSize);
        const ssize_t count = Sys().read(m_in, m_buffer.get(), limit);
        if (count <= 0) return count;
        return WriteAll(m_out, m_buffer.get(), std::size_t(count)) ? count : -1;
    }

    int m_in;
    int m_out;
    Method m_method = Method::kCopyRange;
    std::unique_ptr<char[]> m_buffer;
};

struct Extent {
    off_t start;
    off_t end;
};

// Where the next data of the file open at in lies from offset on; it starts at size when only a
// hole is left. A file system that cannot tell has data everywhere.
Extent NextData(int in, off_t offset, off_t size) {
    const off_t start = Sys().lseek(in, offset, SEEK_DATA);
    if (start < 0) return errno == ENXIO ? Extent{size, size} : Extent{offset, size};
    const off_t end = Sys().lseek(in, start, SEEK_HOLE);
    return {start, end < 0 ? size : end};
}

}  // namespace

// Each chunk is handed to the disk as soon as it is written, so that the disk works while the
// next chunk is copied and the final fsync has little left to wait for. Holes are passed over, so
// that a sparse file takes no more room in the destination than in the source; the size comes
// last, for a hole at the end. The file cannot have changed meanwhile, so a copy that ends before
// its size was cut short.
bool CopyFileData(int in, int out, const CClaimedSource& source, const CStopSignal& stop,
                  ICopyProgress* progress, MoveFailure& failure) {
    const off_t size = source.GetStatus().st_size;
    CChunkCopier copier(in, out);
    for (off_t offset = 0;;) {
        if (stop.Requested()) return failure.Set(MoveStep::kStopped, 0);
        if (!source.IsUnchanged()) return failure.Set(MoveStep::kSourceChanged, 0);
        const Extent data = NextData(in, offset, size);
        if (data.start >= size)
            return Sys().ftruncate(out, size) == 0 || failure.Set(MoveStep::kCopyData);
        if (Sys().lseek(in, data.start, SEEK_SET) != data.start ||
            (data.start != offset && Sys().lseek(out, data.start, SEEK_SET) != data.start))
            return failure.Set(MoveStep::kCopyData);
        const ssize_t copied =
            copier.Step(std::size_t(std::min<off_t>(kChunk, data.end - data.start)));
        if (copied == 0) return failure.Set(MoveStep::kCopyData, EIO);
        if (copied < 0) return failure.Set(MoveStep::kCopyData);
        Sys().sync_file_range(out, data.start, copied, SYNC_FILE_RANGE_WRITE);
        offset = data.start + copied;
        if (progress) progress->CopyAdvanced(std::uint64_t(offset));
    }
}
