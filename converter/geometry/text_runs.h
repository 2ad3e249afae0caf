// Text runs of a decoded text block and the symbol characters inside them: the few CATIA
// byte codes that a receiver shows right only in the IGES symbol fonts 1001 and 1002, and the
// characters some text fonts hold at other code points. The decoders of notes, symbols and
// dimensions pass their runs through split_text_runs before they build the styled texts.
#pragma once

// One run of characters of a text block, in the array of runs a decoder builds for it.
struct TextRun {
    int in_use;         // 1 for a run made by split_text_runs, else 0
    int font;           // IGES text font code
    char *text;         // owned by the run (a pool string)
    int unused;
    float box_width;
    float box_height;
    float char_width;
    float spacing;      // gap between two characters
    double x, y;        // start of the run in the block's own frame (x along the line)
};

// Clears the run (in use 0, font 1, every other field zero or null) and returns it.
TextRun *clear_text_run(TextRun *run);

// Replaces the special codes and the font-dependent characters of `text` in place, first to
// last, and returns the font: 1002 once a 0xD5 or 0xEF has been met (the characters after it
// are then judged in that font). A null or empty text returns `font`.
int remap_text_characters(char *text, int font);

// With TEXT_EXPLODE 0 (or a count of 0): remaps every run's characters and font in place and
// returns `runs`, the count unchanged. With TEXT_EXPLODE 1: returns a new pool array in which
// each special code is a one-character run of its own in a symbol font, placed where it
// stood, and the characters around it stay in pieces of the run's font; *count becomes the
// number of runs in it. The input runs keep their fields (pass 1 may have replaced some of
// their characters) and stay the caller's. When the pool is exhausted (st_malloc has logged
// it) the input runs are returned, remapped in place, and the count is unchanged.
TextRun *split_text_runs(TextRun *runs, int *count);

// Frees the texts of `count` runs and the array itself (null is ignored).
void free_text_runs(TextRun *runs, int count);
