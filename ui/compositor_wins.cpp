// The video-window table.

#include "compositor_internal.h"

#include <cstdlib>
#include <cstring>

namespace
{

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

void video_win_lock(void)
{
    pthread_mutex_lock(&video_win_mutex);
}

void video_win_unlock(void)
{
    pthread_mutex_unlock(&video_win_mutex);
}

int video_win_count_locked(void)
{
    return video_win_num;
}

const video_win_t *video_win_entry_locked(int index)
{
    return video_win_index_ok(index) ? &video_wins[index] : nullptr;
}

int lv_creat_video_win(int win_num)
{
    int ret = -1;
    video_win_lock();
    video_win_free_locked();
    if (win_num > 0) {
        auto *wins = static_cast<video_win_t *>(std::calloc(win_num, sizeof(video_win_t)));
        if (wins != nullptr) {
            video_wins = wins;
            video_win_num = win_num;
            ret = 0;
        }
    }
    video_win_unlock();
    return ret;
}

void lv_destroy_all_video_win(void)
{
    video_win_lock();
    video_win_free_locked();
    video_win_unlock();
}

int lv_get_video_win_num(void)
{
    video_win_lock();
    int num = video_win_num;
    video_win_unlock();
    return num;
}

int lv_get_video_win(int index, video_win_t *out)
{
    int ret = -1;
    video_win_lock();
    if (out != nullptr && video_win_index_ok(index)) {
        std::memcpy(out, &video_wins[index], sizeof(*out));
        ret = 0;
    }
    video_win_unlock();
    return ret;
}

int lv_set_video_win(int index, const video_win_t *win)
{
    int ret = -1;
    video_win_lock();
    if (win != nullptr && video_win_index_ok(index)) {
        std::memcpy(&video_wins[index], win, sizeof(*win));
        ret = 0;
    }
    video_win_unlock();
    return ret;
}
