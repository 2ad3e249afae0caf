// Text runs and symbol characters: the in-place replacement of the special codes, and the
// split of runs so that each special code stands alone in a symbol font.
#include "geometry/text_runs.h"

#include <cstring>

#include "settings/settings.h"
#include "support/pool.h"

namespace {

const int SYMBOL_FONT_1001 = 1001;
const int SYMBOL_FONT_1002 = 1002;

// One row per special code: what the split makes of it, and what it becomes in place
// (0 as `in_place` leaves the byte alone; `in_place_font` 0 keeps the run's font).
struct SpecialCode {
    unsigned char code;
    char split_char;
    int split_font;
    char in_place;
    int in_place_font;
};

const SpecialCode SPECIAL_CODES[] = {
    {0xD5, '$', SYMBOL_FONT_1002, '$', SYMBOL_FONT_1002},
    {0xEF, '$', SYMBOL_FONT_1002, '$', SYMBOL_FONT_1002},
    {0xF0, '#', SYMBOL_FONT_1002, 0, 0},
    {0xF5, 'n', SYMBOL_FONT_1001, 'n', 0},
};

// Characters that some text fonts hold at other code points (font 0: every font).
struct FontCharacter {
    unsigned char from;
    int font_a, font_b;
    unsigned char to;
};

const FontCharacter FONT_CHARACTERS[] = {
    {0x5C, 3, 3, 231},   // backslash
    {0x7D, 3, 3, 232},   // closing brace
    {0x7B, 3, 48, 233},  // opening brace
    {0x82, 0, 0, 233},
};

const SpecialCode *special_code(unsigned char c) {
    for (const SpecialCode &s : SPECIAL_CODES)
        if (s.code == c) return &s;
    return nullptr;
}

void remap_font_character(char *c, int font) {
    unsigned char u = static_cast<unsigned char>(*c);
    for (const FontCharacter &f : FONT_CHARACTERS)
        if (f.from == u && (f.font_a == 0 || f.font_a == font || f.font_b == font)) {
            *c = static_cast<char>(f.to);
            return;
        }
}

int text_length(const char *text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// A new pool string of `length` characters from `from`; null on exhaustion.
char *copy_text(const char *from, int length) {
    char *s = static_cast<char *>(st_malloc(static_cast<std::size_t>(length) + 1));
    if (!s) return nullptr;
    if (length > 0) std::memcpy(s, from, static_cast<std::size_t>(length));
    s[length] = '\0';
    return s;
}

// Runs the split adds for one run: 2 for a code inside it, 1 for one at an end, 0 for a
// run that is that code alone.
int extra_runs(const char *text) {
    int n = text_length(text), extra = 0;
    for (int j = 0; j < n; ++j) {
        if (!special_code(static_cast<unsigned char>(text[j]))) continue;
        if (j > 0 && j < n - 1) extra += 2;
        else if (n > 1) extra += 1;
    }
    return extra;
}

struct Emitter {
    TextRun *out;
    int capacity;
    int count;
    bool failed;
};

void emit(Emitter &e, const char *from, int length, int font, float box_width, float box_height, double x, double y) {
    if (e.failed || e.count >= e.capacity) return;  // the counts of pass 1 keep this from happening
    char *text = copy_text(from, length);
    if (!text) {
        e.failed = true;
        return;
    }
    TextRun *r = clear_text_run(&e.out[e.count++]);
    r->in_use = 1;
    r->font = font;
    r->text = text;
    r->box_width = box_width;
    r->box_height = box_height;
    r->x = x;
    r->y = y;
}

void split_run(Emitter &e, const TextRun &run) {
    int n = text_length(run.text);
    if (n == 0) return;
    const float p = (run.box_width + run.spacing) / static_cast<float>(n);
    const double advance = static_cast<double>(run.char_width) + run.spacing;
    double x = run.x;
    int s = 0;
    for (int k = 0; k < n; ++k) {
        const SpecialCode *code = special_code(static_cast<unsigned char>(run.text[k]));
        if (!code) continue;
        if (k > 0) {
            emit(e, run.text + s, k - s, run.font, static_cast<float>(k - s) * p, run.box_height, x, run.y);
            x += (k - s) * advance;
        }
        emit(e, &code->split_char, 1, code->split_font, p, run.box_height, x, run.y);
        x += advance;
        s = k + 1;
    }
    if (s < n) emit(e, run.text + s, n - s, run.font, static_cast<float>(n - s) * p, run.box_height, x, run.y);
}

}  // namespace

TextRun *clear_text_run(TextRun *run) {
    if (!run) return run;
    std::memset(run, 0, sizeof *run);
    run->font = 1;
    return run;
}

int remap_text_characters(char *text, int font) {
    if (!text) return font;
    for (char *c = text; *c; ++c) {
        const SpecialCode *code = special_code(static_cast<unsigned char>(*c));
        if (code) {
            if (code->in_place) *c = code->in_place;
            if (code->in_place_font) font = code->in_place_font;
            continue;
        }
        remap_font_character(c, font);
    }
    return font;
}

TextRun *split_text_runs(TextRun *runs, int *count) {
    if (!runs || !count || *count <= 0) return runs;
    const Settings *settings = settings_current();
    if (!settings || settings->TEXT_EXPLODE != 1) {
        for (int i = 0; i < *count; ++i) runs[i].font = remap_text_characters(runs[i].text, runs[i].font);
        return runs;
    }
    // Pass 1: the font-dependent characters in each run's own font, and the room needed.
    long total = *count;
    for (int i = 0; i < *count; ++i) {
        if (runs[i].text)
            for (char *c = runs[i].text; *c; ++c)
                if (!special_code(static_cast<unsigned char>(*c))) remap_font_character(c, runs[i].font);
        total += extra_runs(runs[i].text);
    }
    TextRun *out = pool_new_array<TextRun>(static_cast<std::size_t>(total));
    if (!out) return runs;
    for (long i = 0; i < total; ++i) clear_text_run(&out[i]);
    // Pass 2.
    Emitter e = {out, static_cast<int>(total), 0, false};
    for (int i = 0; i < *count; ++i) split_run(e, runs[i]);
    if (e.failed) {
        free_text_runs(out, e.count);
        return runs;
    }
    *count = e.count;
    return out;
}

void free_text_runs(TextRun *runs, int count) {
    if (!runs) return;
    for (int i = 0; i < count; ++i) pool_free(runs[i].text);
    pool_free(runs);
}
