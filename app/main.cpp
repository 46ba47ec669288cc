// Process entry of camera_panel: the media framework and the display path for both
// sensors, the UI loop until SIGINT, then the display path and the framework down.

#include "frontloop.h"
#include "linkage.h"
#include "panel_values.h"
#include "rockit.h"
#include "signal_note.h"

#include <csignal>
#include <cstdio>

int g_sensor_id = 1;
int g_sensor_rotation = 1;

namespace {

// Cleared by the SIGINT handler; the UI loop reads it anew before every pass.
volatile sig_atomic_t g_main_run_ = 1;

// The SIGINTs that sig_proc caught and nobody has logged yet.
signal_note g_sig_proc_note;

void sig_proc(int signo)
{
    signal_note_record(&g_sig_proc_note, signo, __func__, __LINE__);
    g_main_run_ = 0;
}

// sig_proc's error line for each SIGINT it caught since the last call.
void log_sig_proc_signals()
{
    signal_caught caught;
    while (signal_note_take(&g_sig_proc_note, &caught))
        RK_LOG(RK_LOG_LEVEL_ERROR, RK_LOG_MODULE_WORD, "\33[31m\33[1mreceived signo %d \n\33[0m",
               caught.func, caught.line, caught.signo);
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

// Start-up, the UI loop and shutdown; the status of main.
int run_panel()
{
    if (RK_MPI_SYS_Init() != 0)
        return -1;
    // A failed start-up leaves what came up in place; the process ends anyway.
    int status = start_display_path();
    if (status != 0)
        return status;
    // A UI that could not come up still gets the full shutdown, and its status.
    status = ui_start(g_sensor_id, &g_main_run_);
    // The loop has ended: on a SIGINT, its line comes before the shutdown's.
    log_sig_proc_signals();
    rockit_pipe_stop_video(1);
    rockit_pipe_stop_video(0);
    RK_MPI_SYS_Exit();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    // Each line reaches the output when it is made, also when that is a file or a pipe
    // that someone watches.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    signal(SIGINT, sig_proc);
    const int status = run_panel();
    // A SIGINT during a failed start-up or during the shutdown is told too.
    log_sig_proc_signals();
    return status;
}
