// Fatal-condition reports: the message by code, the log line, the module's error status, the box.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixtures/test_env.h"
#include "platform/ui.h"
#include "support/errors.h"
#include "support/files.h"

namespace {

struct ErrorCase {
    int code;
    const char *message;
    int status;
    bool box;
};

// The status is kept for the life of the loaded module, so every case runs in a process of
// its own.
void run_case(const ErrorCase &c) {
    ui_set_backend(UI_BACKEND_SCRIPT);
    ui_script_reset();
    const std::string log = "/tmp/report_error_" + std::to_string(getpid()) + ".log";
    open_error_log(log.c_str());
    bool ok = report_error(c.code) == -1 && error_status() == c.status;
    close_error_log();
    ok = ok && test_env::read_file(log) == ">" + std::string(c.message) + "\n";
    std::remove(log.c_str());
    auto boxes = ui_script_messages();
    ok = ok && boxes.size() == (c.box ? 1u : 0u);
    if (c.box && !boxes.empty()) ok = ok && boxes[0].text == c.message && boxes[0].caption == "Interface VANT";
    // A second report keeps the first status.
    report_error(1);
    ok = ok && error_status() == c.status;
    std::_Exit(ok ? 0 : 1);
}

TEST(ReportErrorDeathTest, MessagesAndStatuses) {
    const ErrorCase cases[] = {
        {1, " ERREUR Memoire lors des allocations.\n\a\a", -1, true},
        {2, "  Erreur de Pile .\n\a\a", -2, true},
        {3, "  lors des ouvertures de fichiers.\n\a\a", -3, true},
        {99, " Cancel by user", -9, false},
        {-7, "> lors du chargement de l'entite #7.\n\a\a", -14, true},
        {0, "> lors du chargement de l'entite #0.\n\a\a", -14, true},
        {50, "> lors du chargement de l'entite #50.\n\a\a", -14, true},
        {-2147483647 - 1, "> lors du chargement de l'entite #2147483647.\n\a\a", -14, true},
    };
    for (const ErrorCase &c : cases) {
        EXPECT_EXIT(run_case(c), ::testing::ExitedWithCode(0), "") << "code " << c.code;
    }
}

}  // namespace
