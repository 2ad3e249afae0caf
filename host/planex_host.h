// What both hosts of the converter module share: the module handle, the sentences that say
// what a result means, output naming, the conversion report a run leaves, the log of a run,
// files written whole or not at all, and text made safe for JSON and for a terminal.
#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace platform {
struct Module;
}

namespace planex_host {

// ---- the converter module ----

// A loaded module, unloaded when the handle goes.
class ModuleHandle {
public:
    ModuleHandle() = default;
    // Loads the module by file name; ok() is false with the reason in error() on failure.
    explicit ModuleHandle(const std::string &file);
    ~ModuleHandle();
    ModuleHandle(ModuleHandle &&other) noexcept;
    ModuleHandle &operator=(ModuleHandle &&other) noexcept;
    ModuleHandle(const ModuleHandle &) = delete;
    ModuleHandle &operator=(const ModuleHandle &) = delete;

    bool ok() const { return module_ != nullptr; }
    const std::string &error() const { return error_; }
    // The address of an export, or null.
    void *symbol(const char *name) const;
    template <typename F>
    F function(const char *name) const { return reinterpret_cast<F>(symbol(name)); }

private:
    platform::Module *module_ = nullptr;
    std::string error_;
};

// ---- result sentences ----
// One table for what a conversion's result and the listing's error words mean, in words a
// user reads ("the model could not be read"); hosts show these, never the bare number.

// The sentence for a conversion result (0 "converted", 1 "cancelled", -2 ...).
std::string result_sentence(int result);
// The sentence for the error word of listing the models of a file (_gimnum).
std::string listing_sentence(int err);
// The system's reason for an error number ("Permission denied").
std::string system_reason(int errnum);

// ---- output naming ----

// The suffix the launcher gives the output of a CATIA 2D conversion.
extern const char *const OUTPUT_SUFFIX;  // "-gi-2d.igs"
// Every character that is not an ASCII letter or digit becomes '_'.
std::string sanitise_model_name(const std::string &name);
// The file name part of a path (after the last '/').
std::string file_part(const std::string &path);
// The directory part with its final '/', or "" when the path has none.
std::string directory_part(const std::string &path);
// The extension of the file name (from its last '.'), "" when it has none.
std::string extension_part(const std::string &path);
// The path with the extension of its file name removed.
std::string strip_extension(const std::string &path);
// A model's own output when a file holds several models: the output's directory, the
// sanitised model name and the output's extension.
std::string output_for_model(const std::string &output, const std::string &model_name);
// The log assembled beside an output: the output without its extension, plus ".log".
std::string log_name(const std::string &output);
// An absolute, '/'-joined form of a path (relative paths from the current directory).
std::string absolute_path(const std::string &path);

// ---- the conversion report of a run ----

struct ConversionReport {
    bool present = false;   // the file was there
    bool complete = false;  // it ended with its "end" record
    int result = 0;
    int model = 0;
    std::string model_name;
    std::string version;
    std::map<int, int> read;  // CATIA type -> elements read
    struct Written {
        int count;
        std::string name;
    };
    std::map<int, Written> written;  // IGES type -> entities written
    std::vector<std::string> parts;  // output parts, as the module named them
    struct Element {
        int number, catia_type, reason;
        std::string key, text;
    };
    std::vector<Element> elements;  // not translated or dropped
    struct Warning {
        int code;
        std::string key, text;
    };
    std::vector<Warning> warnings;
};

// Reads the report a run left in `file`; present is false when there is none.
ConversionReport read_conversion_report(const std::string &file);
// The elements not translated, counted by reason key.
std::map<std::string, int> untranslated_by_reason(const ConversionReport &report);
// True when the run found nothing to translate (its empty-output warning).
bool found_no_drafting(const ConversionReport &report);
// What the user is warned of, one sentence each: the elements lost for a reason other than
// the settings (filtered, blanked) or lying outside the drawings (not_drafting), grouped by reason, then the run's warnings other than
// the empty output and the split (which the host reports in their own words).
std::vector<std::string> warning_sentences(const ConversionReport &report);

// ---- the log of a run ----

// The run files a log is made of, in order.
extern const char *const LOG_PARTS[3];  // "lect.rap", "ecrit.rap", "STDERR.VNT"
// Copies the run files of `dir` ("" or ending in '/'), each that exists, into `log`,
// written whole or not at all, then deletes them. Returns the "Processed entities" count of
// the error log, or -1. *error is empty, or says why the log could not be written.
int assemble_log(const std::string &dir, const std::string &log, std::string *error);
// True when the IGES file ends with its Terminate record: a file cut short (a full disk, a
// run that died while writing) does not.
bool iges_file_complete(const std::string &file);
// Counts the entities of an IGES file by type from its directory section.
std::map<int, int> count_iges_entities(const std::string &file);

// ---- files ----

// Writes `content` to `path` under a temporary name in the same folder and renames it into
// place once complete: a failure leaves what was at `path` untouched and no partial file.
// Returns false with the reason in *error.
bool write_file_atomic(const std::string &path, const std::string &content, std::string *error);
// Moves a finished file into place (rename, same file system). With no_clobber an existing
// destination is kept and the move fails with EEXIST. Returns 0 or an error number.
int move_into_place(const std::string &from, const std::string &to, bool no_clobber);

// The identity of a file: device and inode, links resolved.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator<(const FileId &o) const { return device != o.device ? device < o.device : inode < o.inode; }
    bool operator==(const FileId &o) const { return device == o.device && inode == o.inode; }
};
// False when the path names no file.
bool file_id(const std::string &path, FileId *id);
// Removes the directory `dir` that this host made, with what is in it: files and links are
// unlinked (a link's target is never touched), directories emptied and removed.
void remove_own_directory(const std::string &dir);

// ---- settings ----

// `text` (a settings file) with `key` set to `value` for the converter's reader: the line
// KEY=VALUE added as the last key line of the first section `section` ("[NAME]"), or, when
// the file has no such section, the section appended with that line. Nothing else changes.
std::string with_setting(const std::string &text, const std::string &section, const std::string &key,
                         const std::string &value);

// ---- text ----

// A JSON string body: UTF-8 as the file system gave it; each byte that is not part of a
// valid UTF-8 sequence becomes \udcXX (XX its value, the usual escape for undecodable
// bytes), control characters are escaped, so the JSON stays valid.
std::string json_escape(const std::string &text);
// Text for a terminal: control characters (C0, DEL, C1) and bytes that are not UTF-8 are
// shown as \xNN (a tab or line end in a name too), so a name cannot drive the terminal.
std::string terminal_text(const std::string &text);

}  // namespace planex_host
