#include "eng/log.h"

#include <cstdarg>
#include <cstdio>

#include "core/context_impl.h"

namespace eng {

namespace {

// Lines logged with no context current (before the first, or during the last one's end)
// go to standard error.
void emit(const char* format, va_list args) {
    char buffer[1024];
    vsnprintf(buffer, sizeof buffer, format, args);
    std::string line(buffer);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    Context* c = currentContext();
    if (c && c->logSink()) {
        c->logSink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}
}  // namespace

void setLogSink(LogSink s) {
    if (!s && !currentContext()) return;  // nothing to undo
    context().logSink() = std::move(s);
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(format, args);
    va_end(args);
}

void logOnce(const std::string& key, const char* format, ...) {
    if (!context().loggedOnce().insert(key).second) return;
    va_list args;
    va_start(args, format);
    emit(format, args);
    va_end(args);
}

}  // namespace eng
