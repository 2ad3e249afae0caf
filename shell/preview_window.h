// The launcher's picture of a result: the PNG drawn from an IGES output, shown in a window.
#pragma once
#include <string>

#include "platform/ui.h"

namespace shell {

// The PNG beside an IGES result ("<result without extension>.png"), drawn when it is missing
// or older than the result. "" with the reason in *error when there is no picture.
std::string preview_png(const std::string &result_path, std::string *error);

// Shows the picture of a result in a window of its own (with the gui backend; the other
// backends only make the PNG). A result that cannot be drawn gets a message box.
void show_preview(UiHandle owner, const std::string &result_path);

}  // namespace shell
