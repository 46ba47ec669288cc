#pragma once
// Whether the panel program is showing frames, from what the display file holds
// over time: no valid frame yet (waiting), a frame counter that moves (showing), or
// one that has stood still for a while (stopped: the program ended or hangs).
// Each change of state is told once.

#include <chrono>
#include <cstdint>
#include <string>

enum class PanelState { Waiting, Showing, Stopped };

class PanelWatch {
  public:
    using Clock = std::chrono::steady_clock;

    // The simulated panel refreshes 30 times a second or more; a panel that has shown
    // nothing new for this long has stopped.
    static constexpr std::chrono::milliseconds kStillLimit{2000};

    explicit PanelWatch(std::string display_path);

    // One look at the display file: whether it held a valid frame, and its counter.
    // Returns true when the state changed; then message() tells what it is now.
    bool update(bool have_frame, uint64_t counter, Clock::time_point now);

    PanelState state() const { return state_; }
    // One line for people: what the viewer shows and why.
    std::string message() const;

  private:
    std::string path_;
    PanelState state_ = PanelState::Waiting;
    bool started_ = false; // the first update has been made
    uint64_t counter_ = 0;
    Clock::time_point moved_at_{};
};
