// What a run leaves for its host: the conversion report, the log made of the run files, and
// the entity count of an IGES file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "planex_host.h"
#include "support/element_report.h"

namespace planex_host {

// The order here is the order of the texts in the assembled log. assemble_log also compares
// against the name STDERR.VNT to find the part holding the entity count, so a rename must be made
// in both places.
const char *const LOG_PARTS[3] = {"lect.rap", "ecrit.rap", "STDERR.VNT"};

namespace {

// Binary mode keeps line ends as they are in the file. When the open fails, *text is left
// untouched.
bool read_whole(const std::string &name, std::string *text) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Splits at tabs and keeps empty fields: n tabs give n + 1 fields, so "a", tab, tab, "b" gives
// "a", "", "b". Even an empty line gives one empty field, which is why the report reader can take
// f[0] without a size test.
std::vector<std::string> fields_of(const std::string &line) {
    std::vector<std::string> f;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return f;
}

// Gives 0 for text without a leading number and for values beyond 2147483647 either way. Text
// after the digits is ignored, so "12x" gives 12.
int to_int(const std::string &s) {
    char *end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || v < -2147483647L || v > 2147483647L) return 0;
    return static_cast<int>(v);
}

// The count written after "Processed entities" in the error log's summary, or -1.
int processed_count(const std::string &error_log) {
    const char key[] = "Processed entities";
    // The last occurrence counts, so a summary at the end of the log wins over an earlier mention
    // of the same words.
    size_t at = error_log.rfind(key);
    if (at == std::string::npos) return -1;
    size_t colon = error_log.find(':', at);
    if (colon == std::string::npos) return -1;
    const char *p = error_log.c_str() + colon + 1;
    char *end = nullptr;
    // strtol skips the blanks after the colon, so "Processed entities : 42" gives 42; end == p
    // means that no digits followed.
    long v = std::strtol(p, &end, 10);
    if (end == p || v < 0 || v > 2147483647L) return -1;
    return static_cast<int>(v);
}

// Reasons that are no loss: what the settings asked for, and what lies outside the 2D
// drafting a conversion translates.
bool chosen_reason(int reason) {
    return reason == REASON_FILTERED || reason == REASON_BLANKED || reason == REASON_NOT_DRAFTING;
}

}  // namespace

// A file that cannot be read, or whose first record has another name, leaves present unset. A
// report cut short has present without complete, since complete is set by the "end" record alone;
// the records read up to the cut are still returned.
ConversionReport read_conversion_report(const std::string &file) {
    ConversionReport r;
    std::string text;
    if (!read_whole(file, &text)) return r;
    std::istringstream in(text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        std::vector<std::string> f = fields_of(line);
        const std::string &kind = f[0];
        if (first) {
            if (kind != "planex-conversion-report") return r;
            r.present = true;
            first = false;
            continue;
        }
        if (kind == "end") {
            r.complete = true;
            break;
        }
        // Each record is taken only when it has the fields used below; unknown names, short
        // records and surplus fields are passed over. Repeated "read" records of one type add up,
        // while a repeated "written" record replaces the earlier one.
        if (kind == "version" && f.size() >= 2) r.version = f[1];
        else if (kind == "model" && f.size() >= 3) r.model = to_int(f[1]), r.model_name = f[2];
        else if (kind == "result" && f.size() >= 2) r.result = to_int(f[1]);
        else if (kind == "read" && f.size() >= 3) r.read[to_int(f[1])] += to_int(f[2]);
        else if (kind == "written" && f.size() >= 4) r.written[to_int(f[1])] = {to_int(f[2]), f[3]};
        else if (kind == "part" && f.size() >= 2) r.parts.push_back(f[1]);
        else if (kind == "element" && f.size() >= 6)
            r.elements.push_back({to_int(f[1]), to_int(f[2]), to_int(f[3]), f[4], f[5]});
        else if (kind == "warning" && f.size() >= 4) r.warnings.push_back({to_int(f[1]), f[2], f[3]});
    }
    return r;
}

// Counts every element record by its stable key, including the filtered and blanked ones that
// warning_sentences leaves out.
std::map<std::string, int> untranslated_by_reason(const ConversionReport &report) {
    std::map<std::string, int> by;
    for (const ConversionReport::Element &e : report.elements) ++by[e.key];
    return by;
}

bool found_no_drafting(const ConversionReport &report) {
    for (const ConversionReport::Warning &w : report.warnings)
        if (w.code == WARNING_EMPTY_OUTPUT) return true;
    return false;
}

