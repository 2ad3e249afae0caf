// The decoders of DRAW SHAPE (102): a group of closed contours, a single open polyline, or a
// hatched area whose contours are gathered into fill areas; and of the stand-alone leader
// (100), a straight line with an arrow head at its end. Points are in view coordinates,
// of dimension 2.
#include <cmath>

#include "catia/catia_access.h"
#include "catia/catia_model.h"
#include "catia/decode_elements.h"
#include "catia/translate.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "settings/settings.h"
#include "support/element_report.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"

namespace {

// Bytes of a contour record besides its points, and of one point.
const int CONTOUR_HEADER_BYTES = 8;
const int POINT_BYTES = 16;
// Hatching of a pattern the hatch table does not know.
const double DEFAULT_HATCH_ANGLE = 0.7853981633974483;
const double DEFAULT_HATCH_SPACING = 2.0;
const int DEFAULT_HATCH_LINE = 1;
// A hatch line code whose spacing is given for three lines.
const int TRIPLE_LINE_CODE = 2;
// The leader's block of flags, and the end symbol every leader carries.
const int LEADER_FLAGS_BLOCK = 194;
const int LEADER_SYMBOL = 11;
const double SCALE_TOLERANCE = 1e-8;

int bytes_left() { return cur_size() - cur_position(); }

// The points of a contour as read: k (x, y) pairs.
struct Contour {
    int count;
    int area;
    double *xy;  // 2 x count reals, a pool block
};

// Reads the k points of a contour under the cursor into a pool block; the count is checked
// against the bytes left first.
int read_points(Contour *c, int k) {
    if (k <= 0) return CATIA_BODY_BAD;  // nothing to draw, nothing to close
    if (k > bytes_left() / POINT_BYTES) return CATIA_GEOMETRY_SHORT;
    c->xy = pool_new_array<double>(2 * static_cast<std::size_t>(k));
    if (!c->xy) return CATIA_BODY_MEMORY;
    c->count = k;
    for (int i = 0; i < 2 * k; ++i) c->xy[i] = cur_real64();
    return cur_overrun() ? CATIA_GEOMETRY_SHORT : 0;
}

// The contours of a shape: n records, each a point count, an area number (read only for the
// hatched areas; else a value not used) and two 16-bit values not used, then the points.
int read_contours(Contour *contours, int n) {
    for (int i = 0; i < n; ++i) {
        const int k = cur_int16();
        contours[i].area = cur_int16();
        cur_skip_int16(2);
        if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
        if (int err = read_points(&contours[i], k)) return err;
    }
    return 0;
}

// A pool array of n empty contours, n checked against the bytes left.
int new_contours(int n, Contour **contours) {
    *contours = nullptr;
    if (n < 0) return CATIA_BODY_BAD;
    if (n == 0) return 0;
    if (n > bytes_left() / (CONTOUR_HEADER_BYTES + POINT_BYTES)) return CATIA_GEOMETRY_SHORT;
    *contours = pool_new_array<Contour>(static_cast<std::size_t>(n));
    if (!*contours) return CATIA_BODY_MEMORY;
    for (int i = 0; i < n; ++i) (*contours)[i] = Contour{0, 0, nullptr};
    return 0;
}

void free_contours(Contour *contours, int n) {
    if (!contours) return;
    for (int i = 0; i < n; ++i) pool_free(contours[i].xy);
    pool_free(contours);
}

// A polyline of the contour's points, closed by a copy of the first when `closed`.
Polyline *contour_polyline(const Contour &c, bool closed, const EntityHeader *header) {
    Polyline *line = new_polyline();
    if (!line) return nullptr;
    copy_entity_header(&line->header, header);
    const int count = c.count + (closed ? 1 : 0);
    line->points = geometry_array<CartesianPoint *>(count);
    if (!line->points) return release_polyline(line);
    line->point_count = count;
    for (int i = 0; i < count; ++i) {
        const int j = i < c.count ? i : 0;
        if (!(line->points[i] = new_point_xy(c.xy[2 * j], c.xy[2 * j + 1]))) return release_polyline(line);
    }
    return line;
}

// A geometric set select of kind 101 holding the contour as a polyline.
EntityRef *contour_ref(const Contour &c, bool closed, const EntityHeader *header) {
    EntityRef *ref = new_entity_ref();
    if (!ref) return nullptr;
    Polyline *line = contour_polyline(c, closed, header);
    if (!line) {
        pool_free(ref);
        return nullptr;
    }
    ref->kind = kind::polyline;
    ref->member = line;
    return ref;
}

// Gives the group `count` element slots.
int give_elements(Group *group, int count) {
    group->kind = kind::group;
    group->definition_flag = 0;
    if (count == 0) return 0;
    group->elements = geometry_array<EntityRef *>(count);
    if (!group->elements) return CATIA_BODY_MEMORY;
    group->element_count = count;
    return 0;
}

// ---- hatched areas ----

// What the hatching of an area is drawn with.
struct Hatching {
    double angle;
    double spacing;
    int line_code;
};

Hatching hatching_of(int pattern, double angle_offset, double spacing_factor) {
    const Settings *s = settings_current();
    for (int i = 0; s && i < SETTINGS_HATCH_ENTRIES; ++i) {
        const HatchEntry &e = s->hatch_table[i];
        if (e.pattern != pattern) continue;
        double spacing = spacing_factor * e.spacing;
        if (e.line_code == TRIPLE_LINE_CODE) spacing /= 3.0;
        return Hatching{angle_offset + e.angle, spacing, e.line_code};
    }
    return Hatching{DEFAULT_HATCH_ANGLE, DEFAULT_HATCH_SPACING, DEFAULT_HATCH_LINE};
}

// The trailer of a hatched area after its contours: the pattern, and from a second block the
// angle offset and spacing factor. Without them (or when the data ends before them) the
// offset is 0 and the factor 1.
int read_hatch_trailer(int element, int *pattern, double *offset, double *factor) {
    cur_skip_bytes(7);
    const int f = cur_byte();
    cur_skip_bytes(7);
    *pattern = cur_byte();
    if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
    if (f > 2) cur_skip_words(f - 2);
    *offset = 0.0;
    *factor = 1.0;
    int last = 0;
    if (elem_last_block(element, &last) == 0 && last >= 2) {
        cur_skip_words(3);
        const double d = cur_real32();
        const double c = cur_real32();
        // A name block counts among the blocks: a body of one geometry block has no such
        // reals, and what lies past its end is not one.
        if (!cur_overrun()) {
            *offset = d;
            *factor = c;
        }
    }
    return 0;
}

// The style of a fill area: a fill area style (832) of one hatching (835).
PresentationStyleAssignment *hatching_style(const Hatching &h, const Contour &first) {
    PresentationStyleAssignment *a = new_style_assignment();
    if (!a) return nullptr;
    // A select goes into its slot only with its member: an empty one is no style.
    a->styles = geometry_array<SelectEntity *>(1);
    SelectEntity *select = a->styles ? new_select_entity() : nullptr;
    FillAreaStyle *style = select ? new_fill_area_style() : nullptr;
    if (!style) {
        release_plain(select);
        return release_style_assignment(a);
    }
    select->kind = kind::fill_area_style;
    select->member = style;
    a->styles[0] = select;
    a->style_count = 1;
    style->fill_styles = geometry_array<SelectEntity *>(1);
    SelectEntity *fill = style->fill_styles ? new_select_entity() : nullptr;
    FillAreaStyleHatching *hatching = fill ? new_hatching() : nullptr;
    if (!hatching) {
        release_plain(fill);
        return release_style_assignment(a);
    }
    fill->kind = kind::fill_area_style_hatching;
    fill->member = hatching;
    style->fill_styles[0] = fill;
    style->fill_style_count = 1;
    hatching->hatch_line_angle = h.angle;
    hatching->start_of_next_hatch_line = new_repeat_factor();
    RepeatFactor *repeat = hatching->start_of_next_hatch_line;
    if (!repeat || !(repeat->first = new_vector())) return release_style_assignment(a);
    repeat->first->magnitude = h.spacing;
    hatching->pattern_start = new_cartesian_point();
    if (!hatching->pattern_start) return release_style_assignment(a);
    hatching->pattern_start->coordinates[0] = first.xy[0];
    hatching->pattern_start->coordinates[1] = first.xy[1];
    hatching->hatch_line_appearance = new_curve_style();
    if (!hatching->hatch_line_appearance ||
        !(hatching->hatch_line_appearance->name = new_decimal_name(h.line_code)))
        return release_style_assignment(a);
    return a;
}

// One area: a fill area occurrence (846) over a fill area (847) of `count` contours from
// `first`, hatched by `h`. Everything hangs on the occurrence as it is made, so that one
// release takes it back.
EntityRef *area_ref(const Contour *contours, int count, const Hatching &h, const EntityHeader *header) {
    EntityRef *ref = new_entity_ref();
    if (!ref) return nullptr;
    AnnotationFillAreaOccurrence *occurrence = new_annotation_fill_area_occurrence();
    if (!occurrence) {
        pool_free(ref);
        return nullptr;
    }
    ref->kind = kind::annotation_fill_area_occurrence;
    ref->member = occurrence;
    copy_entity_header(&occurrence->header, header);
    occurrence->item = new_entity_ref();
    AnnotationFillArea *area = occurrence->item ? new_annotation_fill_area() : nullptr;
    if (!area) return release_geometric_set_select(ref);
    occurrence->item->kind = kind::annotation_fill_area;
    occurrence->item->member = area;
    copy_entity_header(&area->header, header);
    area->boundaries = geometry_array<EntityRef *>(count);
    if (!area->boundaries) return release_geometric_set_select(ref);
    area->boundary_count = count;
    for (int i = 0; i < count; ++i)
        if (!(area->boundaries[i] = contour_ref(contours[i], true, header))) return release_geometric_set_select(ref);
    occurrence->assignments = geometry_array<PresentationStyleAssignment *>(1);
    if (!occurrence->assignments) return release_geometric_set_select(ref);
    occurrence->assignment_count = 1;
    if (!(occurrence->assignments[0] = hatching_style(h, contours[0]))) return release_geometric_set_select(ref);
    return ref;
}

// The areas of a hatched shape: the runs of consecutive contours of equal area number.
int build_areas(Group *group, const Contour *contours, int n, int declared, const Hatching &h) {
    // An area per run, and no more than the shape declares; a declared area for which no
    // run was found has no contour to draw and is not made.
    int runs = 0;
    for (int i = 0; i < n && runs < declared; ++runs) {
        int j = i + 1;
        while (j < n && contours[j].area == contours[i].area) ++j;
        i = j;
    }
    if (int err = give_elements(group, runs)) return err;
    for (int i = 0, made = 0; made < runs; ++made) {
        int j = i + 1;
        while (j < n && contours[j].area == contours[i].area) ++j;
        if (!(group->elements[made] = area_ref(contours + i, j - i, h, &group->header))) return CATIA_BODY_MEMORY;
        i = j;
    }
    return 0;
}

// ---- leaders ----

struct LeaderData {
    double x0, y0, t, length, k;
    int absolute_length;
    int view_scaled;
};

int read_leader(int element, LeaderData *l) {
    int err = open_geometry(element);
    if (err) return err;
    l->x0 = cur_real64();
    l->y0 = cur_real64();
    l->t = cur_real64();
    l->length = cur_real64();
    l->k = cur_real64();
    const int short_data = cur_overrun();
    close_geometry();
    if (short_data) return CATIA_GEOMETRY_SHORT;
    l->absolute_length = 0;
    l->view_scaled = 0;
    if (open_block(element, LEADER_FLAGS_BLOCK) == 0) {
        cur_skip_bytes(1);
        const int absolute = cur_byte();
        cur_skip_bytes(1);
        const int scaled = cur_byte();
        if (!cur_overrun()) {
            l->absolute_length = absolute;
            l->view_scaled = scaled;
        }
        close_geometry();
    }
    return 0;
}

}  // namespace

