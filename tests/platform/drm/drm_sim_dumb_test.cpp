// Dumb buffers of the simulated device: memory of their own, mapped through the device
// at the offset the map request returns; PRIME export; the kernel's refusals.

#include "drm_sim_fixture.h"

#include "fault_inject.h"
#include "process_counts.h"

#include <cerrno>
#include <cstring>
#include <drm_fourcc.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A shared mapping of a dumb buffer through the device; MAP_FAILED (errno set) when
// refused.
void *map_buffer(int fd, uint64_t offset, size_t length, int prot = PROT_READ | PROT_WRITE)
{
    // mmap64 and off64_t carry the map offset's full 64 bits even where off_t is 32 bits;
    // MAP_SHARED makes writes through the mapping reach the buffer's memory, which other mappings
    // then see.
    return mmap64(nullptr, length, prot, MAP_SHARED, fd, static_cast<off64_t>(offset));
}

// A PRIME descriptor of the buffer; -1 when refused.
int export_buffer(int fd, uint32_t handle, uint32_t flags)
{
    drm_prime_handle prime;
    // Zeroing first leaves every field the call does not set at 0.
    std::memset(&prime, 0, sizeof(prime));
    prime.handle = handle;
    prime.flags = flags;
    prime.fd = -1;
    // drmIoctl returns 0 on success, and the new descriptor then comes back in prime.fd, so a
    // refusal of any kind turns into -1 here.
    return drmIoctl(fd, DRM_IOCTL_PRIME_HANDLE_TO_FD, &prime) == 0 ? prime.fd : -1;
}

} // namespace

TEST_F(DrmSimTest, DumbBufferIsMappedAtItsMapOffset)
{
    int fd = open_device();
    ASSERT_GE(fd, 0);
    drm_mode_create_dumb buffer = create_dumb(fd, 100, 9, 32);
    ASSERT_NE(buffer.handle, 0u);
    EXPECT_EQ(buffer.pitch, 448u) << "400 bytes padded to the driver's 64";
    EXPECT_EQ(buffer.size, 4096u) << "448 x 9 bytes, page-aligned";
    uint64_t offset = 0;
    ASSERT_EQ(map_offset(fd, buffer.handle, &offset), 0);
    // The offset is a whole number of pages, and never 0: the test of refused mappings expects
    // EINVAL for offset 0.
    EXPECT_EQ(offset % 4096, 0u);
    EXPECT_NE(offset, 0u);

    auto *map = static_cast<uint8_t *>(map_buffer(fd, offset, buffer.size));
    ASSERT_NE(static_cast<void *>(map), MAP_FAILED);
    // A second mapping of the same offset, read-only this time, must reach the same memory rather
    // than a copy.
    auto *again = static_cast<uint8_t *>(map_buffer(fd, offset, buffer.size, PROT_READ));
    ASSERT_NE(static_cast<void *>(again), MAP_FAILED);
    // Row 3, byte 5 of a 448-byte pitch is byte 1349, written through the read-write mapping and
    // read back through the read-only one.
    map[448 * 3 + 5] = 0x5a;
    EXPECT_EQ(again[448 * 3 + 5], 0x5a) << "both mappings are the buffer's memory";
    EXPECT_EQ(drm_sim_counts().mappings, 2);
    munmap(again, buffer.size);
    munmap(map, buffer.size);
    // The count follows live mappings, so each munmap takes one off it.
    EXPECT_EQ(drm_sim_counts().mappings, 0);
    EXPECT_EQ(destroy_dumb(fd, buffer.handle), 0);
    EXPECT_EQ(drm_sim_counts().buffers, 0);
}

TEST_F(DrmSimTest, NewBufferReadsZeroAfterAnOldOneWasWritten)
{
    int fd = open_device();
    drm_mode_create_dumb first = create_dumb(fd, 64, 64, 32);
    uint64_t first_offset = 0;
    ASSERT_EQ(map_offset(fd, first.handle, &first_offset), 0);
    void *map = map_buffer(fd, first_offset, first.size);
    ASSERT_NE(map, MAP_FAILED);
    // Filling with 0xab means a second buffer handed the same memory, uncleared, would read
    // nonzero below.
    std::memset(map, 0xab, first.size);
    munmap(map, first.size);
    ASSERT_EQ(destroy_dumb(fd, first.handle), 0);

    drm_mode_create_dumb second = create_dumb(fd, 64, 64, 32);
    uint64_t second_offset = 0;
    ASSERT_EQ(map_offset(fd, second.handle, &second_offset), 0);
    EXPECT_NE(second_offset, first_offset) << "a gone buffer's offset is not given out again";
    auto *bytes = static_cast<uint8_t *>(map_buffer(fd, second_offset, second.size, PROT_READ));
    ASSERT_NE(static_cast<void *>(bytes), MAP_FAILED);
    // Only the first and last bytes are checked, which spans the whole 4-page buffer.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[second.size - 1], 0);
    munmap(bytes, second.size);
}

