// The geometry profile's copies of annotations as plain geometry (see iges_profile.h).
#include "iges/iges_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "geometry/stroke_text.h"
#include "iges/iges_params.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/format.h"
#include "support/index_stack.h"

namespace {

const char *DEFAULT_STROKE_FONT = "/usr/share/hershey-fonts/futural.jhf";
// Hatch lines of one area beyond this many are not drawn: an absurd spacing read from a file
// must not fill the output.
const long MAX_HATCH_LINES = 20000;

IgesWriter &writer() { return *iges_writer(); }

// Begins a copy with the attributes of the drafting entity it stands beside. begin_entity
// runs as for any entity (its label, blank and structure rules), then the copy takes the
// drafting entity's resolved colour, font, weight, level and matrix as they are; at depth 1
// it is independent, deeper it belongs to its group. (write_aside flags it as annotation.)
void begin_copy(int type, int form, const IgesEntityAttributes &a) {
    begin_entity(type, a.transform, 0, form, a.line_font, 0, a.level, a.line_weight, 0, 0, 0, 0, nullptr, -1);
    IgesEntityAttributes &e = writer().current;
    e.colour = a.colour;
    e.line_font = a.line_font;
    e.line_weight = a.line_weight;
    e.level = a.level;
    e.transform = a.transform;
    e.blank_status = a.blank_status;
    e.view = 0;
    start_parameters();
}

// Runs `write`, which writes one entity, at top level and out of the parent's sight: the
// pointer it pushes is taken back at once, so the parent being written counts nothing more.
template <class Write>
void write_aside(Write write) {
    IgesWriter &w = writer();
    const int depth = w.depth;
    w.depth = 1;
    w.annotation_copy = 1;
    stack_open_frame();
    const int before = stack_count();
    write();
    if (stack_count() == before) stack_push(0);  // nothing written: close the frame all the same
    stack_pop();
    w.annotation_copy = 0;
    w.depth = depth;
}

void write_path(int depth, const IgesEntityAttributes &a, const double *xyz, int count) {
    writer().depth = depth;
    begin_copy(106, 12, a);
    add_integer(2);
    add_integer(count);
    for (int i = 0; i < 3 * count; ++i) add_real(xyz[i]);
    end_entity();
}

void write_line(const IgesEntityAttributes &a, double x1, double y1, double x2, double y2, double z) {
    begin_copy(110, 0, a);
    add_real(x1);
    add_real(y1);
    add_real(z);
    add_real(x2);
    add_real(y2);
    add_real(z);
    end_entity();
}

// A circular arc counterclockwise from start to end about centre (the same point twice: the
// whole circle).
void write_arc(const IgesEntityAttributes &a, const double c[2], const double s[2], const double e[2], double z) {
    begin_copy(100, 0, a);
    add_real(z);
    add_real(c[0]);
    add_real(c[1]);
    add_real(s[0]);
    add_real(s[1]);
    add_real(e[0]);
    add_real(e[1]);
    end_entity();
}

bool finite_all(const double *v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// ---- strokes of a note ----

struct StrokeList {
    double *xyz = nullptr;  // every stroke's points, one stroke after the other
    int *counts = nullptr;
    int strokes = 0, points = 0, stroke_room = 0, point_room = 0;
    double z = 0.0;
    bool failed = false;

    ~StrokeList() {
        std::free(xyz);
        std::free(counts);
    }
    template <class T>
    bool grow(T *&array, int &room, int need) {
        if (need <= room) return true;
        int next = std::max(need, room ? room * 2 : 64);
        void *grown = std::realloc(array, static_cast<size_t>(next) * sizeof(T));
        if (!grown) return false;
        array = static_cast<T *>(grown);
        room = next;
        return true;
    }
};

void collect_stroke(const double *xy, int count, void *context) {
    StrokeList &l = *static_cast<StrokeList *>(context);
    if (l.failed) return;
    if (!l.grow(l.counts, l.stroke_room, l.strokes + 1) || !l.grow(l.xyz, l.point_room, 3 * (l.points + count))) {
        l.failed = true;
        return;
    }
    for (int i = 0; i < count; ++i) {
        l.xyz[3 * (l.points + i)] = xy[2 * i];
        l.xyz[3 * (l.points + i) + 1] = xy[2 * i + 1];
        l.xyz[3 * (l.points + i) + 2] = l.z;
    }
    l.points += count;
    l.counts[l.strokes++] = count;
}

bool font_ready() {
    const Settings *s = settings_current();
    const char *path = s && s->POLICE_TRAITS && s->POLICE_TRAITS[0] ? s->POLICE_TRAITS : DEFAULT_STROKE_FONT;
    // The font of the path already loaded costs a comparison.
    if (stroke_font_load(path) == 0) return true;
    IgesWriter &w = writer();
    if (!w.stroke_font_said) st_fprintf(error_log(), "> police de traits %s illisible : textes non dessines\n", path);
    w.stroke_font_said = 1;
    return false;
}

// ---- hatch lines ----

struct Edge {
    double x1, y1, x2, y2;
    double s1, s2;  // the ends' distances across the hatch direction
    double low, high;
};

}  // namespace

bool profile_geometry() {
    const Settings *s = settings_current();
    return s && s->GEOMETRIE != 0 && iges_writer();
}

void profile_path(IgesEntityAttributes a, const double *xyz, int count) {
    if (!profile_geometry() || count < 2 || !finite_all(xyz, 3 * count)) return;
    write_aside([&] { write_path(1, a, xyz, count); });
}

void profile_note(IgesEntityAttributes a, const ProfileText *texts, int count) {
    if (!profile_geometry() || count <= 0 || !font_ready()) return;
    StrokeList l;
    for (int i = 0; i < count; ++i) {
        const ProfileText &t = texts[i];
        const double values[7] = {t.x, t.y, t.z, t.width, t.height, t.slant, t.rotation};
        if (!t.text || !finite_all(values, 7)) continue;
        l.z = t.z;
        StrokeBox box = {t.x, t.y, t.height, t.width, t.rotation, M_PI / 2 - t.slant};
        stroke_text(t.text, static_cast<int>(std::strlen(t.text)), box, collect_stroke, &l);
    }
    if (l.failed || l.strokes == 0) return;
    write_aside([&] {
        IgesWriter &w = writer();
        stack_open_frame();
        for (int i = 0, at = 0; i < l.strokes; at += l.counts[i++]) write_path(2, a, l.xyz + 3 * at, l.counts[i]);
        w.depth = 1;
        begin_copy(402, 7, a);
        add_pointer_list(l.strokes);
        end_entity();
    });
}

void profile_leader(IgesEntityAttributes a, int arrow, double height, double width, double z,
                    const double head[2], const double *tail, int tail_count, const double *arc_centre,
                    double arc_radius) {
    if (!profile_geometry() || tail_count < 1 || !finite_all(head, 2) || !finite_all(tail, 2 * tail_count)) return;
    // The leader's line: the head, then its tail points; or the arc about its centre.
    double ux, uy;  // the leader's direction at its head, away from the arrow's point
    if (arc_centre) {
        if (!finite_all(arc_centre, 2) || !(arc_radius > 0.0)) return;
        double a0 = std::atan2(head[1] - arc_centre[1], head[0] - arc_centre[0]);
        double a1 = std::atan2(tail[1] - arc_centre[1], tail[0] - arc_centre[0]);
        double sweep = std::fmod(a1 - a0 + 4 * M_PI, 2 * M_PI);
        bool ccw = sweep <= M_PI;  // the shorter way round, as a dimension's leader runs
        write_aside([&] {
            if (ccw) write_arc(a, arc_centre, head, tail, z);
            else write_arc(a, arc_centre, tail, head, z);
        });
        double rx = head[0] - arc_centre[0], ry = head[1] - arc_centre[1];
        ux = ccw ? -ry : ry;
        uy = ccw ? rx : -rx;
    } else {
        double *xyz = static_cast<double *>(std::malloc(sizeof(double) * 3 * static_cast<size_t>(tail_count + 1)));
        if (!xyz) return;
        xyz[0] = head[0], xyz[1] = head[1], xyz[2] = z;
        for (int i = 0; i < tail_count; ++i) {
            xyz[3 * (i + 1)] = tail[2 * i];
            xyz[3 * (i + 1) + 1] = tail[2 * i + 1];
            xyz[3 * (i + 1) + 2] = z;
        }
        write_aside([&] { write_path(1, a, xyz, tail_count + 1); });
        std::free(xyz);
        ux = tail[0] - head[0];
        uy = tail[1] - head[1];
    }
    double length = std::hypot(ux, uy);
    if (!(length > 0.0) || !std::isfinite(height) || !std::isfinite(width)) return;
    ux /= length;
    uy /= length;
    // The arrowhead: its point on the head, `width` long along the leader, `height` across.
    const double half = std::fabs(height) / 2, back = std::fabs(width);
    if (arrow == 4 || (half == 0.0 && back == 0.0)) return;  // no arrowhead
    const double bx = head[0] + ux * back, by = head[1] + uy * back;
    const double left[2] = {bx - uy * half, by + ux * half}, right[2] = {bx + uy * half, by - ux * half};
    switch (arrow) {
    case 5:
    case 6:
    case 12:  // circles and the dimension origin
        if (half > 0.0) {
            const double start[2] = {head[0] + half, head[1]};
            write_aside([&] { write_arc(a, head, start, start, z); });
        }
        break;
    case 9:  // a slash across the leader
        write_aside([&] { write_line(a, head[0] - uy * half, head[1] + ux * half, head[0] + uy * half, head[1] - ux * half, z); });
        break;
    case 1: {  // an open wedge
        const double xyz[9] = {left[0], left[1], z, head[0], head[1], z, right[0], right[1], z};
        write_aside([&] { write_path(1, a, xyz, 3); });
        break;
    }
    default: {  // triangles, filled or not, and the shapes a path can only outline
        const double xyz[12] = {head[0], head[1], z, left[0], left[1], z, right[0], right[1], z, head[0], head[1], z};
        write_aside([&] { write_path(1, a, xyz, 4); });
        break;
    }
    }
}

void profile_area(IgesEntityAttributes a, const double *points, const int *counts, int boundaries,
                  const double reference[3], double spacing, double angle) {
    if (!profile_geometry() || boundaries <= 0) return;
    int total = 0;
    for (int b = 0; b < boundaries; ++b) {
        if (counts[b] >= 2 && finite_all(points + 3 * total, 3 * counts[b]))
            write_aside([&] { write_path(1, a, points + 3 * total, counts[b]); });
        total += counts[b];
    }
    if (!(spacing > 0.0) || !std::isfinite(spacing) || !std::isfinite(angle) || !finite_all(reference, 3)) return;
    // The edges of every boundary, each boundary closed.
    Edge *edges = static_cast<Edge *>(std::malloc(sizeof(Edge) * static_cast<size_t>(total > 0 ? total : 1)));
    if (!edges) return;
    const double ux = std::cos(angle), uy = std::sin(angle);
    const double nx = -uy, ny = ux;
    auto across = [&](double x, double y) { return nx * (x - reference[0]) + ny * (y - reference[1]); };
    int n = 0;
    double z = total > 0 ? points[2] : reference[2];
    double low = INFINITY, high = -INFINITY;
    for (int b = 0, at = 0; b < boundaries; at += counts[b++]) {
        const int m = counts[b];
        if (m < 2 || !finite_all(points + 3 * at, 3 * m)) continue;
        for (int i = 0; i < m; ++i) {
            const double *p = points + 3 * (at + i), *q = points + 3 * (at + (i + 1) % m);
            if (p[0] == q[0] && p[1] == q[1]) continue;
            Edge &e = edges[n++];
            e = Edge{p[0], p[1], q[0], q[1], across(p[0], p[1]), across(q[0], q[1]), 0, 0};
            e.low = std::min(e.s1, e.s2);
            e.high = std::max(e.s1, e.s2);
            low = std::min(low, e.low);
            high = std::max(high, e.high);
        }
    }
    if (n == 0 || !(std::fabs(low / spacing) < 1e15) || !(std::fabs(high / spacing) < 1e15) ||
        (high - low) / spacing > MAX_HATCH_LINES) {
        if (n > 0) st_fprintf(error_log(), "> hachures de pas %g trop serrees : lignes non dessinees\n", spacing);
        std::free(edges);
        return;
    }
    // A sweep across the hatch direction: edges enter when the line reaches them and leave
    // when it has passed them, so each line meets only the edges it crosses.
    std::sort(edges, edges + n, [](const Edge &l, const Edge &r) { return l.low < r.low; });
    Edge **active = static_cast<Edge **>(std::malloc(sizeof(Edge *) * static_cast<size_t>(n)));
    double *cuts = static_cast<double *>(std::malloc(sizeof(double) * static_cast<size_t>(n)));
    if (active && cuts) {
        int next = 0, live = 0;
        // Lines at the multiples of the spacing between low and high, counted from the first so
        // that no integer has to hold low / spacing.
        const double first = std::ceil(low / spacing);
        const long lines = static_cast<long>(std::floor((high - first * spacing) / spacing)) + 1;
        for (long i = 0; i < lines; ++i) {
            const double c = (first + static_cast<double>(i)) * spacing;
            while (next < n && edges[next].low <= c) active[live++] = &edges[next++];
            int kept = 0, found = 0;
            for (int i = 0; i < live; ++i) {
                Edge &e = *active[i];
                if (e.high < c) continue;
                active[kept++] = &e;
                // Half-open: an end exactly on the line counts for one of its two edges only.
                if ((e.s1 > c) == (e.s2 > c)) continue;
                const double t = (c - e.s1) / (e.s2 - e.s1);
                const double x = e.x1 + t * (e.x2 - e.x1), y = e.y1 + t * (e.y2 - e.y1);
                cuts[found++] = ux * (x - reference[0]) + uy * (y - reference[1]);
            }
            live = kept;
            std::sort(cuts, cuts + found);
            const double ox = reference[0] + nx * c, oy = reference[1] + ny * c;
            for (int i = 0; i + 1 < found; i += 2) {
                if (cuts[i + 1] - cuts[i] <= 0.0) continue;
                write_aside([&] {
                    write_line(a, ox + ux * cuts[i], oy + uy * cuts[i], ox + ux * cuts[i + 1], oy + uy * cuts[i + 1], z);
                });
            }
        }
    }
    std::free(active);
    std::free(cuts);
    std::free(edges);
}
