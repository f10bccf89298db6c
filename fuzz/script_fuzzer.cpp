// Arbitrary bytes as a headless-player script. A whole script and the same text line by
// line must agree: the same commands, or the same first bad line.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream whole(text);
    const df::player::ScriptResult script = df::player::parseScript(whole);

    std::istringstream lines(text);
    std::string line;
    size_t commands = 0;
    int n = 0;
    std::optional<df::player::ScriptError> error;
    // Stops at the first bad line, since the whole-script parse reports a single error. Lines
    // count from 1, and one that gives neither a command nor an error still advances n.
    while (!error && std::getline(lines, line)) {
        df::player::LineResult r = df::player::parseLine(line, ++n);
        if (r.command && r.error) std::abort();
        if (r.error) error = r.error;
        if (r.command) {
            // The size test comes first to keep the index in range. Bodies are compared by kind
            // only, not by their arguments.
            if (commands >= script.commands.size() || script.commands[commands].line != n ||
                script.commands[commands].body.index() != r.command->body.index())
                std::abort();
            ++commands;
        }
    }
    // Past this line both hold an error or neither does, so the next one may read script.error.
    if (bool(error) != bool(script.error)) std::abort();
    if (error && (error->line != script.error->line || error->message != script.error->message)) std::abort();
    // Catches surplus commands; those before a bad line must still be in the result.
    if (commands != script.commands.size()) std::abort();
    for (const df::player::Command& c : script.commands) {
        if (const auto* d = std::get_if<df::player::cmd::Drag>(&c.body); d && d->points.size() < 2) std::abort();
        if (const auto* t = std::get_if<df::player::cmd::Touch>(&c.body);
            t && (t->finger < 0 || t->finger > df::player::kMaxFinger))
            std::abort();
        // Written as a negated range so that NaN, for which both comparisons are false, aborts
        // too.
        if (const auto* a = std::get_if<df::player::cmd::Advance>(&c.body);
            a && !(a->seconds >= 0 && a->seconds <= df::player::kMaxAdvanceSeconds))
            std::abort();
    }
    return 0;
}
