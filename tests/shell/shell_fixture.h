// A launcher freshly started in a temporary working directory, with its INI location
// there too, and the script backend of the dialog toolkit.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "shell/launcher.h"
#include "shell/resources.h"
#include "support/test_env.h"

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_set_backend(UI_BACKEND_SCRIPT);
        ui_script_reset();
        shell::reset_launcher();
        setenv("XDG_CONFIG_HOME", dir.file("cfg").c_str(), 1);
    }
    void TearDown() override {
        shell::reset_launcher();
        unsetenv("XDG_CONFIG_HOME");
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
    std::vector<std::string> message_texts() {
        std::vector<std::string> out;
        for (const UiMessageRecord &m : ui_script_messages()) out.push_back(m.caption + ": " + m.text);
        return out;
    }
    test_env::TempDir dir;
};
