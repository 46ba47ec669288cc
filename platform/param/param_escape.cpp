/*
 * Turns a text into quoted-value pieces that begin with the escape mark, and turns such pieces
 * back into text. param_value_plain decides whether a text needs escaping at all.
 * param_escape_pieces cuts the escaped text into pieces no longer than the room given, each but
 * the last ending in a lone backslash. param_escape_decode appends one piece's text and reports
 * whether the next piece goes on with it. Both directions use the kEscapes table, so a rule added
 * there is written and read alike.
 */
#include "param_escape.h"

#include <cstring>

namespace {

struct EscapeRule {
    char text;
    const char *escaped;
};

// Written with the letter after the backslash; "\x" reads any byte back.
constexpr EscapeRule kEscapes[] = {
    {'\\', "\\\\"},
    {'\n', "\\n"},
    {'\r', "\\r"},
    {'"', "\\x22"},
};

// The mark without its terminating NUL is 2 characters; adding the 4 of "\x22" and the closing
// backslash gives a least room of 7.
constexpr size_t kMarkLength = sizeof(kParamEscapeMark) - 1;
// The mark, the longest escape sequence and a closing backslash.
constexpr size_t kLeastRoom = kMarkLength + 4 + 1;

std::string escaped_char(char c)
{
    for (const EscapeRule &rule : kEscapes)
        if (rule.text == c)
            return rule.escaped;
    return std::string(1, c);
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes the escape sequence at piece[*at] (just after its backslash) into *out.
bool decode_sequence(const std::string &piece, size_t *at, char *out)
{
    char letter = piece[*at];
    if (letter == 'x') {
        if (*at + 2 >= piece.size())
            return false;
        int high = hex_digit(piece[*at + 1]);
        int low = hex_digit(piece[*at + 2]);
        if (high < 0 || low < 0)
            return false;
        *out = static_cast<char>(high * 16 + low);
        *at += 3;
        return true;
    }
    // Only two-character sequences match here; the quote's "\x22" has a third character, so it is
    // read back only through the "\x" branch above.
    for (const EscapeRule &rule : kEscapes)
        if (rule.escaped[1] == letter && rule.escaped[2] == '\0') {
            *out = rule.text;
            *at += 1;
            return true;
        }
    return false;
}

} // namespace

bool param_value_plain(const std::string &value)
{
    if (value.find_first_of("\r\n") != std::string::npos)
        return false;
    if (value.find('"') != std::string::npos && value.find('\'') != std::string::npos)
        return false;
    // A plain text that starts with the mark would be read back as an escaped piece, so such a
    // text is escaped too.
    return value.compare(0, kMarkLength, kParamEscapeMark) != 0;
}

std::vector<std::string> param_escape_pieces(const std::string &value, size_t room)
{
    if (room < kLeastRoom)
        room = kLeastRoom;
    std::vector<std::string> pieces;
    std::string piece = kParamEscapeMark;
    for (char c : value) {
        std::string escaped = escaped_char(c);
        // Room is kept for the backslash that says the text goes on.
        if (piece.size() + escaped.size() + 1 > room) {
            // With room 7, "abcde" fills "\:abcd" (6 characters); 'e' would need 6 + 1 + 1 = 8, so
            // "\:abcd\" is pushed and 'e' starts a new piece.
            pieces.push_back(piece + "\\");
            piece = kParamEscapeMark;
        }
        piece += escaped;
    }
    pieces.push_back(piece);
    return pieces;
}

bool param_escape_decode(const std::string &piece, std::string *text, bool *continued)
{
    if (piece.compare(0, kMarkLength, kParamEscapeMark) != 0)
        return false;
    std::string decoded;
    *continued = false;
    for (size_t at = kMarkLength; at < piece.size();) {
        if (piece[at] != '\\') {
            decoded += piece[at++];
            continue;
        }
        ++at;
        // Only a backslash that is the piece's last character means continuation; an escaped
        // backslash "\\" at the end is consumed as a pair by decode_sequence and never reaches
        // this test.
        if (at == piece.size()) {
            *continued = true;
            break;
        }
        char c = 0;
        if (!decode_sequence(piece, &at, &c))
            return false;
        decoded += c;
    }
    *text += decoded;
    return true;
}
