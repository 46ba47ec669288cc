#pragma once
// What a GStreamer signal handler gets to find its C++ object, if that still exists:
// a weak reference. GLib hands the handler's data from the thread that connects to
// the one that emits, and later to the one that drops it, with locks that
// ThreadSanitizer cannot see (futexes); every touch goes through one mutex, which
// exists before any thread, so that it sees the order.

#include <glib-object.h>

#include <memory>
#include <mutex>

std::mutex &signal_refs_mutex();

template <class T> gpointer signal_ref_new(const std::weak_ptr<T> &object)
{
    std::lock_guard<std::mutex> lock(signal_refs_mutex());
    return new std::weak_ptr<T>(object);
}

// The object, or null once it is gone.
template <class T> std::shared_ptr<T> signal_ref_lock(gpointer data)
{
    std::lock_guard<std::mutex> lock(signal_refs_mutex());
    return static_cast<std::weak_ptr<T> *>(data)->lock();
}

// The destroy notification of a handler connected with signal_ref_new's data.
template <class T> void signal_ref_drop(gpointer data, GClosure *)
{
    std::lock_guard<std::mutex> lock(signal_refs_mutex());
    delete static_cast<std::weak_ptr<T> *>(data);
}
