/*
 * Fixture helpers that give each parameter store test a fresh store. SetUp and TearDown clear
 * PANEL_PARAM_FILE and any injected faults, then restart the store, so no test inherits another's
 * file, path or fault. use_file points the variable into the sandbox directory and restarts so the
 * store takes up that path. The file helpers read and write whole files byte for byte.
 * directory_entries and temporaries let a test check what a save left behind.
 */
#include "param_test_support.h"

#include "fault_inject.h"
#include "param_testing.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

void ParamStoreTest::SetUp()
{
    unsetenv("PANEL_PARAM_FILE");
    fault_clear_all();
    param_testing_restart();
}

void ParamStoreTest::TearDown()
{
    param_testing_restart();
    fault_clear_all();
    unsetenv("PANEL_PARAM_FILE");
}

void ParamStoreTest::use_file(const std::string &name)
{
    // The overwrite flag 1 replaces a path set by an earlier call in the same test.
    setenv("PANEL_PARAM_FILE", file_path(name).c_str(), 1);
    param_testing_restart();
}

std::string ParamStoreTest::file_path(const std::string &name) const
{
    return root_.path("/" + name);
}

void ParamStoreTest::write_file(const std::string &text, const std::string &name) const
{
    // Truncation keeps a shorter text from leaving the tail of earlier contents behind.
    std::ofstream out(file_path(name), std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ParamStoreTest::read_file(const std::string &name) const
{
    std::ifstream in(file_path(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ParamStoreTest::directory_entries() const
{
    std::vector<std::string> names;
    DIR *dir = opendir(root_.dir().c_str());
    // A directory that cannot be opened yields an empty list rather than a failure.
    if (dir == nullptr)
        return names;
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    // readdir returns entries in no fixed order, so sorting makes comparisons of the list
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ParamStoreTest::temporaries(const std::string &name) const
{
    std::vector<std::string> found;
    // rfind with position 0 is a starts-with test: for "store.ini", "store.ini.tmp-1" matches and
    // "store.ini" itself does not.
    for (const std::string &entry : directory_entries())
        if (entry.rfind(name + ".tmp-", 0) == 0)
            found.push_back(entry);
    return found;
}
