// Messages, log file, fatal errors, checked writes and allocation.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#define KAL_PRINTF(f, a) __attribute__((format(printf, f, a)))

extern FILE *log_file;
extern bool log_screen_too;
extern bool disk_full_busy;
extern unsigned warning_mask;
// The last screen text formatted by the printers.
extern std::string msg_buffer;
// Grows with every message shown and every entry added to the run's shared
// tables (names, files, include relations): equal values before and after a
// step mean it showed and added nothing there.
extern uint64_t run_additions;

void msg_show(const char *text);
void msg_alert(const char *format, ...) KAL_PRINTF(1, 2);
void msg_progress(const char *format, ...) KAL_PRINTF(1, 2);
void msg_printf(const char *format, ...) KAL_PRINTF(1, 2);
void msg_printf_to(FILE *stream, const char *format, ...) KAL_PRINTF(2, 3);
void msg_log(const char *format, ...) KAL_PRINTF(1, 2);
int msg_stream_printf(FILE *stream, const char *format, ...) KAL_PRINTF(2, 3);
int msg_stream_vprintf(FILE *stream, const char *format, va_list args);
void msg_warning(const char *format, ...) KAL_PRINTF(1, 2);
void msg_error(const char *format, ...) KAL_PRINTF(1, 2);
void msg_option_error(const char *format, ...) KAL_PRINTF(1, 2);

// Formats into a string (no length limit).
std::string str_vformat(const char *format, va_list args);
std::string str_format(const char *format, ...) KAL_PRINTF(1, 2);

int checked_fprintf(FILE *stream, const char *format, ...) KAL_PRINTF(2, 3);
size_t checked_fwrite(const void *buffer, size_t size, size_t count, FILE *stream);
// Writes text unchanged (never used as a format).
int checked_fputs(const char *text, FILE *stream);
[[noreturn]] void fatal_disk_full();
// Out of memory: message, box, end of the run.
[[noreturn]] void fatal_out_of_memory();

void *mem_calloc(size_t size);
void *mem_alloc(size_t size);
char *mem_strdup(const char *text);

// True when the main text list may be written under that name. The name's
// backslashes are turned into "/" in place.
bool confirm_output_file(std::string &name, const char *default_name);

// Source position of positional messages: directory with its trailing "/",
// file name and line of the context being read; false when no file is being
// read. The source reader installs its answer when it is linked in; without
// one, positional messages carry an empty position.
using MessagePositionSource = bool (*)(std::string &directory, std::string &name, unsigned &line);
extern MessagePositionSource msg_position_source;
