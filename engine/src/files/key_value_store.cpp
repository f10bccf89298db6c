#include "eng/key_value_store.h"

#include <zlib.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <tuple>
#include <utility>

#include "eng/backend/file_ops.h"
#include "eng/log.h"
#include "eng/utf8.h"

namespace eng {

namespace {

using json = nlohmann::json;
using Value = std::variant<int, bool, std::string, double>;

// Format 1 checksummed only the values; files in it still load, and the next flush
// rewrites them in format 2, whose checksum also covers the format and the generation.
constexpr int kLegacyFormat = 1;
constexpr int kFormat = 2;
constexpr std::uint64_t kLastGeneration = UINT64_MAX;

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool bytesOf(const std::string& hex, std::string& out) {
    if (hex.size() % 2 != 0) return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (std::size_t k = 0; k < hex.size(); k += 2) {
        const int a = hexDigit(hex[k]);
        const int b = hexDigit(hex[k + 1]);
        if (a < 0 || b < 0) return false;
        out += static_cast<char>(a * 16 + b);
    }
    return true;
}

std::string checksum(const std::string& text) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        const uInt n = left > (1u << 30) ? (1u << 30) : static_cast<uInt>(left);
        crc = crc32(crc, p, n);
        p += n;
        left -= n;
    }
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08lx", static_cast<unsigned long>(crc & 0xffffffffUL));
    return buffer;
}

json encodeValue(const Value& v) {
    switch (v.index()) {
        case 0: return {{"int", std::get<int>(v)}};
        case 1: return {{"bool", std::get<bool>(v)}};
        case 2: {
            const auto& s = std::get<std::string>(v);
            if (validUtf8(s)) return {{"string", s}};
            return {{"bytes", hexOf(s)}};
        }
        default: return {{"double", std::get<double>(v)}};
    }
}

bool decodeValue(const json& j, Value& out) {
    if (!j.is_object() || j.size() != 1) return false;
    const auto member = j.begin();
    const std::string& tag = member.key();
    const json& v = member.value();
    if (tag == "int") {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(INT_MAX)) return false;
            out = static_cast<int>(u);
            return true;
        }
        if (!v.is_number_integer()) return false;
        const auto i = v.get<std::int64_t>();
        if (i < INT_MIN || i > INT_MAX) return false;
        out = static_cast<int>(i);
        return true;
    }
    if (tag == "bool") {
        if (!v.is_boolean()) return false;
        out = v.get<bool>();
        return true;
    }
    if (tag == "string") {
        if (!v.is_string()) return false;
        out = v.get<std::string>();
        return true;
    }
    if (tag == "bytes") {
        std::string bytes;
        if (!v.is_string() || !bytesOf(v.get<std::string>(), bytes)) return false;
        out = std::move(bytes);
        return true;
    }
    if (tag == "double") {
        if (!v.is_number()) return false;
        const double d = v.get<double>();
        if (!std::isfinite(d)) return false;
        out = d;
        return true;
    }
    return false;
}

// What the format 2 checksum covers: the compact dump of the file without its "check".
std::string sealedText(std::uint64_t generation, const std::string& valuesDump) {
    return "{\"format\":" + std::to_string(kFormat) + ",\"generation\":" + std::to_string(generation) +
           ",\"values\":" + valuesDump + "}";
}

struct Decoded {
    int format = 0;
    std::uint64_t generation = 0;
    std::map<std::string, Value> values;
    std::size_t dropped = 0;  // entries of a kind this build cannot hold
};

// Empty when text is a complete store file; otherwise why it is not.
std::string decode(const std::string& text, Decoded& out) {
    const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return text.empty() ? "empty file" : "not valid JSON (truncated?)";
    if (!doc.is_object()) return "not a store file";
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_number_integer()) return "no format number";
    if (*format != kFormat && *format != kLegacyFormat) return "unsupported format " + format->dump();
    const auto generation = doc.find("generation");
    if (generation == doc.end() || !generation->is_number_unsigned()) return "no generation";
    const auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) return "no values";
    const auto check = doc.find("check");
    if (check == doc.end() || !check->is_string()) return "no checksum";
    // Entries are flat; checking that first also bounds the depth the
    // recursive dump below can reach on a hostile file.
    for (const auto& entry : *values) {
        if (!entry.is_object()) return "malformed values";
        for (const auto& member : entry) {
            if (member.is_structured()) return "malformed values";
        }
    }
    out.format = format->get<int>();
    out.generation = generation->get<std::uint64_t>();
    try {
        const std::string dump = values->dump();
        const std::string covered = out.format == kFormat ? sealedText(out.generation, dump) : dump;
        if (checksum(covered) != check->get<std::string>()) return "checksum mismatch";
    } catch (const std::exception&) {
        return "not valid JSON";
    }
    for (const auto& [key, entry] : values->items()) {
        Value v;
        if (decodeValue(entry, v)) {
            out.values.emplace(key, std::move(v));
        } else {
            ++out.dropped;
        }
    }
    return {};
}

