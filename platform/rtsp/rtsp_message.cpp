/*
 * Takes RTSP/1.0 requests off the front of a connection's buffered input and builds answers as
 * text. rtsp_take is the entry point: it either skips a '$' interleaved frame whole, or waits for
 * the blank line that ends the head, hands the head to parse_head (request line split on spaces,
 * then "Name: value" lines), checks Content-Length against kMaxRequestBody and erases exactly the
 * bytes it consumed. The other functions are stateless helpers: header lookup ignoring case, URL
 * path and Session id extraction, and rtsp_pick_transport, which walks a Transport header's
 * alternatives in the client's order.
 */
#include "rtsp_message.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// A '$' frame starts with four bytes: the marker, a channel, and a big-endian 16-bit payload
// length.
constexpr size_t kInterleavedHeader = 4;

// Strips spaces and tabs at both ends; text of only blanks gives "". Example: "  a b\t" gives "a
// b".
std::string trimmed(const std::string &text)
{
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return "";
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

bool same_name(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// Phrases for the status line; an unlisted status keeps its number but reads "Error".
const char *reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Request Entity Too Large";
    case 453:
        return "Not Enough Bandwidth";
    case 454:
        return "Session Not Found";
    case 455:
        return "Method Not Valid in This State";
    case 459:
        return "Aggregate Operation Not Allowed";
    case 461:
        return "Unsupported Transport";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "RTSP Version Not Supported";
    default:
        return "Error";
    }
}

// Splits `text` at `separator`, each piece trimmed.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> pieces;
    size_t at = 0;
    for (;;) {
        size_t next = text.find(separator, at);
        // When no separator remains, next is npos and substr takes the rest, so a last piece is
        // always pushed: "a;" gives "a" and "", and an empty text gives one empty piece.
        pieces.push_back(trimmed(text.substr(at, next - at)));
        if (next == std::string::npos)
            return pieces;
        at = next + 1;
    }
}

// "a-b" or "a" (then b = a + 1); false unless both are ports.
bool port_pair(const std::string &value, int *first, int *second)
{
    // "5000-5001" reads a = 5000 and stops at '-', then b = 5001; "6000" gives 6000 and 6001. An
    // empty value reads as 0 and 1.
    char *end = nullptr;
    long a = std::strtol(value.c_str(), &end, 10);
    long b = a + 1;
    if (*end == '-')
        b = std::strtol(end + 1, &end, 10);
    // Anything after the second number, as in "1-2-3", leaves end off the terminator and refuses
    // the pair.
    if (*end != '\0' || a < 0 || a > 65535 || b < 0 || b > 65535)
        return false;
    *first = static_cast<int>(a);
    *second = static_cast<int>(b);
    return true;
}

bool parse_head(const std::string &head, RtspRequest *request)
{
    size_t line_end = head.find("\r\n");
    std::vector<std::string> words = split(head.substr(0, line_end), ' ');
    // Exactly three words are needed; two spaces in a row make an extra empty word, so such a line
    // is refused.
    if (words.size() != 3 || words[0].empty() || words[1].empty())
        return false;
    request->method = words[0];
    request->url = words[1];
    request->version = words[2];
    request->headers.clear();
    // The caller's head ends with the last header's CRLF, so the loop stops there and the blank
    // line is never read as a header.
    while (line_end != std::string::npos && line_end + 2 < head.size()) {
        size_t begin = line_end + 2;
        line_end = head.find("\r\n", begin);
        std::string line = head.substr(begin, line_end - begin);
        size_t colon = line.find(':');
        // One line without a colon refuses the whole request; repeated headers are all kept in
        // order.
        if (colon == std::string::npos)
            return false;
        request->headers.emplace_back(trimmed(line.substr(0, colon)),
                                      trimmed(line.substr(colon + 1)));
    }
    // Kept apart so every answer, refusals included, can echo it.
    request->cseq = request->header("CSeq");
    return true;
}

} // namespace

std::string RtspRequest::header(const char *name) const
{
    for (const auto &field : headers) {
        // A linear scan, so the first of repeated headers wins.
        if (same_name(field.first, name))
            return field.second;
    }
    return "";
}

