// Texts drawn as pen strokes, for receivers that draw no general notes: a stroke font read from
// a font file of the Hershey "jhf" format (one glyph a record, ASCII 32 to 126), and the
// layout of a text in its box as polylines.
#pragma once

// Loads the font file `path`; returns 0, or -1 when the file cannot be read or holds no glyph
// (the previous font, if any, is kept). Loading the same path again does nothing.
int stroke_font_load(const char *path);
// True once a font is loaded.
bool stroke_font_ready();
// Forgets the font (the module calls it when it is unloaded).
void stroke_font_release();

// Where a text stands: its first character's lower left corner on the base line, its
// character height, the width the whole text must fill (0: its natural width at that height),
// the angle of its base line and the slant of its characters (radians, from the vertical).
struct StrokeBox {
    double x, y;
    double height;
    double width;
    double angle;
    double slant;
};

// Receives one stroke: `count` points, x and y interleaved in `xy`.
using StrokeSink = void (*)(const double *xy, int count, void *context);

// The natural width of `length` characters of `text` at height 1.
double stroke_text_width(const char *text, int length);
// Sends every stroke of the text laid out in `box` to `sink`; characters outside the font
// are drawn as "?". Returns the number of strokes sent (0 when no font is loaded).
int stroke_text(const char *text, int length, const StrokeBox &box, StrokeSink sink, void *context);
