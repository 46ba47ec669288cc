#pragma once
// Sysfs GPIO outputs of the preview's "LED" and "RELAY" buttons.
//
// Every level change runs the whole export / wait / direction / value sequence, so
// nothing remembers which lines were set up before. Board paths go through the
// sandbox root helper. All failures are silent: a file that cannot be opened ends
// its step, and no write result is looked at. UI thread only.

// Writes the decimal line number (no line end) to "/sys/class/gpio/export"; an
// already exported line makes the write fail unnoticed.
void gpio_export(int gpio);

// Writes `direction` ("out", "in") to "/sys/class/gpio/gpio<gpio>/direction".
void gpio_set_direction(int gpio, const char *direction);

// Export, wait 100 ms for the kernel to create the line's files, direction "out",
// then exactly one byte to the line's value file: "1" for any non-zero level,
// "0" for 0. Blocks the caller for at least 100 ms, even when sysfs is missing.
void gpio_output_value(int gpio, int level);
