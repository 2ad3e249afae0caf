// File helpers that report their failures in the error log, and the report-line writers.
#pragma once
#include <cstdio>

// Opens a file; on failure writes "> impossible d'ouvrir %s en '%s'\n" and returns null.
std::FILE *st_fopen(const char *name, const char *mode);
// The file's size in bytes; 0 (with "> acces impossible a \"%s\".\n" logged) when unknown.
long st_file_size(const char *name);
// Writes `value` with "%ld" into buffer (at least 21 bytes); returns buffer.
char *st_ltoa(long value, char *buffer);
// Writes `value` with "%d" into buffer (at least 12 bytes); returns the characters written.
int st_itoa(int value, char *buffer);
// "%s\n" to the reading report ("lect.rap") / writing report ("ecrit.rap"), flushed; nothing
// when that report is not open.
void log_reading_line(const char *text);
void log_writing_line(const char *text);
// The open reports (null when closed); the run opens and closes them.
std::FILE *reading_report();
std::FILE *writing_report();
void set_reading_report(std::FILE *file);
void set_writing_report(std::FILE *file);
// The error log: the module's standard error stream (the process's standard error, or the
// run's "STDERR.VNT" while it is open).
std::FILE *error_log();
// Reopens the module's error stream on a file ("w"); null when it cannot be opened (the
// stream then stays the process's standard error).
std::FILE *open_error_log(const char *name);
// Closes the log file, if any; the module's error stream is standard error again.
void close_error_log();

// ---- checked writes ----
// The first write, flush or close of a run's files that failed (disk full, I/O error, file
// size limit) is remembered with the file's name and the system's reason, and reported once
// in the error log as "> ERREUR : ecriture impossible dans <file> : <reason>\n" (on the
// process's standard error when the log itself is what failed).
// Forgets the failure of an earlier run.
void write_failure_reset();
// The system error number of the run's first failed write, or 0.
int write_failure();
// The name of the file whose write failed ("" when none did).
const char *write_failure_file();
// Records a failed write of `name` with the system error `error` (the first one counts).
void note_write_failure(const char *name, int error);
// Writes n bytes; on a short write notes the failure and returns 0, else 1.
int st_fwrite(std::FILE *file, const void *data, std::size_t n, const char *name);
// Flushes the file and checks its error flag; on failure notes it and returns 0, else 1.
int st_fflush(std::FILE *file, const char *name);
// The name under which the module knows an open report or log ("" for other files).
const char *run_file_name(std::FILE *file);