// The kernel maps a dumb buffer only at the offset its map request gave, for no more
// than its size, on the file that holds its handle.
TEST_F(DrmSimTest, DeviceIsMappedOnlyAtALiveBuffersOffsetWithinItsSize)
{
    int fd = open_device();
    int other = open_device();
    drm_mode_create_dumb buffer = create_dumb(fd, 64, 64, 32); // 4 pages
    drm_mode_create_dumb gone = create_dumb(fd, 64, 64, 32);
    drm_mode_create_dumb others = create_dumb(other, 64, 64, 32);
    uint64_t offset = 0, gone_offset = 0, others_offset = 0;
    ASSERT_EQ(map_offset(fd, buffer.handle, &offset), 0);
    ASSERT_EQ(map_offset(fd, gone.handle, &gone_offset), 0);
    ASSERT_EQ(map_offset(other, others.handle, &others_offset), 0);
    // The buffer is destroyed after its offset was taken, so gone_offset names no live buffer.
    ASSERT_EQ(destroy_dumb(fd, gone.handle), 0);
    struct Case {
        const char *what;
        uint64_t offset;
        uint64_t length; // a dumb buffer's size is 64-bit even where size_t is not
        int err;         // 0: mapped
    } const cases[] = {
        {"the whole buffer", offset, buffer.size, 0},
        {"its first bytes", offset, 100, 0},
        {"offset 0", 0, 4096, EINVAL},
        {"twice its size", offset, buffer.size * 2, EINVAL},
        {"a page more than its size", offset, buffer.size + 4096, EINVAL},
        {"its second page", offset + 4096, 4096, EINVAL},
        {"a destroyed buffer's offset", gone_offset, gone.size, EINVAL},
        {"another descriptor's buffer", others_offset, others.size, EACCES},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing errno keeps a value left by an earlier call from passing the check below.
        errno = 0;
        // The cast is a no-op where size_t is 64 bits; each case's length stays small enough to
        // fit in either width.
        const auto length = static_cast<size_t>(c.length);
        void *map = map_buffer(fd, c.offset, length);
        if (c.err == 0) {
            EXPECT_NE(map, MAP_FAILED) << std::strerror(errno);
            if (map != MAP_FAILED)
                munmap(map, length);
        } else {
            EXPECT_EQ(map, MAP_FAILED);
            EXPECT_EQ(errno, c.err);
        }
    }
    // Every mapping that succeeded was unmapped in the loop, and refused ones never counted.
    EXPECT_EQ(drm_sim_counts().mappings, 0);
}

