// The project's IGES structure checker (see iges_checker.h).
#include "iges_checker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace iges_checker {
namespace {

// Strips blanks alone, so a tab or carriage return stays in the result and fails the digit tests
// later.
std::string trim(const std::string &s) {
    std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    std::size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// A right-justified integer field: blanks then an optional sign and digits; all blanks is 0.
bool parse_field(const std::string &field, int &value) {
    std::string t = trim(field);
    if (t.empty()) {
        value = 0;
        return true;
    }
    // The untrimmed field is tested here because trimming has already hidden the trailing blank: "
    // 12 " is refused, "      12" is read as 12.
    if (field.size() && field.back() == ' ') return false;  // not right-justified
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return false;
    for (std::size_t k = i; k < t.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
    // The callers pass fields of at most eight columns, so the number fits an int. When the
    // function returns false, value keeps what it held before.
    value = std::stoi(t);
    return true;
}

// Cuts free-format data at ',' and ';' while stepping over Hollerith strings, whose text may hold
// both characters. It keeps references to the data, the error list and the label, so these must
// outlive it.
struct Splitter {
    const std::string &data;
    int width;  // data columns per record, to find values cut across records
    std::vector<std::string> &errors;
    const std::string &where;

    int record_of(std::size_t position) const { return static_cast<int>(position / static_cast<std::size_t>(width)); }
    void error(const std::string &text) { errors.push_back(where + ": " + text); }

    std::vector<std::string> run() {
        std::vector<std::string> tokens;
        std::size_t p = 0, n = data.size();
        bool ended = false;
        while (p < n && !ended) {
            // The start is kept from before the blanks, because the branch for plain values goes
            // back to it and scans again.
            std::size_t start = p;
            while (p < n && data[p] == ' ') ++p;
            std::size_t digits = p;
            while (p < n && std::isdigit(static_cast<unsigned char>(data[p]))) ++p;
            std::string token;
            // Digits directly followed by H open a string whose length is given by the count, so
            // the delimiters inside are text: "3HA,B," yields the one token "3HA,B".
            if (p > digits && p < n && data[p] == 'H') {
                std::size_t count = std::stoul(data.substr(digits, p - digits));
                // The text of a string may run over a record end, but its count and the H must
                // stand in the same record.
                if (record_of(digits) != record_of(p))
                    error("the count of a Hollerith string is cut across two records");
                std::size_t text = p + 1;
                // With a count that overruns the data there is no telling where the next value
                // begins, so splitting stops and the tokens found so far are returned.
                if (text + count > n) {
                    error("Hollerith string " + data.substr(digits, p - digits) + "H runs past the end");
                    return tokens;
                }
                // The token keeps its count and H, which is why the delimiter test in check_text
                // compares with "1H," and "1H;".
                token = data.substr(digits, text + count - digits);
                p = text + count;
                if (p >= n || (data[p] != ',' && data[p] != ';'))
                    error("Hollerith string \"" + token.substr(0, 20) + "\" is not followed by a delimiter");
            } else {
                p = start;
                while (p < n && data[p] != ',' && data[p] != ';') ++p;
                std::string raw = data.substr(start, p - start);
                token = trim(raw);
                // Records are joined with their padding, so a number split over two of them shows
                // up as a value with blanks in the middle.
                if (token.find(' ') != std::string::npos)
                    error("value \"" + token + "\" holds blanks (cut by padding?)");
                // For an all-blank value this position means nothing; the test for an empty token
                // comes first in the next condition and keeps it from being used.
                std::size_t first = start + raw.find_first_not_of(' ');
                // A value longer than a record can't avoid being cut and is let through. With 64
                // columns, a five-character value at offset 62 covers offsets 62 to 66, thus
                // records 0 and 1, and is reported.
                if (!token.empty() && token.size() <= static_cast<std::size_t>(width) &&
                    record_of(first) != record_of(first + token.size() - 1))
                    error("value \"" + token + "\" is cut across two records");
            }
            // Empty values are kept so that later parameters hold their index: "1,,3;" gives "1",
            // "" and "3".
            tokens.push_back(token);
            if (p >= n) {
                error("the data does not end with ';'");
                break;
            }
            if (data[p] == ';') ended = true;
            ++p;
        }
        if (n == 0) error("no data");
        // After the closing ';' the rest of the last record may hold nothing but padding. When the
        // data ended early, p is already at the end and the loop does nothing.
        for (; p < n; ++p)
            if (data[p] != ' ') {
                error("characters after the closing ';'");
                break;
            }
        return tokens;
    }
};

// A real as written by an IGES sender ("D" or "E" exponent); false when it is not one.
bool parse_real(const std::string &token, double &value) {
    if (token.empty()) return false;
    // strtod doesn't know the D exponent, so D becomes E in a copy: "1.5D2" reads as 150. The
    // final test refuses trailing characters as well as infinities and NaN, which strtod would
    // accept.
    std::string t = token;
    for (char &c : t)
        if (c == 'D' || c == 'd') c = 'E';
    char *end = nullptr;
    value = std::strtod(t.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

// The entity use flag IGES gives an entity of this type and form: 1 annotation, 2 definition.
int expected_entity_use(int type, int form) {
    // The order of the tests doesn't matter, as no type falls under two of them. Types and forms
    // not named here are expected to carry 0.
    if ((type >= 200 && type < 300) || type == 404 || type == 410) return 1;
    if (type == 106 && (form == 20 || form == 21 || (form >= 31 && form <= 38) || form == 40)) return 1;
    if (type == 308 || type == 314) return 2;
    return 0;
}

// A Rational B-Spline Curve whose control points lie in a plane must say so (PROP1 = 1)
// and give the plane's unit normal after its parameter range.
void check_126(const Entity &e, const std::string &at, std::vector<std::string> &errors) {
    const std::vector<std::string> &p = e.parameters;
    auto error = [&](const std::string &text) { errors.push_back(at + ": " + text); };
    double k = 0, m = 0;
    if (p.size() < 7 || !parse_real(p[1], k) || !parse_real(p[2], m) || k < 0 || m < 1) {
        error("126 without its counts");
        return;
    }
    // The counts fix where everything lies. With K = 3 and M = 3 there are n = 4 points and 8
    // knots; after the type, two counts and four flags come the knots at 7, the weights at 15, the
    // points at 19, the range at 31 and the normal at 33.
    const std::size_t n = static_cast<std::size_t>(k) + 1, knots = n + static_cast<std::size_t>(m) + 1;
    const std::size_t points_at = 7 + knots + n, range_at = points_at + 3 * n;
    // This test covers the points and the two range values, so the reads of control points below
    // stay in bounds. The normal has its own length test, since it matters for planar curves
    // alone.
    if (p.size() < range_at + 2) {
        error("126 holds fewer parameters than its counts ask");
        return;
    }
    std::vector<double> xyz(3 * n);
    for (std::size_t i = 0; i < 3 * n; ++i)
        if (!parse_real(p[points_at + i], xyz[i])) {
            error("126 control point value \"" + p[points_at + i] + "\" is not a real");
            return;
        }
    // Coordinates are taken relative to the first control point. A plane through the points then
    // passes through zero, so a dot product with the unit normal is the distance from it, and the
    // loops can start at 1.
    auto point = [&](std::size_t i, int c) { return xyz[3 * i + static_cast<std::size_t>(c)] - xyz[static_cast<std::size_t>(c)]; };
    double size = 0;
    for (std::size_t i = 1; i < n; ++i)
        size = std::max(size, std::sqrt(point(i, 0) * point(i, 0) + point(i, 1) * point(i, 1) + point(i, 2) * point(i, 2)));
    // The tolerance grows with the curve but has a floor: an extent of 200 allows 0.0002, an
    // extent of 0.5 still allows 0.000001.
    const double tolerance = 1e-6 * std::max(size, 1.0);
    const std::string prop1 = p[3];
    if (prop1 == "1") {
        double normal[3];
        if (p.size() < range_at + 5 || !parse_real(p[range_at + 2], normal[0]) || !parse_real(p[range_at + 3], normal[1]) ||
            !parse_real(p[range_at + 4], normal[2])) {
            error("planar 126 without its normal");
            return;
        }
        double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (std::fabs(length - 1.0) > 1e-6) error("126 normal is not a unit vector");
        // One message per curve is enough, so the loop stops at the first point off the plane; the
        // number in the message counts from 1.
        for (std::size_t i = 1; i < n; ++i) {
            double off = point(i, 0) * normal[0] + point(i, 1) * normal[1] + point(i, 2) * normal[2];
            if (std::fabs(off) > tolerance) {
                error("126 control point " + std::to_string(i + 1) + " lies off the plane of its normal");
                break;
            }
        }
        return;
    }
    if (prop1 != "0") {
        error("126 PROP1 \"" + prop1 + "\" is not 0 or 1");
        return;
    }
    // PROP1 0: the points must span space (four points off one plane).
    double best = 0, normal[3] = {0, 0, 0};
    // Stays 0 when all points coincide. The search for a normal is then skipped, best stays 0 and
    // the curve counts as planar.
    std::size_t far = 0;
    for (std::size_t i = 1; i < n; ++i) {
        double l = point(i, 0) * point(i, 0) + point(i, 1) * point(i, 1) + point(i, 2) * point(i, 2);
        if (l > best) best = l, far = i;
    }
    best = 0;
    // The normal comes from the cross product of the farthest point with each other point. Keeping
    // the longest product picks the point farthest from that line, which makes the direction least
    // sensitive to rounding.
    for (std::size_t i = 1; far && i < n; ++i) {
        double c[3] = {point(far, 1) * point(i, 2) - point(far, 2) * point(i, 1),
                       point(far, 2) * point(i, 0) - point(far, 0) * point(i, 2),
                       point(far, 0) * point(i, 1) - point(far, 1) * point(i, 0)};
        double l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (l > best) best = l, normal[0] = c[0] / l, normal[1] = c[1] / l, normal[2] = c[2] / l;
    }
    bool planar = true;
    // The product's length is the farthest distance times the other point's distance from the
    // line. With an extent of 200 the limit thus asks for a point more than the tolerance off the
    // line. If there is none, the points are collinear, planar stays true, and PROP1 0 is
    // reported.
    if (best > tolerance * std::max(size, 1.0))
        for (std::size_t i = 1; i < n && planar; ++i)
            planar = std::fabs(point(i, 0) * normal[0] + point(i, 1) * normal[1] + point(i, 2) * normal[2]) <= tolerance;
    if (planar) error("126 lies in a plane but PROP1 is 0");
}

}  // namespace

std::vector<std::string> split_parameters(const std::string &data, std::vector<std::string> &errors,
                                          const std::string &where) {
    // The huge width puts data of ordinary size into a single record, so the messages about values
    // cut across records don't arise for text that has no record layout.
    Splitter s{data, 1 << 30, errors, where};
    return s.run();
}

static std::vector<std::string> split_records(const std::string &data, int width, std::vector<std::string> &errors,
                                              const std::string &where) {
    Splitter s{data, width, errors, where};
    return s.run();
}

// Returns the address of an element of entities, which is valid as long as that vector isn't
// changed. Null means that no entity has this pointer.
const Entity *File::at(int pointer) const {
    for (const Entity &e : entities)
        if (e.pointer == pointer) return &e;
    return nullptr;
}

// The result follows the order of the directory and holds addresses into entities, with the same
// lifetime as those from at().
std::vector<const Entity *> File::of_type(int type) const {
    std::vector<const Entity *> out;
    for (const Entity &e : entities)
        if (e.type == type) out.push_back(&e);
    return out;
}

std::string Result::report() const {
    std::string out;
    for (const std::string &e : errors) out += e + "\n";
    return out;
}

// Checks go on after an error so that one call reports as much as it can; an empty input is the
// one case that returns early. The records are sorted into sections first, since the later steps
// index into them by position.
Result check_text(const std::string &bytes, const CheckOptions &options) {
    Result result;
    File &f = result.file;
    auto error = [&](const std::string &text) { result.errors.push_back(text); };
    if (bytes.empty()) {
        error("empty file");
        return result;
    }
    if (bytes.back() != '\n') error("the last record has no line end");

    // Records: 80 characters, a section letter, the sequence number.
    std::vector<std::string> lines;
    std::size_t p = 0;
    // A final line end doesn't produce an extra empty record. A carriage return stays in its line,
    // so a file with CR LF ends shows 81 characters per record.
    while (p < bytes.size()) {
        std::size_t e = bytes.find('\n', p);
        if (e == std::string::npos) e = bytes.size();
        lines.push_back(bytes.substr(p, e - p));
        p = e + 1;
    }
    const std::string order = "SGDPT";
    std::size_t section = 0;
    std::map<char, int> expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        std::string at = "record " + std::to_string(i + 1);
        // Records of another length are left out of the sections, so the later code can take fixed
        // columns without testing lengths. The sequence count doesn't advance for them, so the
        // records after them in that section are reported too.
        if (line.size() != 80) {
            error(at + ": " + std::to_string(line.size()) + " characters instead of 80");
            continue;
        }
        char letter = line[72];
        std::size_t k = order.find(letter);
        if (k == std::string::npos) {
            error(at + ": unknown section letter '" + std::string(1, letter) + "'");
            continue;
        }
        if (k < section) error(at + ": section " + std::string(1, letter) + " out of order");
        // The current section follows the letter even when it goes backwards, so a misplaced run
        // of records gives one message and not one for each record after it.
        section = k;
        int seq = 0;
        // parse_field reads blanks as 0, so a blank sequence number needs the second test to be
        // caught as bad.
        if (!parse_field(line.substr(73, 7), seq) || line.substr(73, 7).find_first_not_of(' ') == std::string::npos)
            error(at + ": bad sequence number \"" + line.substr(73, 7) + "\"");
        else if (seq != ++expected[letter])
            error(at + ": sequence number " + std::to_string(seq) + " instead of " + std::to_string(expected[letter]));
        switch (letter) {
            case 'S': f.start.push_back(line); break;
            case 'G': f.global.push_back(line); break;
            case 'D': f.directory.push_back(line); break;
            case 'P': f.parameter.push_back(line); break;
            case 'T':
                if (!f.terminate.empty()) error(at + ": second Terminate record");
                f.terminate = line;
                break;
        }
    }
    if (f.start.empty()) error("no Start record");
    if (f.global.empty()) error("no Global record");

    // Global section.
    std::string global;
    for (const std::string &r : f.global) global += r.substr(0, 72);
    if (!f.global.empty()) {
        f.global_parameters = split_records(global, 72, result.errors, "Global section");
        // The size is tested first because the indexing after it needs two tokens.
        if (f.global_parameters.size() < 2 || f.global_parameters[0] != "1H," || f.global_parameters[1] != "1H;")
            error("Global section: the delimiters are not 1H, and 1H;");
    }

    // Directory entries.
    if (f.directory.size() % 2) error("odd number of Directory records");
    // An entry is two records. The bound leaves out a last record without a partner, which the
    // count test above has reported.
    for (std::size_t i = 0; i + 1 < f.directory.size(); i += 2) {
        const std::string &a = f.directory[i], &b = f.directory[i + 1];
        Entity e;
        // The pointer comes from the position in the section, not from the sequence column, so
        // entries get 1, 3, 5 and so on even when the numbering is wrong.
        e.pointer = static_cast<int>(i + 1);
        e.records = {a, b};
        std::string at = "DE " + std::to_string(e.pointer);
        if (a.substr(0, 8) != b.substr(0, 8)) error(at + ": the two records have different types");
        // The text is kept beside the number because "000" and "0" both parse to 0, and the later
        // checks treat "000" specially.
        e.type_text = trim(a.substr(0, 8));
        struct Field {
            const std::string *record;
            int column;
            int *value;
            const char *name;
        } fields[] = {
            {&a, 0, &e.type, "type"},        {&a, 8, &e.parameter_start, "parameter pointer"},
            {&a, 16, &e.structure, "structure"}, {&a, 24, &e.line_font, "line font"},
            {&a, 32, &e.level, "level"},     {&a, 40, &e.view, "view"},
            {&a, 48, &e.transform, "transformation"}, {&a, 56, &e.label_display, "label display"},
            {&b, 8, &e.line_weight, "line weight"}, {&b, 16, &e.colour, "colour"},
            {&b, 24, &e.line_count, "parameter line count"}, {&b, 32, &e.form, "form"},
            {&b, 64, &e.subscript, "subscript"},
        };
        // A field that can't be read is reported and its member keeps its default, so the
        // remaining fields are still filled in.
        for (const Field &fl : fields)
            if (!parse_field(fl.record->substr(static_cast<std::size_t>(fl.column), 8), *fl.value))
                error(at + ": bad " + fl.name + " field \"" + fl.record->substr(static_cast<std::size_t>(fl.column), 8) + "\"");
        // The status is four two-digit numbers: "00010100" gives blank status 0, subordinate 1,
        // entity use 1 and hierarchy 0. Blanks are refused here, unlike in the other fields.
        e.status = a.substr(64, 8);
        bool digits = true;
        for (char c : e.status) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (!digits) error(at + ": bad status number \"" + e.status + "\"");
        else {
            e.blank_status = std::stoi(e.status.substr(0, 2));
            e.subordinate = std::stoi(e.status.substr(2, 2));
            e.entity_use = std::stoi(e.status.substr(4, 2));
            e.hierarchy = std::stoi(e.status.substr(6, 2));
        }
        if (b.substr(40, 16) != std::string(16, ' ')) error(at + ": reserved fields are not blank");
        e.label_field = b.substr(56, 8);
        e.label = trim(e.label_field);
        f.entities.push_back(std::move(e));
    }

    // Parameter data: back pointers, line counts, coverage, delimiters.
    std::vector<int> owner(f.parameter.size(), 0);
    // owner holds, for each Parameter record, the pointer of the entity that claimed it, with 0
    // for none; real pointers start at 1, so the two can't be confused.
    for (Entity &e : f.entities) {
        std::string at = "DE " + std::to_string(e.pointer);
        // This range test protects the indexing below. A start of 5 with 2 records needs indices 4
        // and 5, so the section must hold at least 6 records.
        if (e.line_count < 1 || e.parameter_start < 1 ||
            e.parameter_start + e.line_count - 1 > static_cast<int>(f.parameter.size())) {
            error(at + ": parameter records " + std::to_string(e.parameter_start) + " + " +
                  std::to_string(e.line_count) + " outside the Parameter section");
            continue;
        }
        std::string data;
        for (int k = 0; k < e.line_count; ++k) {
            std::size_t r = static_cast<std::size_t>(e.parameter_start - 1 + k);
            const std::string &rec = f.parameter[r];
            if (owner[r]) error(at + ": Parameter record " + std::to_string(r + 1) + " already belongs to DE " +
                                std::to_string(owner[r]));
            owner[r] = e.pointer;
            int back = 0;
            // Columns 65 to 72 name the owning directory entry, and the first 64 columns are data.
            // A wrong back pointer is reported, but the record's data is still used.
            if (!parse_field(rec.substr(64, 8), back) || back != e.pointer)
                error(at + ": Parameter record " + std::to_string(r + 1) + " points back to \"" + rec.substr(64, 8) + "\"");
            data += rec.substr(0, 64);
            e.parameter_records.push_back(rec);
        }
        e.parameters = split_records(data, 64, result.errors, at + " parameters");
        std::string type = e.type_text == "000" ? "0" : std::to_string(e.type);
        if (e.parameters.empty() || e.parameters[0] != type)
            error(at + ": first parameter is not the entity type " + type);
        // The record holding the last ';' must be the last one counted. With three records and the
        // last ';' at offset 70, it lies in record 1 and not 2, so the count is reported.
        std::size_t semicolon = data.find_last_of(';');
        if (semicolon != std::string::npos && static_cast<int>(semicolon / 64) != e.line_count - 1)
            error(at + ": the parameter line count counts records after the closing ';'");
    }
    for (std::size_t r = 0; r < owner.size(); ++r)
        if (!owner[r]) error("Parameter record " + std::to_string(r + 1) + " belongs to no entity");

    // Directory pointers held in the directory entries.
    auto points_to = [&](int pointer, std::initializer_list<int> types) {
        // A pointer to no entity and a pointer to an entity of another type both give false, so
        // the callers need one message for both.
        const Entity *t = f.at(pointer);
        if (!t) return false;
        for (int ty : types)
            if (t->type == ty) return true;
        return false;
    };
    // This is a separate pass because an entry may point to one further down, which at() finds
    // once all entities have been read.
    for (const Entity &e : f.entities) {
        std::string at = "DE " + std::to_string(e.pointer);
        if (e.transform && !points_to(e.transform, {124}))
            error(at + ": transformation " + std::to_string(e.transform) + " is not a Transformation Matrix");
        if (e.view && !points_to(e.view, {410, 402}))
            error(at + ": view " + std::to_string(e.view) + " is not a View");
        // A negative colour is a pointer with its sign turned: -7 means the entity at 7. Values
        // from 0 to 8 are plain colour numbers and need no lookup.
        if (e.colour < 0 && !points_to(-e.colour, {314}))
            error(at + ": colour " + std::to_string(e.colour) + " is not a Colour Definition");
        if (e.colour > 8) error(at + ": colour number " + std::to_string(e.colour));
        if (e.line_font < 0 && !points_to(-e.line_font, {304}))
            error(at + ": line font " + std::to_string(e.line_font) + " is not a Line Font Definition");
        // IGES 5.3: the structure is 0 or the negated pointer of a macro; readers take a
        // positive value for a pointer.
        if (e.structure > 0 || (e.structure < 0 && !points_to(-e.structure, {306})))
            error(at + ": structure " + std::to_string(e.structure) + " is not 0");
        int use = expected_entity_use(e.type, e.form);
        // Plain geometry drawn as annotation (lines, arcs, paths and their groups) may say so,
        // where the output is asked to hold such copies.
        const bool annotation_geometry = options.annotation_geometry && use == 0 && e.entity_use == 1 &&
                                         (e.type < 200 || e.type == 402);
        if (e.entity_use != use && !annotation_geometry)
            error(at + ": entity use flag " + std::to_string(e.entity_use) + " of type " + std::to_string(e.type) +
                  " form " + std::to_string(e.form) + " instead of " + std::to_string(use));
        // Entities whose parameter range was refused have no parameters, and that error is already
        // in the list.
        if (e.type == 126 && !e.parameters.empty()) check_126(e, at, result.errors);
        if (e.type_text == "000" && e.parameters.size() > 1)
            error(at + ": the Null entity holds parameters after its type");
    }

    // Terminate record.
    if (f.terminate.empty()) error("no Terminate record");
    else {
        // Just records of exactly 80 characters are stored, so the fixed columns read below exist.
        const std::string &t = f.terminate;
        const char letters[4] = {'S', 'G', 'D', 'P'};
        std::size_t counts[4] = {f.start.size(), f.global.size(), f.directory.size(), f.parameter.size()};
        // Each count takes eight columns, a letter and a seven-column number, so S, G, D and P
        // stand at offsets 0, 8, 16 and 24. The numbers are compared with the records kept, which
        // leaves out those dropped for their length or letter.
        for (int k = 0; k < 4; ++k) {
            int value = -1;
            if (t[static_cast<std::size_t>(8 * k)] != letters[k] ||
                !parse_field(t.substr(static_cast<std::size_t>(8 * k + 1), 7), value) ||
                value != static_cast<int>(counts[k]))
                error(std::string("Terminate: ") + letters[k] + " count \"" + t.substr(static_cast<std::size_t>(8 * k), 8) +
                      "\" instead of " + std::to_string(counts[k]));
        }
        if (t.substr(32, 40) != std::string(40, ' ')) error("Terminate: columns 33-72 are not blank");
    }
    return result;
}

Result check_file(const std::string &path, const CheckOptions &options) {
    // Binary mode hands the line ends over unchanged, which the 80-character test depends on. A
    // file that can't be opened gives a result with one error and not an exception.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Result r;
        r.errors.push_back("cannot read " + path);
        return r;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return check_text(s.str(), options);
}

}  // namespace iges_checker
