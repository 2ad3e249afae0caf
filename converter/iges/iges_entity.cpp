// One entity's way into the file: the attribute rules of begin_entity (colour definitions
// written on first use, views, subordinate switch, weights, labels and the site options),
// the Parameter Data packing, the two Directory Entry records, and the colour helpers.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "iges/iges_finite.h"
#include "iges/iges_sections.h"
#include "iges/iges_directory.h"
#include "iges/iges_writer.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/format.h"
#include "support/index_stack.h"

namespace {

std::FILE *fpar() { return iges_writer() ? iges_writer()->fpar : nullptr; }
std::FILE *fdir() { return iges_writer() ? iges_writer()->fdir : nullptr; }

void append(const char *text, int count) {
    IgesSections &s = iges_sections();
    std::memcpy(s.line + s.length, text, static_cast<std::size_t>(count));
    s.length += count;
    s.line[s.length] = '\0';
}

// The colour table entry whose key is `key`, or null.
ColourEntry *colour_entry(int key) {
    ColourTable *table = iges_colour_table();
    if (!table) return nullptr;
    int count = table->count < COLOUR_TABLE_SIZE ? table->count : COLOUR_TABLE_SIZE;
    for (int i = 0; i < count; ++i)
        if (table->entries[i].key == key) return &table->entries[i];
    return nullptr;
}

// The colour number an entity is written with: a negative colour names a colour table
// entry, whose colour attribute is made on first use.
int resolve_colour(int colour) {
    if (colour >= 0) return colour;
    ColourEntry *entry = colour_entry(colour);
    if (!entry) return 0;
    if (entry->pointer == 0) {
        if (current_settings().RGB_COLOR) {
            entry->pointer = standard_colour(entry);
        } else {
            stack_open_frame();
            write_colour_definition(entry);
            entry->pointer = -stack_pop();
        }
    }
    return entry->pointer;
}

// Line weight: the integer part of WEIGHT times the record's weight. Both come from files,
// so the product is taken in reals and held to what the 8-column field can show (a real
// out of the int range must never be converted).
int weighted_line_weight(double weight, int line_weight) {
    double value = std::trunc(weight) * line_weight;
    if (!(value == value)) return 0;
    if (value > 99999999.0) return 99999999;
    if (value < -9999999.0) return -9999999;
    return static_cast<int>(value);
}

}  // namespace

char status_digit(int value) {
    long v = value < 0 ? -static_cast<long>(value) : value;
    while (v >= 10) v /= 10;
    return static_cast<char>('0' + v);
}

