// A launcher freshly started in a temporary working directory, with its INI location
// there too, and the script backend of the dialog toolkit.
#pragma once
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/test_env.h"
#include "platform/modules.h"
#include "platform/ui.h"
#include "shell/launcher.h"
#include "shell/resources.h"

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_set_backend(UI_BACKEND_SCRIPT);
        ui_script_reset();
        shell::reset_launcher();
        setenv("XDG_CONFIG_HOME", dir.file("cfg").c_str(), 1);
        setenv("SHELL_FAKE_DIR", dir.path().c_str(), 1);
        unsetenv(platform::kModulePathVariable);
        // The program's own folder holds nothing: modules and settings come from the test.
        platform::set_program_directory(dir.file("prog"));
        // Runs make their working directories here (a hidden folder: the launcher does not
        // list it), so that a test sees what they leave.
        const char *tmp = getenv("TMPDIR");
        saved_tmpdir = tmp ? tmp : "";
        mkdir(".tmp", 0755);
        setenv("TMPDIR", dir.file(".tmp").c_str(), 1);
    }
    void TearDown() override {
        shell::reset_launcher();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("SHELL_FAKE_DIR");
        platform::set_program_directory("");
        if (saved_tmpdir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    }
    // The names in a folder, sorted ("." and ".." left out).
    std::vector<std::string> entries(const std::string &folder) {
        std::vector<std::string> out;
        if (DIR *d = opendir(folder.c_str())) {
            while (struct dirent *e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
            closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // A file of the test's folder as the launcher hands it to a module: a whole path.
    std::string here(const std::string &name) {
        char cwd[4096];
        return std::string(getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + name;
    }
    // What the program does up to its message loop.
    UiHandle start() {
        shell::read_profile();
        shell::build_active_treatments();
        return shell::open_main_window();
    }
    // The stand-in module as ./planex.so.
    void install_fake_module() {
        ASSERT_EQ(0, symlink((std::string(PLANEX_BINARY_DIR) + "/shell_fake/planex.so").c_str(), "planex.so"));
    }
    std::vector<std::string> items(UiHandle w, int id) {
        std::vector<std::string> out;
        for (int i = 0; i < ui_list_count(w, id); ++i) out.push_back(ui_list_item(w, id, i));
        return out;
    }
    // "caption: text" of every box shown, each cut at its first line end (the reason;
    // what follows names the file and the log).
    std::vector<std::string> message_texts() {
        std::vector<std::string> out;
        for (const UiMessageRecord &m : ui_script_messages())
            out.push_back(m.caption + ": " + m.text.substr(0, m.text.find('\n')));
        return out;
    }
    test_env::TempDir dir;
    std::string saved_tmpdir;
};
