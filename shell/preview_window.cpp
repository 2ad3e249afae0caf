// The picture of the selected result: double-clicking a result draws its IGES file as a PNG
// beside it and shows the PNG in a scrolled window; "Edit output file" keeps the text.
#include "shell/preview_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_Scroll.H>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "preview/preview.h"

namespace shell {

namespace {

// Width of the picture in pixels: wide enough to read a dimension of an A3 sheet.
constexpr int PREVIEW_WIDTH = 1600;

// Only regular files count, so a folder named "part.igs" has no time here. On false, *t is left
// unset and must not be read.
bool modified_time(const std::string &path, struct timespec *t) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *t = st.st_mtim;
    return true;
}

// A dot before the last slash belongs to a folder name: "out.igs/part" is refused, while
// "out/PART.IGS" is accepted.
bool is_iges(const std::string &path) {
    size_t dot = path.rfind('.'), slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be.
    for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "igs" || ext == "iges";
}

// A window that owns its image and goes away when closed.
class PreviewWindow : public Fl_Double_Window {
public:
    // The picture plus 20 pixels, but at most nine tenths of the screen: a picture 1600 wide gets
    // 1620 on a 1920 screen and 1229 on a 1366 one, where the scroll area reaches the rest. The
    // window takes ownership of the image.
    PreviewWindow(Fl_PNG_Image *image, const std::string &title)
        : Fl_Double_Window(std::min(image->w() + 20, Fl::w() * 9 / 10), std::min(image->h() + 20, Fl::h() * 9 / 10)),
          title_(title),
          image_(image) {
        // FLTK keeps the label's pointer without copying the text, so it must point into the
        // member and not into the caller's string.
        label(title_.c_str());
        Fl_Scroll *scroll = new Fl_Scroll(0, 0, w(), h());
        Fl_Box *box = new Fl_Box(0, 0, image->w(), image->h());
        box->image(image_);
        // Each new group collects the widgets made after it. Closing the scroll here, after the
        // box, puts the box inside it; the later end() closes the window itself.
        scroll->end();
        resizable(scroll);
        end();
        // Deletion is left to FLTK's event loop, because the window is still running its own
        // callback at this point.
        callback([](Fl_Widget *w, void *) {
            w->hide();
            Fl::delete_widget(w);
        });
    }
    ~PreviewWindow() override { delete image_; }

private:
    std::string title_;
    Fl_PNG_Image *image_;
};

}  // namespace

// On success *error is not touched, so callers must judge by the returned path and not by the
// text.
std::string preview_png(const std::string &result_path, std::string *error) {
    struct timespec result_time, png_time;
    if (result_path.empty() || !modified_time(result_path, &result_time)) {
        *error = "No result file selected.";
        return std::string();
    }
    if (!is_iges(result_path)) {
        *error = "Only IGES results (.igs) have a picture.";
        return std::string();
    }
    // is_iges has made sure of a dot in the file name, so only the last extension goes:
    // "part.v2.igs" gives "part.v2.png".
    size_t dot = result_path.rfind('.');
    std::string png = result_path.substr(0, dot) + ".png";
    // Equal times count as fresh, down to the nanosecond. The existence test stands first because
    // png_time has no value when the PNG is missing.
    bool fresh = modified_time(png, &png_time) &&
                 (png_time.tv_sec > result_time.tv_sec ||
                  (png_time.tv_sec == result_time.tv_sec && png_time.tv_nsec >= result_time.tv_nsec));
    if (fresh) return png;
    preview::RenderOptions options;
    options.width_px = PREVIEW_WIDTH;
    preview::RenderResult r = preview::render_iges(result_path, png, preview::Format::png, options);
    if (!r.ok) {
        *error = r.error;
        return std::string();
    }
    return png;
}

void show_preview(UiHandle owner, const std::string &result_path) {
    std::string error;
    std::string png = preview_png(result_path, &error);
    if (png.empty()) {
        ui_message_box(owner, error.c_str(), "Preview", UI_ICON_INFORMATION);
        return;
    }
    // This test follows the drawing, so the other backends still leave the PNG on disk.
    if (ui_backend() != UI_BACKEND_GUI) return;
    Fl_PNG_Image *image = new Fl_PNG_Image(png.c_str());
    // Until a PreviewWindow holds the image, it has to be deleted by hand.
    if (image->fail() || image->w() <= 0 || image->h() <= 0) {
        delete image;
        std::string text = "Cannot show the picture " + png;
        ui_message_box(owner, text.c_str(), "Preview", UI_ICON_INFORMATION);
        return;
    }
    size_t slash = png.rfind('/');
    PreviewWindow *window = new PreviewWindow(image, slash == std::string::npos ? png : png.substr(slash + 1));
    window->show();
}

}  // namespace shell
