// One simulated device for every process of a sandbox: the first process to hold it
// writes its layout into the device file; a later process with another layout would
// show other connectors on the same display file (resizing it under the first one's
// feet), so it is refused the device and told why.

#include "sim_state.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <utility>

using namespace drm_sim;

namespace {

// An open-file-description lock on the whole file: it belongs to the claim's own
// descriptor, goes with it, and changes between read and write without a gap.
int lock_file(int fd, short type, int command)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, command, &lock);
}

bool write_record(int fd, const std::string &record)
{
    if (ftruncate(fd, 0) != 0)
        return false;
    size_t done = 0;
    while (done < record.size()) {
        const ssize_t n =
            pwrite(fd, record.data() + done, record.size() - done, static_cast<off_t>(done));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string read_record(int fd)
{
    std::string record;
    char chunk[4096];
    ssize_t n = 0;
    while ((n = pread(fd, chunk, sizeof(chunk), static_cast<off_t>(record.size()))) > 0)
        record.append(chunk, static_cast<size_t>(n));
    return record;
}

// The first line of a record: "connectors <text>".
std::string recorded_connectors(const std::string &record)
{
    const std::string line = record.substr(0, record.find('\n'));
    const std::string head = "connectors ";
    return line.compare(0, head.size(), head) == 0 ? line.substr(head.size()) : line;
}

} // namespace

namespace drm_sim {

DeviceClaim::~DeviceClaim()
{
    if (fd_ >= 0)
        close(fd_);
}

DeviceClaim::DeviceClaim(DeviceClaim &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), refused_(std::exchange(other.refused_, false))
{}

DeviceClaim &DeviceClaim::operator=(DeviceClaim &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        refused_ = std::exchange(other.refused_, false);
    }
    return *this;
}

DeviceClaim DeviceClaim::take(const std::string &path, const DrmSimLayout &layout)
{
    DeviceClaim claim;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    claim.fd_ = keep_above_std(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (claim.fd_ < 0)
        return claim;
    const std::string record = layout_record(layout);
    if (lock_file(claim.fd_, F_WRLCK, F_OFD_SETLK) == 0) {
        // No other process holds the device: it takes this process's layout.
        write_record(claim.fd_, record);
        lock_file(claim.fd_, F_RDLCK, F_OFD_SETLK);
        return claim;
    }
    if (errno != EAGAIN && errno != EACCES)
        return claim; // no such locks here: every process goes its own way, as before
    lock_file(claim.fd_, F_RDLCK, F_OFD_SETLKW); // once the holder's record is written
    const std::string held = read_record(claim.fd_);
    if (held != record) {
        claim.refused_ = true;
        std::fprintf(stderr,
                     "drm stand-in: %s is in use by another process with connectors \"%s\"; "
                     "this process asks for \"%s\" (PANEL_DRM_CONNECTORS) and gets no device\n",
                     path.c_str(), recorded_connectors(held).c_str(),
                     connectors_text(layout).c_str());
    }
    return claim;
}

} // namespace drm_sim
