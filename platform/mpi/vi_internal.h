#pragma once
// Camera-input state shared by the device and channel sources.

#include "mpi_vi.h"

#include <mutex>

// Guards the device and channel tables. Control operations hold it throughout (also
// while a channel's capture thread is being joined); frame getters hold it only to find
// the channel, never while they wait.
std::mutex &vi_mutex();

// The sensor (device id) that feeds `pipe`: its device is enabled and bound to it; -1
// otherwise. Caller holds vi_mutex().
int vi_pipe_sensor_locked(VI_PIPE pipe);

// Whether a channel of `pipe` is enabled. Caller holds vi_mutex().
bool vi_pipe_busy_locked(VI_PIPE pipe);

// Registers the camera input's shutdown with RK_MPI_SYS_Exit.
void vi_device_register_exit();
void vi_channel_register_exit();
