// The converter's speed beside two yardsticks, on the same drawings of lines, circles and
// points (and, in a second series, 2 % curves that come out as B-spline curves):
//
//   Open CASCADE   the entities of the converter's own output (points, lines, arcs,
//                  B-spline curves) built as IGESGeom_* entities and written with
//                  IGESControl_Writer (AddEntity, ComputeModel, Write);
//   floor          the Directory and Parameter records of the converter's own output
//                  formatted again with std::to_chars into one buffer and written at once
//                  (checked to give the same bytes).
//
// It times execute and execute3 of planex.so (loaded once) and the catia2iges program,
// and prints the ratios converter/Open CASCADE, converter/floor and time(large)/time(small).
//
//   iges_speed_bench [SMALL [LARGE]]     (defaults 200000 and 2000000 elements)
//
// Every time is the best of IGES_SPEED_REPEAT runs (3 by default).
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <IGESControl_Controller.hxx>
#include <IGESControl_Writer.hxx>
#include <IGESGeom_BSplineCurve.hxx>
#include <IGESGeom_CircularArc.hxx>
#include <IGESGeom_Line.hxx>
#include <IGESGeom_Point.hxx>
#include <IGESBasic_SubfigureDef.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_HArray1OfXYZ.hxx>
#include <gp_XYZ.hxx>

#include "catia_builder/drafting_curves.h"
#include "catia_builder/drafting_elements.h"
#include "planex.h"
#include "platform/modules.h"
#include "platform/ui.h"

namespace cb = catia_builder;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A sheet and two views; `elements` lines, circles and points over them, and one curve
// (a chain of cubic segments) in every 50 when `curves` is set.
void write_drawing(const std::string &path, int elements, bool curves) {
    cb::Model m;
    cb::DraftingBuilder d(m);
    cb::CurvesBuilder c(m);
    d.drawing(cb::ViewFrame{}, 1);
    cb::ViewFrame f;
    f.scale = 2;
    d.view(f, 2);
    d.view(cb::rotated_frame(0.5), 3);
    for (int i = 0; i < elements; ++i) {
        int view = 1 + i % 3;
        double y = (i / 3) * 0.01;
        if (curves && i % 50 == 0) {
            cb::CurveChain chain;
            for (int s = 0; s < 4; ++s)
                chain.segments.push_back(cb::CurveSegment({s * 1.0, 1.0, 0.25, 0.125}, {y, 0.5, -0.25, 0.0625}));
            chain.last = 4;
            c.curve(view, chain);
        } else if (i % 4 == 0) {
            d.point(view, 1.0, y);
        } else if (i % 4 == 1) {
            c.circle(view, cb::CircleParameters{5.0, y, 2.5, 0.0, 1.5});
        } else {
            double p[2] = {0.0, y}, q[2] = {10.0, y + 1.0};
            d.line(view, p, q);
        }
    }
    cb::File file;
    file.add(m);
    file.write(path);
}

// ---- the converter's output, read back ----

struct Entity {
    int de[18];           // the numeric Directory fields, in column order (status and label aside)
    char status[9];
    char label[9];
    bool null_type;       // type written "000"
    std::vector<std::string> params;  // as written, the first one the type
};

struct IgesFile {
    std::string start;                // the Start and Global records, as they are
    std::vector<Entity> entities;
};

long field(const std::string &rec, int col) { return std::strtol(rec.substr(static_cast<std::size_t>(col), 8).c_str(), nullptr, 10); }