std::string serialise(std::uint64_t generation, const std::map<std::string, Value>& values) {
    // The checksum covers the compact dump of "values" (within the sealed text),
    // which a reader rebuilds from whatever layout the file has. That dump is
    // '{' key ':' value, ... '}' with keys in order, so it is assembled from the
    // same pieces as the lines.
    std::string canonical = "{";
    std::string lines;
    for (const auto& [key, v] : values) {
        std::string piece = json(key).dump();
        piece += ':';
        piece += encodeValue(v).dump();
        if (canonical.size() > 1) {
            canonical += ',';
            lines += ',';
        }
        canonical += piece;
        lines += "\n    ";
        lines += piece;
    }
    canonical += '}';
    std::string out = "{\n  \"format\": " + std::to_string(kFormat) +
                      ",\n  \"generation\": " + std::to_string(generation) + ",\n  \"values\": {";
    out += lines;
    out += values.empty() ? "}" : "\n  }";
    out += ",\n  \"check\": \"" + checksum(sealedText(generation, canonical)) + "\"\n}\n";
    return out;
}

// Why a copy could not be read, while errno still says why a read failed.
std::string unreadable(FileOps::ReadResult read) {
    switch (read) {
        case FileOps::ReadResult::NotAFile: return "not a regular file";
        case FileOps::ReadResult::TooLarge:
            return "larger than " + std::to_string(KeyValueStore::kMaxFileBytes) + " bytes";
        default: return std::string("unreadable: ") + std::strerror(errno);
    }
}

std::string dirOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool sameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    if (const double* d = std::get_if<double>(&a)) {
        return std::bit_cast<std::uint64_t>(*d) == std::bit_cast<std::uint64_t>(std::get<double>(b));
    }
    return a == b;
}

}  // namespace

KeyValueStore::KeyValueStore(std::string directory, std::string fileName, FileOps* ops)
    : ops_(ops ? ops : &FileOps::posix()) {
    if (directory.empty()) directory = ".";
    if (fileName.empty()) fileName = "progress.store";
    path_ = directory.back() == '/' ? directory + fileName : directory + "/" + fileName;
    directory_ = dirOf(path_);
    backupPath_ = path_ + ".bak";
    tempPath_ = path_ + ".tmp";
    load();
}

void KeyValueStore::load() {
    struct Slot {
        const std::string& path;
        FileState& state;
    };
    const Slot slots[] = {{path_, current_}, {backupPath_, backup_}, {tempPath_, temp_}};
    std::string problems;
    auto note = [&](const std::string& path, const std::string& why) {
        if (!problems.empty()) problems += "; ";
        problems += path + ": " + why;
    };

    Decoded decoded[3];
    for (std::size_t k = 0; k < 3; ++k) {
        const Slot& slot = slots[k];
        slot.state = {};
        std::string text;
        const FileOps::ReadResult read = ops_->readFile(slot.path, kMaxFileBytes, text);
        if (read == FileOps::ReadResult::Missing) continue;
        slot.state.copy = Copy::Corrupt;
        if (read != FileOps::ReadResult::Read) {
            note(slot.path, unreadable(read));
            continue;
        }
        const std::string why = decode(text, decoded[k]);
        if (!why.empty()) {
            note(slot.path, why);
            continue;
        }
        slot.state = {Copy::Valid, decoded[k].format, decoded[k].generation};
        if (decoded[k].generation > generation_) generation_ = decoded[k].generation;
    }
    // The earlier writer never left a backup newer than the current file, so a
    // higher generation in such a pair is damage that its checksum could not see.
    if (current_.copy == Copy::Valid && backup_.copy == Copy::Valid && current_.format == kLegacyFormat &&
        backup_.format == kLegacyFormat && backup_.generation > current_.generation) {
        note(backupPath_,
             "generation " + std::to_string(backup_.generation) + " above the current file's, taken as older");
        backup_.generation = current_.generation;
    }

    const Slot* chosen = nullptr;
    std::size_t chosenIndex = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        // Ties go to the earlier slot: current, then backup.
        if (slots[k].state.copy == Copy::Valid && (!chosen || newer(slots[k].state, chosen->state))) {
            chosen = &slots[k];
            chosenIndex = k;
        }
    }
    Decoded& best = decoded[chosenIndex];

    if (chosen) {
        values_ = std::move(best.values);
        if (best.dropped > 0) note(chosen->path, std::to_string(best.dropped) + " unusable values skipped");
        clean_ = chosen == &slots[0] && best.dropped == 0;
    }
    const std::string loaded =
        chosen ? "loaded " + chosen->path + " (generation " + std::to_string(chosen->state.generation) + ")"
               : std::string("no valid copy, starting empty");
    if (!problems.empty()) {
        lastError_ = problems + "; " + loaded;
        // What was loaded first, so that a long list of problems cannot cut it from the line.
        log("store: %s; %s", loaded.c_str(), problems.c_str());
    } else if (chosen && chosen != &slots[0]) {
        log("store: %s; %s", loaded.c_str(),
            (path_ + (current_.copy == Copy::Missing ? ": missing" : ": older")).c_str());
    }
}

