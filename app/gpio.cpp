#include "gpio.h"

#include "sysroot.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The kernel creates gpioN/ asynchronously after the export write.
constexpr useconds_t kExportSettleUs = 100000;

// Opens the board path write-only, writes `len` bytes and closes it again;
// silent when the file cannot be opened.
void write_board_file(const char *board_path, const char *data, size_t len)
{
    int fd = open(sysroot_path(board_path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t ignored = write(fd, data, len);
    (void)ignored;
    close(fd);
}

} // namespace

void gpio_export(int gpio)
{
    char number[64];
    snprintf(number, sizeof(number), "%d", gpio);
    write_board_file("/sys/class/gpio/export", number, strlen(number));
}

void gpio_set_direction(int gpio, const char *direction)
{
    char path[64];
    snprintf(path, sizeof(path), "/sys/class/gpio/gpio%d/direction", gpio);
    write_board_file(path, direction, strlen(direction));
}

void gpio_output_value(int gpio, int level)
{
    gpio_export(gpio);
    usleep(kExportSettleUs);
    gpio_set_direction(gpio, "out");
    char path[64];
    snprintf(path, sizeof(path), "/sys/class/gpio/gpio%d/value", gpio);
    write_board_file(path, level != 0 ? "1" : "0", 1);
}
