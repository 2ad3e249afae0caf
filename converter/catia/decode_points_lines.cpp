// The decoders of the two simplest drafting elements: DRAW POINT (80) and DRAW LINE (81).
#include <cmath>

#include "catia/catia_access.h"
#include "catia/decode_elements.h"
#include "catia/translate.h"
#include "geometry/records.h"

namespace {

// Reads `count` 64-bit reals of the element's geometry data. Returns 0, the read's error, or
// -5009 when the data is shorter than that: a short element is dropped rather than decoded
// from the zeros the cursor gives past its end.
int read_reals(int number, double *values, int count) {
    int err = open_geometry(number);
    if (err) return err;
    for (int i = 0; i < count; ++i) values[i] = cur_real64();
    int short_data = cur_overrun();
    close_geometry();
    return short_data ? CATIA_GEOMETRY_SHORT : 0;
}

}  // namespace

int decode_point(int number, CartesianPoint *point, int flag) {
    int element = decoder_element(number, flag);
    fill_header(element, &point->header);
    if (!keep_blanked(point->header.blank_status)) return 1;
    double xy[2];
    if (int err = read_reals(element, xy, 2)) return err;
    point->dimension = 2;
    point->coordinates[0] = xy[0];
    point->coordinates[1] = xy[1];
    point->coordinates[2] = 0.0;
    return 0;
}

int decode_line(int number, Line *line, int flag) {
    int element = decoder_element(number, flag);
    fill_header(element, &line->header);
    if (!keep_blanked(line->header.blank_status)) return 1;
    int err = open_geometry(element);
    if (err) return err;
    err = decode_line_data(line);
    close_geometry();
    return err;
}

int decode_line_data(Line *line) {
    double v[5];
    for (double &x : v) x = cur_real64();
    if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
    const double a = v[0], b = v[1], c = v[2];
    double d = v[3], e = v[4];
    if (d > e) {
        double t = d;
        d = e;
        e = t;
    }
    line->start_point = new_point_xy(c * a + d * b, c * b - d * a);
    line->end_point = new_point_xy(c * a + e * b, c * b - e * a);
    line->direction = new_vector();
    Direction *orientation = new_direction();
    if (!line->start_point || !line->end_point || !line->direction || !orientation) {
        release_direction(orientation);
        return CATIA_BODY_MEMORY;  // the caller releases the line with what it holds
    }
    orientation->ratios[0] = b;
    orientation->ratios[1] = -a;
    orientation->ratios[2] = 0.0;
    line->direction->orientation = orientation;
    line->direction->magnitude = std::hypot(line->end_point->coordinates[0] - line->start_point->coordinates[0],
                                            line->end_point->coordinates[1] - line->start_point->coordinates[1]);
    return 0;
}