Taken rtsp_take(std::string *input, RtspRequest *request)
{
    if (!input->empty() && (*input)[0] == '$') {
        if (input->size() < kInterleavedHeader)
            return Taken::kNothing;
        // Bytes 2 and 3 are the length, high byte first: 0x01 0x00 means 256 bytes of payload and
        // a 260-byte frame.
        size_t length = (size_t(uint8_t((*input)[2])) << 8) | uint8_t((*input)[3]);
        if (input->size() < kInterleavedHeader + length)
            return Taken::kNothing;
        input->erase(0, kInterleavedHeader + length);
        return Taken::kInterleaved;
    }
    // Blank lines between requests are allowed.
    size_t skip = input->find_first_not_of("\r\n");
    // Input of only CR and LF is cleared entirely.
    input->erase(0, skip == std::string::npos ? input->size() : skip);
    size_t end = input->find("\r\n\r\n");
    // The head, with its blank line, must fit in kMaxRequestHead; without a terminator yet, the
    // input is refused only once it has reached that size, otherwise it waits for more.
    if (end == std::string::npos || end + 4 > kMaxRequestHead)
        return input->size() >= kMaxRequestHead ? Taken::kHeadTooLarge : Taken::kNothing;
    // The head passed keeps the last header's CRLF but not the blank line.
    if (!parse_head(input->substr(0, end + 2), request))
        return Taken::kMalformed;
    std::string length_text = request->header("Content-Length");
    char *stop = nullptr;
    unsigned long length = length_text.empty() ? 0 : std::strtoul(length_text.c_str(), &stop, 10);
    // strtoul would accept a leading '-' and wrap it, so that is refused here, as is anything
    // after the digits; an empty header value counts as no body.
    if (!length_text.empty() && (*stop != '\0' || length_text[0] == '-'))
        return Taken::kMalformed;
    if (length > kMaxRequestBody)
        return Taken::kBodyTooLarge;
    // The body has not all arrived: nothing is erased, so the head is parsed again on the next
    // call.
    if (input->size() < end + 4 + length)
        return Taken::kNothing;
    request->body = input->substr(end + 4, length);
    input->erase(0, end + 4 + length);
    return Taken::kRequest;
}

std::string rtsp_partial_cseq(const std::string &input)
{
    size_t at = 0;
    // Looks only at lines after the first, and only at a CSeq line that is complete up to its
    // CRLF; otherwise "".
    while ((at = input.find("\r\n", at)) != std::string::npos) {
        at += 2;
        if (strncasecmp(input.c_str() + at, "CSeq:", 5) == 0) {
            size_t end = input.find("\r\n", at);
            if (end == std::string::npos)
                return "";
            return trimmed(input.substr(at + 5, end - at - 5));
        }
    }
    return "";
}

std::string rtsp_answer(int status, const std::string &cseq,
                        const std::vector<std::string> &headers, const std::string &body)
{
    std::string text = "RTSP/1.0 " + std::to_string(status) + " " + reason(status) + "\r\n";
    if (!cseq.empty())
        text += "CSeq: " + cseq + "\r\n";
    text += "Server: panel-rtsp\r\n";
    for (const std::string &line : headers)
        text += line + "\r\n";
    // Content-Length appears only with a body.
    if (!body.empty())
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "\r\n";
    return text + body;
}

std::string rtsp_url_path(const std::string &url)
{
    size_t scheme = url.find("://");
    // Without "://" the search starts at 0, so "/live/0" is already its own path.
    size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (path == std::string::npos)
        return "";
    // With no '?' the find gives npos and substr takes the rest.
    return url.substr(path, url.find('?', path) - path);
}

std::string rtsp_session_id(const std::string &header)
{
    // Without ';' the whole header, trimmed, is the id.
    return trimmed(header.substr(0, header.find(';')));
}

bool rtsp_pick_transport(const std::string &header, TransportChoice *out)
{
    // Alternatives are tried in the client's order; the first usable one wins.
    for (const std::string &alternative : split(header, ',')) {
        std::vector<std::string> params = split(alternative, ';');
        TransportChoice choice;
        // split always returns at least one piece, so params[0] exists.
        if (same_name(params[0], "RTP/AVP/TCP"))
            choice.interleaved = true;
        else if (!same_name(params[0], "RTP/AVP") && !same_name(params[0], "RTP/AVP/UDP"))
            continue;
        bool usable = true;
        bool have_ports = false;
        for (size_t i = 1; i < params.size(); ++i) {
            const std::string &param = params[i];
            size_t equals = param.find('=');
            std::string name = param.substr(0, equals);
            std::string value = equals == std::string::npos ? "" : param.substr(equals + 1);
            int first = 0, second = 0;
            if (same_name(name, "multicast")) {
                // Any multicast parameter rules out the whole alternative.
                usable = false;
            } else if (same_name(name, "client_port")) {
                // A port of 0 or an unreadable value means no ports; a later client_port overrides
                // an earlier one.
                have_ports = port_pair(value, &first, &second) && first > 0;
                choice.rtp_port = first;
                choice.rtcp_port = second;
            } else if (same_name(name, "interleaved")) {
                // The RTP channel must stay below 255 so that RTCP's channel, the next one, still
                // fits a byte; "interleaved=0-1" gives channel 0.
                usable &= port_pair(value, &first, &second) && first < 255;
                choice.channel = first;
            }
        }
        // A TCP alternative is usable without an interleaved parameter, with channel 0.
        if (usable && (choice.interleaved || have_ports)) {
            *out = choice;
            return true;
        }
    }
    return false;
}
