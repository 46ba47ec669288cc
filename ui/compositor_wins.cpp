// The video-window table.

#include "compositor_internal.h"

#include <cstdlib>
#include <cstring>

namespace {

// video_win_mutex guards video_wins, video_win_num and every entry. Invariant:
// video_win_num > 0 exactly when video_wins holds that many entries.
pthread_mutex_t video_win_mutex = PTHREAD_MUTEX_INITIALIZER;
video_win_t *video_wins = nullptr;
int video_win_num = 0;

// Runs with the lock held.
void video_win_free_locked()
{
    std::free(video_wins);
    video_wins = nullptr;
    video_win_num = 0;
}

// Runs with the lock held.
bool video_win_index_ok(int index)
{
    return video_wins != nullptr && index >= 0 && index < video_win_num;
}

} // namespace

video_win_hold_t::video_win_hold_t() : mutex_hold_t(&video_win_mutex) {}

int video_win_count_locked(void)
{
    return video_win_num;
}

const video_win_t *video_win_entry_locked(int index)
{
    // Returns null for an out-of-range index or when there is no table. The pointer is only good
    // while the lock is held, because creating or destroying the table frees the array under that
    // lock.
    return video_win_index_ok(index) ? &video_wins[index] : nullptr;
}

int lv_creat_video_win(int win_num)
{
    video_win_hold_t hold;
    // The old table is freed first, so a failed call still leaves no table; lv_creat_video_win(0)
    // returns -1 with the count at 0.
    video_win_free_locked();
    if (win_num <= 0)
        return -1;
    // calloc zero-fills the array, so each entry reads as all zero bytes until lv_set_video_win
    // writes it.
    auto *wins = static_cast<video_win_t *>(std::calloc(win_num, sizeof(video_win_t)));
    if (wins == nullptr)
        return -1;
    // Both globals are set only after the allocation succeeds, which keeps the count and the array
    // in step.
    video_wins = wins;
    video_win_num = win_num;
    return 0;
}

void lv_destroy_all_video_win(void)
{
    video_win_hold_t hold;
    video_win_free_locked();
}

int lv_get_video_win_num(void)
{
    video_win_hold_t hold;
    return video_win_num;
}

int lv_get_video_win(int index, video_win_t *out)
{
    video_win_hold_t hold;
    if (out == nullptr || !video_win_index_ok(index))
        return -1;
    // The entry is copied out under the lock, so the caller's copy stays usable after the lock is
    // released.
    std::memcpy(out, &video_wins[index], sizeof(*out));
    return 0;
}

int lv_set_video_win(int index, const video_win_t *win)
{
    video_win_hold_t hold;
    if (win == nullptr || !video_win_index_ok(index))
        return -1;
    // With 3 windows, index 3 or -1 returns -1 and writes nothing.
    std::memcpy(&video_wins[index], win, sizeof(*win));
    return 0;
}