void begin_entity(int type, int transform, int view, int form, int line_font, int colour, int level,
                  int line_weight, int blank_status, int subordinate, int entity_use, int hierarchy,
                  const char *name, long identifier) {
    IgesWriter *w = iges_writer();
    if (!w) return;
    const Settings &s = current_settings();
    // A colour definition, when one is needed, is written before anything of this
    // entity is set: it is a complete entity of its own.
    colour = resolve_colour(colour);
    IgesEntityAttributes &e = w->current;
    // The type; the fields this writer never uses are zero.
    e.type = type;
    // A positive structure is not allowed: readers take it for a pointer to an entity.
    e.structure = 0;
    e.label_display = 0;
    e.subscript = 0;
    // Under VUE_PRO every entity but the drawing's and views' own is in the current view.
    e.view = (s.VUE_PRO && type != 404 && type != 406 && type != 410) ? w->current_view : view;
    // Entities written inside another (below the first level) are subordinate unless the
    // caller says how; SUBORDINATION=1 makes none subordinate.
    if (w->depth > 1 && subordinate == 0) e.subordinate = 1;
    else if (w->depth == 1) e.subordinate = 0;
    else e.subordinate = subordinate;
    if (s.SUBORDINATION == 1) e.subordinate = 0;
    // The transformation (the current one when none is given), form and line font.
    e.transform = transform >= 0 ? transform : w->current_transform;
    e.form = form;
    e.line_font = line_font < 0 ? 1 : line_font;
    // The colour, or under COLOR_TYPE a colour standing for the line font.
    if (s.COLOR_TYPE == 0) e.colour = colour;
    else e.colour = line_font == 2 ? 3 : line_font == 4 ? 4 : line_font == 5 ? 5 : 0;
    // Level, weight, blanking (none under VISIBILITY=1) and hierarchy (under HIERARCHY=1
    // composite curves and groups let each member keep its own).
    e.level = level;
    e.line_weight = weighted_line_weight(s.WEIGHT, line_weight);
    e.blank_status = (blank_status >= 0 && s.VISIBILITY != 1) ? blank_status : 0;
    (void)entity_use;  // the use flag follows the entity's type and form (end_entity)
    if (hierarchy > 0) e.hierarchy = hierarchy;
    else e.hierarchy = (s.HIERARCHY == 1 && (type == 102 || type == 402)) ? 2 : 0;
    // The label: the record's name, else its identifier. An unnamed record without identifier gets a blank label, not the previous one's.
    if (name && name[0]) {
        std::size_t n = strnlen(name, IGES_LABEL_SIZE - 1);
        std::memcpy(e.label, name, n);
        e.label[n] = '\0';
    } else if (identifier != -1) {
        // "#" and the identifier as a 32-bit integer, cut to the label's 8 characters.
        char text[16] = "#";
        int n = 1 + st_itoa(static_cast<int>(static_cast<std::uint32_t>(identifier)), text + 1);
        if (n > IGES_LABEL_SIZE - 1) n = IGES_LABEL_SIZE - 1;
        std::memcpy(e.label, text, static_cast<std::size_t>(n));
        e.label[n] = '\0';
    } else {
        e.label[0] = '\0';
    }
    // A spacing note is kept as a blanked null entity.
    finite_entity_identifier(identifier);
    if (type == 212 && name && std::strcmp(name, "SPACETXT") == 0) {
        e.blank_status = 1;
        e.type = 0;
    }
    // RUDAX: level and colour follow the line font; notes take colour 6.
    if (s.RUDAX) {
        if (e.type < 200 && e.level != 4 && e.colour != 7) {
            if (e.line_font == 4) e.level = 2, e.colour = 2;
            else if (e.line_font == 3) e.level = 3, e.colour = 3;
            else if (e.line_font == 1) e.level = 1, e.colour = 8;
        }
        if (e.type == 212) e.colour = 6;
    }
    // MOLDEN2: blanked entities go to level 99; uncoloured geometry takes colour 5 (witness
    // lines 3) and uncoloured annotations colour 3.
    if (s.MOLDEN2) {
        if (e.blank_status == 1) e.level = 99;
        if (e.type < 200 && (e.colour == 0 || e.colour == 1))
            e.colour = (e.type == 106 && e.form == 40) ? 3 : 5;
        else if (e.type > 200 && e.type < 300 && (e.colour == 0 || e.colour == 1))
            e.colour = 3;
    }
}

void start_parameters() {
    IgesSections &s = iges_sections();
    s.length = 0;
    s.line[0] = '\0';
    s.first_parameter = s.parameter;
    finite_entity_begin();
    char type[16];
    const int length = st_itoa(iges_writer() ? iges_writer()->current.type : 0, type);
    IgesWriter *w = iges_writer();
    if (w) w->null_entity = 0;
    add_parameter_text(type, length);
    // The Null entity has no parameters after its type: whatever its writer adds is dropped.
    if (w) w->null_entity = w->current.type == 0;
}

void flush_parameter_line() {
    IgesSections &s = iges_sections();
    char record[IGES_RECORD + 1];
    std::memset(record, ' ', IGES_RECORD);
    std::memcpy(record, s.line, static_cast<std::size_t>(s.length));
    // The entity's directory entry follows its last parameter record, so the Directory
    // counter is its pointer.
    iges_put_number(record + 64, 8, s.directory);
    record[72] = 'P';
    iges_put_number(record + 73, 7, s.parameter);
    record[IGES_RECORD] = '\0';
    // held until the entity ends: an entity with a non-finite value is not written
    finite_hold_record(record);
    s.parameter++;
    s.length = 0;
    s.line[0] = '\0';
}

