// Page-flip events. Presenting is a synchronous plane update, so nothing requests a
// flip yet; the handler and the wait are here for a client that does.

#include "scanout_internal.h"

#include <poll.h>
#include <stddef.h>

// user_data is the int that the flip request handed over: cleared when the flip is
// done.
void drm_flip_handler(int fd, unsigned int sequence, unsigned int tv_sec, unsigned int tv_usec,
                      void *user_data)
{
    int *pending = static_cast<int *>(user_data);
    SCANOUT_DEBUG("Page flip received(%d)!, %d, %d, %d, %d\n", pending != NULL ? *pending : 0, fd,
                  static_cast<int>(sequence), static_cast<int>(tv_sec), static_cast<int>(tv_usec));
    if (pending != NULL)
        *pending = 0;
}

void drm_wait_flip(struct drm_dev *dev, int timeout)
{
    while (dev->flip_pending != 0) {
        dev->pfd.revents = 0;
        if (poll(&dev->pfd, 1, timeout) <= 0)
            return;
        drmHandleEvent(dev->fd, &dev->evctx);
    }
}
