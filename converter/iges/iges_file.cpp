// The IGES file as a file: the writing context of a run, the section counters and the
// shared record line, the Start and Global sections, the Terminate record, joining the two
// temporary section files into an output file, output parts and the output inventory.
#include <cerrno>
#include <cstring>

#include "iges/iges_finite.h"
#include "iges/iges_sections.h"
#include "iges/iges_directory.h"
#include "iges/iges_writer.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/format.h"
#include "support/index_stack.h"
#include "support/pool.h"
#include "support/section_file.h"

namespace {
IgesWriter *writer = nullptr;
// The sections written with no writer (the counters of a writer are its own).
IgesSections loose_sections = {1, 1, 1, 1, 1, {0}, 0};

// Text of the Start record when the model gives none.
const char *const START_BANNER = "Conversion VANT CATIA lecture ---";

// Names of the output inventory, by IGES type.
struct TypeName {
    int type;
    const char *name;
};
const TypeName TYPE_NAMES[] = {
    {100, "CIRCULAR ARC"}, {102, "COMPOSITE CURVE"}, {104, "CONIC ARC"}, {106, "COPIOUS DATA"},
    {108, "PLANE"}, {110, "LINE"}, {112, "SPLINE CURVE"}, {114, "SPLINE SURFACE"}, {116, "POINT"},
    {118, "SURFACE"}, {120, "SURFACE OF REVOLUTION"}, {122, "TABULATED CYLINDER"},
    {124, "TRANSFORMATION MATRIX"}, {125, "FLASH"}, {126, "RATIONAL B-SPLINE CURVE"},
    {128, "RATIONAL B-SPLINE SURFACE"}, {130, "OFFSET CURVE"}, {132, "CONNECT POINT"}, {134, "NODE"},
    {136, "FINITE ELEMENT"}, {138, "NODAL DISPLACEMENT AND ROTATION"}, {140, "OFFSET SURFACE"},
    {142, "CURVE ON A PARAMETRIC SURFACE"}, {144, "TRIMMED (PARAMETRIC) SURFACE"},
    {146, "NODAL RESULTS"}, {148, "ELEMENT RESULTS"}, {150, "BLOCK"}, {152, "RIGHT ANGULAR WEDGE"},
    {154, "RIGHT CIRCULAR CYLINDER"}, {156, "RIGHT CIRCULAR CONE FRUSTUM"}, {158, "SPHERE"},
    {160, "TORUS"}, {162, "SOLID OF REVOLUTION"}, {164, "SOLID OF LINEAR EXTRUSION"},
    {168, "ELLIPSOID"}, {180, "BOOLEAN TREE"}, {184, "SOLID ASSEMBLY"}, {202, "ANGULAR DIMENSION"},
    {206, "DIAMETER DIMENSION"}, {208, "FLAG NOTE"}, {210, "GENERAL LABEL"}, {212, "GENERAL NOTE"},
    {214, "LEADER (ARROW)"}, {216, "LINEAR DIMENSION"}, {218, "ORDINATE DIMENSION"},
    {220, "POINT DIMENSION"}, {222, "RADIUS DIMENSION"}, {228, "GENERAL SYMBOL"},
    {230, "SECTIONNED AREA"}, {302, "ASSOCIATIVITY DEFINITION"}, {304, "LINE FONT DEFINITION"},
    {306, "MACRO DEFINITION"}, {308, "SUBFIGURE DEFINITION"}, {310, "TEXT FONT DEFINITION"},
    {312, "TEXT DISPLAY TEMPLATE"}, {314, "COLOR DEFINITION"}, {320, "NETWORK SUBFIGURE DEFINITION"},
    {322, "ATTRIBUTE TABLE DEFINITION"}, {402, "ASSOCIATIVITY INSTANCE"}, {404, "DRAWING"},
    {406, "PROPERTY"}, {408, "SINGULAR SUBFIGURE INSTANCE"}, {410, "VIEW"},
    {412, "RECTANGULAR ARRAY SUBFIGURE"}, {414, "CIRCULAR ARRAY SUBFIGURE"}, {416, "EXTERNAL REFERENCE"},
    {418, "NODAL LOAD/ CONSTRAINT"}, {420, "NETWORK SUBFIGURE INSTANCE"}, {422, "ATTRIBUTE TABLE INSTANCE"},
};

std::FILE *fdir() { return writer ? writer->fdir : nullptr; }
std::FILE *fpar() { return writer ? writer->fpar : nullptr; }
std::FILE *output_file() { return writer && writer->output ? *writer->output : nullptr; }

// The name of one of the writer's files, for the error log.
const char *file_name(std::FILE *f) {
    if (!f) return "IGES";
    if (writer && f == writer->fdir) return "fdir";
    if (writer && f == writer->fpar) return "fpar";
    if (writer && f == output_file() && writer->output_name) return writer->output_name;
    return "IGES";
}

// After a failed write the part can only be incomplete: the writer stops, and the run
// reports the failure and removes the output.
void fail_writing(std::FILE *f, int error) {
    note_write_failure(file_name(f), error);
    if (writer && !writer->failed) writer->failed = IGES_WRITE_FAILED;
}

bool checked_flush(std::FILE *f) {
    if (!f) return true;
    errno = 0;
    if (std::fflush(f) == 0 && !std::ferror(f)) return true;
    fail_writing(f, errno);
    return false;
}

// Pads the line to the 72 data columns and writes it as the next Global record.
void write_global_line() {
    IgesSections &s = iges_sections();
    char record[IGES_RECORD + 1];
    std::memset(record, ' ', IGES_RECORD);
    std::memcpy(record, s.line, static_cast<std::size_t>(s.length));
    record[IGES_GLOBAL_COLUMNS] = 'G';
    iges_put_number(record + 73, 7, s.global);
    record[IGES_RECORD] = '\0';
    iges_write_record(fdir(), record);
    s.global++;
    s.length = 0;
    s.line[0] = '\0';
}

void append_to_line(const char *text, int count) {
    IgesSections &s = iges_sections();
    std::memcpy(s.line + s.length, text, static_cast<std::size_t>(count));
    s.length += count;
    s.line[s.length] = '\0';
}

// Appends a unit that may be cut: fills the line to 72 columns, writes it, and goes on
// with the rest (over further records while it is longer than a record).
void append_cut(const char *unit, int length) {
    const IgesSections &s = iges_sections();
    while (s.length + length > IGES_GLOBAL_COLUMNS) {
        int room = IGES_GLOBAL_COLUMNS - s.length;
        append_to_line(unit, room);
        write_global_line();
        unit += room;
        length -= room;
    }
    append_to_line(unit, length);
}
}  // namespace

