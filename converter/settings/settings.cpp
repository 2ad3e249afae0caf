// The settings record, its defaults and the current-record pointer.
#include "settings/settings.h"

#include "support/pool.h"

namespace {
Settings *current = nullptr;
}

Settings *settings_create() {
    Settings *s = static_cast<Settings *>(st_malloc(sizeof(Settings)));
    if (!s) return nullptr;
    settings_defaults(s);
    current = s;
    return s;
}

void settings_defaults(Settings *s) { s->NB_DECIMALE = 10; }

void settings_free(Settings *s) {
    if (!s) return;
    if (current == s) current = nullptr;
    pool_free(s);
}

Settings *settings_current() { return current; }
void settings_set_current(Settings *s) { current = s; }
