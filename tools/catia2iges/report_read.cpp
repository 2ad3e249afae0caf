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

// A forward-only reader over one text. Its methods return false on failure and the callers pass
// that straight up, so nothing is read after the first error. `p` is the next byte to read.
struct JsonCursor {
    // Held by reference, so the text must outlive the cursor; read_entry also cuts its raw record
    // out of it.
    const std::string &s;
    size_t p = 0;
    int depth = 0;
    std::string error;

    explicit JsonCursor(const std::string &text) : s(text) {}

    bool fail(const std::string &why) {
        // The first message wins, since it carries the byte where reading really stopped; a later
        // failure on the way out cannot replace it.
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
    // Gives '\0' at the end of the text, which matches none of the characters the callers test
    // for. It moves past blanks, so `p` then stands on the character returned.
    char peek() {
        ws();
        return p < s.size() ? s[p] : '\0';
    }
    bool expect(char c) { return take(c) || fail(std::string("'") + c + "' expected"); }

    // Does not skip blanks itself: callers have just used peek, which puts `p` on the word's first
    // letter. Letters after the word, as in "nullx", fail at the next expected comma or bracket.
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

    // A string. \udcXX gives back the byte XX: the writer escapes bytes that are not UTF-8
    // that way, and a path must compare equal to the one it came from.
    bool string(std::string *out) {
        if (!expect('"')) return false;
        out->clear();
        while (p < s.size()) {
            // Unsigned, because with a signed char the bytes from 0x80 up would be negative and
            // fail the control character test below, rejecting UTF-8 text.
            unsigned char c = static_cast<unsigned char>(s[p++]);
            if (c == '"') return true;
            if (c < 0x20) return fail("control character in a string");
            if (c != '\\') {
                out->push_back(static_cast<char>(c));
                continue;
            }
            // A backslash as the very last byte leaves the loop and is reported as an unterminated
            // string.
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
                    if (u >= 0xdc80 && u <= 0xdcff) {
                        out->push_back(static_cast<char>(u & 0xff));  // a byte that was not UTF-8
                    } else if (u < 0x80) {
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

    // Walks the number's form first and converts only the bytes it has accepted, so words strtod
    // would take, such as "inf" or "nan", fail here. A point or an exponent needs at least one
    // digit after it.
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
            // The limit bounds the recursion, so a deeply nested text ends in an error and not in
            // an exhausted stack. Depth is counted from the value being skipped; the levels
            // read_report and read_entry open themselves are not included.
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
            // Reached on success only. A failure leaves the depth raised, which does no harm as
            // reading stops there.
            --depth;
            return true;
        }
        if (c == 't') return literal("true");
        if (c == 'f') return literal("false");
        if (c == 'n') return literal("null");
        // Whatever starts with none of the characters above is tried as a number, so a stray
        // character or the end of the text comes out as "bad number".
        double unused;
        return number(&unused);
    }

    // A number, or null (false in *present).
    bool number_or_null(double *out, bool *present) {
        *present = peek() != 'n';
        // peek has already moved past the blanks, as literal needs. On null, *out keeps its value,
        // so callers look at *present first.
        return *present ? number(out) : literal("null");
    }
};

// A list of strings.
// A model's "preview": {"pictures": [...], "not_drawn": [{"type": T, "form": F, "count": N},
// ...], "error": "..."}, members in any order, others passed over.
bool read_preview(JsonCursor &c, ReportEntry *e);

// Items are added to what *out already holds. A comma must be followed by another string, so a
// trailing comma is an error.
bool read_strings(JsonCursor &c, std::vector<std::string> *out) {
    if (!c.expect('[')) return false;
    if (c.take(']')) return true;
    do {
        std::string item;
        if (!c.string(&item)) return false;
        out->push_back(std::move(item));
    } while (c.take(','));
    return c.expect(']');
}

bool read_preview(JsonCursor &c, ReportEntry *e) {
    if (!c.expect('{')) return false;
    if (c.take('}')) return true;
    do {
        std::string key;
        if (!c.string(&key) || !c.expect(':')) return false;
        // The key counts only with a value of the expected kind; otherwise, as with "error": null,
        // the value falls through to skip and the field keeps its default.
        if (key == "pictures" && c.peek() == '[') {
            if (!read_strings(c, &e->pictures)) return false;
        } else if (key == "error" && c.peek() == '"') {
            if (!c.string(&e->preview_error)) return false;
        } else if (key == "not_drawn" && c.peek() == '[') {
            ++c.p;
            // In a do-while, continue goes to the condition, so the comma after an empty list is
            // still taken and the next member read.
            if (c.take(']')) continue;
            do {
                if (!c.expect('{')) return false;
                // The order is type, form, count, the same as in Job::not_drawn, so resume.cpp can
                // copy the list across. A member that is absent stays 0.
                std::array<int, 3> u{0, 0, 0};
                do {
                    std::string member;
                    double n = 0;
                    if (!c.string(&member) || !c.expect(':') || !c.number(&n)) return false;
                    const int at = member == "type" ? 0 : member == "form" ? 1 : member == "count" ? 2 : -1;
                    // The range is tested before the cast because converting a double outside int
                    // is undefined; a value such as 1e999 reads as infinity and is left out.
                    if (at >= 0 && n >= -1e9 && n <= 1e9) u[static_cast<size_t>(at)] = static_cast<int>(n);
                } while (c.take(','));
                if (!c.expect('}')) return false;
                e->not_drawn.push_back(u);
            } while (c.take(','));
            if (!c.expect(']')) return false;
        } else if (!c.skip()) {
            return false;
        }
    } while (c.take(','));
    return c.expect('}');
}

// An object of counts: each key given to `take` with its count (a whole number >= 0).
template <typename Take>
bool read_counts(JsonCursor &c, Take take) {
    if (!c.expect('{')) return false;
    if (c.take('}')) return true;
    do {
        std::string key;
        double count = 0;
        if (!c.string(&key) || !c.expect(':') || !c.number(&count)) return false;
        // The range tests come first so that the cast to long is defined. A fraction fails the
        // last test: 3.5 becomes 3, which differs. Below 2e9 the count also fits the int given to
        // `take`.
        if (count < 0 || count >= 2e9 || count != static_cast<double>(static_cast<long>(count)))
            return c.fail("bad count");
        take(key, static_cast<int>(count));
    } while (c.take(','));
    return c.expect('}');
}

// A type number at the start of a key ("110" or "110 line"); 0 when there is none.
int type_of_key(const std::string &key, std::string *name) {
    char *end = nullptr;
    long t = std::strtol(key.c_str(), &end, 10);
    // "110" and "110 line" both give 110, the second with the name "line"; "110x", "line" and "0"
    // give 0. An overflowing number is held at the limit of long and so fails the range test.
    if (end == key.c_str() || t <= 0 || t >= 100000 || (*end != '\0' && *end != ' ')) return 0;
    if (name) *name = *end == ' ' ? std::string(end + 1) : std::string();
    return static_cast<int>(t);
}

// One model's record, as report.cpp writes it.
bool read_entry(JsonCursor &c, ReportEntry *e) {
    c.ws();
    size_t start = c.p;
    if (!c.expect('{')) return false;
    if (!c.take('}')) {
        do {
            std::string key;
            if (!c.string(&key) || !c.expect(':')) return false;
            double v = 0;
            bool present = false;
            bool ok = true;
            if (key == "input") {
                ok = c.string(&e->input);
            } else if (key == "model") {
                ok = c.number_or_null(&v, &present);
                // 0 stands for no model number, which report_json writes as null for any number
                // not above 0, so the (input, model) pair still matches its job on resume.
                e->model = present && v >= 1 && v <= 1e9 ? static_cast<int>(v) : 0;
            } else if (key == "name") {
                ok = c.string(&e->name);
            } else if (key == "status") {
                std::string word;
                ok = c.string(&word);
                // An unknown status word is not an error: it becomes NotRun, which status_done
                // refuses, so the model is converted again.
                if (ok && !status_from_key(word, &e->status)) e->status = Status::NotRun;
            } else if (key == "reason") {
                ok = c.string(&e->reason);
            } else if (key == "result") {
                ok = c.number_or_null(&v, &present);
                if (present && v >= -1e9 && v <= 1e9) e->result = static_cast<int>(v);
            } else if (key == "outputs") {
                ok = read_strings(c, &e->outputs);
            } else if (key == "log") {
                ok = c.peek() == 'n' ? c.literal("null") : c.string(&e->log);
            } else if (key == "processed") {
                ok = c.number_or_null(&v, &present);
                // -1 means not known, the counterpart of the null that report_json writes for a
                // negative count.
                e->processed = present && v >= 0 && v < 1e15 ? static_cast<long>(v) : -1;
            } else if (key == "entities") {
                ok = read_counts(c, [e](const std::string &k, int n) {
                    std::string name;
                    // A key without a type number is dropped, and a repeated type keeps its last
                    // count.
                    if (int t = type_of_key(k, &name)) e->entities[t] = {n, name};
                });
            } else if (key == "read") {
                ok = read_counts(c, [e](const std::string &k, int n) {
                    if (int t = type_of_key(k, nullptr)) e->read[t] = n;
                });
            } else if (key == "not_translated") {
                ok = read_counts(c, [e](const std::string &k, int n) { e->not_translated[k] = n; });
            } else if (key == "warnings") {
                ok = read_strings(c, &e->warnings);
            } else if (key == "seconds") {
                ok = c.number_or_null(&v, &present);
                e->seconds = present ? v : 0;
            } else if (key == "preview" && c.peek() == '{') {
                // The null written for a model with nothing to show goes to skip below, leaving
                // the picture fields as they were.
                ok = read_preview(c, e);
            } else {
                ok = c.skip();
            }
            if (!ok) return false;
        } while (c.take(','));
        if (!c.expect('}')) return false;
    }
    // Runs from the opening to the closing brace without the blanks around it, so the record can
    // be written out again unchanged, including members not decoded here.
    e->raw = c.s.substr(start, c.p - start);
    return true;
}

}  // namespace

// Compares against status_key, so the words are spelled in one place, but a new Status must be
// added to this list to be read back. Without a match *status is left alone.
bool status_from_key(const std::string &key, Status *status) {
    for (Status s : {Status::Ok, Status::Warnings, Status::NoDrafting, Status::Failed, Status::Cancelled,
                     Status::Kept, Status::NotRun})
        if (key == status_key(s)) {
            *status = s;
            return true;
        }
    return false;
}

// Failed, Cancelled, Kept and NotRun are not done, so still_done turns their records down and the
// models are converted again.
bool status_done(Status s) { return s == Status::Ok || s == Status::Warnings || s == Status::NoDrafting; }

// Fills *report while reading, so after a false return it may hold the models read before the
// error and should be dropped.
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
    // Loops below leave by break on an error, and c.error carries it to the single exit at the
    // end; the checks after the loop run only while it is empty.
    if (c.expect('{') && !c.take('}')) {
        do {
            std::string key;
            if (!c.string(&key) || !c.expect(':')) break;
            // A "models" that is not a list is kept as a plain member, and the read then fails for
            // lack of a list.
            if (key == "models" && c.peek() == '[') {
                has_models = true;
                ++c.p;
                if (c.take(']')) continue;
                do {
                    ReportEntry e;
                    if (!read_entry(c, &e)) break;
                    report->models.push_back(std::move(e));
                } while (c.take(','));
                // The inner loop also ends by break when a record fails, so the error is tested
                // before a closing bracket is looked for.
                if (!c.error.empty() || !c.expect(']')) break;
            } else {
                // Blanks are skipped before the start is noted, so the member's stored text is
                // exactly its value, which the schema test below relies on.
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
    if (c.error.empty()) {
        std::string schema;
        for (const auto &[key, value] : report->members)
            if (key == "schema") schema = value;
        // Members are stored as raw JSON, so the expected name is compared with its quotes on. If
        // the key occurs twice, the last value decides.
        if (schema != std::string("\"") + REPORT_SCHEMA + "\"")
            c.error = schema.empty() ? "it names no schema (a report of an earlier version)"
                                     : "its schema " + schema + " is not " + REPORT_SCHEMA;
    }
    if (!c.error.empty()) {
        *error = "the report " + file + " cannot be read: " + c.error;
        return false;
    }
    return true;
}

}  // namespace host