// Splits a parameter text into its values (Hollerith strings kept whole).
std::vector<std::string> split_params(const std::string &text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Blanks before a value are the padding of the record it did not fit on.
        while (i < text.size() && text[i] == ' ') ++i;
        if (i == text.size()) break;
        std::size_t j = i;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        if (j > i && j < text.size() && text[j] == 'H') {
            std::size_t n = std::stoul(text.substr(i, j - i));
            out.push_back(text.substr(i, j + 1 + n - i));
            i = j + 1 + n + 1;
            continue;
        }
        std::size_t end = text.find_first_of(",;", i);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

IgesFile read_iges(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> d, p;
    IgesFile f;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 80) continue;
        char s = line[72];
        if (s == 'S' || s == 'G') f.start += line + "\n";
        else if (s == 'D') d.push_back(line);
        else if (s == 'P') p.push_back(line);
    }
    for (std::size_t k = 0; k + 1 < d.size(); k += 2) {
        Entity e{};
        const std::string &a = d[k], &b = d[k + 1];
        for (int c = 0; c < 8; ++c) e.de[c] = static_cast<int>(field(a, 8 * c));
        e.null_type = a.substr(0, 8) == "     000";
        std::memcpy(e.status, a.c_str() + 64, 8);
        for (int c = 0; c < 5; ++c) e.de[8 + c] = static_cast<int>(field(b, 8 * c));
        std::string label = b.substr(56, 8);
        std::size_t first = label.find_first_not_of(' ');
        std::snprintf(e.label, sizeof e.label, "%s", first == std::string::npos ? "" : label.substr(first).c_str());
        e.de[13] = static_cast<int>(field(b, 64));
        std::string text;
        int from = e.de[1], count = e.de[11];
        for (int r = 0; r < count; ++r) text += p[static_cast<std::size_t>(from - 1 + r)].substr(0, 64);
        // Trailing blanks of each record are padding, but a Hollerith string may hold blanks:
        // take the text up to the ";".
        std::size_t semi = text.rfind(';');
        e.params = split_params(text.substr(0, semi + 1));
        f.entities.push_back(std::move(e));
    }
    return f;
}

// ---- the floor: the same records formatted with to_chars ----

struct Floor {
    std::string out;
    char line[81];
    int length = 0;
    int dir = 1, par = 1, first_par = 1;

    void put_number(char *at, int width, long v) {
        char digits[24];
        char *end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        int n = static_cast<int>(end - digits);
        std::memset(at, ' ', static_cast<std::size_t>(width - n));
        std::memcpy(at + width - n, digits, static_cast<std::size_t>(n));
    }
    void flush() {
        char rec[81];
        std::memset(rec, ' ', 80);
        std::memcpy(rec, line, static_cast<std::size_t>(length));
        put_number(rec + 64, 8, dir);
        rec[72] = 'P';
        put_number(rec + 73, 7, par++);
        rec[80] = '\n';
        out.append(rec, 81);
        length = 0;
    }
    void add(const char *text, int n) {
        int unit = n + 1;
        // A Hollerith string's count and "H" stay on the record of its first character.
        int digits = 0;
        while (digits < n && text[digits] >= '0' && text[digits] <= '9') ++digits;
        int prefix = (digits > 0 && digits < n && text[digits] == 'H') ? digits + 1 : 0;
        if (prefix > 0 && unit > 64 - length && 64 - length <= prefix) flush();
        while (unit > 64) {
            int take = 64 - length;
            int from_text = take < n ? take : n;
            std::memcpy(line + length, text, static_cast<std::size_t>(from_text));
            length += from_text;
            if (take > from_text) line[length++] = ',';
            text += from_text;
            n -= from_text;
            unit -= take;
            flush();
            if (unit == 0) return;
        }
        if (unit > 64 - length) flush();
        std::memcpy(line + length, text, static_cast<std::size_t>(n));
        length += n;
        line[length++] = ',';
    }
};

// A value of the parameter data, as the floor holds it: an integer, a real, or a text.
struct Value {
    enum Kind { INT, REAL, TEXT } kind;
    long i;
    double d;
    std::string s;
    int decimals;  // a real written with all its decimals (not stripped): their count; else 0
};

// The text a real of the converter's output gets back: 10 decimals with trailing zeros
// stripped, or, when that is not how it was written, all the decimals it was written with.
char *format_real(char *text, std::size_t size, double d, int decimals) {
    if (decimals > 0) return std::to_chars(text, text + size, d, std::chars_format::fixed, decimals).ptr;
    char *end = std::to_chars(text, text + size, d, std::chars_format::fixed, 10).ptr;
    while (end[-1] == '0' && end[-2] != '.') --end;
    return end;
}

