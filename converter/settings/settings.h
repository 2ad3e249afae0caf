// The conversion settings: one field per key of the settings file, named by its key.
// Every subsystem reads the current record through settings_current().
#pragma once

struct Settings {
    // [FORMAT]
    int NB_DECIMALE;  // decimals of the "k" real conversion (default 10)
};

// A record from the pool with the built-in defaults; null when the pool is exhausted.
Settings *settings_create();
// Fills the record with the built-in defaults.
void settings_defaults(Settings *settings);
// Releases a record made by settings_create (null ignored).
void settings_free(Settings *settings);

// The current record (null when none); settings_create makes its record current.
Settings *settings_current();
void settings_set_current(Settings *settings);