int decode_shape_group(int number, Group *group, int flag) {
    int element = decoder_element(number, flag);
    fill_header(element, &group->header);
    if (!keep_blanked(group->header.blank_status)) return 1;
    int err = open_geometry(element);
    if (err) return err;
    const int n = cur_int16();
    cur_skip_int16(3);
    cur_skip_words(3);
    Contour *contours = nullptr;
    err = cur_overrun() ? CATIA_GEOMETRY_SHORT : new_contours(n, &contours);
    if (!err) err = read_contours(contours, n);
    close_geometry();
    if (!err) err = give_elements(group, n);
    for (int i = 0; !err && i < n; ++i)
        if (!(group->elements[i] = contour_ref(contours[i], true, &group->header))) err = CATIA_BODY_MEMORY;
    free_contours(contours, n);
    return err;
}

int decode_shape_polyline(int number, Polyline *line, int flag) {
    int element = decoder_element(number, flag);
    fill_header(element, &line->header);
    if (!keep_blanked(line->header.blank_status)) return 1;
    int err = open_geometry(element);
    if (err) return err;
    cur_skip_words(4);
    const int k = cur_int16();
    cur_skip_int16(3);
    Contour c = {};
    err = cur_overrun() ? CATIA_GEOMETRY_SHORT : read_points(&c, k);
    close_geometry();
    if (!err) {
        line->points = geometry_array<CartesianPoint *>(c.count);
        if (!line->points) err = CATIA_BODY_MEMORY;
        else line->point_count = c.count;
    }
    for (int i = 0; !err && i < c.count; ++i)
        if (!(line->points[i] = new_point_xy(c.xy[2 * i], c.xy[2 * i + 1]))) err = CATIA_BODY_MEMORY;
    pool_free(c.xy);
    return err;
}

