// The settings file writer: the whole record written back as a settings file, section by
// section and key by key in the order of the settings table, which is the order the dialog has
// always saved them. Every line is formatted into a bounded buffer and written at once.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/settings.h"
#include "settings/settings_keys.h"
#include "support/format.h"

namespace {

const std::size_t LINE = 256;


void put(std::FILE *file, const char *line) { std::fputs(line, file); }

// KEY=value of a real, in fixed notation with six decimals, or with as many more as the value
// needs to read back unchanged (0.0000001 would otherwise be saved as 0.000000). A value that
// fixed notation cannot give back within the reader's line (1e-300, 1e300) is written in the
// shortest exponent form that reads back, so the line is never cut.
void write_real(std::FILE *file, const char *key, double value) {
    const std::size_t key_length = std::strlen(key) + 1;  // the key and "="
    const std::size_t room = SETTINGS_LINE_SIZE - 2 > key_length ? SETTINGS_LINE_SIZE - 2 - key_length : 1;
    char number[LINE];
    char format[16];
    st_sprintf(number, "%lf", value);
    if (std::isfinite(value) && (std::strtod(number, nullptr) != value || std::strlen(number) > room)) {
        char wider[LINE];
        bool found = false;
        for (int decimals = 7; !found; ++decimals) {
            std::snprintf(format, sizeof format, "%%.%dlf", decimals);
            st_sprintf(wider, format, value);
            if (std::strlen(wider) > room) break;
            found = std::strtod(wider, nullptr) == value;
        }
        for (int digits = 1; !found && digits <= 17; ++digits) {
            std::snprintf(format, sizeof format, "%%.%dlg", digits);
            st_sprintf(wider, format, value);
            found = std::strtod(wider, nullptr) == value;
        }
        if (found) std::memcpy(number, wider, sizeof number);
    }
    char line[LINE];
    st_sprintf(line, "%s=%s%c", key, number, '\n');
    put(file, line);
}

// A list on lines of at most LIST_LINE characters: "a,b,c", continued on the next line with
// ",d" when it grows longer. The reader takes items across lines, and lines this short are
// never reported as too long.
const std::size_t LIST_LINE = SETTINGS_LINE_SIZE - 2;

struct ListLine {
    char text[LINE];
    std::size_t length;
};

void list_add(std::FILE *file, ListLine &l, const char *item) {
    std::size_t n = std::strlen(item);
    if (l.length > 0 && l.length + n > LIST_LINE) {
        l.text[l.length++] = '\n';
        l.text[l.length] = '\0';
        put(file, l.text);
        l.length = 0;
    }
    if (n > LINE - 2) n = LINE - 2;
    std::memcpy(l.text + l.length, item, n);
    l.length += n;
    l.text[l.length] = '\0';
}

void list_end(std::FILE *file, ListLine &l) {
    l.text[l.length++] = '\n';
    l.text[l.length] = '\0';
    put(file, l.text);
}

void write_int_list(std::FILE *file, int count, const int *items) {
    if (count <= 0 || !items) return;
    ListLine l{{0}, 0};
    char item[16];
    for (int i = 0; i < count; ++i) {
        st_sprintf(item, i == 0 ? "%d" : ",%d", items[i]);
        list_add(file, l, item);
    }
    list_end(file, l);
}

void write_medusa_list(std::FILE *file, const Settings *s) {
    if (s->medusa_type_count <= 0 || !s->medusa_types) return;
    ListLine l{{0}, 0};
    for (int i = 0; i < s->medusa_type_count; ++i) {
        char name[SETTINGS_MEDUSA_NAME_SIZE];
        std::memcpy(name, s->medusa_types[i], sizeof name);
        name[sizeof name - 1] = '\0';
        char item[SETTINGS_MEDUSA_NAME_SIZE + 1];
        st_sprintf(item, i == 0 ? "%s" : ",%s", static_cast<const char *>(name));
        list_add(file, l, item);
    }
    list_end(file, l);
}

void write_key(std::FILE *file, const Settings *s, const KeyRow &k) {
    char line[LINE];
    switch (k.type) {
    case KEY_INT:
    case KEY_MAX_COULEUR:
        st_sprintf(line, "%s=%d%c", k.key, setting_field<int>(s, k.offset), '\n');
        put(file, line);
        break;
    case KEY_LONG: {
        // The module's formatter takes "%ld" as a 4-byte int; a long is made into text first,
        // so a size above 2147483647 is not saved wrapped.
        char number[24];
        std::snprintf(number, sizeof number, "%ld", setting_field<long>(s, k.offset));
        st_sprintf(line, "%s=%s%c", k.key, static_cast<const char *>(number), '\n');
        put(file, line);
        break;
    }
    case KEY_REAL:
        if (k.write == KEY_WRITTEN_IF_NOT_ONE && setting_field<double>(s, k.offset) == 1.0) break;
        write_real(file, k.key, setting_field<double>(s, k.offset));
        break;
    case KEY_REAL_AS_INT: {
        double v = setting_field<double>(s, k.offset);
        // The fraction is dropped; a value outside the int range is held at its bound.
        int i = !(v == v) ? 0 : v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? -2147483647 - 1 : static_cast<int>(v);
        st_sprintf(line, "%s=%d%c", k.key, i, '\n');
        put(file, line);
        break;
    }
    case KEY_TEXT: {
        const char *text = setting_field<const char *>(s, k.offset);
        st_sprintf(line, "%s=%s%c", k.key, text ? text : "", '\n');
        put(file, line);
        break;
    }
    case KEY_UNITS: {
        char units[SETTINGS_UNITS_SIZE];
        std::memcpy(units, s->UNITS, sizeof units);
        units[sizeof units - 1] = '\0';
        st_sprintf(line, "%s=%s%c", k.key, static_cast<const char *>(units), '\n');
        put(file, line);
        break;
    }
    }
}

// The section's first written key, for sections saved only when it is set.
const KeyRow *first_key(SettingSection id) {
    for (int i = 0; i < SETTING_KEY_COUNT; ++i)
        if (SETTING_KEYS[i].section == id && SETTING_KEYS[i].write != KEY_NOT_WRITTEN) return &SETTING_KEYS[i];
    return nullptr;
}

bool section_written(const Settings *s, const SectionRow &sec) {
    switch (sec.write) {
    case WRITE_NOT: return false;
    case WRITE_ALWAYS: return true;
    case WRITE_IF_SET: {
        const KeyRow *k = first_key(sec.id);
        return k && setting_field<int>(s, k->offset) != 0;
    }
    case WRITE_IF_NAMES: return s->medusa_type_count > 0 && s->medusa_types;
    }
    return false;
}

void write_section(std::FILE *file, const Settings *s, const SectionRow &sec) {
    if (!section_written(s, sec)) return;
    char line[LINE];
    st_sprintf(line, "\n%s%c", sec.name, '\n');
    put(file, line);
    switch (sec.body) {
    case BODY_KEYS:
        for (int i = 0; i < SETTING_KEY_COUNT; ++i) {
            const KeyRow &k = SETTING_KEYS[i];
            if (k.section == sec.id && k.write != KEY_NOT_WRITTEN) write_key(file, s, k);
        }
        break;
    case BODY_INT_LIST:
        write_int_list(file, setting_field<int>(s, sec.count_offset), setting_field<int *>(s, sec.array_offset));
        break;
    case BODY_MEDUSA_LIST:
        write_medusa_list(file, s);
        break;
    case BODY_COLOURS: {
        const int *c = s->colour_map;
        st_sprintf(line, "%d,%d,%d,%d,%d,%d,%d%c", c[0], c[1], c[2], c[3], c[4], c[5], c[6], '\n');
        put(file, line);
        break;
    }
    case BODY_CHAR_MAP:
    case BODY_HATCHES:
    case BODY_GRAPHISMS:
        break;  // never saved by the dialog
    }
}

}  // namespace

void settings_write(const Settings *s, std::FILE *file) {
    if (!s || !file) return;
    for (int i = 0; i < SETTING_SECTION_COUNT; ++i) write_section(file, s, SETTING_SECTIONS[i]);
}