// Each export reaches its own buffer's memory from offset 0, read-only unless asked
// for otherwise, as a DMA-BUF does.
TEST_F(DrmSimTest, PrimeExportMapsItsOwnBuffersMemory)
{
    int fd = open_device();
    const drm_mode_create_dumb buffers[] = {create_dumb(fd, 64, 64, 32),
                                            create_dumb(fd, 64, 64, 32)};
    // Different marks for the two buffers show that each export reaches its own memory and not the
    // other's.
    const uint8_t marks[] = {0x11, 0x22};
    int exports[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        uint64_t offset = 0;
        ASSERT_EQ(map_offset(fd, buffers[i].handle, &offset), 0);
        void *map = map_buffer(fd, offset, buffers[i].size);
        ASSERT_NE(map, MAP_FAILED);
        std::memset(map, marks[i], buffers[i].size);
        munmap(map, buffers[i].size);
        // DRM_CLOEXEC without DRM_RDWR gives a read-only export, which the write mapping below
        // relies on being refused.
        exports[i] = export_buffer(fd, buffers[i].handle, DRM_CLOEXEC);
        ASSERT_GE(exports[i], 0);
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto *bytes = static_cast<uint8_t *>(
            mmap64(nullptr, buffers[i].size, PROT_READ, MAP_SHARED, exports[i], 0));
        ASSERT_NE(static_cast<void *>(bytes), MAP_FAILED);
        EXPECT_EQ(bytes[0], marks[i]);
        EXPECT_EQ(bytes[buffers[i].size - 1], marks[i]);
        munmap(bytes, buffers[i].size);
        // Cleared so the EACCES checked below comes from this mmap64.
        errno = 0;
        EXPECT_EQ(
            mmap64(nullptr, buffers[i].size, PROT_READ | PROT_WRITE, MAP_SHARED, exports[i], 0),
            MAP_FAILED)
            << "an export made without DRM_RDWR is read-only";
        EXPECT_EQ(errno, EACCES);
        close(exports[i]);
    }

    // With DRM_RDWR added, the same buffer's export accepts a read-write mapping.
    const int writable = export_buffer(fd, buffers[1].handle, DRM_CLOEXEC | DRM_RDWR);
    ASSERT_GE(writable, 0);
    auto *bytes = static_cast<uint8_t *>(
        mmap64(nullptr, buffers[1].size, PROT_READ | PROT_WRITE, MAP_SHARED, writable, 0));
    ASSERT_NE(static_cast<void *>(bytes), MAP_FAILED);
    bytes[7] = 0x77;
    munmap(bytes, buffers[1].size);
    close(writable);
    uint64_t offset = 0;
    // Reading back through the device's own mapping shows that the write went to the buffer, not
    // to memory private to the export.
    ASSERT_EQ(map_offset(fd, buffers[1].handle, &offset), 0);
    auto *seen = static_cast<uint8_t *>(map_buffer(fd, offset, buffers[1].size, PROT_READ));
    ASSERT_NE(static_cast<void *>(seen), MAP_FAILED);
    EXPECT_EQ(seen[7], 0x77) << "written through the export";
    munmap(seen, buffers[1].size);
}

TEST_F(DrmSimTest, MemoryOfADestroyedBufferStaysWhileItIsMapped)
{
    int fd = open_device();
    drm_mode_create_dumb first = create_dumb(fd, 64, 64, 32);
    uint64_t first_offset = 0;
    ASSERT_EQ(map_offset(fd, first.handle, &first_offset), 0);
    auto *map = static_cast<uint8_t *>(mmap64(nullptr, first.size, PROT_READ | PROT_WRITE,
                                              MAP_SHARED, fd, static_cast<off64_t>(first_offset)));
    ASSERT_NE(static_cast<void *>(map), MAP_FAILED);
    // The byte is written before the handle is destroyed; the mapping taken earlier must keep that
    // memory alive.
    map[0] = 0x77;
    ASSERT_EQ(destroy_dumb(fd, first.handle), 0);

    drm_mode_create_dumb second = create_dumb(fd, 64, 64, 32);
    uint64_t second_offset = 0;
    ASSERT_EQ(map_offset(fd, second.handle, &second_offset), 0);
    EXPECT_NE(second_offset, first_offset);
    // The new buffer sits at another offset, and the old mapping still reads 0x77, so the freed
    // buffer's memory was neither released nor handed on while mapped.
    EXPECT_EQ(map[0], 0x77);
    munmap(map, first.size);
}

