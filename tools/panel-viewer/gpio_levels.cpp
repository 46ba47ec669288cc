/*
 * Reads the panel's GPIO levels from sysfs-style value files under a sandbox root, one file per
 * line, reading only the first byte of each.
 */
#include "gpio_levels.h"

#include <fcntl.h>
#include <unistd.h>

int gpio_level_read(const std::string &sysroot, int line)
{
    std::string path = sysroot + "/sys/class/gpio/gpio" + std::to_string(line) + "/value";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char c = 0;
    ssize_t n = read(fd, &c, 1);
    close(fd);
    // "1\n" reads as 1; an empty file or any other first byte gives -1.
    if (n != 1 || (c != '0' && c != '1'))
        return -1;
    return c - '0';
}

std::array<int, 3> gpio_levels_read(const std::string &sysroot)
{
    std::array<int, 3> levels{};
    for (size_t i = 0; i < kPanelGpioLines.size(); i++)
        levels[i] = gpio_level_read(sysroot, kPanelGpioLines[i]);
    return levels;
}