// A copy in the current format outranks any in the legacy one, whose generation
// no checksum covers; only then does the generation count.
bool KeyValueStore::newer(const FileState& a, const FileState& b) {
    return std::tie(a.format, a.generation) > std::tie(b.format, b.generation);
}

bool KeyValueStore::newerThanOthers(const FileState& s, const FileState& a, const FileState& b) const {
    return (a.copy != Copy::Valid || newer(s, a)) && (b.copy != Copy::Valid || newer(s, b));
}

bool KeyValueStore::fail(const char* action, const std::string& file) {
    const int error = errno;
    lastError_ = std::string(action) + " " + file + " failed: " + (error ? std::strerror(error) : "unknown error");
    return false;
}

// Keeps a damaged current file for diagnosis; if that fails the rename of the
// new copy replaces it, which is just as safe. An earlier damaged copy there
// (a directory, say) gives way to this one, as a file would.
void KeyValueStore::setCorruptAside() {
    const std::string aside = path_ + ".corrupt";
    if (ops_->rename(path_, aside) || (ops_->removeAny(aside) && ops_->rename(path_, aside))) current_ = {};
}

// Removes this flush's unfinished tmp so that the disk shows the outcome the
// caller was told, and a full disk gets its space back.
void KeyValueStore::discardTemp() {
    if (ops_->remove(tempPath_)) temp_ = {};
}

// The backup must keep the newest copy before the one being written. Whatever
// stands at the backup's name when it is not a valid copy is ours to clear.
bool KeyValueStore::moveCurrentToBackup() {
    if (backup_.copy != Copy::Valid) {
        if (!ops_->removeAny(backupPath_)) return fail("clearing", backupPath_);
        backup_ = {};
    }
    if (!ops_->rename(path_, backupPath_)) {
        const bool result = fail("renaming", path_);
        backup_ = {Copy::Corrupt, 0, 0};  // no longer known; the next attempt clears it first
        return result;
    }
    backup_ = current_;
    current_ = {};
    return true;
}

bool KeyValueStore::flush() {
    if (clean_) return true;
    if (save()) return true;
    log("store: not saved: %s", lastError_.c_str());
    return false;
}

bool KeyValueStore::save() {
    FileOps& ops = *ops_;
    if (!ops.makeDirs(directory_)) return fail("creating directory", directory_);

    // A crash after writing a tmp but before renaming it leaves the newest
    // copy there; finish that flush before a new tmp overwrites it. The tmp
    // may have been cut short of its sync, so sync it first.
    if (temp_.copy == Copy::Valid && newerThanOthers(temp_, current_, backup_)) {
        if (!ops.syncFile(tempPath_)) return fail("syncing", tempPath_);
        if (current_.copy == Copy::Valid) {
            if (!moveCurrentToBackup()) return false;
        } else if (current_.copy == Copy::Corrupt) {
            setCorruptAside();
        }
        if (!ops.rename(tempPath_, path_)) return fail("renaming", tempPath_);
        current_ = temp_;
        temp_ = {};
    }

    // Every attempt takes a new generation, so it outranks anything an earlier
    // failed attempt may have left. At the last one it stays there rather than
    // wrap below the copies on disk; ties go to the current file, which each
    // flush replaces last.
    if (generation_ < kLastGeneration) ++generation_;
    const std::uint64_t generation = generation_;
    std::string text;
    try {
        text = serialise(generation, values_);
    } catch (const std::exception& e) {
        lastError_ = std::string("encoding the store failed: ") + e.what();
        return false;
    }
    // A copy that loading would refuse is no copy at all.
    if (text.size() > kMaxFileBytes) {
        lastError_ = "the store takes " + std::to_string(text.size()) + " bytes, more than the " +
                     std::to_string(kMaxFileBytes) + " a load accepts";
        return false;
    }

    // The tmp is created afresh, never through a link, after whatever stands at
    // its name (a stale tmp, a directory, a link) is cleared.
    if (!ops.removeAny(tempPath_)) return fail("clearing", tempPath_);
    temp_ = {};
    auto abandon = [&](const char* action, const std::string& file) {
        const bool result = fail(action, file);
        discardTemp();
        return result;
    };
    if (!ops.writeFile(tempPath_, text)) {
        temp_ = {Copy::Corrupt, 0, 0};
        return abandon("writing", tempPath_);
    }
    temp_ = {Copy::Valid, kFormat, generation};
    if (!ops.syncFile(tempPath_)) return abandon("syncing", tempPath_);

    // A current file older than the backup can only come from outside; it is
    // simply replaced.
    if (current_.copy == Copy::Valid && (backup_.copy != Copy::Valid || !newer(backup_, current_))) {
        if (!moveCurrentToBackup()) {
            discardTemp();
            return false;
        }
    } else if (current_.copy == Copy::Corrupt) {
        setCorruptAside();
    }
    if (!ops.rename(tempPath_, path_)) return abandon("renaming", tempPath_);
    current_ = temp_;
    temp_ = {};

    // The new copy is in place but only durable once the directory is.
    if (!ops.syncDir(directory_)) return fail("syncing directory", directory_);
    clean_ = true;
    lastError_.clear();
    return true;
}

