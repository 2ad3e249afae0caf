// The last step of every decoder that makes styled texts of the runs of a text block: the runs
// go through split_text_runs (so that TEXT_EXPLODE and the symbol fonts apply and no special
// code reaches a text as a raw byte), then each becomes a text of the composite text.
#pragma once

struct CompositeText;
struct TextRun;

enum RunCharacters {
    SPLIT_RUNS,     // through split_text_runs
    RUNS_REMAPPED,  // as they are: the caller has replaced their characters already
};

// Gives `text` one text per run after the split, each built by build_styled_text from the
// run's text, font and box (box_widths and box_heights, when given, stand for the boxes of
// runs kept whole, in full precision), slant pi/2, the rotation `angle`, at the run's (x, y)
// turned by `angle` about (ox, oy), in the text header's colour. The runs' texts may be
// changed in place; the runs stay the caller's. Returns 0 or CATIA_BODY_MEMORY (the texts
// built so far stay in `text` for its release).
int texts_from_runs(CompositeText *text, TextRun *runs, int count, const double *box_widths,
                    const double *box_heights, double angle, double ox, double oy, RunCharacters characters);
