#pragma once
// Writes multi-touch evdev records (one contact, tracking id 0) into the touch FIFO
// that the panel program reads as "/dev/input/event0".

#include <chrono>
#include <string>

class TouchWriter {
  public:
    // `release_patience`: how long a release waits for the reader to take its press.
    explicit TouchWriter(std::string fifo_path,
                         std::chrono::milliseconds release_patience = std::chrono::seconds(1));
    ~TouchWriter();
    TouchWriter(const TouchWriter &) = delete;
    TouchWriter &operator=(const TouchWriter &) = delete;

    void press(int x, int y);
    void move(int x, int y);
    // The panel polls the device now and then and keeps only the latest state, so
    // a release that followed its press within one poll would hide the press. The
    // release therefore waits until the reader has taken the press (or a second
    // patience has run out); pump() writes it then.
    void release();
    // Writes a waiting release once the reader has drained the FIFO; call often.
    void pump();
    // errno of the last write that failed (the FIFO missing, or full because nobody
    // reads it); 0 when the last one went through.
    int error() const { return error_; }

  private:
    struct Event {
        unsigned short type, code;
        int value;
    };
    void send(const Event *events, size_t count);
    void write_release();
    bool reader_has_drained();

    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    std::chrono::milliseconds release_patience_;
    bool release_waiting_ = false;
    std::chrono::steady_clock::time_point release_deadline_;
};