void add_parameter(const char *text) {
    if (iges_writer() && iges_writer()->null_entity) return;
    if (!text) text = "";
    add_parameter_text(text, static_cast<int>(std::strlen(text)));
}

// Packs a parameter's text (prefix: the length of its Hollerith count and "H", else 0) into
// the Parameter records.
static void pack_parameter(const char *text, int length, int prefix) {
    IgesSections &s = iges_sections();
    int unit = length + 1;  // with its ","
    int room = IGES_PARAMETER_COLUMNS - s.length;
    // A string that does not fit starts on the next record when its count and "H" (with
    // at least one character of its text) would not fit here: a receiver reads a cut
    // count as another value.
    if (prefix > 0 && unit > room && room <= prefix) flush_parameter_line();
    // A value longer than a record is split at column 64 over as many records as needed.
    while (unit > IGES_PARAMETER_COLUMNS) {
        int take = IGES_PARAMETER_COLUMNS - s.length;
        int from_text = take < length ? take : length;
        append(text, from_text);
        if (take > from_text) append(",", 1);
        text += from_text;
        length -= from_text;
        unit -= take;
        flush_parameter_line();
        if (unit == 0) return;
    }
    if (unit > IGES_PARAMETER_COLUMNS - s.length) flush_parameter_line();
    append(text, length);
    append(",", 1);
}

void add_parameter_text(const char *text, int length) {
    if (iges_writer() && iges_writer()->null_entity) return;
    const int prefix = iges_hollerith_prefix(text, length);
    finite_check_parameter(text, length, prefix);
    pack_parameter(text, length, prefix);
}

void add_number_text(const char *text, int length) {
    if (iges_writer() && iges_writer()->null_entity) return;
    pack_parameter(text, length, 0);
}

// The two Directory Entry records of an entity with these attributes, whose directory
// pointer, first Parameter record and Parameter record count are given: every column is
// laid out here and nowhere else.
void format_directory_entry(const IgesEntityAttributes &e, int pointer, int first_parameter, int line_count,
                            char (&first)[IGES_RECORD + 1], char (&second)[IGES_RECORD + 1]) {
    char type[8];
    if (e.type == 0) std::memcpy(type, "     000", 8);
    else iges_put_number(type, 8, e.type);

    std::memset(first, ' ', IGES_RECORD);
    std::memcpy(first, type, 8);
    iges_put_number(first + 8, 8, first_parameter);
    iges_put_number(first + 16, 8, e.structure);
    iges_put_number(first + 24, 8, e.line_font < 0 ? 1 : e.line_font);
    iges_put_number(first + 32, 8, e.level);
    iges_put_number(first + 40, 8, e.view);
    iges_put_number(first + 48, 8, e.transform);
    iges_put_number(first + 56, 8, e.label_display);
    std::memcpy(first + 64, "00000000", 8);
    first[65] = status_digit(e.blank_status);
    first[67] = status_digit(e.subordinate);
    first[69] = status_digit(e.entity_use);
    first[71] = status_digit(e.hierarchy);
    first[72] = 'D';
    iges_put_number(first + 73, 7, pointer);
    first[IGES_RECORD] = '\0';

    // A negative colour is the pointer of a colour definition already written; any other
    // value outside the IGES colour numbers is written as 0.
    int colour = e.colour;
    if (colour < 0 ? (-colour >= pointer || (-colour) % 2 == 0) : colour > 8) colour = 0;
    std::memset(second, ' ', IGES_RECORD);
    std::memcpy(second, type, 8);
    iges_put_number(second + 8, 8, e.line_weight);
    iges_put_number(second + 16, 8, colour);
    iges_put_number(second + 24, 8, line_count);
    iges_put_number(second + 32, 8, e.form);
    std::size_t label = strnlen(e.label, 8);
    std::memcpy(second + 64 - label, e.label, label);
    iges_put_number(second + 64, 8, e.subscript);
    second[72] = 'D';
    iges_put_number(second + 73, 7, pointer + 1);
    second[IGES_RECORD] = '\0';
}

