#pragma once
// A private sandbox root for one test: a fresh temp directory that PANEL_SYSROOT can
// name, with helpers to lay out the board's files and read them back.

#include <initializer_list>
#include <string>

class SandboxRoot {
  public:
    SandboxRoot();  // mkdtemp under $TMPDIR (or /tmp)
    ~SandboxRoot(); // removes the whole tree
    SandboxRoot(const SandboxRoot &) = delete;
    SandboxRoot &operator=(const SandboxRoot &) = delete;

    const std::string &dir() const { return dir_; }
    // `board_path` ("/sys/class/gpio/export") mapped under this root.
    std::string path(const std::string &board_path) const;

    // The sysfs GPIO files as plain empty files: export and, for every line,
    // gpioN/direction and gpioN/value.
    void make_gpio_lines(std::initializer_list<int> lines) const;
    // An empty file or a FIFO at the board path, with its folders.
    void make_file(const std::string &board_path) const;
    void make_fifo(const std::string &board_path) const;

    // The file's whole content; "<missing>" when it cannot be read.
    std::string read(const std::string &board_path) const;
    // Number of entries anywhere below the root.
    int count_entries() const;

  private:
    std::string dir_;
};

// An environment variable's value kept aside for the life of the object and put back
// at the end; a variable that had none is unset again.
class KeptEnvironmentVariable {
  public:
    explicit KeptEnvironmentVariable(const char *name);
    ~KeptEnvironmentVariable();
    KeptEnvironmentVariable(const KeptEnvironmentVariable &) = delete;
    KeptEnvironmentVariable &operator=(const KeptEnvironmentVariable &) = delete;

  private:
    const char *name_;
    std::string old_value_;
    bool had_value_ = false;
};

// A private sandbox root named by PANEL_SYSROOT for the life of the object, for a test
// whose files the next test must not see. The value PANEL_SYSROOT had before comes back
// at the end (the program's sandbox root, when the test program uses one).
class NamedSandboxRoot : public SandboxRoot {
  public:
    NamedSandboxRoot();

  private:
    KeptEnvironmentVariable kept_{"PANEL_SYSROOT"};
};

// One sandbox root for the whole test program, named by PANEL_SYSROOT from the first
// call on, and removed when the program ends. Whatever PANEL_SYSROOT the shell that
// started the program had, no file of the machine's board paths applies.
const SandboxRoot &program_sandbox_root();
