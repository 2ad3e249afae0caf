// The stroke font and the layout of texts as strokes (see stroke_text.h).
#include "geometry/stroke_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int FIRST_CHAR = 32;
const int GLYPHS = 95;           // ASCII 32 to 126
const int PEN_UP = -128;         // " R" in a glyph: lift the pen
// In the font's units the capitals stand on y = 9 and reach y = -12 (y grows downwards).
const double BASE_LINE = 9.0;
const double CAP_HEIGHT = 21.0;

struct Glyph {
    int left, right;   // the glyph's advance is right - left
    int count;         // points in `xy` (pen-ups included)
    signed char *xy;   // x, y pairs relative to the glyph's centre; PEN_UP, PEN_UP lifts
};

Glyph font[GLYPHS];
bool loaded = false;
char loaded_path[512];

void clear_font(Glyph *glyphs) {
    for (int i = 0; i < GLYPHS; ++i) {
        std::free(glyphs[i].xy);
        glyphs[i] = Glyph{0, 0, 0, nullptr};
    }
}

// Reads one glyph record: a 5-character number, a 3-character count of coordinate pairs (the
// bounds pair included) and the pairs, which may run on over the following lines. Returns false
// at the end of the file or on a malformed record.
bool read_glyph(std::FILE *file, Glyph &g) {
    char line[1024];
    if (!std::fgets(line, sizeof line, file)) return false;
    if (std::strlen(line) < 10) return false;
    char count_text[4] = {line[5], line[6], line[7], '\0'};
    int pairs = std::atoi(count_text);
    if (pairs < 1 || pairs > 1000) return false;
    // The pairs, joined across continuation lines, without their line ends.
    char *data = static_cast<char *>(std::malloc(static_cast<size_t>(pairs) * 2 + 1));
    if (!data) return false;
    int have = 0;
    const char *p = line + 8;
    for (;;) {
        while (*p && *p != '\n' && *p != '\r' && have < pairs * 2) data[have++] = *p++;
        if (have >= pairs * 2) break;
        if (!std::fgets(line, sizeof line, file)) break;
        p = line;
    }
    if (have < pairs * 2) {
        std::free(data);
        return false;
    }
    g.left = data[0] - 'R';
    g.right = data[1] - 'R';
    g.count = pairs - 1;
    g.xy = static_cast<signed char *>(std::malloc(static_cast<size_t>(g.count) * 2 + 1));
    if (!g.xy) {
        std::free(data);
        return false;
    }
    for (int i = 0; i < g.count; ++i) {
        char a = data[2 + 2 * i], b = data[3 + 2 * i];
        if (a == ' ' && b == 'R') {
            g.xy[2 * i] = g.xy[2 * i + 1] = PEN_UP;
        } else {
            g.xy[2 * i] = static_cast<signed char>(a - 'R');
            g.xy[2 * i + 1] = static_cast<signed char>(b - 'R');
        }
    }
    std::free(data);
    return true;
}

const Glyph *glyph_of(char c) {
    int i = static_cast<unsigned char>(c) - FIRST_CHAR;
    if (i < 0 || i >= GLYPHS || !font[i].xy) i = '?' - FIRST_CHAR;
    return font[i].xy ? &font[i] : nullptr;
}

}  // namespace

int stroke_font_load(const char *path) {
    if (!path || !*path) return -1;
    if (loaded && std::strcmp(path, loaded_path) == 0) return 0;
    std::FILE *file = std::fopen(path, "r");
    if (!file) return -1;
    Glyph read[GLYPHS] = {};
    int n = 0;
    while (n < GLYPHS && read_glyph(file, read[n])) ++n;
    std::fclose(file);
    if (n < '?' - FIRST_CHAR + 1) {  // a font without "?" cannot stand in for what it lacks
        clear_font(read);
        return -1;
    }
    clear_font(font);
    std::memcpy(font, read, sizeof font);
    loaded = true;
    std::snprintf(loaded_path, sizeof loaded_path, "%s", path);
    return 0;
}

bool stroke_font_ready() { return loaded; }

void stroke_font_release() {
    clear_font(font);
    loaded = false;
    loaded_path[0] = '\0';
}

namespace {
struct ReleaseAtUnload {
    ~ReleaseAtUnload() { stroke_font_release(); }
} release_at_unload;
}  // namespace

double stroke_text_width(const char *text, int length) {
    if (!loaded || !text) return 0.0;
    double units = 0.0;
    for (int i = 0; i < length && text[i]; ++i) {
        const Glyph *g = glyph_of(text[i]);
        if (g) units += g->right - g->left;
    }
    return units / CAP_HEIGHT;
}

int stroke_text(const char *text, int length, const StrokeBox &box, StrokeSink sink, void *context) {
    if (!loaded || !text || !sink || !(box.height > 0.0)) return 0;
    const double natural = stroke_text_width(text, length) * box.height;
    const double sy = box.height / CAP_HEIGHT;
    const double sx = box.width > 0.0 && natural > 0.0 ? sy * box.width / natural : sy;
    const double ca = std::cos(box.angle), sa = std::sin(box.angle);
    const double shear = std::tan(box.slant);
    int strokes = 0;
    double pen_x = 0.0;  // in font units along the base line
    double xy[2 * 256];
    for (int i = 0; i < length && text[i]; ++i) {
        const Glyph *g = glyph_of(text[i]);
        if (!g) continue;
        int n = 0;
        auto flush = [&]() {
            if (n >= 2) {
                sink(xy, n, context);
                ++strokes;
            }
            n = 0;
        };
        for (int k = 0; k < g->count; ++k) {
            int gx = g->xy[2 * k], gy = g->xy[2 * k + 1];
            if (gx == PEN_UP) {
                flush();
                continue;
            }
            if (n == 256) {  // a very long stroke goes on in a new polyline from its last point
                double lx = xy[2 * (n - 1)], ly = xy[2 * (n - 1) + 1];
                flush();
                xy[0] = lx;
                xy[1] = ly;
                n = 1;
            }
            // Glyph units to the text's own frame: x along the base line, y up from it.
            double u = (pen_x + gx - g->left) * sx;
            double v = (BASE_LINE - gy) * sy;
            u += v * shear;
            xy[2 * n] = box.x + u * ca - v * sa;
            xy[2 * n + 1] = box.y + u * sa + v * ca;
            ++n;
        }
        flush();
        pen_x += g->right - g->left;
    }
    return strokes;
}