// ---- records ----

IgesSections &iges_sections() { return writer ? writer->sections : loose_sections; }

void iges_reset_sections() {
    IgesSections &s = iges_sections();
    s.start = s.global = s.directory = s.parameter = 1;
}

void iges_record_line(const char *data, char *line) {
    for (int i = 0; i < IGES_RECORD; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        // A line end or other control character taken from the model would break the
        // 80-column layout.
        line[i] = (c < 0x20 || c == 0x7f) ? ' ' : data[i];
    }
    line[IGES_RECORD] = '\n';
}

void iges_write_record(std::FILE *file, const char *data) {
    if (!file) return;
    char record[IGES_RECORD + 2];
    iges_record_line(data, record);
    iges_checked_write(file, record, IGES_RECORD + 1);
}

void iges_checked_write(std::FILE *file, const char *data, std::size_t n) {
    if (!file || (writer && writer->failed)) return;
    errno = 0;
    // The sections take their records straight, without the stream in between.
    SectionFile *section = !writer ? nullptr : file == writer->fdir ? writer->dir_section
                                             : file == writer->fpar ? writer->par_section : nullptr;
    if (section) {
        if (!section_file_append(section, data, n)) fail_writing(file, errno);
        return;
    }
    // One thread writes a run's files: the stream's lock is not needed.
    if (fwrite_unlocked(data, 1, n, file) != n) fail_writing(file, errno);
}

void iges_put_number_slow(char *out, int width, long value) {
    char digits[24];
    int n = static_cast<int>(std::strlen(st_ltoa(value, digits)));
    const char *from = digits;
    if (n > width) {
        from += n - width;
        n = width;
    }
    std::memset(out, ' ', static_cast<std::size_t>(width - n));
    std::memcpy(out + (width - n), from, static_cast<std::size_t>(n));
}

int iges_hollerith_prefix(const char *text, int length) {
    int i = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9') ++i;
    return (i > 0 && i < length && text[i] == 'H') ? i + 1 : 0;
}

// ---- the context ----

IgesWriter *iges_writer_create() {
    IgesWriter *w = static_cast<IgesWriter *>(st_malloc(sizeof(IgesWriter)));
    if (!w) return nullptr;
    iges_writer_reset(w);
    writer = w;
    return w;
}