int decode_hatched_area(int number, Group *group, int flag) {
    int element = decoder_element(number, flag);
    fill_header(element, &group->header);
    if (!keep_blanked(group->header.blank_status)) return 1;
    int err = open_geometry(element);
    if (err) return err;
    const int n = cur_int16();
    const int m = cur_int16();
    cur_skip_int16(2);
    cur_skip_words(3);
    Contour *contours = nullptr;
    err = cur_overrun() ? CATIA_GEOMETRY_SHORT : new_contours(n, &contours);
    if (!err) err = read_contours(contours, n);
    int pattern = 0;
    double offset = 0.0, factor = 1.0;
    if (!err) err = read_hatch_trailer(element, &pattern, &offset, &factor);
    close_geometry();
    if (!err) err = build_areas(group, contours, n, m, hatching_of(pattern, offset, factor));
    free_contours(contours, n);
    return err;
}

int decode_leader(int number, TerminatorSymbol *leader, int flag) {
    int element = decoder_element(number, flag);
    fill_header(element, &leader->header);
    if (!keep_blanked(leader->header.blank_status)) return 1;
    LeaderData l = {};
    if (int err = read_leader(element, &l)) return err;

    const DecodingContext *context = decoding_context();
    double o = context->ditto_scale * context->view_scale;
    // A scale of nothing would put the start at infinity: the leader is drawn as it is.
    if (std::fabs(o) < SCALE_TOLERANCE) o = 1.0;
    const double dx = l.length * std::cos(l.t), dy = l.length * std::sin(l.t);
    double start[2] = {l.x0, l.y0}, end[2] = {l.x0 + dx, l.y0 + dy};
    if (!l.absolute_length) {
        if (l.view_scaled) {
            end[0] = l.x0 + dx / o;
            end[1] = l.y0 + dy / o;
        } else {
            const double u = (1.0 - o) / o;
            start[0] = l.x0 - u * dx;
            start[1] = l.y0 - u * dy;
        }
    }

    double arrow_angle = 0.0, arrow_size = 0.0;
    if (settings_block2_values(&arrow_angle, &arrow_size) != 0) {
        // The leader is still written, with an arrow of size 0: said once for the model.
        CatiaModel *m = catia_model();
        if (!m->arrow_sizes_missing_reported) {
            m->arrow_sizes_missing_reported = 1;
            st_fprintf(error_log(), "\n> parametres du modele sans angle ni taille de fleche (bloc 2 absent ou de "
                                    "moins de 80 octets) : fleches des reperes de taille 0");
            run_warning(WARNING_OTHER,
                        "the model's settings hold no arrow angle and size (block 2 of the settings element is "
                        "missing or shorter than 80 bytes): leader arrows are written with size 0");
        }
    }
    const double y_scale = arrow_size * l.k;
    const double x_scale = 4.0 * std::tan(arrow_angle) * arrow_size * l.k;
    if (!build_leader(leader, x_scale, y_scale, end[0], end[1], 0.0, 0.0, 1, LEADER_SYMBOL, &start[0], &start[1],
                      0.0))
        return CATIA_BODY_MEMORY;
    // The leader's line is the leader's own: its header, and points in the plane.
    auto *styled = static_cast<StyledItem *>(leader->annotated_curve->member);
    copy_entity_header(&styled->header, &leader->header);
    auto *line = static_cast<Polyline *>(styled->item->member);
    for (int i = 0; i < line->point_count; ++i) line->points[i]->dimension = 2;
    return 0;
}
