// An IGES structure checker written for this project's tests: it reads an IGES file as
// records, checks the layout (80-column records, section letters and sequence numbers,
// Directory/Parameter cross pointers and line counts, the Terminate counts, well-formed
// Hollerith strings and delimiters) and hands back the parsed sections so tests can look at
// single fields. A second entry loads the file with Open CASCADE's IGES reader.
#pragma once
#include <string>
#include <vector>

namespace iges_checker {

struct Entity {
    int pointer = 0;           // directory pointer (sequence number of the first DE record)
    std::string type_text;     // columns 1-8 of the first record, trimmed ("000" stays)
    int type = 0;
    int parameter_start = 0;
    int structure = 0;
    int line_font = 0;
    int level = 0;
    int view = 0;
    int transform = 0;
    int label_display = 0;
    std::string status;        // columns 65-72 of the first record
    int blank_status = 0, subordinate = 0, entity_use = 0, hierarchy = 0;
    int line_weight = 0;
    int colour = 0;
    int line_count = 0;
    int form = 0;
    std::string label_field;   // columns 57-64 of the second record, untrimmed
    std::string label;         // trimmed
    int subscript = 0;
    std::vector<std::string> records;      // the two DE records (80 characters)
    std::vector<std::string> parameters;   // parameter tokens as written, the type first
    std::vector<std::string> parameter_records;  // its Parameter records (80 characters)
};

struct File {
    std::vector<std::string> start, global, directory, parameter;
    std::string terminate;
    std::vector<std::string> global_parameters;  // tokens as written
    std::vector<Entity> entities;                // in directory order
    // The entity whose directory pointer is `pointer`, or null.
    const Entity *at(int pointer) const;
    // Entities of one type, in file order.
    std::vector<const Entity *> of_type(int type) const;
};

struct Result {
    File file;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
    std::string report() const;  // the errors, one a line
};

// What a file may hold beyond the default output's rules.
struct CheckOptions {
    // Lines, arcs, paths and their groups flagged as annotation (the geometry profile's copies).
    bool annotation_geometry = false;
};
// Checks the bytes of a whole IGES file.
Result check_text(const std::string &bytes, const CheckOptions &options = CheckOptions{});
// Checks a file on disk (an unreadable file is an error).
Result check_file(const std::string &path, const CheckOptions &options = CheckOptions{});
// Splits the data of a section (already joined) into tokens at the delimiters, reading
// Hollerith strings by their counts; a malformed string adds to `errors`.
std::vector<std::string> split_parameters(const std::string &data, std::vector<std::string> &errors,
                                          const std::string &where);

// Loads the file with Open CASCADE's IGES reader and transfers its roots. Returns the
// reader's fail messages (and a line when the file could not be read at all); empty when
// the reader accepted the file.
std::vector<std::string> occt_fail_messages(const std::string &path);
// Number of entities Open CASCADE's reader found in the file (-1 when it could not read it).
int occt_entity_count(const std::string &path);

// What Open CASCADE's reader makes of the file's roots: the number of shapes transferred and
// the box around all of them (shapes -1 when the file could not be read, the box empty
// when nothing was transferred).
struct OcctShapes {
    int shapes = 0;
    bool empty = true;
    double x_min = 0, y_min = 0, z_min = 0, x_max = 0, y_max = 0, z_max = 0;
};
OcctShapes occt_shapes(const std::string &path);

}  // namespace iges_checker
