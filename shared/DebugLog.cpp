/*
 * Formats messages into fixed buffers and sends them to the log file and the debugger output.
 * DebugLog and Assert each build one line and hand it to WriteLine, which writes to the file only
 * between a successful OpenDebugLog and CloseDebugLog; the debugger output gets the line either
 * way.
 */
#include "shared/DebugLog.h"

#include "os/Debugger.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace {

std::FILE *g_DebugLogFile = nullptr;
bool g_DebugLogOpen = false;

// Formats into buffer, cutting to kDebugLogLineMax characters. A cut text that
// was meant to end its line gets its line end back, so one message stays one line.
std::string_view FormatLine(char (&buffer)[kDebugLogLineMax + 1], const char *format, va_list args) {
    // vsnprintf returns the length the whole text needs, not the length written, so a result above
    // kDebugLogLineMax means the text was cut.
    int wanted = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (wanted < 0)
        return {};
    if (wanted <= kDebugLogLineMax)
        return {buffer, static_cast<std::size_t>(wanted)};
    std::size_t formatLength = std::string_view(format).size();
    // The format is tested, not the text, because the cut has already removed the end of the text.
    if (formatLength > 0 && format[formatLength - 1] == '\n')
        buffer[kDebugLogLineMax - 1] = '\n';
    return {buffer, kDebugLogLineMax};
}

void WriteLine(std::string_view line) {
    if (g_DebugLogOpen && g_DebugLogFile) {
        std::fwrite(line.data(), 1, line.size(), g_DebugLogFile);
        // Flushing each line keeps it in the file even if the program dies right after.
        std::fflush(g_DebugLogFile);
    }
    os::OutputDebugString(line);
}

} // namespace

void DebugLog(const char *format, ...) {
    static char buffer[kDebugLogLineMax + 1];
    va_list args;
    va_start(args, format);
    std::string_view line = FormatLine(buffer, format, args);
    va_end(args);
    WriteLine(line);
}

void Assert(const char *format, ...) {
    static constexpr std::string_view kPrefix = "Assert: ";
    static char buffer[kDebugLogLineMax + 1];
    std::copy(kPrefix.begin(), kPrefix.end(), buffer);
    // The message is cut so that prefix, message and line end fit in one line.
    char *message = buffer + kPrefix.size();
    // The prefix takes 8 characters, so room is 2047 - 8 - 1 = 2038. A full message then puts the
    // line end at index 2046 and the zero at 2047, the last byte of the buffer.
    const std::size_t room = kDebugLogLineMax - kPrefix.size() - 1;
    va_list args;
    va_start(args, format);
    int wanted = std::vsnprintf(message, room + 1, format, args);
    va_end(args);
    std::size_t length = wanted < 0 ? 0 : std::min(static_cast<std::size_t>(wanted), room);
    message[length] = '\n';
    message[length + 1] = '\0';
    WriteLine({buffer, kPrefix.size() + length + 1});
}

void OpenDebugLog() {
    if (g_DebugLogOpen)
        return;
    g_DebugLogFile = std::fopen("debug.log", "a");
    // A failed open leaves g_DebugLogOpen false, so a later call tries again.
    if (!g_DebugLogFile) {
        os::OutputDebugString("Warning: Can't open 'debug.log' for output (read only?)\n");
        return;
    }
    g_DebugLogOpen = true;
}

void CloseDebugLog() {
    g_DebugLogOpen = false;
    if (g_DebugLogFile) {
        std::fclose(g_DebugLogFile);
        g_DebugLogFile = nullptr;
    }
}

bool IsDebugLogOpen() {
    return g_DebugLogOpen;
}
