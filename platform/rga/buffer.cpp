// Imported buffers: the handle table.

#include "rga_buffer.h"
#include "rga_image.h"
#include "rga_testing.h"

#include "fault_inject.h"

#include <climits>
#include <map>
#include <mutex>

namespace rga {

namespace {

// Guards g_handles and g_last_handle; operations copy a buffer reference out and
// work without the lock.
std::mutex g_handle_mutex;
std::map<rga_buffer_handle_t, BufferRef> g_handles;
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

} // namespace

BufferRef buffer_find(rga_buffer_handle_t handle)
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
    rga::BufferRef buffer = rga::buffer_open(fd, need);
    if (!buffer)
        return 0;
    std::lock_guard<std::mutex> lock(g_handle_mutex);
    rga_buffer_handle_t handle = rga::handle_next();
    g_handles.emplace(handle, std::move(buffer));
    return handle;
}

extern "C" IM_STATUS releasebuffer_handle(rga_buffer_handle_t handle)
{
    long long code = 0;
    if (fault_take("releasebuffer_handle", &code))
        return static_cast<IM_STATUS>(code);
    rga::BufferRef last; // let go outside the lock when this was the last user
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
    std::map<rga_buffer_handle_t, rga::BufferRef> released;
    std::lock_guard<std::mutex> lock(g_handle_mutex);
    released.swap(g_handles);
}
