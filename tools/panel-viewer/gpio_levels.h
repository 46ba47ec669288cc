#pragma once
// The levels of the panel's GPIO output lines, read from the sandbox's sysfs files.

#include <array>
#include <string>

constexpr std::array<int, 3> kPanelGpioLines = {117, 121, 145};
// What each line drives: 121 always carries the inverse of the LED line 117.
constexpr std::array<const char *, 3> kPanelGpioNames = {"LED", "LED inverse", "RELAY"};

// Level of one line from <root>/sys/class/gpio/gpioN/value: 1, 0, or -1 when the
// file is missing or holds neither digit.
int gpio_level_read(const std::string &sysroot, int line);

// The levels of kPanelGpioLines, in that order.
std::array<int, 3> gpio_levels_read(const std::string &sysroot);
