#pragma once
// The debug log: printf-style lines that a backend can capture.
#include <functional>
#include <string>

namespace eng {

using LogSink = std::function<void(const std::string& line)>;

// The current context's sink receives each line without a trailing newline. With no sink,
// lines go to stderr. The context's description sets the first sink.
void setLogSink(LogSink sink);
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs a message only the first time that key is seen, e.g. one line per missing file.
void logOnce(const std::string& key, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace eng
