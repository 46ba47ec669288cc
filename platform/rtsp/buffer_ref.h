#pragma once
// One counted reference to a GstBuffer, released with the object. Buffers that reach
// several client pipelines are shared this way, never copied.

#include <gst/gst.h>

#include <utility>

class BufferRef {
  public:
    BufferRef() = default;
    explicit BufferRef(GstBuffer *adopted) : buffer_(adopted) {}
    BufferRef(const BufferRef &other)
        : buffer_(other.buffer_ ? gst_buffer_ref(other.buffer_) : nullptr)
    {}
    BufferRef(BufferRef &&other) noexcept : buffer_(std::exchange(other.buffer_, nullptr)) {}
    BufferRef &operator=(BufferRef other) noexcept
    {
        std::swap(buffer_, other.buffer_);
        return *this;
    }
    ~BufferRef()
    {
        if (buffer_ != nullptr)
            gst_buffer_unref(buffer_);
    }

    GstBuffer *get() const { return buffer_; }
    // A new reference for a callee that takes one over (gst_app_src_push_buffer).
    GstBuffer *new_ref() const { return gst_buffer_ref(buffer_); }
    explicit operator bool() const { return buffer_ != nullptr; }

  private:
    GstBuffer *buffer_ = nullptr;
};
