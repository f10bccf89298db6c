#pragma once
// The persistent key-value store that keeps saved progress and the rating
// prompt's counters.
//
// Values live in memory; flush() writes the whole store as one readable JSON
// file carrying a generation number and a checksum over its format, generation
// and values, so that no damaged byte can make an older copy look newer. Files
// of the earlier format, whose checksum covers the values only, still load; a
// copy in the current format outranks them, and the next flush rewrites them.
// The generation stops at its largest value instead of wrapping. A flush
// writes "<file>.tmp", syncs it, moves the current file to "<file>.bak",
// renames the tmp into place and syncs the directory. Whatever step fails or
// wherever the process dies, a complete copy stays on disk, and loading takes
// the newest valid one among the current file, the backup and a leftover tmp.
// Loading reads only regular files of bounded size, never through a link;
// anything else at one of the three names (a directory, a FIFO, a link, a
// device) is a damaged copy. Loading changes no file; the next flush moves a
// damaged current file aside to "<file>.corrupt" and clears whatever stands at
// the backup's or the tmp's name, and the tmp is always created afresh.
//
// Reading a key as another type than it was stored with: integers, booleans
// and doubles convert among themselves (a boolean is 0 or 1, any non-zero
// number is true, a double read as an integer truncates toward zero and gives
// the default outside the 32-bit range); texts never convert to or from
// numbers. Missing keys give the default.
//
// Keep one instance per file: the store remembers what its own flushes left on
// disk and does not expect other writers.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace eng {

class FileOps;

class KeyValueStore {
public:
    // Loading refuses larger files, so a flush refuses to write one.
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    // Loads the newest valid copy under directory/fileName, or starts empty.
    // ops defaults to the real file system and must outlive the store.
    explicit KeyValueStore(std::string directory, std::string fileName = "progress.store", FileOps* ops = nullptr);

    // Keys are any valid UTF-8; a set with another key is refused and reported
    // through lastError().
    int getInteger(const std::string& key, int def = 0) const;
    void setInteger(const std::string& key, int value);
    bool getBool(const std::string& key, bool def = false) const;
    void setBool(const std::string& key, bool value);
    // Texts are bytes; any UTF-8 is kept as written, other bytes are kept too
    // (hex-encoded in the file).
    std::string getString(const std::string& key, const std::string& def = "") const;
    void setString(const std::string& key, const std::string& value);
    double getDouble(const std::string& key, double def = 0.0) const;
    // A NaN or infinity cannot be saved: the key becomes missing.
    void setDouble(const std::string& key, double value);
    bool contains(const std::string& key) const;

    // Writes the whole store to disk; true once it is durable. On false the
    // values stay in memory and the previous copy on disk stays loadable; a
    // later successful flush writes everything. A failed flush says why in the
    // debug log, as loading does when it meets a damaged copy or takes another
    // copy than the current file.
    bool flush();

    struct Entry {
        enum class Type { Integer, Bool, String, Double };
        std::string key;
        Type type = Type::Integer;
        long long i = 0;
        bool b = false;
        std::string s;
        double d = 0.0;
    };
    // Every key with its type and value, in key order (bytewise).
    std::vector<Entry> entries() const;

    const std::string& path() const { return path_; }
    // The last problem with loading, flushing or a refused value, for the
    // debug log; empty after a clean load or a successful flush.
    std::string lastError() const { return lastError_; }

private:
    using Value = std::variant<int, bool, std::string, double>;  // in Entry::Type order
    enum class Copy : unsigned char { Missing, Corrupt, Valid };
    struct FileState {
        Copy copy = Copy::Missing;
        int format = 0;
        std::uint64_t generation = 0;
    };
    static bool newer(const FileState& a, const FileState& b);

    void load();
    bool save();
    void put(const std::string& key, Value value);
    const Value* find(const std::string& key) const;
    bool newerThanOthers(const FileState& s, const FileState& a, const FileState& b) const;
    bool fail(const char* action, const std::string& file);
    bool moveCurrentToBackup();
    void setCorruptAside();
    void discardTemp();

    std::string directory_;
    std::string path_;
    std::string backupPath_;
    std::string tempPath_;
    FileOps* ops_;
    std::map<std::string, Value> values_;
    // What this store knows of its three files, kept up to date by its own flushes.
    FileState current_, backup_, temp_;
    std::uint64_t generation_ = 0;  // highest generation seen or written
    bool clean_ = false;            // memory equals a durable current file
    std::string lastError_;
};

}  // namespace eng
