#pragma once
// The game's log: "debug.log" in the current folder, appended one flushed line
// at a time, and every line also to the debugger output. Nothing here ever
// stops the program.

#define MORVANE_PRINTF(formatIndex) __attribute__((format(printf, formatIndex, formatIndex + 1)))

// Longest line written, without the terminating zero.
inline constexpr int kDebugLogLineMax = 2047;

// Writes the formatted text as it is (callers end lines with "\n"), cut to
// kDebugLogLineMax characters; a cut line keeps its line end.
void DebugLog(const char *format, ...) MORVANE_PRINTF(1);

// One failure report: "Assert: " followed by the message and a line end.
void Assert(const char *format, ...) MORVANE_PRINTF(1);

// Opens "debug.log" for appending; does nothing when already open.
void OpenDebugLog();
void CloseDebugLog();
bool IsDebugLogOpen();