std::vector<std::vector<Value>> values_of(const IgesFile &f) {
    std::vector<std::vector<Value>> all;
    all.reserve(f.entities.size());
    for (const Entity &e : f.entities) {
        std::vector<Value> v;
        // A View's rotation property group ("1,0,2,p,p", after its type, number, scale and
        // six clipping pointers) is packed as one value, as the converter writes it.
        std::vector<std::string> params = e.params;
        const std::size_t VIEW_VALUES = 9;
        if (e.de[0] == 410 && params.size() > VIEW_VALUES) {
            std::string group = params[VIEW_VALUES];
            for (std::size_t i = VIEW_VALUES + 1; i < params.size(); ++i) group += "," + params[i];
            params.resize(VIEW_VALUES);
            params.push_back(group);
        }
        for (const std::string &p : params) {
            if (!p.empty() && p.find('H') == std::string::npos && p.find('.') != std::string::npos) {
                double d = std::strtod(p.c_str(), nullptr);
                char text[400];
                int decimals = 0;
                if (std::string(text, format_real(text, sizeof text, d, 0)) != p)
                    decimals = static_cast<int>(p.size() - p.find('.') - 1);
                v.push_back({Value::REAL, 0, d, {}, decimals});
            } else if (!p.empty() && p.find_first_not_of("-0123456789") == std::string::npos) {
                v.push_back({Value::INT, std::strtol(p.c_str(), nullptr, 10), 0, {}, 0});
            } else {
                v.push_back({Value::TEXT, 0, 0, p, 0});
            }
        }
        all.push_back(std::move(v));
    }
    return all;
}

// Formats every record of the file; returns the bytes (Start and Global copied).
std::string floor_format(const IgesFile &f, const std::vector<std::vector<Value>> &values) {
    Floor fl;
    std::string dirs;
    dirs.reserve(f.entities.size() * 162);
    fl.out.reserve(f.entities.size() * 200);
    for (std::size_t k = 0; k < f.entities.size(); ++k) {
        const Entity &e = f.entities[k];
        fl.first_par = fl.par;
        char text[400];
        for (const Value &v : values[k]) {
            if (v.kind == Value::TEXT) {
                fl.add(v.s.data(), static_cast<int>(v.s.size()));
                continue;
            }
            char *end;
            if (v.kind == Value::INT) {
                end = std::to_chars(text, text + sizeof text, v.i).ptr;
            } else {
                end = format_real(text, sizeof text, v.d, v.decimals);
            }
            fl.add(text, static_cast<int>(end - text));
        }
        fl.line[fl.length - 1] = ';';
        fl.flush();
        char a[81], b[81];
        std::memset(a, ' ', 80);
        std::memset(b, ' ', 80);
        if (e.null_type) std::memcpy(a, "     000", 8);
        else fl.put_number(a, 8, e.de[0]);
        fl.put_number(a + 8, 8, fl.first_par);
        for (int c = 2; c < 8; ++c) fl.put_number(a + 8 * c, 8, e.de[c]);
        std::memcpy(a + 64, e.status, 8);
        a[72] = 'D';
        fl.put_number(a + 73, 7, fl.dir);
        std::memcpy(b, a, 8);
        fl.put_number(b + 8, 8, e.de[9]);
        fl.put_number(b + 16, 8, e.de[10]);
        fl.put_number(b + 24, 8, fl.par - fl.first_par);
        fl.put_number(b + 32, 8, e.de[12]);
        std::size_t n = std::strlen(e.label);
        std::memcpy(b + 64 - n, e.label, n);
        fl.put_number(b + 64, 8, e.de[13]);
        b[72] = 'D';
        fl.put_number(b + 73, 7, fl.dir + 1);
        a[80] = b[80] = '\n';
        dirs.append(a, 81);
        dirs.append(b, 81);
        fl.dir += 2;
    }
    // The Terminate record.
    int globals = 0;
    for (char c : f.start) globals += c == '\n';
    char t[81];
    std::memset(t, ' ', 80);
    t[0] = 'S';
    fl.put_number(t + 1, 7, 1);
    t[8] = 'G';
    fl.put_number(t + 9, 7, globals - 1);
    t[16] = 'D';
    fl.put_number(t + 17, 7, fl.dir - 1);
    t[24] = 'P';
    fl.put_number(t + 25, 7, fl.par - 1);
    std::memcpy(t + 72, "T      1", 8);
    t[80] = '\n';
    fl.out.append(t, 81);
    return f.start + dirs + fl.out;
}

// Removes what an earlier run wrote under `name`, before the clock starts: each run writes a
// new file, as a batch of conversions does, and does not pay for giving back the blocks and
// the cached pages of a file of hundreds of megabytes that it overwrites. What the earlier
// runs wrote goes to the disk first, so that no run pays for another's hundreds of
// megabytes being written out while it works.
void fresh_output(const char *name) {
    std::remove(name);
    sync();
}