void iges_writer_reset(IgesWriter *w) {
    std::memset(static_cast<void *>(w), 0, sizeof *w);
    w->orientation = 1;
    w->text_scale = 1.0;
    w->part = 1;
    w->sections.start = w->sections.global = w->sections.directory = w->sections.parameter = 1;
    finite_reset();
}

void iges_writer_release(IgesWriter *w) {
    if (!w) return;
    directory_store_destroy(w->dir_store);
    w->dir_store = nullptr;
    if (writer == w) writer = nullptr;
    pool_free(w);
}

IgesWriter *iges_writer() { return writer; }

void iges_set_hooks(int (*step)(), void (*part_written)(const char *)) {
    if (!writer) return;
    writer->step_hook = step;
    writer->part_hook = part_written;
}

int iges_writing_step() { return writer && writer->step_hook ? writer->step_hook() : 0; }

void iges_set_output(std::FILE **output, char *name, std::size_t name_size) {
    if (!writer) return;
    writer->output = output;
    writer->output_name = name;
    writer->output_name_size = name_size;
}

IgesSectionCounters iges_section_counters() {
    const IgesSections &s = iges_sections();
    return IgesSectionCounters{s.start, s.global, s.directory, s.parameter};
}

// ---- Start and Global sections ----

void add_global_parameter(const char *text, int kind) {
    const IgesSections &s = iges_sections();
    if (!text) text = "";
    int length = static_cast<int>(std::strlen(text));
    if (kind == 1) {
        // Hollerith unit: its count and "H" never go to two records, so the cut (when the
        // unit does not fit) always falls inside the string.
        char count[16];
        st_sprintf(count, "%dH", length);
        int prefix = static_cast<int>(std::strlen(count));
        int room = IGES_GLOBAL_COLUMNS - s.length;
        if (prefix + length + 1 > room && room <= prefix) write_global_line();
        if (s.length + prefix > IGES_GLOBAL_COLUMNS) write_global_line();
        append_to_line(count, prefix);
        append_cut(text, length);
        append_cut(",", 1);
        return;
    }
    const char *end = kind == 2 ? ";" : ",";
    if (s.length + length + 1 > IGES_GLOBAL_COLUMNS && s.length > 0) write_global_line();
    // Only a value longer than a whole record is ever split.
    append_cut(text, length);
    append_cut(end, 1);
    if (kind == 2) write_global_line();
}

void iges_start_output(const IgesGlobalParameters *g) {
    const Settings *s = settings_current();
    IgesSections &sec = iges_sections();
    // Start record.
    const char *start = (g && g->start_texts && g->start_text_count > 0 && g->start_texts[0])
                            ? g->start_texts[0] : START_BANNER;
    char record[IGES_RECORD + 1];
    std::memset(record, ' ', IGES_RECORD);
    std::size_t n = std::strlen(start);
    std::memcpy(record, start, n > std::size_t(IGES_GLOBAL_COLUMNS) ? std::size_t(IGES_GLOBAL_COLUMNS) : n);
    std::memcpy(record + IGES_GLOBAL_COLUMNS, "S      1", 8);
    record[IGES_RECORD] = '\0';
    iges_write_record(fdir(), record);
    sec.start = 2;
    sec.length = 0;
    sec.line[0] = '\0';

    // Global section: an empty field stands for its default.
    auto text = [](const char *value, const char *fallback) {
        return (value && value[0]) ? value : fallback;
    };
    static const IgesGlobalParameters empty = {};
    if (!g) g = &empty;
    char units_flag[16];
    const char *units_name;
    if (s && s->UNIT != 0) {
        st_sprintf(units_flag, "%d", s->UNIT);
        units_name = s->UNITS;
    } else {
        st_sprintf(units_flag, "%s", text(g->units_flag, "2"));
        units_name = text(g->units_name, "MM");
    }
    add_global_parameter("1H,,1H;,4HNone", 0);
    add_global_parameter(text(g->file_name, "Unknown"), 1);
    add_global_parameter(text(g->native_system, "Unknown"), 1);
    add_global_parameter(text(g->preprocessor_version, "Unknown"), 1);
    add_global_parameter(text(g->integer_bits, "16"), 0);
    add_global_parameter(text(g->single_power, "38"), 0);
    add_global_parameter(text(g->single_digits, "7"), 0);
    add_global_parameter(text(g->double_power, "308"), 0);
    add_global_parameter(text(g->double_digits, "16"), 0);
    add_global_parameter("4Hnone", 0);
    add_global_parameter(text(g->model_scale, "1."), 0);
    add_global_parameter(units_flag, 0);
    add_global_parameter(units_name, 1);
    add_global_parameter(text(g->weight_gradations, "1000"), 0);
    add_global_parameter(text(g->max_weight_width, "1.0"), 0);
    add_global_parameter(text(g->date_time, "950613.180003"), 1);
    add_global_parameter(text(g->resolution, ".0001"), 0);
    add_global_parameter(text(g->max_coordinate, "1000."), 0);
    add_global_parameter(g->author_count > 0 && g->authors ? text(g->authors[0], "Unknown") : "Unknown", 1);
    add_global_parameter(g->organisation_count > 0 && g->organisations ? text(g->organisations[0], "Unknown")
                                                                       : "Unknown", 1);
    add_global_parameter(text(g->version_flag, "3"), 0);
    add_global_parameter(text(g->drafting_standard, "5"), 2);
}

