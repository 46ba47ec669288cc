// Imported buffers: each handle owns a CPU mapping of the buffer behind the
// descriptor it was imported from.

#include "rga_buffer.h"
#include "rga_image.h"
#include "rga_testing.h"

#include "fault_inject.h"

#include <climits>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>

namespace rga {

Mapping::~Mapping()
{
    munmap(addr_, size_);
}

namespace {

// Guards g_handles and g_last_handle; operations copy a mapping reference out and work
// without the lock.
std::mutex g_handle_mutex;
std::map<rga_buffer_handle_t, MappingRef> g_handles;
rga_buffer_handle_t g_last_handle = 0;

// The next free handle; ids wrap round after INT_MAX so a long-running program never
// runs out. Runs with g_handle_mutex held.
rga_buffer_handle_t handle_next()
{
    do
        g_last_handle = g_last_handle == INT_MAX ? 1 : g_last_handle + 1;
    while (g_handles.count(g_last_handle) != 0);
    return g_last_handle;
}

// Maps the whole buffer behind `fd` when it holds at least `need` bytes.
MappingRef buffer_map(int fd, size_t need)
{
    struct stat st{};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0)
        return nullptr;
    size_t size = static_cast<size_t>(st.st_size);
    if (size < need)
        return nullptr;
    void *addr = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (addr == MAP_FAILED)
        return nullptr;
    return std::make_shared<const Mapping>(static_cast<uint8_t *>(addr), size);
}

} // namespace

MappingRef buffer_find(rga_buffer_handle_t handle)
{
    std::lock_guard<std::mutex> lock(g_handle_mutex);
    auto it = g_handles.find(handle);
    return it == g_handles.end() ? nullptr : it->second;
}

} // namespace rga

using rga::g_handle_mutex;
using rga::g_handles;

extern "C" rga_buffer_handle_t importbuffer_fd(int fd, im_handle_param_t *param)
{
    long long code = 0;
    if (fault_take("importbuffer_fd", &code) || param == nullptr)
        return 0;
    if (param->width > rga::kMaxSide || param->height > rga::kMaxSide)
        return 0;
    size_t need = rga::format_bytes(static_cast<int>(param->format), param->width, param->height);
    if (need == 0)
        return 0;
    rga::MappingRef mapping = rga::buffer_map(fd, need);
    if (!mapping)
        return 0;
    std::lock_guard<std::mutex> lock(g_handle_mutex);
    rga_buffer_handle_t handle = rga::handle_next();
    g_handles.emplace(handle, std::move(mapping));
    return handle;
}

extern "C" IM_STATUS releasebuffer_handle(rga_buffer_handle_t handle)
{
    long long code = 0;
    if (fault_take("releasebuffer_handle", &code))
        return static_cast<IM_STATUS>(code);
    rga::MappingRef last; // unmapped outside the lock when this was the last user
    std::lock_guard<std::mutex> lock(g_handle_mutex);
    auto it = g_handles.find(handle);
    if (it == g_handles.end())
        return IM_STATUS_INVALID_PARAM;
    last = std::move(it->second);
    g_handles.erase(it);
    return IM_STATUS_SUCCESS;
}

extern "C" rga_buffer_t wrapbuffer_handle_t(rga_buffer_handle_t handle, int width, int height,
                                            int wstride, int hstride, int format)
{
    rga_buffer_t buf{};
    buf.handle = handle;
    buf.width = width;
    buf.height = height;
    buf.wstride = wstride;
    buf.hstride = hstride;
    buf.format = format;
    return buf;
}

size_t rga_test_handle_count(void)
{
    std::lock_guard<std::mutex> lock(g_handle_mutex);
    return g_handles.size();
}

void rga_test_release_all(void)
{
    std::map<rga_buffer_handle_t, rga::MappingRef> released;
    std::lock_guard<std::mutex> lock(g_handle_mutex);
    released.swap(g_handles);
}