double time_floor(const IgesFile &f, const std::string &reference, bool *same) {
    std::vector<std::vector<Value>> values = values_of(f);
    fresh_output("floor.igs");
    auto t0 = Clock::now();
    std::string bytes = floor_format(f, values);
    std::FILE *out = std::fopen("floor.igs", "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    double s = seconds_since(t0);
    *same = bytes == reference;
    if (!*same) {
        std::size_t at = 0;
        while (at < bytes.size() && at < reference.size() && bytes[at] == reference[at]) ++at;
        std::size_t line = reference.rfind('\n', at);
        line = line == std::string::npos ? 0 : line + 1;
        std::fprintf(stderr, "floor differs at byte %zu:\n  converter: %.80s\n  floor:     %.80s\n", at,
                     reference.c_str() + line, at < bytes.size() ? bytes.c_str() + line : "");
    }
    return s;
}

// ---- Open CASCADE's writer on the same entities ----

std::vector<double> reals(const Entity &e, std::size_t from) {
    std::vector<double> v;
    for (std::size_t i = from; i < e.params.size(); ++i) v.push_back(std::strtod(e.params[i].c_str(), nullptr));
    return v;
}

double time_occt(const IgesFile &f, long *written) {
    // The parameters as numbers first: the converter too starts from decoded geometry.
    struct Geometry {
        int type;
        std::vector<double> v;
    };
    std::vector<Geometry> geometry;
    for (const Entity &e : f.entities) {
        int type = e.de[0];
        if (type == 116 || type == 110 || type == 100 || type == 126) geometry.push_back({type, reals(e, 1)});
    }
    IGESControl_Controller::Init();
    fresh_output("occt.igs");
    auto t0 = Clock::now();
    IGESControl_Writer writer("MM", 0);
    Handle(IGESBasic_SubfigureDef) no_symbol;
    for (const Geometry &g : geometry) {
        const std::vector<double> &v = g.v;
        if (g.type == 116) {
            Handle(IGESGeom_Point) p = new IGESGeom_Point;
            p->Init(gp_XYZ(v[0], v[1], v[2]), no_symbol);
            writer.AddEntity(p);
        } else if (g.type == 110) {
            Handle(IGESGeom_Line) l = new IGESGeom_Line;
            l->Init(gp_XYZ(v[0], v[1], v[2]), gp_XYZ(v[3], v[4], v[5]));
            writer.AddEntity(l);
        } else if (g.type == 100) {
            Handle(IGESGeom_CircularArc) a = new IGESGeom_CircularArc;
            a->Init(v[0], gp_XY(v[1], v[2]), gp_XY(v[3], v[4]), gp_XY(v[5], v[6]));
            writer.AddEntity(a);
        } else {
            int k = static_cast<int>(v[0]), m = static_cast<int>(v[1]);
            std::size_t at = 6;
            Handle(TColStd_HArray1OfReal) knots = new TColStd_HArray1OfReal(-m, k + 1);
            for (int i = -m; i <= k + 1; ++i) knots->SetValue(i, v[at++]);
            Handle(TColStd_HArray1OfReal) weights = new TColStd_HArray1OfReal(0, k);
            for (int i = 0; i <= k; ++i) weights->SetValue(i, v[at++]);
            Handle(TColgp_HArray1OfXYZ) poles = new TColgp_HArray1OfXYZ(0, k);
            for (int i = 0; i <= k; ++i, at += 3) poles->SetValue(i, gp_XYZ(v[at], v[at + 1], v[at + 2]));
            Handle(IGESGeom_BSplineCurve) c = new IGESGeom_BSplineCurve;
            c->Init(k, m, v[2] != 0, v[3] != 0, v[4] != 0, v[5] != 0, knots, weights, poles, v[at], v[at + 1],
                    gp_XYZ(v[at + 2], v[at + 3], v[at + 4]));
            writer.AddEntity(c);
        }
    }
    writer.ComputeModel();
    writer.Write("occt.igs");
    double s = seconds_since(t0);
    *written = static_cast<long>(geometry.size());
    return s;
}

// ---- the converter ----

struct Runs {
    double execute, execute3, host;
    double user3, sys3;  // processor seconds of the fastest execute3 run: the module's own, the system's
};

double seconds_of(const timeval &t) { return t.tv_sec + t.tv_usec * 1e-6; }

// Kilobytes of a /proc/self/status line ("VmRSS:", "VmHWM:").
long status_kb(const char *key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, std::strlen(key), key) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return 0;
}

