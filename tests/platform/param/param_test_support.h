#pragma once
// Parameter store tests: a private directory per test for the store's file.

#include "sandbox_root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ParamStoreTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Points PANEL_PARAM_FILE at `name` in the private directory and restarts the
    // store, as a new process would start.
    void use_file(const std::string &name = "store.ini");
    std::string file_path(const std::string &name = "store.ini") const;
    void write_file(const std::string &text, const std::string &name = "store.ini") const;
    std::string read_file(const std::string &name = "store.ini") const;
    // Names of the directory's entries, sorted.
    std::vector<std::string> directory_entries() const;
    // Those of them that are temporary files of a save of the store file `name`.
    std::vector<std::string> temporaries(const std::string &name = "store.ini") const;

    SandboxRoot root_;
};
