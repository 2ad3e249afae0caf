// A settings file with one key set, as the converter's reader will see it: the reader takes
// the first section of a name and, within it, the last line of a key; a significant line is
// one not starting with ';', at least three characters long once its '#' comment is cut.
#include <cstring>

#include "planex_host.h"

namespace planex_host {

namespace {

// The line as the reader sees it: its text up to a '#' comment, with the line end; "" when
// the reader skips it.
std::string significant(const std::string &line) {
    std::string body = line;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
    bool ended = body.size() != line.size();
    size_t hash = body.find('#');
    bool comment = hash != std::string::npos;
    if (comment) body.resize(hash);
    // A comment takes the line end with it.
    size_t length = body.size() + (ended && !comment ? 1 : 0);
    if (body.empty() || body[0] == ';' || length < 3) return std::string();
    return body;
}

}  // namespace

std::string with_setting(const std::string &text, const std::string &section, const std::string &key,
                         const std::string &value) {
    // The file as lines, each with its own line end.
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    const std::string key_line = key + "=" + value;
    size_t header = lines.size();
    for (size_t i = 0; i < lines.size() && header == lines.size(); ++i)
        if (significant(lines[i]).compare(0, section.size(), section) == 0) header = i;
    std::string out;
    if (header == lines.size()) {
        // No such section: a new one at the end.
        out = text;
        if (!out.empty() && out.back() != '\n') out += '\n';
        return out + section + "\n" + key_line + "\n";
    }
    // After the last significant line of the section (the header when there is none).
    size_t last = header;
    for (size_t i = header + 1; i < lines.size(); ++i) {
        std::string s = significant(lines[i]);
        if (s.empty()) continue;
        if (s[0] == '[') break;
        last = i;
    }
    const std::string &after = lines[last];
    std::string end = after.size() >= 2 && after.compare(after.size() - 2, 2, "\r\n") == 0 ? "\r\n" : "\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i == last) {
            if (out.empty() || out.back() != '\n') out += end;
            out += key_line + end;
        }
    }
    return out;
}

}  // namespace planex_host
