// Several processes using one store file: none loses another's settings.

#include "param_test_support.h"

#include "param_testing.h"
#include "rk_param.h"

#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using ParamShared = ParamStoreTest;

// Processes that each load the store, wait until all have loaded, then run their
// part at the same moment.
class ProcessGroup {
  public:
    // `ready_` carries one byte from each child to the parent once it has loaded the store; `go_`
    // carries one byte from the parent to each child to release it.
    ProcessGroup()
    {
        EXPECT_EQ(pipe(ready_), 0);
        EXPECT_EQ(pipe(go_), 0);
    }
    ~ProcessGroup()
    {
        for (int fd : {ready_[0], ready_[1], go_[0], go_[1]})
            close(fd);
    }

    // The child exits with 0 when `part` returns true.
    void start(const std::function<bool()> &part)
    {
        // The child reloads and loads the store through a get, reports ready, then blocks on `go_`
        // until the parent releases every child together. _exit skips the child's atexit handlers
        // and stdio flush, so gtest's state in the child is never reported.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            param_testing_restart(); // a process of its own, with nothing loaded
            rk_param_get_int("any:key", 0);
            char byte = 0;
            // `synced` is true only when both one-byte transfers succeed; otherwise the child
            // exits with 1 without running its part.
            bool synced = write(ready_[1], &byte, 1) == 1 && read(go_[0], &byte, 1) == 1;
            _exit(synced && part() ? 0 : 1);
        }
        children_.push_back(child);
    }

    // Lets every child run its part once all have loaded; true when all succeeded.
    bool run()
    {
        // All children share one pipe, so N one-byte reads mean all N children have loaded before
        // any of them is released.
        char byte = 0;
        for (size_t i = 0; i < children_.size(); ++i)
            if (read(ready_[0], &byte, 1) != 1)
                return false;
        // One byte per child; each child consumes exactly one, so every child wakes.
        std::vector<char> go(children_.size(), 0);
        if (write(go_[1], go.data(), go.size()) != static_cast<ssize_t>(go.size()))
            return false;
        bool all_succeeded = true;
        // Waits for every child even after a failure. A child killed by a signal fails WIFEXITED
        // and counts as failed.
        for (pid_t child : children_) {
            int status = 0;
            all_succeeded &= waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                             WEXITSTATUS(status) == 0;
        }
        return all_succeeded;
    }

  private:
    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
    std::vector<pid_t> children_;
};

// Runs 50 trials because a lost write depends on timing. Each trial uses a fresh file that already
// holds a scenario entry, so the check also covers an entry that neither child wrote. The second
// `use_file` makes the parent reload what the children saved.
TEST_F(ParamShared, TwoProcessesThatLoadedTheSameFileKeepBothOfTheirSets)
{
    constexpr int kTrials = 50;
    int lost = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        const std::string name = "trial" + std::to_string(trial) + ".ini";
        write_file("[isp]\nscenario = normal\n", name);
        use_file(name);
        ProcessGroup group;
        group.start([] { return rk_param_set_int("process.a:n", 1) == 0; });
        group.start([] { return rk_param_set_int("process.b:n", 2) == 0; });
        ASSERT_TRUE(group.run());
        use_file(name);
        lost += rk_param_get_int("process.a:n", -1) != 1;
        lost += rk_param_get_int("process.b:n", -1) != 2;
        lost += rk_param_get_string("isp:scenario", nullptr) == nullptr;
    }
    EXPECT_EQ(lost, 0) << "settings lost in " << kTrials << " trials";
}

// Three processes each set 60 keys of their own and overwrite "shared:last" on every round. Every
// own key must survive, and "shared:last" must hold one of 0, 1 or 2, whichever process saved
// last.
TEST_F(ParamShared, ProcessesSavingAtOnceLoseNothing)
{
    constexpr int kProcesses = 3;
    constexpr int kSets = 60;
    use_file();
    ProcessGroup group;
    for (int p = 0; p < kProcesses; ++p)
        group.start([p] {
            bool stored = true;
            for (int i = 0; i < kSets; ++i) {
                std::string key = "process." + std::to_string(p) + ":n" + std::to_string(i);
                stored &= rk_param_set_int(key.c_str(), i) == 0;
                stored &= rk_param_set_int("shared:last", p) == 0;
            }
            return stored;
        });
    ASSERT_TRUE(group.run());
    use_file();
    int lost = 0;
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kSets; ++i) {
            std::string key = "process." + std::to_string(p) + ":n" + std::to_string(i);
            lost += rk_param_get_int(key.c_str(), -1) != i;
        }
    EXPECT_EQ(lost, 0) << "of " << kProcesses * kSets << " sets";
    int last = rk_param_get_int("shared:last", -1);
    EXPECT_TRUE(last >= 0 && last < kProcesses) << last;
}

// This process loaded n = 1 before the child set n = 2. The later save of m must keep the child's
// 2 rather than write this process's stale 1.
TEST_F(ParamShared, ALaterSetOfAnotherProcessIsNotUndoneByAnEarlierLoad)
{
    use_file();
    ASSERT_EQ(rk_param_set_int("t:n", 1), 0); // this process holds n = 1
    ProcessGroup group;
    group.start([] { return rk_param_set_int("t:n", 2) == 0; });
    ASSERT_TRUE(group.run());
    ASSERT_EQ(rk_param_set_int("t:m", 3), 0); // a set of another key saves the file
    use_file();
    EXPECT_EQ(rk_param_get_int("t:n", -1), 2);
    EXPECT_EQ(rk_param_get_int("t:m", -1), 3);
}

} // namespace