// Sets the process's peak resident memory back to what it holds now (Linux 4.0 and later);
// returns what it holds.
long reset_peak_kb() {
    // What the process freed earlier must not serve the run without showing.
    malloc_trim(0);
    if (std::FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    return status_kb("VmRSS:");
}

// Runs catia2iges on the model in a process of its own; returns the seconds.
double time_host(const std::string &host, const std::string &model, const std::string &settings) {
    fresh_output("host.igs");
    std::fflush(nullptr);
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execl(host.c_str(), host.c_str(), "-o", "host.igs", "-c", settings.c_str(), model.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double s = seconds_since(t0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "iges_speed_bench: catia2iges failed\n");
    return s;
}

}  // namespace

int main(int argc, char **argv) {
    int small = argc > 1 ? std::atoi(argv[1]) : 200000;
    int large = argc > 2 ? std::atoi(argv[2]) : 2000000;
    const char *repeat_env = std::getenv("IGES_SPEED_REPEAT");
    const int repeats = repeat_env && std::atoi(repeat_env) > 0 ? std::atoi(repeat_env) : 3;
    fs::path self = fs::canonical("/proc/self/exe").parent_path();
    std::string module_path = (self / "planex.so").string();
    std::string host = (self / "catia2iges").string();
    std::string settings = fs::absolute(self / "../../config/Config.vnt").string();
    ui_set_backend(UI_BACKEND_SCRIPT);

    std::string error;
    platform::Module *module = platform::module_load(module_path, &error);
    if (!module) {
        std::fprintf(stderr, "iges_speed_bench: %s\n", error.c_str());
        return 1;
    }
    auto execute = reinterpret_cast<planex_execute_fn>(platform::module_symbol(module, "execute"));
    auto execute3 = reinterpret_cast<planex_execute3_fn>(platform::module_symbol(module, "execute3"));

    fs::path dir = fs::temp_directory_path() / ("planex-iges-speed-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);

    for (bool curves : {false, true}) {
        std::printf("\n== lines, circles and points%s ==\n", curves ? ", 2 % curves (B-spline)" : "");
        std::printf("%9s %9s %9s %9s %9s %9s %8s %8s %9s %6s %7s %7s\n", "elements", "execute", "execute3",
                    "catia2iges", "OCCT", "floor", "OC/conv", "conv/flr", "peak B/el", "same", "e3 user", "e3 sys");
        Runs at[2];
        double occt_at[2], floor_at[2];
        int sizes[2] = {small, large};
        for (int k = 0; k < 2; ++k) {
            int n = sizes[k];
            write_drawing("drawing.model", n, curves);
            planex_window controls[5] = {0, 0, 0, 0, 0};
            int cancel = 0;
            // Each figure is the best of `repeats` runs: the machine is shared, and what
            // others run only ever slows a run down.
            at[k] = Runs{1e30, 1e30, 1e30, 0, 0};
            long peak_kb = 0;
            // The three take turns at going first, so that none always runs just after the
            // same one (what a run leaves to the system, freed memory above all, changes
            // what the next one pays).
            for (int r = 0; r < repeats; ++r) {
                int r1 = 0, r3 = 0;
                for (int turn = 0; turn < 3; ++turn) {
                    const int which = (turn + r) % 3;
                    if (which == 0) {
                        fresh_output("execute.igs");
                        malloc_trim(0);  // as before execute3 (see reset_peak_kb)
                        auto t0 = Clock::now();
                        r1 = execute("drawing.model", "execute.igs", settings.c_str(), 0, 1);
                        at[k].execute = std::min(at[k].execute, seconds_since(t0));
                    } else if (which == 1) {
                        fresh_output("execute3.igs");
                        long base_kb = reset_peak_kb();
                        rusage before, after;
                        getrusage(RUSAGE_SELF, &before);
                        auto t0 = Clock::now();
                        r3 = execute3("drawing.model", "execute3.igs", settings.c_str(), 0, 1, -1, controls, &cancel);
                        const double wall3 = seconds_since(t0);
                        getrusage(RUSAGE_SELF, &after);
                        if (wall3 < at[k].execute3) {
                            at[k].execute3 = wall3;
                            at[k].user3 = seconds_of(after.ru_utime) - seconds_of(before.ru_utime);
                            at[k].sys3 = seconds_of(after.ru_stime) - seconds_of(before.ru_stime);
                        }
                        if (r == 0) peak_kb = status_kb("VmHWM:") - base_kb;
                    } else {
                        at[k].host = std::min(at[k].host, time_host(host, "drawing.model", settings));
                    }
                }
                if (r1 != 0 || r3 != 0) std::fprintf(stderr, "iges_speed_bench: run failed (%d, %d)\n", r1, r3);
            }

            std::string reference;
            {
                std::ifstream in("execute3.igs", std::ios::binary);
                std::stringstream ss;
                ss << in.rdbuf();
                reference = ss.str();
            }
            IgesFile file = read_iges("execute3.igs");
            bool same = false;
            floor_at[k] = occt_at[k] = 1e30;
            for (int r = 0; r < repeats; ++r) {
                floor_at[k] = std::min(floor_at[k], time_floor(file, reference, &same));
                long written = 0;
                occt_at[k] = std::min(occt_at[k], time_occt(file, &written));
            }
            double best = std::min(at[k].execute, at[k].execute3);
            // What the module's run added to the process's resident memory at its peak.
            double bytes_per_element = peak_kb * 1024.0 / n;
            std::printf("%9d %9.3f %9.3f %9.3f %9.3f %9.3f %8.2f %8.2f %9.0f %6s %7.3f %7.3f\n", n, at[k].execute,
                        at[k].execute3, at[k].host, occt_at[k], floor_at[k], occt_at[k] / best, best / floor_at[k],
                        bytes_per_element, same ? "yes" : "NO", at[k].user3, at[k].sys3);
            std::fflush(stdout);
        }
        double scale = static_cast<double>(large) / small;
        std::printf("time(%d)/time(%d) (elements x%.0f): execute %.1f, execute3 %.1f, catia2iges %.1f, "
                    "Open CASCADE %.1f, floor %.1f\n",
                    large, small, scale, at[1].execute / at[0].execute, at[1].execute3 / at[0].execute3,
                    at[1].host / at[0].host, occt_at[1] / occt_at[0], floor_at[1] / floor_at[0]);
        // The module's own work apart from the system's supply of memory pages (the "sys" column).
        std::printf("user time(%d)/user time(%d) through execute3: %.1f\n", large, small,
                    at[0].user3 > 0 ? at[1].user3 / at[0].user3 : 0.0);
        std::printf("Open CASCADE / converter (execute3): %.2f at %d, %.2f at %d; converter / floor: %.2f, %.2f\n",
                    occt_at[0] / at[0].execute3, small, occt_at[1] / at[1].execute3, large,
                    at[0].execute3 / floor_at[0], at[1].execute3 / floor_at[1]);
    }

    // Batches: 64 models through catia2iges, one worker and eight.
    {
        const int models = 64, elements = small / 10;
        std::vector<std::string> names;
        for (int i = 0; i < models; ++i) {
            names.push_back("batch-" + std::to_string(i) + ".model");
            if (i == 0) write_drawing(names[0], elements, false);
            else fs::copy_file(names[0], names[i], fs::copy_options::overwrite_existing);
        }
        double at[2];
        int jobs[2] = {1, 8};
        for (int k = 0; k < 2; ++k) {
            std::string cmd = "'" + host + "' -j " + std::to_string(jobs[k]) + " -o batch-out-" + std::to_string(jobs[k]) +
                              "/ -c '" + settings + "'";
            for (const std::string &n : names) cmd += " " + n;
            cmd += " >/dev/null 2>&1";
            at[k] = 1e30;
            for (int r = 0; r < repeats; ++r) {
                fs::remove_all("batch-out-" + std::to_string(jobs[k]));  // new files, as for the drawings
                sync();
                std::fflush(nullptr);
                auto t0 = Clock::now();
                int status = std::system(cmd.c_str());
                at[k] = std::min(at[k], seconds_since(t0));
                if (status != 0) std::fprintf(stderr, "iges_speed_bench: batch -j %d failed\n", jobs[k]);
            }
        }
        std::printf("\n== catia2iges over %d models of %d elements ==\n-j 1: %.2f s, -j 8: %.2f s, speed-up %.2f\n",
                    models, elements, at[0], at[1], at[0] / at[1]);
    }
    platform::module_unload(module);
    fs::current_path(fs::temp_directory_path());
    if (!std::getenv("IGES_SPEED_KEEP")) fs::remove_all(dir);
    else std::printf("files kept in %s\n", dir.c_str());
    return 0;
}
