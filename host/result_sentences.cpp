// What results and error words mean, in the words hosts show to users.
#include <cstring>

#include "planex.h"
#include "planex_host.h"

namespace planex_host {

namespace {

struct Sentence {
    int code;
    const char *text;
};

// The codes have gaps (the enum jumps from -6 to -13), so rows are searched by value and their
// order does not matter.
const Sentence RESULT_SENTENCES[] = {
    {PLANEX_CONVERTED, "converted"},
    {PLANEX_CANCELLED, "cancelled"},
    {PLANEX_INIT_FAILED, "the converter could not allocate its records (out of memory)"},
    {PLANEX_OPEN_FAILED, "a file of the conversion could not be opened or written"},
    {PLANEX_BAD_AXIS, "the axis-system index is outside the model's axis systems"},
    {PLANEX_READ_FAILED, "the model could not be read (damaged data, or no such model in the file)"},
    {PLANEX_TRANSLATE_FAILED, "the translation of the drawings failed"},
    {PLANEX_WRITE_FAILED, "a write of the output or of a run file failed (disk full or I/O error)"},
    {PLANEX_NO_SETTINGS, "the settings file could not be opened"},
};

const Sentence LISTING_SENTENCES[] = {
    {-1, "cannot open the file"},
    {-2, "no model in the file"},
};

// Returns the text of the first row with this code, or null so that the caller can build a
// sentence holding the number.
const char *find(const Sentence *table, std::size_t n, int code) {
    for (std::size_t i = 0; i < n; ++i)
        if (table[i].code == code) return table[i].text;
    return nullptr;
}

}  // namespace

// A code without a row still gives a sentence: 7 gives "the converter failed (result 7)".
std::string result_sentence(int result) {
    const char *t = find(RESULT_SENTENCES, sizeof RESULT_SENTENCES / sizeof *RESULT_SENTENCES, result);
    return t ? t : "the converter failed (result " + std::to_string(result) + ")";
}

// Listing errors have a table of their own because the numbers overlap: -1 is a failed allocation
// as a run result, but an unopenable file here.
std::string listing_sentence(int err) {
    const char *t = find(LISTING_SENTENCES, sizeof LISTING_SENTENCES / sizeof *LISTING_SENTENCES, err);
    return t ? t : "cannot list the models (error " + std::to_string(err) + ")";
}

// Returned as a std::string because strerror may reuse its buffer on a later call.
std::string system_reason(int errnum) { return std::strerror(errnum); }

}  // namespace planex_host
