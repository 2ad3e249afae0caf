// Styled texts of the runs of a text block, after the symbol characters are split out or
// replaced.
#include "catia/decode_text_runs.h"

#include <cmath>

#include "catia/catia_access.h"
#include "geometry/presentation.h"
#include "geometry/text_runs.h"
#include "support/pool.h"

namespace {
const double HALF_PI = 1.570796326794895;
}

int texts_from_runs(CompositeText *text, TextRun *runs, int count, const double *box_widths,
                    const double *box_heights, double angle, double ox, double oy, RunCharacters characters) {
    if (count <= 0) return 0;
    int n = count;
    TextRun *out = characters == SPLIT_RUNS ? split_text_runs(runs, &n) : runs;
    // Runs kept whole keep the caller's boxes; pieces of a split take theirs.
    const bool whole = out == runs;
    int err = 0;
    if (n > 0) {
        text->collected_text = geometry_array<SelectEntity *>(n);
        if (!text->collected_text) err = CATIA_BODY_MEMORY;
    }
    const double c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; !err && i < n; ++i) {
        const TextRun &t = out[i];
        const double width = whole && box_widths ? box_widths[i] : t.box_width;
        const double height = whole && box_heights ? box_heights[i] : t.box_height;
        SelectEntity *slot = new_select_entity();
        if (!slot || !build_styled_text(slot, t.text, width, height, t.font, HALF_PI, angle, 0, 0,
                                        ox + c * t.x - s * t.y, oy + s * t.x + c * t.y, 0.0, text->header.colour)) {
            release_plain(slot);
            err = CATIA_BODY_MEMORY;
            break;
        }
        text->collected_text[i] = slot;
        text->count = i + 1;
    }
    if (!whole) free_text_runs(out, n);
    return err;
}
