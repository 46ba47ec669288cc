/*
 * Turns a series of looks at the display file into one of three states and reports only the looks
 * that change it; message() then words the current state with the file's path and the stillness
 * limit.
 */
#include "panel_watch.h"

PanelWatch::PanelWatch(std::string display_path) : path_(std::move(display_path)) {}

bool PanelWatch::update(bool have_frame, uint64_t counter, Clock::time_point now)
{
    PanelState next = PanelState::Waiting;
    if (have_frame) {
        // Coming out of Waiting restarts the stillness clock even when the counter equals the last
        // one seen, so a panel that returns with the same counter is not judged stopped at once.
        if (state_ == PanelState::Waiting || counter != counter_)
            moved_at_ = now;
        counter_ = counter;
        next = now - moved_at_ >= kStillLimit ? PanelState::Stopped : PanelState::Showing;
    }
    // started_ makes the first update report a change even though Waiting is also the initial
    // state, so the first message is always printed.
    bool changed = next != state_ || !started_;
    started_ = true;
    state_ = next;
    return changed;
}

std::string PanelWatch::message() const
{
    switch (state_) {
    case PanelState::Waiting:
        return "waiting for the panel at " + path_;
    case PanelState::Stopped:
        // Integer seconds: kStillLimit of 2000 ms reads "for 2 s".
        return "panel stopped: no new frame in " + path_ + " for " +
               std::to_string(kStillLimit.count() / 1000) + " s; clicks are not sent";
    case PanelState::Showing:
        break;
    }
    return "showing the panel at " + path_;
}