void iges_init_writing(IgesGlobalParameters *g) {
    const Settings *s = settings_current();
    if (g && s && s->INCH_TO_MM == 1 && std::strcmp(g->units_flag, "1") == 0) {
        iges_set_field(g->units_flag, "2");
        iges_set_field(g->units_name, "MM");
    }
    iges_start_output(g);
}

// ---- Terminate, joining, output parts ----

void write_terminate() {
    const IgesSections &s = iges_sections();
    char record[IGES_RECORD + 1];
    std::memset(record, ' ', IGES_RECORD);
    record[0] = 'S';
    iges_put_number(record + 1, 7, s.start - 1);
    record[8] = 'G';
    iges_put_number(record + 9, 7, s.global - 1);
    record[16] = 'D';
    iges_put_number(record + 17, 7, s.directory - 1);
    record[24] = 'P';
    iges_put_number(record + 25, 7, s.parameter - 1);
    std::memcpy(record + IGES_GLOBAL_COLUMNS, "T      1", 8);
    record[IGES_RECORD] = '\0';
    iges_write_record(fpar(), record);
    iges_reset_sections();
}

void join_sections(std::FILE *output, std::FILE *dir, std::FILE *par) {
    if (!output) return;
    // Large pieces: the records are copied as they are, whatever their count.
    const std::size_t PIECE = 64 * 1024;
    char *piece = static_cast<char *>(pool_alloc(PIECE));
    char small[4096];
    char *buffer = piece ? piece : small;
    std::size_t size = piece ? PIECE : sizeof small;
    std::FILE *files[2] = {dir, par};
    for (std::FILE *f : files) {
        if (!f || (writer && writer->failed)) continue;
        for (;;) {
            std::size_t n = std::fread(buffer, 1, size, f);
            if (n > 0) iges_checked_write(output, buffer, n);
            if (n < size) break;
            if (writer && writer->failed) break;
        }
        if (std::ferror(f)) fail_writing(f, errno ? errno : EIO);
        // The Directory Entry records held as numbers follow the text of "fdir".
        if (f == dir && writer && writer->dir_store && !writer->failed) directory_store_write(writer->dir_store, output);
    }
    pool_free(piece);
    checked_flush(output);
}

// The next part's name: the current name less its last 6 characters (7 from the eleventh
// part on), then "n", the part number and ".igs". A name too short to lose them keeps
// its folder.
static void next_part_name(char *name, std::size_t size, int part) {
    std::size_t length = std::strlen(name);
    std::size_t cut = part > 10 ? 7 : 6;
    std::size_t keep = length > cut ? length - cut : 0;
    // A short file name loses what it has, never the folder it is in.
    const char *slash = std::strrchr(name, '/');
    std::size_t folder = slash ? static_cast<std::size_t>(slash - name) + 1 : 0;
    if (keep < folder) keep = folder;
    char stem[IGES_NAME_SIZE];
    if (keep >= sizeof stem) keep = sizeof stem - 1;
    std::memcpy(stem, name, keep);
    stem[keep] = '\0';
    st_sprintf_n(name, size, "%sn%d.igs", stem, part);
}