TEST_F(DrmSimTest, RefusesCreateRequestsAsTheKernelDoes)
{
    DrmSimLayout layout = drm_sim_default_layout();
    // With 1 MiB of device memory, 1024 x 1024 at 32 bpp (4 MiB) is too much and gets ENOMEM,
    // while every other case is refused before memory is weighed.
    layout.memory = 1 << 20;
    use_layout(layout);
    int fd = open_device();
    struct Case {
        const char *what;
        uint32_t width, height, bpp, flags;
        int err;
    } const cases[] = {
        {"flags", 64, 64, 32, 1, EINVAL},
        {"no width", 0, 64, 32, 0, EINVAL},
        {"no height", 64, 0, 32, 0, EINVAL},
        {"no depth", 64, 64, 0, 0, EINVAL},
        {"row overflows", 0x40000000, 1, 32, 0, EINVAL},
        {"size overflows", 0x10000, 0x10000, 32, 0, EINVAL},
        {"more than the device holds", 1024, 1024, 32, 0, ENOMEM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        drm_mode_create_dumb req;
        std::memset(&req, 0, sizeof(req));
        req.width = c.width;
        req.height = c.height;
        req.bpp = c.bpp;
        req.flags = c.flags;
        errno = 0;
        EXPECT_EQ(drmIoctl(fd, DRM_IOCTL_MODE_CREATE_DUMB, &req), -1);
        EXPECT_EQ(errno, c.err);
    }
    // No refused request left a buffer behind.
    EXPECT_EQ(drm_sim_counts().buffers, 0);
}

TEST_F(DrmSimTest, PrimeExportIsADescriptorOfItsOwnForTheBuffer)
{
    int fd = open_device();
    drm_mode_create_dumb buffer = create_dumb(fd, 64, 64, 32);
    drm_prime_handle prime;
    std::memset(&prime, 0, sizeof(prime));
    prime.handle = buffer.handle;
    prime.flags = DRM_CLOEXEC;
    prime.fd = -1;
    ASSERT_EQ(drmIoctl(fd, DRM_IOCTL_PRIME_HANDLE_TO_FD, &prime), 0);
    // The export is a new descriptor above 0 and not the device's own.
    EXPECT_GT(prime.fd, 0);
    EXPECT_NE(prime.fd, fd);
    // The simulator maps an export back to the handle it came from; after close, 0 is returned.
    EXPECT_EQ(drm_sim_prime_handle(prime.fd), buffer.handle);
    EXPECT_EQ(drm_sim_prime_fds(), std::vector<int>{prime.fd});
    // DRM_CLOEXEC in the request shows as FD_CLOEXEC on the export.
    EXPECT_NE(fcntl(prime.fd, F_GETFD) & FD_CLOEXEC, 0);
    // Two descriptors: the device and its export.
    EXPECT_EQ(drm_sim_counts().descriptors, 2);
    errno = 0;
    EXPECT_EQ(drmModeGetResources(prime.fd), nullptr) << "an export is no DRM file";
    EXPECT_EQ(errno, ENOTTY);

    // No buffer has this handle, so the export is refused with ENOENT.
    prime.handle = buffer.handle + 100;
    EXPECT_EQ(drmIoctl(fd, DRM_IOCTL_PRIME_HANDLE_TO_FD, &prime), -1);
    EXPECT_EQ(errno, ENOENT);
    prime.handle = buffer.handle;
    // A flag outside the ones the export accepts is refused with EINVAL even though the handle is
    // valid.
    prime.flags = 0x4;
    EXPECT_EQ(drmIoctl(fd, DRM_IOCTL_PRIME_HANDLE_TO_FD, &prime), -1);
    EXPECT_EQ(errno, EINVAL);

    // The export made above is the only one listed; closing it drops it from the simulator's books
    // and from the descriptor count.
    int exported = drm_sim_prime_fds().front();
    close(exported);
    EXPECT_EQ(drm_sim_prime_handle(exported), 0u);
    EXPECT_EQ(drm_sim_counts().descriptors, 1);
}

TEST_F(DrmSimTest, HandlesBelongToTheFileThatCreatedThem)
{
    int first = open_device();
    int second = open_device();
    drm_mode_create_dumb buffer = create_dumb(first, 64, 64, 32);
    uint64_t offset = 0;
    // The second file never created this handle, so both mapping and destroying through it fail.
    EXPECT_EQ(map_offset(second, buffer.handle, &offset), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(destroy_dumb(second, buffer.handle), -1);
    // The failed destroy through the second file left the handle alive in the first.
    EXPECT_EQ(map_offset(first, buffer.handle, &offset), 0);
    EXPECT_EQ(drm_sim_handles(), std::vector<uint32_t>{buffer.handle});
}

TEST_F(DrmSimTest, ClosingTheDeviceReleasesWhatItStillHolds)
{
    int fd = open_node();
    ASSERT_GE(fd, 0);
    drm_mode_create_dumb buffer = create_dumb(fd, 64, 64, 32);
    ASSERT_NE(add_fb(fd, buffer, DRM_FORMAT_XRGB8888), 0u);
    // A second buffer is made and never destroyed, so closing has a framebuffer and two handles to
    // reap.
    create_dumb(fd, 32, 32, 32);
    EXPECT_EQ(drmClose(fd), 0);
    // After drmClose, buffers, framebuffers and descriptors are all back to zero.
    DrmSimCounts counts = drm_sim_counts();
    EXPECT_EQ(counts.buffers, 0);
    EXPECT_EQ(counts.framebuffers, 0);
    EXPECT_EQ(counts.descriptors, 0);
    EXPECT_EQ(counts.reaped, 3) << "two handles and one framebuffer";
}

TEST_F(DrmSimTest, DescriptorsThatAreNoDeviceAreRefused)
{
    int fd = open_device();
    // A directory descriptor is a real file but no device, so the ioctl fails with ENOTTY.
    int other = open(root_.dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    drm_mode_create_dumb req;
    std::memset(&req, 0, sizeof(req));
    EXPECT_EQ(drmIoctl(other, DRM_IOCTL_MODE_CREATE_DUMB, &req), -1);
    EXPECT_EQ(errno, ENOTTY);
    close(other);
    // The same number, now closed, fails with EBADF instead.
    EXPECT_EQ(drmIoctl(other, DRM_IOCTL_MODE_CREATE_DUMB, &req), -1);
    EXPECT_EQ(errno, EBADF);
    // A real device given a request the simulator does not handle answers EINVAL.
    EXPECT_EQ(drmIoctl(fd, DRM_IOCTL_MODE_GETRESOURCES, &req), -1) << "not simulated";
    EXPECT_EQ(errno, EINVAL);
    // A null argument fails with EFAULT rather than being read.
    EXPECT_EQ(drmIoctl(fd, DRM_IOCTL_MODE_CREATE_DUMB, nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
}

TEST_F(DrmSimTest, PlainOpenOfTheDeviceFileReachesTheSameDevice)
{
    // Opening the path directly, without open_device, still yields a descriptor the simulator
    // treats as the device.
    int fd = open(drm_sim_device_path().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    drm_mode_create_dumb buffer = create_dumb(fd, 64, 64, 32);
    EXPECT_NE(buffer.handle, 0u);
    EXPECT_EQ(drmClose(fd), 0);
    // The one buffer left on the descriptor is reaped by drmClose.
    EXPECT_EQ(drm_sim_counts().reaped, 1);
}

// libdrm looks for a device by driver name or bus id; given neither, it opens nothing
// and returns -1, so the board opens the device node itself.
TEST_F(DrmSimTest, DrmOpenWithoutANameOrBusIdOpensNothing)
{
    // Counting descriptors before and after shows the failed drmOpen leaves none open behind it.
    const int before = open_fd_count();
    errno = 0;
    EXPECT_EQ(drmOpen(nullptr, nullptr), -1);
    EXPECT_EQ(open_fd_count(), before);
    EXPECT_EQ(drm_sim_counts().descriptors, 0);

    const int fd = drmOpen("rockchip", nullptr);
    ASSERT_GE(fd, 0) << "a name finds the one device";
    EXPECT_EQ(drm_sim_counts().descriptors, 1);
    EXPECT_EQ(drmClose(fd), 0);
}

TEST_F(DrmSimTest, NoDeviceWithoutASandboxRootOrInALayoutWithout)
{
    DrmSimLayout layout = drm_sim_default_layout();
    // A layout without the device leaves no device node, so drmOpen fails even by name.
    layout.present = false;
    use_layout(layout);
    EXPECT_LT(drmOpen("rockchip", nullptr), 0);
    EXPECT_EQ(access(drm_sim_device_path().c_str(), F_OK), -1);

    // With PANEL_SYSROOT unset the device path is empty and drm_sim_reset reports failure, so the
    // name finds nothing either.
    unsetenv("PANEL_SYSROOT");
    EXPECT_EQ(drm_sim_device_path(), "");
    EXPECT_FALSE(drm_sim_reset(drm_sim_default_layout()));
    EXPECT_LT(drmOpen("rockchip", nullptr), 0);
}

TEST_F(DrmSimTest, ArmedFaultFailsTheNamedRequestOnce)
{
    int fd = open_device();
    drm_mode_create_dumb buffer = create_dumb(fd, 64, 64, 32);
    // The armed code fails only the next map request; the one after it succeeds.
    fault_inject("DRM_IOCTL_MODE_MAP_DUMB", EACCES);
    uint64_t offset = 0;
    EXPECT_EQ(map_offset(fd, buffer.handle, &offset), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(map_offset(fd, buffer.handle, &offset), 0);

    // Armed this way, the map request succeeds but hands back an offset that mmap then refuses.
    fault_inject("drm_sim_map_offset", 1);
    ASSERT_EQ(map_offset(fd, buffer.handle, &offset), 0);
    EXPECT_EQ(mmap64(nullptr, buffer.size, PROT_READ, MAP_SHARED, fd, static_cast<off64_t>(offset)),
              MAP_FAILED)
        << "an offset no mapping accepts";
    fault_inject("drmOpen", ENOENT);
    // An armed drmOpen returns the negated code, not -1.
    EXPECT_EQ(drmOpen(nullptr, nullptr), -ENOENT);
    // Every armed fault was used up by the calls above.
    EXPECT_EQ(fault_pending(), 0u);
}
