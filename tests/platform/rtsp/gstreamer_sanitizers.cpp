// Compiled into the RTSP measuring program, which runs GStreamer's server and client:
// the sanitizer settings that GLib and GStreamer, which are not built with sanitizers,
// need there. A setting
// given in ASAN_OPTIONS, LSAN_OPTIONS or TSAN_OPTIONS still wins.

extern "C" {
const char *__asan_default_options(void);
const char *__lsan_default_suppressions(void);
const char *__tsan_default_suppressions(void);
}

// Full stacks for allocations: GLib is built without frame pointers, so the fast
// unwinder stops at g_malloc and the suppression below could not tell GLib's one
// allocation from a real leak.
extern "C" const char *__asan_default_options(void)
{
    return "fast_unwind_on_malloc=0";
}

// GLib's constructor makes its first table of quarks (16 KiB) when the library loads;
// once GStreamer has made more quarks than it holds, GLib moves to a bigger table and
// drops the first one on purpose, since other threads may still read it without a lock.
extern "C" const char *__lsan_default_suppressions(void)
{
    return "leak:_dl_init\n";
}

// GLib's and GStreamer's locks are futexes that ThreadSanitizer does not see, so the
// memory they allocate, copy and free on one thread and hand to another looks racy.
// The calls these libraries make themselves into the sanitizer's interceptors are
// left out; our own code's accesses are still checked (it hands data to GStreamer's
// threads only under locks of its own).
extern "C" const char *__tsan_default_suppressions(void)
{
    return "called_from_lib:libglib-2.0.so\n"
           "called_from_lib:libgobject-2.0.so\n"
           "called_from_lib:libgio-2.0.so\n"
           "called_from_lib:libgstreamer-1.0.so\n"
           "called_from_lib:libgstbase-1.0.so\n"
           "called_from_lib:libgstapp-1.0.so\n"
           "called_from_lib:libgstnet-1.0.so\n"
           "called_from_lib:libgstrtp-1.0.so\n"
           "called_from_lib:libgstrtsp-1.0.so\n"
           "called_from_lib:libgstrtspserver-1.0.so\n"
           "called_from_lib:libgstsdp-1.0.so\n"
           "called_from_lib:libgstapp.so\n"
           "called_from_lib:libgstcoreelements.so\n"
           "called_from_lib:libgstrtp.so\n"
           "called_from_lib:libgstrtpmanager.so\n"
           "called_from_lib:libgstudp.so\n";
}
