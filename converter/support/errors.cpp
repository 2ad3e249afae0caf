// Fatal conditions: a line in the error log and a message box captioned "Interface VANT".
#include "support/errors.h"

#include "platform/ui.h"
#include "support/files.h"
#include "support/format.h"

namespace {

// Set by the first report and kept for the life of the loaded module.
int status = 0;

struct ErrorRow {
    int code;
    const char *message;
    int status;
};

const ErrorRow rows[] = {
    {1, " ERREUR Memoire lors des allocations.\n\a\a", -1},
    {2, "  Erreur de Pile .\n\a\a", -2},
    {3, "  lors des ouvertures de fichiers.\n\a\a", -3},
    {99, " Cancel by user", -9},
};

}  // namespace

int report_error(int code) {
    char message[80];
    int code_status = -14;
    const char *text = nullptr;
    for (const ErrorRow &r : rows) {
        if (r.code == code) {
            text = r.message;
            code_status = r.status;
        }
    }
    if (text) {
        st_sprintf(message, "%s", text);
    } else {
        // Any other code names the entity being loaded; code 4 has no message of its own
        // and is reported the same way.
        long long magnitude = code < 0 ? -static_cast<long long>(code) : code;
        st_sprintf(message, "> lors du chargement de l'entite #%d.\n\a\a", static_cast<int>(magnitude > 2147483647LL ? 2147483647LL : magnitude));
    }
    if (status == 0) status = code_status;
    st_fprintf(error_log(), ">%s\n", message);
    if (status != -9) ui_message_box(0, message, "Interface VANT", UI_ICON_NONE, UI_BUTTONS_OK);
    return -1;
}

int error_status() { return status; }
