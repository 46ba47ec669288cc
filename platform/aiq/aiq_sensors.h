#pragma once
// Internal to the camera engine stand-in: the cameras that the engine knows.

// Whether `name` is the sensor name of one of the cameras 0..7.
bool aiq_sensor_known(const char *name);

// Back to the default cameras, with no scene pre-set.
void aiq_sensors_reset();
