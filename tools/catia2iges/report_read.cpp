// Reading back the JSON report of a batch (for --resume and --merge-reports). A small
// reader of its own: the records are kept as the text they were written as, and only the
// few members a later run needs are decoded, so a report of a million models stays cheap.
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cluster.h"

namespace host {

namespace {

// Nesting deeper than this is not a report of ours.
constexpr int MAX_DEPTH = 64;

struct JsonCursor {
    const std::string &s;
    size_t p = 0;
    int depth = 0;
    std::string error;

    explicit JsonCursor(const std::string &text) : s(text) {}

    bool fail(const std::string &why) {
        if (error.empty()) error = why + " at byte " + std::to_string(p);
        return false;
    }
    void ws() {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r')) ++p;
    }
    // Skips blanks, then takes `c` when it is next.
    bool take(char c) {
        ws();
        if (p < s.size() && s[p] == c) {
            ++p;
            return true;
        }
        return false;
    }
    char peek() {
        ws();
        return p < s.size() ? s[p] : '\0';
    }
    bool expect(char c) { return take(c) || fail(std::string("'") + c + "' expected"); }

    bool literal(const char *word) {
        size_t n = std::strlen(word);
        if (s.compare(p, n, word) != 0) return fail("bad value");
        p += n;
        return true;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // A string. \u00XX gives back the byte XX: the writer escapes the bytes of names and
    // paths that way, and a path must compare equal to the one it came from.
    bool string(std::string *out) {
        if (!expect('"')) return false;
        out->clear();
        while (p < s.size()) {
            unsigned char c = static_cast<unsigned char>(s[p++]);
            if (c == '"') return true;
            if (c < 0x20) return fail("control character in a string");
            if (c != '\\') {
                out->push_back(static_cast<char>(c));
                continue;
            }
            if (p >= s.size()) break;
            char e = s[p++];
            switch (e) {
                case '"': case '\\': case '/': out->push_back(e); break;
                case 'b': out->push_back('\b'); break;
                case 'f': out->push_back('\f'); break;
                case 'n': out->push_back('\n'); break;
                case 'r': out->push_back('\r'); break;
                case 't': out->push_back('\t'); break;
                case 'u': {
                    if (p + 4 > s.size()) return fail("short \\u escape");
                    unsigned u = 0;
                    for (int i = 0; i < 4; ++i) {
                        int h = hex(s[p + i]);
                        if (h < 0) return fail("bad \\u escape");
                        u = u * 16 + static_cast<unsigned>(h);
                    }
                    p += 4;
                    if (u < 0x100) {
                        out->push_back(static_cast<char>(u));
                    } else if (u < 0x800) {
                        out->push_back(static_cast<char>(0xc0 | (u >> 6)));
                        out->push_back(static_cast<char>(0x80 | (u & 0x3f)));
                    } else {
                        out->push_back(static_cast<char>(0xe0 | (u >> 12)));
                        out->push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3f)));
                        out->push_back(static_cast<char>(0x80 | (u & 0x3f)));
                    }
                    break;
                }
                default: return fail("bad escape");
            }
        }
        return fail("unterminated string");
    }

    bool number(double *out) {
        ws();
        size_t start = p;
        if (p < s.size() && s[p] == '-') ++p;
        size_t digits = p;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
        if (p == digits) return fail("bad number");
        if (p < s.size() && s[p] == '.') {
            ++p;
            size_t frac = p;
            while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
            if (p == frac) return fail("bad number");
        }
        if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
            ++p;
            if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
            size_t exp = p;
            while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
            if (p == exp) return fail("bad number");
        }
        *out = std::strtod(s.substr(start, p - start).c_str(), nullptr);
        return true;
    }

    // Any value, checked and passed over.
    bool skip() {
        char c = peek();
        if (c == '"') {
            std::string unused;
            return string(&unused);
        }
        if (c == '{' || c == '[') {
            if (++depth > MAX_DEPTH) return fail("nesting too deep");
            char close = c == '{' ? '}' : ']';
            ++p;
            if (!take(close)) {
                do {
                    if (c == '{') {
                        std::string key;
                        if (!string(&key) || !expect(':')) return false;
                    }
                    if (!skip()) return false;
                } while (take(','));
                if (!expect(close)) return false;
            }
            --depth;
            return true;
        }
        if (c == 't') return literal("true");
        if (c == 'f') return literal("false");
        if (c == 'n') return literal("null");
        double unused;
        return number(&unused);
    }

    // A number, or null (false in *present).
    bool number_or_null(double *out, bool *present) {
        *present = peek() != 'n';
        return *present ? number(out) : literal("null");
    }
};

