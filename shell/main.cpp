// vantshell: the launcher of the converter modules.
#include "platform/ui.h"
#include "shell/launcher.h"

int main() {
    if (ui_backend() == UI_BACKEND_CONSOLE) {
        ui_message_box(0, "the launcher needs a display (DISPLAY is not set).", "VANT", UI_ICON_ERROR);
        return 1;
    }
    return shell::launcher_main();
}
