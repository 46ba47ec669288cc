// DRM events: page flips queued by tests, delivered by drmHandleEvent.

#include "sim_state.h"

using namespace drm_sim;

extern "C" int drmHandleEvent(int fd, drmEventContextPtr evctx)
{
    DeviceCall call("drmHandleEvent", fd);
    if (call.error() != 0)
        return fail_ioctl(call.error());
    std::deque<FlipEvent> events;
    events.swap(call.file().events);
    call.unlock();
    // Handlers run without the lock, so that they may call back into the device.
    for (const FlipEvent &e : events) {
        if (evctx->version >= 3 && evctx->page_flip_handler2 != nullptr)
            evctx->page_flip_handler2(fd, e.sequence, e.tv_sec, e.tv_usec, 0, e.user_data);
        else if (evctx->page_flip_handler != nullptr)
            evctx->page_flip_handler(fd, e.sequence, e.tv_sec, e.tv_usec, e.user_data);
    }
    return 0;
}

void drm_sim_queue_flip(int fd, void *user_data, unsigned sequence, unsigned tv_sec,
                        unsigned tv_usec)
{
    std::lock_guard<std::mutex> lock(sim_mutex());
    int err = 0;
    File *file = file_locked(fd, &err);
    if (file != nullptr)
        file->events.push_back({user_data, sequence, tv_sec, tv_usec});
}