void KeyValueStore::put(const std::string& key, Value value) {
    if (!validUtf8(key)) {
        lastError_ = "refused a key that is not valid UTF-8 (hex " + hexOf(key) + ")";
        return;
    }
    const auto it = values_.find(key);
    if (it != values_.end()) {
        if (sameValue(it->second, value)) return;
        it->second = std::move(value);
    } else {
        values_.emplace(key, std::move(value));
    }
    clean_ = false;
}

const KeyValueStore::Value* KeyValueStore::find(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

int KeyValueStore::getInteger(const std::string& key, int def) const {
    const Value* v = find(key);
    if (!v) return def;
    if (const int* i = std::get_if<int>(v)) return *i;
    if (const bool* b = std::get_if<bool>(v)) return *b ? 1 : 0;
    if (const double* d = std::get_if<double>(v)) {
        // Truncation toward zero, like the cast a caller would write.
        if (*d > -2147483649.0 && *d < 2147483648.0) return static_cast<int>(*d);
    }
    return def;
}

bool KeyValueStore::getBool(const std::string& key, bool def) const {
    const Value* v = find(key);
    if (!v) return def;
    if (const bool* b = std::get_if<bool>(v)) return *b;
    if (const int* i = std::get_if<int>(v)) return *i != 0;
    if (const double* d = std::get_if<double>(v)) return *d != 0.0;
    return def;
}

std::string KeyValueStore::getString(const std::string& key, const std::string& def) const {
    const Value* v = find(key);
    if (const std::string* s = v ? std::get_if<std::string>(v) : nullptr) return *s;
    return def;
}

double KeyValueStore::getDouble(const std::string& key, double def) const {
    const Value* v = find(key);
    if (!v) return def;
    if (const double* d = std::get_if<double>(v)) return *d;
    if (const int* i = std::get_if<int>(v)) return *i;
    if (const bool* b = std::get_if<bool>(v)) return *b ? 1.0 : 0.0;
    return def;
}

void KeyValueStore::setInteger(const std::string& key, int value) { put(key, value); }
void KeyValueStore::setBool(const std::string& key, bool value) { put(key, value); }
void KeyValueStore::setString(const std::string& key, const std::string& value) { put(key, value); }

void KeyValueStore::setDouble(const std::string& key, double value) {
    if (std::isfinite(value)) {
        put(key, value);
        return;
    }
    if (values_.erase(key) > 0) clean_ = false;
    lastError_ = "non-finite value for \"" + key + "\" not kept";
}

bool KeyValueStore::contains(const std::string& key) const { return values_.count(key) > 0; }

std::vector<KeyValueStore::Entry> KeyValueStore::entries() const {
    std::vector<Entry> out;
    out.reserve(values_.size());
    for (const auto& [key, v] : values_) {
        Entry e;
        e.key = key;
        e.type = static_cast<Entry::Type>(v.index());
        switch (v.index()) {
            case 0: e.i = std::get<int>(v); break;
            case 1: e.b = std::get<bool>(v); break;
            case 2: e.s = std::get<std::string>(v); break;
            default: e.d = std::get<double>(v); break;
        }
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace eng
