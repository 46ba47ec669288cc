// Texts of the im2d status codes.

#include "rga_ops.h"

namespace {

struct StatusText {
    IM_STATUS status;
    const char *text;
};

constexpr StatusText kTexts[] = {
    {IM_STATUS_NOERROR, "No errors during operation"},
    {IM_STATUS_SUCCESS, "Run successfully"},
    {IM_STATUS_FAILED, "Fatal error"},
    {IM_STATUS_NOT_SUPPORTED, "Unsupported function"},
    {IM_STATUS_OUT_OF_MEMORY, "Memory overflow"},
    {IM_STATUS_INVALID_PARAM, "Invalid parameters"},
    {IM_STATUS_ILLEGAL_PARAM, "Illegal parameters"},
    {IM_STATUS_ERROR_VERSION, "Version verification failed"},
};

} // namespace

// Searches kTexts in order and returns the text of the first entry whose code equals `status`; a
// code listed more than once would only ever yield its first text.
extern "C" const char *imStrError_t(IM_STATUS status)
{
    for (const StatusText &entry : kTexts)
        if (entry.status == status)
            return entry.text;
    // Any code absent from the table gets this fixed text, so the result is never null.
    return "Unknown status";
}