int next_output_part(int start_new_part) {
    IgesWriter *w = writer;
    if (!w || w->failed) return w ? w->failed : -2;
    write_terminate();
    // Reopen the temporary files for reading and join them into the output file; what is
    // still buffered must reach them first.
    checked_flush(w->fdir);
    checked_flush(w->fpar);
    if (w->fdir) std::fclose(w->fdir);
    if (w->fpar) std::fclose(w->fpar);
    w->fdir = w->fpar = nullptr;
    if (w->failed) return w->failed;
    w->fdir = w->dir_section ? section_file_read(w->dir_section) : st_fopen("fdir", "r");
    w->fpar = w->par_section ? section_file_read(w->par_section) : st_fopen("fpar", "r");
    std::FILE *output = w->output ? *w->output : nullptr;
    if (!w->fdir || !w->fpar) {
        // The part's sections cannot be read back: its output file would be left without
        // them, so the run must not report it as written.
        st_fprintf(error_log(), "> ERREUR : sections de la partie de sortie %d illisibles\n", w->part);
        if (w->fdir) std::fclose(w->fdir);
        if (w->fpar) std::fclose(w->fpar);
        w->fdir = w->fpar = nullptr;
        w->failed = -2;
        return -2;
    }
    join_sections(output, w->fdir, w->fpar);
    // Only a part joined whole is listed.
    if (w->failed) return w->failed;
    if (w->part_hook && w->output_name) w->part_hook(w->output_name);
    if (!start_new_part) return 0;

    const char *name = w->output_name ? w->output_name : "";
    st_fprintf(error_log(), "\n\n> Processed entities    : %d\n", w->entity_count);
    st_fprintf(error_log(), "\n> Output file           : %s (%d)\n", name, static_cast<int>(st_file_size(name)));

    if (w->fdir) std::fclose(w->fdir);
    if (w->fpar) std::fclose(w->fpar);
    // The finished part is complete only once it is closed.
    if (output && std::fclose(output) != 0) {
        int error = errno;
        if (w->output) *w->output = nullptr;
        w->fdir = w->fpar = nullptr;
        note_write_failure(name, error);
        w->failed = IGES_WRITE_FAILED;
        return w->failed;
    }
    if (w->output) *w->output = nullptr;
    w->fdir = w->dir_section ? section_file_write(w->dir_section) : st_fopen("fdir", "w");
    w->fpar = w->par_section ? section_file_write(w->par_section) : st_fopen("fpar", "w");
    directory_store_clear(w->dir_store);

    w->part++;
    if (w->output_name) next_part_name(w->output_name, w->output_name_size, w->part);
    std::FILE *next = w->output_name ? st_fopen(w->output_name, "w") : nullptr;
    if (w->output) *w->output = next;
    if (!next || !w->fdir || !w->fpar) {
        // Nowhere to write the new part: stop writing rather than lose entities silently.
        st_fprintf(error_log(), "> ERREUR : partie de sortie %d impossible a ouvrir\n", w->part);
        if (w->fdir) std::fclose(w->fdir);
        if (w->fpar) std::fclose(w->fpar);
        w->fdir = w->fpar = nullptr;
        w->failed = -2;
        return -2;
    }
    iges_start_output(iges_global_parameters());
    w->entity_count = 0;
    stack_reset();
    // Pointers into the previous file mean nothing in the new one: no view or matrix has
    // been written here yet, and colour definitions are written again on first use, or the
    // entities would point at whatever entity holds the old number.
    w->current_view = 0;
    w->current_transform = 0;
    if (ColourTable *table = iges_colour_table()) {
        int count = table->count < COLOUR_TABLE_SIZE ? table->count : COLOUR_TABLE_SIZE;
        for (int i = 0; i < count; ++i) table->entries[i].pointer = 0;
    }
    return 0;
}

int iges_split_when_too_large() {
    IgesWriter *w = writer;
    const Settings *s = settings_current();
    if (!w || w->failed || !s) return w ? w->failed : 0;
    // Buffered records count too: the trigger is meant for what the part really holds.
    if (w->fdir) std::fflush(w->fdir);
    if (w->fpar) std::fflush(w->fpar);
    long size = 0;
    if (w->fdir) size += std::ftell(w->fdir);
    if (w->fpar) size += std::ftell(w->fpar);
    size += static_cast<long>(directory_store_text_bytes(w->dir_store));
    if (s->TAILLE_MAX < size) return next_output_part(1);
    return 0;
}

const char *iges_type_name(int type) {
    for (const TypeName &t : TYPE_NAMES)
        if (t.type == type) return t.name;
    return "";
}

void write_output_inventory() {
    if (!writer) return;
    std::FILE *report = writing_report();
    st_fprintf(report, "\n\nINVENTAIRE DE SORTIE Version :%f\n", 1.0);
    for (int type = 0; type < IGES_TYPE_COUNT; ++type)
        if (writer->type_counts[type] != 0)
            st_fprintf(report, " %5d entitie(s) %30s ( Type IGES = %2d ) \n", writer->type_counts[type],
                       iges_type_name(type), type);
}
