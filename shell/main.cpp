// vantshell: the launcher of the converter modules. It is a window program: without a
// display (VANT_UI=console, or no X display to open) it says so and ends.
#include <string>

#include "platform/ui.h"
#include "shell/launcher.h"

int main() {
    const UiBackend b = ui_backend();
    if (b == UI_BACKEND_CONSOLE || (b == UI_BACKEND_GUI && !ui_gui_ready())) {
        ui_set_backend(UI_BACKEND_CONSOLE);
        const char *why = b == UI_BACKEND_CONSOLE ? "VANT_UI=console, or no DISPLAY" : "no X display could be opened";
        const std::string text = std::string("the launcher needs a display (") + why +
                                 "); catia2iges converts without one.";
        ui_message_box(0, text.c_str(), "VANT", UI_ICON_ERROR);
        return 1;
    }
    return shell::launcher_main();
}
