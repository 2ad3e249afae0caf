// The pieces the decoders of the new annotations and dimensions (type 98) share: the blocks
// they read, the text layout and the value texts. Internal to the annotation decoders.
#pragma once

#include "catia/decode_text_runs.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "geometry/text_runs.h"

namespace annotation_parts {

const double HALF_PI = 1.570796326794895;
const double THREE_HALF_PI = 4.712388980384690;
const double PI = 3.14159265358979;
const double TWO_PI = 6.28318530717958;
const double ANGLE_TOLERANCE = 1e-8;

// Blocks of an annotation or a dimension.
enum {
    BLOCK_HEADER = 160,
    BLOCK_VALUES = 161,
    BLOCK_LINE = 163,
    BLOCK_MEASURE = 164,
    BLOCK_STRINGS = 165,
    BLOCK_LAYOUT = 166
};

// Text graphism of a font code without an entry.
const double GRAPHISM_R1 = 3.5, GRAPHISM_R2 = 2.56667, GRAPHISM_R3 = 0.6999914;
const char SYMBOL_STRING[] = "@@@@";
const int SYMBOL_FONT = 1003;
const int VALUE_FONT = 1;
// Dimension texts: height factor, character spacing, arrows.
const double VALUE_HEIGHT = 3.5;
const double VALUE_SPACING = 0.6999875;
const double ARROW_X_SCALE = 1.55291;
const double ARROW_Y_SCALE = 2.89778;
const int ARROW_SYMBOL = 1;
const int WITNESS_FORM = 40;
// The diameter sign before a diameter's value.
const char DIAMETER_SIGN[] = "n";
// A diameter's arrows are scaled by block 161 when its byte array has this length.
const int DIAMETER_SCALED_BYTES = 39;
const int DIAMETER_SCALE_REAL = 13;
// A symbol dimension's note: value x angle and degree sign, the signs in their symbol fonts.
const char TIMES_SIGN[] = "x";
const char DEGREE_SIGN[] = "$";
const int TIMES_FONT = 1001;
const int DEGREE_FONT = 1002;
// Room for one text: 255 characters of a string, or a number written "%.14lg" with its signs.
const int TEXT_ROOM = 256;
// Layout records and run identifiers a block 166 may hold are bounded by its bytes: a
// layout record takes four bytes at the least, a run identifier two.
const int LAYOUT_RECORD_BYTES = 4;

// ---- block 160: dimension header ----

struct DimensionHeader {
    int type, t1, t2, t9, e;
    int has_position;
    double angle, x, y;
};

// ---- block 161: value arrays ----

const int VALUE_REALS_KEPT = 16;
const int VALUE_BYTES_KEPT = 64;

struct ValueArrays {
    int real_count;
    float reals[VALUE_REALS_KEPT];  // the first of the 32-bit reals
    int byte_count;
    unsigned char bytes[VALUE_BYTES_KEPT];  // the last of the bytes, bytes[i] = byte k6 - 64 + i
};

// ---- block 163: dimension line geometry ----

const int EXTENSION_PIECES_MAX = 8;  // per end; more pieces are read and passed over

struct DimensionLine {
    int f[8];
    double x1, y1, x2, y2;
    int has_centre;                       // f2 = 2: the two further reals, an arc's centre
    double cx, cy;
    int extension_count[2];               // pieces of the first and second end
    float extension[2][EXTENSION_PIECES_MAX][4];  // x1, y1, x2, y2 of each piece
};

// Block 163 of a label: its leaders, each an end symbol number, a size and its points (the
// first where the arrow stands).
struct LabelLeader {
    int symbol;
    double size;
    int point_count;
    double *xs, *ys;  // pool arrays
};

struct LabelLeaders {
    int count;
    LabelLeader *leaders;
};

// ---- block 164: the measured value ----

const int VALUE_TEXTS_MAX = 16;

struct Measure {
    double value, step;
    double text_height;  // the character height and font of the value's text
    int font;
    int text_count;  // texts of the other value records
    char texts[VALUE_TEXTS_MAX][TEXT_ROOM];
    int tolerance_count;
    double tolerances[VALUE_TEXTS_MAX];
    int has_point;  // the first record of kind 6: its value and step
    double point_value, point_step;
};

// ---- block 165: text strings ----

// A run of a text block: its text, font and box, the character width and spacing its box
// width was made of, and where it starts in the block's frame.
struct Run {
    char text[TEXT_ROOM];
    int font;
    double width, height;
    double char_width, spacing;
    double x, y;
};

// ---- block 166: text layout ----

struct LayoutLine {
    int id;
    int first_run, run_count;   // into TextLayout::run_ids
    double own_x, own_y;        // the line's own offsets
    double start_x, start_y;    // its start offset (a position record of its identifier)
};

struct TextLayout {
    int line_count;
    LayoutLine *lines;      // display order
    int run_id_count;
    int *run_ids;           // line after line, in order along each line
    double *next_x, *next_y;  // per run: the offset to the next run of its line
    int *order;             // run indices by identifier (and by place among equal ones)
    int *rank;              // per run: its place in that order, the number of its string
};

// ---- what an element reads ----

// The blocks an annotation or a dimension reads, each present flag set when it was read.
struct Blocks {
    DimensionHeader header;
    ValueArrays values;
    DimensionLine line;
    Measure measure;
    Run *strings;
    int string_count;
    TextLayout layout;
    int symbol_line;  // block 163 in the symbol dimension's layout
    int label;        // block 163 holds a label's leaders
    LabelLeaders leaders;
};

// ---- rows of value texts ----

// Texts of a dimension set one after another along the text, all of one size.
struct TextRow {
    Run *runs;
    int count, room;
    double height, spacing, ratio, x;
};

// ---- decode_annotation_blocks.cpp ----

int bytes_left();

// The block `code` of the element under the cursor; the caller closes it.
int open_element_block(int element, int code);

int read_header_block(DimensionHeader *h);

int read_values_block(ValueArrays *v);

// Byte i of the byte array (counted from its start), 0 when there is no such byte.
int value_byte(const ValueArrays &v, int i);

// The anchor code and the justification code (the byte before it).
int anchor_code(const ValueArrays &v);

int justification_code(const ValueArrays &v);

int read_line_block(DimensionLine *d);

// Block 163 of a symbol dimension: its two ends (the second first when the flag is 1) and
// the point its leader ends at, kept as the line's centre.
int read_symbol_line_block(DimensionLine *d);

void free_label_leaders(LabelLeaders *l);

int read_label_leaders_block(LabelLeaders *l);

// A 32-bit real of a field that other writers may leave as filler (the angular text's
// height): a NaN or an infinity there reads as 0 and is not held against the element, whose
// non-finite count stays as it was when nothing before it was counted.
double filler_real32();

// A number into a text; a negative zero is written as the zero it is, never "-0".
void number_text(char (&room)[TEXT_ROOM], const char *format, double value);

int read_measure_block(Measure *m);

// The symbol character of a font code, 0 when it has none.
int symbol_character(int font);

void graphism_of(int font, double *r1, double *r2, double *r3);

// The strings of block 165 as runs (into a pool array the caller frees), sized by the text
// graphism of their font; a "@@@@" string stands for the symbol character of its font.
int read_strings_block(Run **runs, int *count);

void free_blocks(Blocks *b);

// Reads the blocks named in `codes` in order; the first that cannot be opened or read ends
// the reading with its error.
int read_blocks(int element, const int *codes, int count, Blocks *b, int note);

// The annotation kind or the dimension kind and variant at the start of the geometry data.
int read_kinds(int element, int *a, int *b);

// Block 161 when the element has it, for a size to fall back on; without it (or when it is
// damaged) the value arrays stay empty and the size rules take their defaults. A block read
// only for that is no reason to drop the element: its reals that are not numbers read as 0
// and are not counted against it.
void read_optional_values(int element, Blocks *b);

// ---- decode_annotation_layout.cpp ----

void free_layout(TextLayout *l);

// Identifiers padded to a multiple of four bytes, counting the two bytes before them.
void skip_identifier_padding(int count);

int read_layout_block(TextLayout *l, int note);

// The string of a run: its rank among all run identifiers.
int string_of(const TextLayout &l, int index);

// The width of one line: its start, its runs and the gaps between them.
double line_width(const TextLayout &l, const LayoutLine &line, const Run *strings, int string_count);

// Places the runs of the layout in the block's frame (into `placed`, one per run identifier
// with a string); returns the count placed and the block's width, height and highest top.
int lay_out(const TextLayout &l, const Run *strings, int string_count, int justification, Run *placed,
            double *width, double *height, double *top);

// The offset of the anchor code from the block's reference point, before the turn.
void anchor_offset(int code, double w, double h, double *dx, double *dy);

// An angle in [0, 2 pi), pi/2 and 3 pi/2 exact within the tolerance.
double text_angle(double a);

// Gives `text` one text per run (after the split), built from the run turned by `angle`
// about (ox, oy). The runs' texts may be changed in place.
int fill_runs(CompositeText *text, Run *runs, int count, double angle, double ox, double oy,
              RunCharacters characters = SPLIT_RUNS);

// The runs of the text layout, placed and anchored in the block's frame; the caller frees
// *runs.
int layout_runs(const Blocks &b, Run **runs, int *count, double *width);

// The contents of a callout, added in order.
SelectEntity *add_content(DraughtingCallout *d, int kind_code, void *member);

// The value text's size of linear dimensions: the character height h of block 161 (1 when
// not positive or missing, a tenth when above 9); the box height 3.5 h and the character
// spacing, both divided by the view's scale so that texts of scaled views keep their shape.
void value_size(const Blocks &b, double *height, double *spacing);

// The value text: v rounded to its step.
void value_text(char (&room)[TEXT_ROOM], double value, double step);

// A tolerance is finer than the value's step (0.05 on a value shown to 0.1): rounded to that
// step it would read 0.1, or 0, so it is written as it is.
void tolerance_text(char (&room)[TEXT_ROOM], double value);

void add_text(TextRow *row, const char *t, int font);

// Room for `count` texts of the given size.
int begin_row(TextRow *row, int count, double height, double spacing);

// The tolerances and the value-record texts after the value.
void add_measure_texts(TextRow *row, const Measure &m);

// The text occurrence of `d` (its next content) holding the row's texts, the row centred on
// (ox, oy) and turned by `angle`; frees the row.
int add_row_note(DraughtingCallout *d, TextRow *row, double angle, double ox, double oy,
                 RunCharacters characters = SPLIT_RUNS);

// A text angle that reads from left to right.
double readable_angle(double angle);

// ---- decode_annotation_notes.cpp ----

// A note: the strings laid out by the layout, at the header's position, turned by its angle
// and the view's.
int build_note(CompositeText *text, const Blocks &b);

// ---- decode_annotation_linear.cpp ----

// The note of a linear dimension: the layout's runs, the value, the value-record texts and
// the tolerances, each an ordinary text set after the one before along the text.
int dimension_texts(CompositeText *text, const Blocks &b, double angle, double ox, double oy);

// A witness line: the pieces of one end's extension line, then that end.
int witness_line(DraughtingCallout *d, const DimensionLine &l, int end, const EntityHeader *header);

int arrow(DraughtingCallout *d, double x, double y, const double *xs, const double *ys, const EntityHeader *header);

int build_linear_dimension(DraughtingCallout *d, const Blocks &b);

// A linear dimension of either layout into `d`, whose header is filled.
int decode_linear(int element, DraughtingCallout *d, int first_layout);

// The reason recorded for a dimension of an ordinate set that is not translated.
int element_reason_of(int err);

// ---- decode_annotation_round.cpp ----

// An arrow at (x, y) whose leader runs through the `count` points; with a radius, an arc
// about (cx, cy) from (x, y) to the first point, the short way round.
int dimension_arrow(DraughtingCallout *d, double x_scale, double y_scale, double x, double y, int count,
                    const double *xs, const double *ys, double radius, double cx, double cy);

int set_centre(DraughtingCallout *d, double x, double y);

bool angular_size_plausible(const Measure &m);

int build_angular_dimension(DraughtingCallout *d, const Blocks &b);

// Radius and diameter dimensions: the dimension line runs from (x1, y1) to (x2, y2); the
// centre is block 163's when it gives one, else the first end for a radius and the middle
// for a diameter.
int build_radius_dimension(DraughtingCallout *d, const Blocks &b);

int build_diameter_dimension(DraughtingCallout *d, const Blocks &b);

// An angular, radius or diameter dimension of result kind `result` into `d`.
int decode_round_dimension(int element, DraughtingCallout *d, int result);

// ---- decode_annotation_labels.cpp ----

// A symbol dimension: its note, value x angle and degree sign, at the header's position (the
// leader's last point without one), and one leader from the first end through the second to
// that point.
int build_symbol_dimension(GeneralSymbol *g, const Blocks &b);

int decode_symbol_dimension(int element, GeneralSymbol *g);

// A label's note: the text block laid out and placed by its codes of block 161 (for a
// general symbol the anchor code is byte k6 - 6, the justification code the byte before it),
// at the header's position, turned by its angle and the view's.
int build_label_note(CompositeText *text, const Blocks &b);

int build_label(GeneralSymbol *g, const Blocks &b);

int decode_label(int element, GeneralSymbol *g);
// A note (its header filled): blocks 160, 161, 165 and 166 read and laid out into `text`.
int decode_note(int element, CompositeText *text);

}  // namespace annotation_parts