// One model's record. Today's schema says "result" 0 for converted; a "status" member,
// when there is one, says it in words and wins. Outputs are one "output", or a list
// "outputs" of which the first is the model's.
bool read_entry(JsonCursor &c, ReportEntry *e) {
    c.ws();
    size_t start = c.p;
    if (!c.expect('{')) return false;
    bool has_status = false, has_result = false;
    std::string status;
    double result = 0;
    if (!c.take('}')) {
        do {
            std::string key;
            if (!c.string(&key) || !c.expect(':')) return false;
            double v = 0;
            bool present = false;
            if (key == "input") {
                if (!c.string(&e->input)) return false;
            } else if (key == "model") {
                if (!c.number_or_null(&v, &present)) return false;
                e->model = present && v >= 1 && v <= 1e9 ? static_cast<int>(v) : 0;
            } else if (key == "output" && c.peek() == '"') {
                if (!c.string(&e->output)) return false;
            } else if (key == "outputs" && c.peek() == '[') {
                ++c.p;
                if (!c.take(']')) {
                    do {
                        if (c.peek() == '"' && e->output.empty()) {
                            if (!c.string(&e->output)) return false;
                        } else if (!c.skip()) {
                            return false;
                        }
                    } while (c.take(','));
                    if (!c.expect(']')) return false;
                }
            } else if (key == "status" && c.peek() == '"') {
                if (!c.string(&status)) return false;
                has_status = true;
            } else if (key == "result") {
                if (!c.number_or_null(&result, &has_result)) return false;
            } else if (key == "processed") {
                if (!c.number_or_null(&v, &present)) return false;
                e->processed = present && v >= 0 && v < 1e15 ? static_cast<long>(v) : -1;
            } else if (key == "entities" && c.peek() == '{') {
                ++c.p;
                if (!c.take('}')) {
                    do {
                        std::string type;
                        double count = 0;
                        if (!c.string(&type) || !c.expect(':') || !c.number(&count)) return false;
                        char *end = nullptr;
                        long t = std::strtol(type.c_str(), &end, 10);
                        if (*end == '\0' && t > 0 && t < 100000 && count >= 0 && count < 2e9)
                            e->entities[static_cast<int>(t)] = static_cast<int>(count);
                    } while (c.take(','));
                    if (!c.expect('}')) return false;
                }
            } else if (key == "seconds") {
                if (!c.number_or_null(&v, &present)) return false;
                e->seconds = present ? v : 0;
            } else if (key == "preview" && c.peek() == '"') {
                if (!c.string(&e->preview)) return false;
            } else if (key == "not_drawn" && c.peek() == '[') {
                ++c.p;
                if (!c.take(']')) {
                    do {
                        // {"type": T, "form": F, "count": N}, members in any order.
                        if (!c.expect('{')) return false;
                        std::array<int, 3> u{0, 0, 0};
                        do {
                            std::string member;
                            double n = 0;
                            if (!c.string(&member) || !c.expect(':') || !c.number(&n)) return false;
                            const int i = member == "type" ? 0 : member == "form" ? 1 : member == "count" ? 2 : -1;
                            if (i >= 0 && n >= -1e9 && n <= 1e9) u[static_cast<size_t>(i)] = static_cast<int>(n);
                        } while (c.take(','));
                        if (!c.expect('}')) return false;
                        e->not_drawn.push_back(u);
                    } while (c.take(','));
                    if (!c.expect(']')) return false;
                }
            } else if (!c.skip()) {
                return false;
            }
        } while (c.take(','));
        if (!c.expect('}')) return false;
    }
    e->ok = has_status ? status == "ok" : has_result && result == 0;
    e->raw = c.s.substr(start, c.p - start);
    return true;
}

}  // namespace

bool read_report(const std::string &file, Report *report, std::string *error) {
    std::ifstream f(file, std::ios::binary);
    if (!f) {
        *error = "cannot read the report " + file + ": " + std::strerror(errno);
        return false;
    }
    std::stringstream buffer;
    buffer << f.rdbuf();
    const std::string text = buffer.str();

    JsonCursor c(text);
    bool has_models = false;
    if (c.expect('{') && !c.take('}')) {
        do {
            std::string key;
            if (!c.string(&key) || !c.expect(':')) break;
            if (key == "models" && c.peek() == '[') {
                has_models = true;
                ++c.p;
                if (c.take(']')) continue;
                do {
                    ReportEntry e;
                    if (!read_entry(c, &e)) break;
                    report->models.push_back(std::move(e));
                } while (c.take(','));
                if (!c.error.empty() || !c.expect(']')) break;
            } else {
                c.ws();
                size_t start = c.p;
                if (!c.skip()) break;
                report->members.emplace_back(key, text.substr(start, c.p - start));
            }
        } while (c.take(','));
        if (c.error.empty()) c.expect('}');
    }
    if (c.error.empty()) {
        c.ws();
        if (c.p != text.size()) c.fail("text after the report");
    }
    if (c.error.empty() && !has_models) c.error = "no \"models\" list";
    if (!c.error.empty()) {
        *error = "the report " + file + " cannot be read: " + c.error;
        return false;
    }
    return true;
}

}  // namespace host
