// Process entry of camera_panel: the media framework and the display path for both
// sensors, the UI loop until SIGINT, then the display path and the framework down.

#include "frontloop.h"
#include "linkage.h"
#include "panel_values.h"
#include "rockit.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

int g_sensor_id = 1;
int g_sensor_rotation = 1;

namespace {

// Cleared by the SIGINT handler; the UI loop reads it anew before every pass.
volatile sig_atomic_t g_main_run_ = 1;

// Async-signal-safe text building for the handler: no locks, no allocation.
char *append_text(char *out, char *end, const char *text)
{
    while (*text != '\0' && out < end)
        *out++ = *text++;
    return out;
}

char *append_decimal(char *out, char *end, long value)
{
    char digits[24];
    int n = 0;
    unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0 && out < end)
        *out++ = '-';
    while (n > 0 && out < end)
        *out++ = digits[--n];
    return out;
}

// The line the media framework's logger prints for "received signo %d \n" at error
// level, written with write(2): the logger itself takes a lock and uses stdio,
// neither of which may run in signal context.
void sig_proc(int signo)
{
    int saved_errno = errno;
    char line[128];
    char *end = line + sizeof(line);
    char *p = append_text(line, end, "[cmpi] E sig_proc(");
    p = append_decimal(p, end, __LINE__);
    p = append_text(p, end, "): \33[31m\33[1mreceived signo ");
    p = append_decimal(p, end, signo);
    p = append_text(p, end, " \33[0m\n");
    ssize_t ignored = write(STDOUT_FILENO, line, static_cast<size_t>(p - line));
    (void)ignored;
    g_main_run_ = 0;
    errno = saved_errno;
}

// Prints the step's message (no line end) when it failed; returns its status.
int check_step(int status, const char *message)
{
    if (status != 0)
        printf("%s", message);
    return status;
}

// Both cameras run all the time, so "Switch" only changes the video window. The
// display output comes last: every camera set-up clears its context.
int start_display_path()
{
    int status = check_step(rockit_pipe_get_video(g_sensor_id), "rockit_pipe_get_video error");
    if (status == 0)
        status = check_step(rockit_pipe_get_video(0), "rockit_pipe_get_video error");
    if (status == 0)
        status = check_step(rockit_pipe_start_vo(), "rockit_pipe_start_vo error");
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    // The SIGINT handler writes its line straight to the descriptor: every other line
    // must have left the stdio buffer by then, also when the output is a file or a pipe.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    signal(SIGINT, sig_proc);
    if (RK_MPI_SYS_Init() != 0)
        return -1;
    // A failed start-up leaves what came up in place; the process ends anyway.
    int status = start_display_path();
    if (status != 0)
        return status;
    // A UI that could not come up still gets the full shutdown, and its status.
    status = ui_start(g_sensor_id, &g_main_run_);
    rockit_pipe_stop_video(1);
    rockit_pipe_stop_video(0);
    RK_MPI_SYS_Exit();
    return status;
}
