// The module's output and its one rule for releasing descriptors.

#include "scanout_internal.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

void scanout_debug(const char *func, int line, const char *format, ...)
{
    if (getenv("MJPG_DRM_DEBUG") == NULL)
        return;
    printf("DRM_DEBUG: %s(%d) ", func, line);
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

void scanout_fail(const char *text)
{
    fputs(text, stderr);
}

// Descriptor 0 is never the module's: a zeroed record holds 0, and closing it would
// take the process's standard input.
void scanout_close_fd(int fd)
{
    if (fd > 0)
        close(fd);
}

// Descriptor 0 is handed out only when the process has closed its standard input.
// Moving such a descriptor above 0 keeps the release rule above true for everything
// the module opens, so nothing of its own is left open.
int scanout_fd_off_zero(int fd)
{
    if (fd != 0)
        return fd;
    const int cloexec = fcntl(fd, F_GETFD) & FD_CLOEXEC;
    const int moved = fcntl(fd, cloexec != 0 ? F_DUPFD_CLOEXEC : F_DUPFD, 1);
    close(fd);
    return moved;
}
