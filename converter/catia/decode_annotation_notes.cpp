// Notes: the new annotations of kinds 9 and 16, a text block laid out at the header's place.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "catia/catia_access.h"
#include "catia/decode_annotation_parts.h"
#include "catia/decode_elements.h"
#include "catia/decode_text_runs.h"
#include "catia/translate.h"
#include "geometry/angles.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "geometry/text_runs.h"
#include "settings/settings.h"
#include "support/element_report.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"

namespace annotation_parts {

// A note: the strings laid out by the layout, at the header's position, turned by its angle
// and the view's.
int build_note(CompositeText *text, const Blocks &b) {
    Run *runs = nullptr;
    int count = 0;
    double width = 0.0;
    int err = layout_runs(b, &runs, &count, &width);
    if (!err) {
        const double angle = text_angle((b.header.has_position ? b.header.angle : 0.0) + decoding_context()->view_angle);
        const double x = b.header.has_position ? b.header.x : 0.0, y = b.header.has_position ? b.header.y : 0.0;
        err = fill_runs(text, runs, count, angle, x, y);
    }
    pool_free(runs);
    return err;
}

int decode_note(int element, CompositeText *text) {
    static const int codes[] = {BLOCK_HEADER, BLOCK_VALUES, BLOCK_STRINGS, BLOCK_LAYOUT};
    Blocks b = {};
    int err = read_blocks(element, codes, 4, &b, 1);
    if (!err) err = build_note(text, b);
    free_blocks(&b);
    return err;
}

}  // namespace annotation_parts
