// Text made safe for where it goes: JSON strings and the terminal.
#include <cstdio>

#include "planex_host.h"

namespace planex_host {

namespace {

// The length of the valid UTF-8 sequence at text[i] (1 to 4), or 0 when the byte there
// does not start one (overlong forms and surrogates included).
size_t utf8_length(const std::string &text, size_t i, unsigned *code_point) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        *code_point = c;
        return 1;
    }
    size_t n;
    unsigned cp, min;
    if ((c & 0xe0) == 0xc0) n = 2, cp = c & 0x1f, min = 0x80;
    else if ((c & 0xf0) == 0xe0) n = 3, cp = c & 0x0f, min = 0x800;
    else if ((c & 0xf8) == 0xf0) n = 4, cp = c & 0x07, min = 0x10000;
    else return 0;
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(text[i + k]);
        if ((d & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3f);
    }
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    *code_point = cp;
    return n;
}

}  // namespace

std::string json_escape(const std::string &text) {
    std::string s;
    s.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size();) {
        unsigned cp = 0;
        size_t n = utf8_length(text, i, &cp);
        char u[8];
        if (n == 0) {
            std::snprintf(u, sizeof u, "\\udc%02x", static_cast<unsigned char>(text[i]));
            s += u;
            ++i;
            continue;
        }
        if (n > 1) {
            s.append(text, i, n);
        } else if (cp == '"') {
            s += "\\\"";
        } else if (cp == '\\') {
            s += "\\\\";
        } else if (cp == '\n') {
            s += "\\n";
        } else if (cp == '\r') {
            s += "\\r";
        } else if (cp == '\t') {
            s += "\\t";
        } else if (cp < 0x20 || cp == 0x7f) {
            std::snprintf(u, sizeof u, "\\u%04x", cp);
            s += u;
        } else {
            s += static_cast<char>(cp);
        }
        i += n;
    }
    return s;
}

std::string terminal_text(const std::string &text) {
    std::string s;
    s.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned cp = 0;
        size_t n = utf8_length(text, i, &cp);
        if (n == 0 || cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp < 0xa0)) {
            // A C1 control written as UTF-8 is shown by its bytes, as an invalid byte is.
            size_t bytes = n == 0 ? 1 : n;
            for (size_t k = 0; k < bytes; ++k) {
                char x[8];
                std::snprintf(x, sizeof x, "\\x%02x", static_cast<unsigned char>(text[i + k]));
                s += x;
            }
            i += bytes;
            continue;
        }
        s.append(text, i, n);
        i += n;
    }
    return s;
}

}  // namespace planex_host
