// Choosing the axis system of a model before a 3D conversion: the module lists the
// model's axis systems and keeps the table loaded for the conversion that follows.
#include <string>
#include <vector>

#include "planex.h"
#include "shell/launcher.h"
#include "shell/resources.h"

namespace shell {

namespace {

struct AxisChoice {
    std::vector<std::string> names;  // in table order: the list is not sorted
    int chosen = -1;
};

void axis_proc(UiHandle d, UiEventKind event, int control, int notify, void *user) {
    AxisChoice &c = *static_cast<AxisChoice *>(user);
    if (event == UI_EVENT_INIT) {
        for (const std::string &n : c.names) ui_list_add(d, IDC_AXIS_LIST, n.c_str());
        ui_list_set_current(d, IDC_AXIS_LIST, 0);
        return;
    }
    const bool take = control == UI_ID_OK || (control == IDC_AXIS_LIST && notify == UI_NOTIFY_DOUBLE_CLICKED);
    if (take) {
        c.chosen = ui_list_current(d, IDC_AXIS_LIST);
        ui_dialog_end(d, UI_ID_OK);
    } else if (control == UI_ID_CANCEL) {
        c.chosen = -1;
        ui_dialog_end(d, UI_ID_CANCEL);
    }
}

}  // namespace

int select_axis(platform::Module *module, const std::string &input, const std::string &settings, int model) {
    (void)settings;  // listing the axis systems reads the model only
    auto asnum = reinterpret_cast<planex_gim3asnum_fn>(platform::module_symbol(module, "_gim3asnum"));
    auto asnam = reinterpret_cast<planex_gim3asnam_fn>(platform::module_symbol(module, "_gim3asnam"));
    auto asfre = reinterpret_cast<planex_gim3asfre_fn>(platform::module_symbol(module, "_gim3asfre"));
    if (!asnum || !asnam) return -1;
    unsigned count = 0;
    int err = 0;
    asnum(input.c_str(), &count, model, &err);
    if (err != 0 || count == 0) {
        if (asfre) asfre();
        return -1;
    }
    // One axis system leaves nothing to choose.
    if (count == 1) return 0;
    AxisChoice c;
    for (unsigned i = 0; i < count; ++i) {
        char name[32] = {};  // the module writes at most 28 bytes
        int index = static_cast<int>(i), e = 0;
        asnam(&index, 0, name, &e);
        name[sizeof name - 1] = 0;
        c.names.push_back(e == 0 ? name : "");
    }
    ui_dialog_run_modal(launcher().window, &kAxisDialog, axis_proc, &c);
    if (c.chosen < 0 || c.chosen >= static_cast<int>(count)) {
        if (asfre) asfre();
        return -1;
    }
    return c.chosen;
}

}  // namespace shell
