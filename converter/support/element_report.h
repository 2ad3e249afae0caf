// The run's account of what did not come across: one record per element of the model that
// was not translated or was dropped, with its reason, and the run's warnings. Every decoder's
// and writer's refusal goes through element_error (or element_dropped when the caller writes a
// log line of its own), so the error log and the conversion report never disagree.
#pragma once

// Why an element did not reach the IGES file. The numbers are written into the conversion
// report: keep them stable, add new ones at the end.
enum ElementReason {
    REASON_FILTERED = 1,     // a setting filters the element out (type, layer, DRAW, ...)
    REASON_BLANKED = 2,      // the element is blanked and VISIBILITY keeps only what is shown
    REASON_UNSUPPORTED = 3,  // no decoder or writer for this type
    REASON_DATA_SHORT = 4,   // the element's data is shorter than what its decoder reads
    REASON_NON_FINITE = 5,   // a NaN or infinite value (read, or computed when writing)
    REASON_RING_BROKEN = 6,  // a ring of the model breaks at this element
    REASON_DITTO_BUDGET = 7, // the drawing's decoding budget was used up by nested dittos
    REASON_BAD_DATA = 8,     // values out of their range or inconsistent with each other
    REASON_NO_MEMORY = 9,    // the memory pool was exhausted
    REASON_NOT_WRITTEN = 10, // decoded, but the writer produced nothing for it
    REASON_SELF_DITTO = 11,  // a ditto placed in its own detail, or nested too deep
    REASON_NOT_DRAFTING = 12,  // outside every drawing (3D geometry, axis systems): not 2D drafting
    REASON_COUNT = 13
};

// Warnings of a run that are not about one element.
enum RunWarning {
    WARNING_RING_BROKEN = 1,   // a ring broke: the drawing keeps what was read before it
    WARNING_SPLIT_PARTS = 2,   // the output was split into several parts
    WARNING_EMPTY_OUTPUT = 3,  // nothing was translated
    WARNING_DITTO_BUDGET = 4,  // nested dittos reached the drawing's budget
    WARNING_DROPPED = 5,       // elements were dropped (details in the element records)
    WARNING_OTHER = 6
};

struct ElementRecord {
    int number;      // the element's number in the model
    int catia_type;  // its CATIA type (0 when unknown)
    int reason;      // an ElementReason
};

struct RunWarningRecord {
    int code;           // a RunWarning
    char text[200];     // what happened, in English, cut to fit
};

// Short English text of a reason ("data too short", ...); "unknown reason" outside the table.
const char *element_reason_text(int reason);
// Stable lower-case key of a reason for machine-readable reports ("data_short", ...).
const char *element_reason_key(int reason);
// Short English text and key of a warning code.
const char *run_warning_text(int code);
const char *run_warning_key(int code);

// Records that element `number` of CATIA type `type` was not translated, and writes
// "\n> entite #%d : %s, entite non traduite" with the reason's log text to the error log.
void element_error(int number, int type, int reason);
// Records the element only: the caller has written its own log line.
void element_dropped(int number, int type, int reason);
// Records a warning of the run (`text` is copied, cut at 199 characters).
void run_warning(int code, const char *text);

// What has been recorded since the last reset. Records stay valid until the next reset.
int element_record_count();
const ElementRecord *element_record_at(int index);
int run_warning_count();
const RunWarningRecord *run_warning_at(int index);
// Forgets every record and warning; the run calls it when it begins and the module when it
// is unloaded.
void element_report_reset();
