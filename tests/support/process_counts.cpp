#include "process_counts.h"

#include <gtest/gtest.h>

#include <dirent.h>

namespace {

// Entries of a /proc directory, "." and ".." left out; -1, with a test failure, when it
// cannot be read.
int proc_entries(const char *path)
{
    DIR *dir = opendir(path);
    if (dir == nullptr) {
        ADD_FAILURE() << path << " cannot be listed";
        return -1;
    }
    int count = 0;
    while (const dirent *entry = readdir(dir))
        count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

} // namespace

int open_fd_count()
{
    const int entries = proc_entries("/proc/self/fd");
    // The directory's own descriptor, open while it is read, is not counted.
    return entries < 0 ? -1 : entries - 1;
}

int thread_count()
{
    return proc_entries("/proc/self/task");
}

std::string process_counts_text()
{
    return std::to_string(thread_count()) + " threads, " + std::to_string(open_fd_count()) +
           " descriptors";
}
