#pragma once
// What this test process holds now, as the system sees it: its threads
// (/proc/self/task) and its open descriptors (/proc/self/fd).

#include <dirent.h>

#include <string>

// Entries of a /proc directory, "." and ".." left out; -1 when it cannot be read.
inline int proc_entries(const char *path)
{
    DIR *dir = opendir(path);
    if (dir == nullptr)
        return -1;
    int count = 0;
    while (dirent *entry = readdir(dir))
        count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

inline int process_threads()
{
    return proc_entries("/proc/self/task");
}

// The directory's own descriptor, open while it is read, is not counted.
inline int process_descriptors()
{
    return proc_entries("/proc/self/fd") - 1;
}

inline std::string process_counts_text()
{
    return std::to_string(process_threads()) + " threads, " +
           std::to_string(process_descriptors()) + " descriptors";
}
