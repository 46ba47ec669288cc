#pragma once
// RTSP/1.0 on the wire: taking requests (and interleaved data) off a connection's input
// with bounds on what one request may hold, and writing answers.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// What one request may hold: its request line and headers, and its body. Far more
// than any RTSP request needs; past it the connection is refused.
constexpr size_t kMaxRequestHead = 16 * 1024;
constexpr size_t kMaxRequestBody = 16 * 1024;

struct RtspRequest {
    std::string method;
    std::string url;
    std::string version;
    std::string cseq;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (case ignored), or empty.
    std::string header(const char *name) const;
};

enum class Taken {
    kNothing,      // no whole request or interleaved frame yet
    kRequest,      // a request, taken off the input
    kInterleaved,  // a '$' frame from the client (its receiver reports), skipped
    kHeadTooLarge, // no end of the headers within kMaxRequestHead
    kBodyTooLarge, // a Content-Length beyond kMaxRequestBody
    kMalformed,    // not a request line
};

// Takes the next request or interleaved frame off the front of `input`.
Taken rtsp_take(std::string *input, RtspRequest *request);

// The CSeq of a request whose head is cut short (for a refusal that still names it).
std::string rtsp_partial_cseq(const std::string &input);

// A whole answer; `headers` are complete lines without their CRLF.
std::string rtsp_answer(int status, const std::string &cseq,
                        const std::vector<std::string> &headers = {}, const std::string &body = "");

// The path of an RTSP URL ("rtsp://host:port/live/0?x" -> "/live/0"); "" when it has none.
std::string rtsp_url_path(const std::string &url);

// The session id of a Session header ("abc;timeout=60" -> "abc").
std::string rtsp_session_id(const std::string &header);

// A transport a client asks for in SETUP: RTP over UDP to its ports, or interleaved
// on the RTSP connection.
struct TransportChoice {
    bool interleaved = false;
    int rtp_port = 0;
    int rtcp_port = 0;
    int channel = 0; // RTP's; RTCP's is the next
};

// The first alternative of a Transport header that is served (unicast RTP/AVP over UDP
// or TCP); false when none is.
bool rtsp_pick_transport(const std::string &header, TransportChoice *out);
