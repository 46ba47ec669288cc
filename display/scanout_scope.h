#pragma once
// A release that runs on every way out of a scope, so that an acquire and its release
// stand side by side and an early return cannot leave one out. dismiss() keeps what
// was acquired once the whole step has succeeded. Guards run in reverse order of
// their declaration, as the releases of a failed step must.

#include <utility>

template <typename Release> class scanout_scope_exit {
  public:
    explicit scanout_scope_exit(Release release) : release_(std::move(release)) {}
    ~scanout_scope_exit()
    {
        if (armed_)
            release_();
    }
    scanout_scope_exit(const scanout_scope_exit &) = delete;
    scanout_scope_exit &operator=(const scanout_scope_exit &) = delete;

    void dismiss() { armed_ = false; }

  private:
    Release release_;
    bool armed_ = true;
};
