// Fatal conditions reported to the log and to the user.
#pragma once

// Writes the message of `code` to the error log and, unless the module's error status is
// -9 (cancel), shows it in a message box captioned "Interface VANT". Always returns -1.
int report_error(int code);
// The module's error status: 0 until the first report_error, then that code's status.
int error_status();
