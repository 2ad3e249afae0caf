// The one table of the settings file: every section with where it stands when the file is
// read and when it is written, and every key with its section, type, field and built-in
// default, in the order the writer saves them. The reader, the writer and the defaults are all
// driven from it, so a new key is one row here and one field in Settings.
#pragma once
#include <cstddef>
#include <cstdio>

#include "settings/settings.h"

enum SettingSection {
    SEC_TOLERANCE,
    SEC_ECRITURE_DXF,
    SEC_CATIA_CONF,
    SEC_SAT_CONF,
    SEC_STILO_CONF,
    SEC_ECRITURE_PRO,
    SEC_LECTURE_MEDUSA,
    SEC_CLASSES_MEDUSA,
    SEC_TYPES_MEDUSA,
    SEC_DOMAINE,
    SEC_ATTRIBUT,
    SEC_TRANSFORMATION,
    SEC_SUPPRESSION,
    SEC_SCISSION,
    SEC_SURF_OPTIMIZER,
    SEC_PROFIL,
    SEC_FILTRAGE_ENTITE,
    SEC_FILTRAGE_LAYER,
    SEC_FILTRAGE_NUMERO,
    SEC_RAPPORT,
    SEC_CADDS,
    SEC_IGES_CONF,
    SEC_COULEUR,
    SEC_LAYER_SOLID,
    SEC_SW_CONF,
    SEC_CHAR_MAP,
    SEC_HATCH,
    SEC_GRAPHISM,
    SEC_COUNT
};

// What a section's lines hold, for the reader and the writer alike.
enum SectionBody {
    BODY_KEYS,         // KEY=value lines of the key table
    BODY_INT_LIST,     // a comma-separated list of integers (count and array fields)
    BODY_MEDUSA_LIST,  // a comma-separated list of Medusa type names
    BODY_CHAR_MAP,     // "@x=y" lines
    BODY_HATCHES,      // index,pattern,angle,line code,spacing lines
    BODY_GRAPHISMS,    // index,code,r1,r2,r3 lines
    BODY_COLOURS       // one line of the seven file colours
};

// When the writer saves a section.
enum SectionWrite {
    WRITE_NOT,          // never (the dialog has never saved it)
    WRITE_ALWAYS,       // its header and body
    WRITE_IF_SET,       // header and keys only when its first key is not 0
    WRITE_IF_NAMES      // header and list only when the list has names
};

// Who reads a section: every caller, only a run, or nobody (written for other programs).
enum SectionRead { READ_NOT, READ_COMMON, READ_RUN };

struct SectionRow {
    SettingSection id;
    const char *name;
    const char *old_name;   // the name files saved by earlier versions use, or null
    SectionBody body;
    SectionRead read;
    int read_rank;          // order of reading within its group: later sections win shared fields
    SectionWrite write;
    std::size_t count_offset;  // BODY_INT_LIST: the count and array fields
    std::size_t array_offset;
};

enum KeyType {
    KEY_INT,           // int, leading integer of the value
    KEY_LONG,          // long
    KEY_REAL,          // double
    KEY_REAL_AS_INT,   // double holding the leading integer of the value, saved as an integer
    KEY_TEXT,          // char *, an owned copy of the value, null when empty
    KEY_UNITS,         // the UNITS text
    KEY_MAX_COULEUR    // the DXF colour count, followed by the colour lines
};

// Whether the writer saves a key.
enum KeyWrite {
    KEY_WRITTEN,
    KEY_NOT_WRITTEN,       // read only (old names, fields the dialog has never saved)
    KEY_WRITTEN_IF_NOT_ONE // saved only when the value is not 1.0
};

struct KeyRow {
    SettingSection section;
    const char *key;
    KeyType type;
    std::size_t offset;
    double default_value;  // the built-in default (texts: none)
    KeyWrite write;
};

// The sections in writing order; rows of the key table, grouped by section, in writing order.
extern const SectionRow SETTING_SECTIONS[];
extern const int SETTING_SECTION_COUNT;
extern const KeyRow SETTING_KEYS[];
extern const int SETTING_KEY_COUNT;

template <class T>
T *setting_field(Settings *s, std::size_t offset) {
    return reinterpret_cast<T *>(reinterpret_cast<char *>(s) + offset);
}

template <class T>
const T &setting_field(const Settings *s, std::size_t offset) {
    return *reinterpret_cast<const T *>(reinterpret_cast<const char *>(s) + offset);
}

// Sets every key of the table to its built-in default.
void setting_key_defaults(Settings *s);
