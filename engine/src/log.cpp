/*
 * Formats printf-style messages and passes each as one line to the installed sink, or to stderr
 * when none is set. logOnce also remembers its keys until resetLogOnce() clears them.
 */
#include "eng/log.h"

#include <cstdarg>
#include <cstdio>
#include <unordered_set>

namespace eng {

namespace {
LogSink& sink() {
    static LogSink s;
    return s;
}
std::unordered_set<std::string>& seen() {
    static std::unordered_set<std::string> s;
    return s;
}

void emit(const char* format, va_list args) {
    char buffer[1024];
    // Text beyond 1023 characters is cut off.
    vsnprintf(buffer, sizeof buffer, format, args);
    std::string line(buffer);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    if (sink()) {
        sink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}
}  // namespace

void setLogSink(LogSink s) { sink() = std::move(s); }

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(format, args);
    va_end(args);
}

void logOnce(const std::string& key, const char* format, ...) {
    // Only the key decides; a repeat with different text is dropped.
    if (!seen().insert(key).second) return;
    va_list args;
    va_start(args, format);
    emit(format, args);
    va_end(args);
}

void resetLogOnce() { seen().clear(); }

}  // namespace eng