std::vector<std::string> warning_sentences(const ConversionReport &report) {
    std::vector<std::string> out;
    // Grouped by reason in the order reasons first appear, with the first element named.
    std::vector<int> order;
    // Per reason: how many elements, and a pointer to the first one. The pointers lead into
    // report.elements, which is not changed while they are in use.
    std::map<int, std::pair<int, const ConversionReport::Element *>> groups;
    for (const ConversionReport::Element &e : report.elements) {
        if (chosen_reason(e.reason)) continue;
        auto &g = groups[e.reason];
        // A new group starts at count 0, so this branch runs once per reason, at its first
        // element. The map sorts by reason code, hence the separate order list.
        if (g.first++ == 0) {
            g.second = &e;
            order.push_back(e.reason);
        }
    }
    for (int reason : order) {
        const auto &g = groups[reason];
        // Three elements of one reason, the first being number 12 of type 5, give "3 elements not
        // translated: TEXT (first #12, type 5)", with TEXT taken from that first element.
        out.push_back(std::to_string(g.first) + (g.first == 1 ? " element" : " elements") +
                      " not translated: " + g.second->text + " (first #" + std::to_string(g.second->number) +
                      ", type " + std::to_string(g.second->catia_type) + ")");
    }
    for (const ConversionReport::Warning &w : report.warnings) {
        // These codes get no sentence here; a caller can ask about the empty output through
        // found_no_drafting.
        if (w.code == WARNING_EMPTY_OUTPUT || w.code == WARNING_SPLIT_PARTS || w.code == WARNING_DROPPED) continue;
        out.push_back(w.text);
    }
    return out;
}

// Returns the entity count found in STDERR.VNT, or -1 when that part is absent or holds no count.
// The count is returned even when the log cannot be written, so the caller must look at *error for
// that.
int assemble_log(const std::string &dir, const std::string &log, std::string *error) {
    std::string content;
    int processed = -1;
    std::vector<std::string> used;
    for (const char *part : LOG_PARTS) {
        // The names are joined without a separator: dir must end with "/" or be empty for the
        // current directory.
        std::string name = dir + part, text;
        if (!read_whole(name, &text)) continue;
        content += text;
        if (std::strcmp(part, "STDERR.VNT") == 0) processed = processed_count(text);
        used.push_back(name);
    }
    error->clear();
    // The run files are removed only once the log is written. After a failed write they stay on
    // disk, so their content is not lost.
    if (!write_file_atomic(log, content, error)) return processed;
    for (const std::string &name : used) std::remove(name.c_str());
    return processed;
}

// An IGES file ends with its terminate record, which carries the letter T in column 73, index 72
// here. A file cut off during writing lacks that line, so looking at the end is enough.
bool iges_file_complete(const std::string &file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return false;
    std::streamoff size = in.tellg();
    // The last 200 bytes hold two full 80-column lines even with CR LF ends (2 x 82 = 164), so the
    // last line is whole without reading the file through.
    const std::streamoff tail = size < 200 ? size : 200;
    in.seekg(size - tail);
    std::string text(static_cast<size_t>(tail), '\0');
    in.read(&text[0], tail);
    if (!in) return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t start = text.rfind('\n');
    std::string last = start == std::string::npos ? text : text.substr(start + 1);
    if (!last.empty() && last.back() == '\r') last.pop_back();
    return last.size() >= 73 && last[72] == 'T';
}

// Gives an empty map when the file cannot be opened, as the first getline then fails.
std::map<int, int> count_iges_entities(const std::string &file) {
    std::map<int, int> counts;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    long directory_lines = 0;
    while (std::getline(in, line)) {
        // Column 73 holds the section letter, so a shorter line belongs to no section.
        if (line.size() < 73) continue;
        char section = line[72];
        if (section == 'P' || section == 'T') break;  // the directory is behind us
        if (section != 'D') continue;
        // A directory entry is two lines; its first line starts with the entity type.
        if (directory_lines++ % 2 != 0) continue;
        // The type fills columns 1 to 8, padded with blanks: five blanks and "110" count as type
        // 110.
        std::string field = line.substr(0, 8);
        size_t b = field.find_first_not_of(' ');
        if (b == std::string::npos) continue;
        char *end = nullptr;
        long type = std::strtol(field.c_str() + b, &end, 10);
        while (*end == ' ') ++end;
        // The field must be a number and nothing else but blanks; "110A" is not counted.
        if (*end != '\0' || type < 0 || type > 9999) continue;
        ++counts[static_cast<int>(type)];
    }
    return counts;
}

}  // namespace planex_host