int write_directory_entry() {
    IgesWriter *w = iges_writer();
    IgesSections &s = iges_sections();
    int pointer = s.directory;
    if (w->dir_section && !w->dir_store && !w->dir_store_refused) {
        w->dir_store = directory_store_create(section_file_bound(w->dir_section));
        w->dir_store_refused = w->dir_store == nullptr;
    }
    if (w->dir_store) {
        if (directory_store_add(w->dir_store, w->current, pointer, s.first_parameter, s.parameter - s.first_parameter,
                                section_file_size(w->dir_section))) {
            s.directory += 2;
            return pointer;
        }
        // The part goes on as text: what was held comes first.
        directory_store_write(w->dir_store, fdir());
    }
    char first[IGES_RECORD + 1], second[IGES_RECORD + 1];
    format_directory_entry(w->current, pointer, s.first_parameter, s.parameter - s.first_parameter, first, second);
    iges_write_record(fdir(), first);
    iges_write_record(fdir(), second);
    s.directory += 2;
    return pointer;
}

int end_entity() {
    IgesWriter *w = iges_writer();
    IgesSections &s = iges_sections();
    if (!w) return 0;
    w->null_entity = 0;
    w->current.entity_use = w->annotation_copy ? 1 : iges_entity_use(w->current.type, w->current.form);
    if (s.length > 0) s.line[s.length - 1] = ';';
    else append(";", 1);
    flush_parameter_line();
    if (!finite_entity_end(fpar())) {
        // Not written: its records are gone, its parent gets no pointer.
        s.parameter = s.first_parameter;
        if (w->current.type >= 0 && w->current.type < IGES_TYPE_COUNT && w->type_counts[w->current.type] > 0)
            w->type_counts[w->current.type]--;
        stack_push(0);
        return 0;
    }
    w->entity_count++;
    stack_push(s.directory);
    return write_directory_entry();
}

int iges_entity_use(int type, int form) {
    // Annotation: the 2xx entities, drawings, views, and the copious data forms that are
    // centre lines (20, 21), section lines (31-38) and witness lines (40).
    if ((type >= 200 && type < 300) || type == 404 || type == 410) return 1;
    if (type == 106 && (form == 20 || form == 21 || (form >= 31 && form <= 38) || form == 40)) return 1;
    // Definition: subfigure and colour definitions.
    if (type == 308 || type == 314) return 2;
    return 0;
}

void hollerith(char *destination, std::size_t size, const char *text) {
    if (!text) text = "";
    st_sprintf_n(destination, size, "%dH%s", static_cast<int>(std::strlen(text)), text);
}

int standard_colour(const ColourEntry *entry) {
    if (!entry) return 0;
    int red = entry->red >= 10.0, green = entry->green >= 10.0, blue = entry->blue >= 10.0;
    static const int COLOURS[8] = {
        0,  // off/off/off
        4,  // blue
        3,  // green
        7,  // green and blue
        2,  // red
        6,  // red and blue
        5,  // red and green
        0,  // all three
    };
    return COLOURS[red * 4 + green * 2 + blue];
}

int write_colour_definition(const ColourEntry *entry) {
    IgesWriter *w = iges_writer();
    if (!w || !entry) {
        stack_push(0);
        return 0;
    }
    w->depth++;
    w->type_counts[314]++;
    begin_entity(314, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, "", -1);
    start_parameters();
    char value[1024];  // any double, with as many decimals as the settings ask
    for (double level : {entry->red, entry->green, entry->blue}) {
        st_sprintf(value, "%.10k", level);
        add_parameter(value);
    }
    // No colour name: receivers refuse the empty string "0H", and the name is optional.
    int pointer = end_entity();
    w->depth--;
    return pointer;
}
