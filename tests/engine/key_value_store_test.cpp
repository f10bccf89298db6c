/*
 * Exercises a key-value store that saves to disk, and the POSIX file layer under it, against real
 * files in throwaway directories. Most store tests set values, flush, open a second store on the
 * same directory and compare the two contents as plain maps. The files involved are progress.store
 * with its .bak, .tmp and .corrupt neighbours, which tests edit, swap or damage to see which copy
 * a load picks. Fault tests first record the changing file calls of one clean flush, then repeat
 * that flush once per call with that call failing or the process seeming to die there. The last
 * test does it for real: it forks a writer and kills it at random moments.
 */
#include "eng/key_value_store.h"
#include "eng/backend/file_ops.h"
#include "eng/log.h"
#include "store_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;
using eng::FileOps;
using eng::KeyValueStore;
using json = nlohmann::json;

using V = std::variant<int, bool, std::string, double>;
using Values = std::map<std::string, V>;

// Owns one fresh directory and removes it with all its content when the object goes, so each test,
// or each case that makes its own, starts from an empty place.
class TempDir {
public:
    TempDir() {
        std::string pattern = ::testing::TempDir() + "kvstore-XXXXXX";
        // mkdtemp writes the final name over the X's in the string's own buffer, so the path may
        // only be taken after the call.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() {
        // The overload with an error code does not throw on a file system error, which matters
        // because a destructor that throws ends the program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // A copy would be a second owner of the same directory, and the first of the two to go would
    // delete it under the other.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

// The debug log's lines while it lives.
class LogCapture {
public:
    // The sink holds a pointer to this object, so the object has to stay where it is and be
    // destroyed before anything logs again through a dead pointer. That is also why copying is
    // off.
    LogCapture() {
        eng::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    // The sink that was set before is not remembered, so captures must not be nested: the inner
    // one would end the outer one's capture too.
    ~LogCapture() { eng::setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines;
};

// Sets each value through the setter of its own type. Keys of the store that are not in the map
// stay as they are, which is why tests often expect merged(old, new) and not just the new map.
void put(KeyValueStore& store, const Values& values) {
    for (const auto& [key, v] : values) {
        // The cases follow the order of the alternatives in V: 0 int, 1 bool, 2 string, 3 double.
        // Reordering V means reordering these as well.
        switch (v.index()) {
            case 0: store.setInteger(key, std::get<int>(v)); break;
            case 1: store.setBool(key, std::get<bool>(v)); break;
            case 2: store.setString(key, std::get<std::string>(v)); break;
            default: store.setDouble(key, std::get<double>(v)); break;
        }
    }
}

// Turns the store's entries into a map for comparison. Two variants are equal only if they hold
// the same alternative, so an integer 1 that came back as true or as 1.0 makes a test fail.
Values valuesOf(const KeyValueStore& store) {
    Values out;
    for (const auto& e : store.entries()) {
        switch (e.type) {
            case KeyValueStore::Entry::Type::Integer: out[e.key] = static_cast<int>(e.i); break;
            case KeyValueStore::Entry::Type::Bool: out[e.key] = e.b; break;
            case KeyValueStore::Entry::Type::String: out[e.key] = e.s; break;
            case KeyValueStore::Entry::Type::Double: out[e.key] = e.d; break;
        }
    }
    return out;
}

// The first map is taken by value, so the caller's stays unchanged; where both have a key, the
// second map wins.
Values merged(Values base, const Values& over) {
    for (const auto& [k, v] : over) base[k] = v;
    return base;
}

// The values a single store file holds on its own, or nothing when it is
// missing or not a valid copy.
std::optional<Values> fileValues(const std::string& path) {
    // The file is copied alone into an empty directory before it is opened. Opened in place, a
    // damaged file could be covered up by a valid .bak or .tmp beside it. Any load error gives
    // nothing, even one that concerns a single skipped entry.
    if (!fs::exists(path)) return std::nullopt;
    TempDir scratch;
    fs::copy_file(path, scratch.path + "/progress.store");
    KeyValueStore store(scratch.path);
    if (!store.lastError().empty()) return std::nullopt;
    return valuesOf(store);
}

// Progress as the game keeps it, at three moments.
Values progress1() {
    // Has at least one value of each type, among them zero, false and 0.0, which would look the
    // same as a missing key if only the getters were asked.
    return {{"GameRounds", 1},
            {"CurrentLevel", 1},
            {"HighScore", 0},
            {"Life", 10},
            {"InfiniteLife", false},
            {"TimerBonus", true},
            {"kAppiraterFirstUseDate", std::string("1718000000")},
            {"kAppiraterReminderRequestDate", 0.0}};
}
// Each stage keeps every key of the one before, so putting a later stage into a store that holds
// an earlier one gives exactly the later stage.
Values progress2() { return merged(progress1(), {{"GameRounds", 2}, {"HighScore", 1250}}); }
Values progress3() { return merged(progress2(), {{"GameRounds", 3}, {"TotalCoins", 48}, {"kAppiraterUseCount", 4}}); }

// Passes everything to the real file system, except for one scripted fault.
class ScriptedOps : public FileOps {
public:
    enum class Fault {
        None,
        FailStep,       // the target step fails, later steps work
        FullDisk,       // the target write stores half its data and fails, later steps work
        Crash,          // the process dies at the target step: nothing from it on happens
        CrashMidWrite,  // the process dies half way through the target write
    };

    // The position in this list is the step number that target refers to. Numbers count from the
    // creation of this object, or from the last time a test cleared the list.
    std::vector<std::string> steps;  // every changing call, in order
    // Step numbers start at 0, so -1 matches no call.
    int target = -1;
    Fault fault = Fault::None;
    // Empty until the fault strikes. It also serves as the mark that a simulated crash has
    // happened, see step().
    std::string failedStep;
    // Reads are not counted as steps, so a read failure is chosen by path and works independently
    // of target and fault.
    std::string unreadable;  // readFile of this path fails

    // Reads and exists() go on working after a simulated crash, since they change nothing on disk;
    // only calls that go through step() can be cut off.
    ReadResult readFile(const std::string& path, std::size_t maxBytes, std::string& out) override {
        if (path == unreadable) {
            errno = EIO;
            return ReadResult::Failed;
        }
        return real().readFile(path, maxBytes, out);
    }
    bool exists(const std::string& path) override { return real().exists(path); }
    // Passes step() a second action that really writes the first half of the data, so a fault in
    // mid-write leaves a short file behind: 301 bytes would leave 150.
    bool writeFile(const std::string& path, const std::string& data) override {
        return step(
            "writeFile", [&] { return real().writeFile(path, data); },
            [&] { real().writeFile(path, data.substr(0, data.size() / 2)); });
    }
    bool syncFile(const std::string& path) override {
        return step("syncFile", [&] { return real().syncFile(path); });
    }
    bool rename(const std::string& from, const std::string& to) override {
        return step("rename", [&] { return real().rename(from, to); });
    }
    bool syncDir(const std::string& dir) override {
        return step("syncDir", [&] { return real().syncDir(dir); });
    }
    bool makeDirs(const std::string& dir) override {
        return step("makeDirs", [&] { return real().makeDirs(dir); });
    }
    bool remove(const std::string& path) override {
        return step("remove", [&] { return real().remove(path); });
    }
    bool removeAny(const std::string& path) override {
        return step("removeAny", [&] { return real().removeAny(path); });
    }

private:
    static FileOps& real() { return FileOps::posix(); }

    // Every changing call comes through here. It is recorded first, even when it will fail, so the
    // numbering is the same as in a clean run up to the fault. The call then either fails or runs
    // perform, whose result is passed on.
    bool step(const char* name, const std::function<bool()>& perform, const std::function<void()>& half = {}) {
        const int index = static_cast<int>(steps.size());
        steps.push_back(name);
        // After a crash fault has struck, every later step fails without touching the disk.
        // FailStep and FullDisk do not count here, so the store can still clean up after them.
        // Setting fault back to None also ends the dead state.
        const bool dead = !failedStep.empty() && (fault == Fault::Crash || fault == Fault::CrashMidWrite);
        if (dead) {
            errno = EIO;
            return false;
        }
        if (index == target && fault != Fault::None) {
            failedStep = name;
            const bool partial = fault == Fault::FullDisk || fault == Fault::CrashMidWrite;
            // Only writeFile supplies a half action; another step hit by one of these faults would
            // simply fail.
            if (partial && half) half();
            // Set after the half write, because the real call may change errno itself.
            errno = partial ? ENOSPC : EIO;
            return false;
        }
        return perform();
    }
};

// The test framework builds a new fixture for every test, so no files carry over from one test to
// the next.
class KeyValueStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string file() const { return dir.path + "/progress.store"; }
};

// Uses the ends of each number range and values such as 0.1 that have no exact binary form, so a
// save that rounds or narrows shows up in the comparison.
TEST_F(KeyValueStoreTest, EveryTypeSurvivesANewInstance) {
    const Values values = {
        {"GameRounds", 3},
        {"min", INT_MIN},
        {"max", INT_MAX},
        {"zero", 0},
        {"InfiniteLife", true},
        {"off", false},
        {"kAppiraterFirstUseDate", std::string("1718000000")},
        {"kAppiraterReminderRequestDate", 1718000000.25},
        {"tenth", 0.1},
        {"huge", DBL_MAX},
        {"tiny", std::numeric_limits<double>::denorm_min()},
        {"negative", -1e-300},
        {"negativeZero", -0.0},
    };
    // None of these directories exists yet, so the flush has to create the whole chain.
    const std::string nested = dir.path + "/not/yet/there";
    {
        KeyValueStore store(nested);
        put(store, values);
        ASSERT_TRUE(store.flush()) << store.lastError();
    }
    KeyValueStore reopened(nested);
    EXPECT_EQ(reopened.lastError(), "");
    EXPECT_EQ(valuesOf(reopened), values);
    // -0.0 == 0.0 holds, so the map comparison above cannot see a lost sign. The default of 1.0
    // has no sign bit and makes a missing key fail here too.
    EXPECT_TRUE(std::signbit(reopened.getDouble("negativeZero", 1.0)));

    const auto entries = reopened.entries();
    EXPECT_TRUE(
        std::is_sorted(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key < b.key; }));

    // The file is plain JSON that a person can read and check.
    const json doc = json::parse(readTextFile(reopened.path()));
    // Each value is stored as an object whose single member names the type, which is how 3 and 3.0
    // or true and 1 stay apart in the file.
    EXPECT_EQ(doc["values"]["GameRounds"]["int"], 3);
    EXPECT_EQ(doc["values"]["kAppiraterFirstUseDate"]["string"], "1718000000");
}

// Without an explicit default the getters give 0, false, an empty text and 0.0. Asking for a
// missing key neither creates it nor counts as an error.
TEST_F(KeyValueStoreTest, MissingKeysGiveTheDefault) {
    KeyValueStore store(dir.path);
    EXPECT_FALSE(store.contains("GameRounds"));
    EXPECT_EQ(store.getInteger("GameRounds"), 0);
    EXPECT_EQ(store.getInteger("GameRounds", -7), -7);
    EXPECT_FALSE(store.getBool("InfiniteLife"));
    EXPECT_TRUE(store.getBool("InfiniteLife", true));
    EXPECT_EQ(store.getString("kAppiraterFirstUseDate"), "");
    EXPECT_EQ(store.getString("kAppiraterFirstUseDate", "none"), "none");
    EXPECT_EQ(store.getDouble("kAppiraterReminderRequestDate"), 0.0);
    EXPECT_EQ(store.getDouble("kAppiraterReminderRequestDate", 2.5), 2.5);
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(store.lastError(), "");
}

TEST_F(KeyValueStoreTest, ReadsConvertBetweenNumbersButNotTexts) {
    // Defaults that no conversion can produce, so a default shows as such.
    const int intDef = 77;
    const bool boolDef = true;
    const double doubleDef = 7.5;
    const std::string textDef = "default";
    struct Case {
        V stored;
        int asInt;
        bool asBool;
        double asDouble;
        std::string asText;
    };
    // A double read as an int drops its fraction first and is range-checked after that:
    // -2147483648.5 becomes -2147483648, which still fits, while -2147483649.0 and 3e9 do not and
    // give the default. As a bool, any number but zero is true. Texts convert to nothing, not even
    // "5" to 5, and numbers never convert to text.
    const Case cases[] = {
        {3, 3, true, 3.0, textDef},
        {0, 0, false, 0.0, textDef},
        {INT_MIN, INT_MIN, true, INT_MIN, textDef},
        {true, 1, true, 1.0, textDef},
        {false, 0, false, 0.0, textDef},
        {2.9, 2, true, 2.9, textDef},
        {-2.9, -2, true, -2.9, textDef},
        {0.0, 0, false, 0.0, textDef},
        {3e9, intDef, true, 3e9, textDef},
        {-2147483648.5, INT_MIN, true, -2147483648.5, textDef},
        {-2147483649.0, intDef, true, -2147483649.0, textDef},
        {std::string("5"), intDef, boolDef, doubleDef, "5"},
        {std::string(""), intDef, boolDef, doubleDef, ""},
    };
    for (const Case& c : cases) {
        KeyValueStore store(dir.path);
        // Every case writes the same key, so whatever the case before left under it is replaced.
        put(store, {{"k", c.stored}});
        SCOPED_TRACE(::testing::PrintToString(c.stored));
        EXPECT_EQ(store.getInteger("k", intDef), c.asInt);
        EXPECT_EQ(store.getBool("k", boolDef), c.asBool);
        EXPECT_EQ(store.getDouble("k", doubleDef), c.asDouble);
        EXPECT_EQ(store.getString("k", textDef), c.asText);
    }
}

// A key holds one value of one type, and the last setter decides both. After the change from 3 to
// "three" the old integer must be gone, which the default of -1 at the end shows.
TEST_F(KeyValueStoreTest, SettingAnotherTypeReplacesTheValue) {
    {
        KeyValueStore store(dir.path);
        store.setInteger("a", 3);
        store.setString("a", "three");
        store.setString("b", "x");
        store.setDouble("b", 0.5);
        ASSERT_TRUE(store.flush());
    }
    KeyValueStore reopened(dir.path);
    EXPECT_EQ(valuesOf(reopened), (Values{{"a", std::string("three")}, {"b", 0.5}}));
    EXPECT_EQ(reopened.getInteger("a", -1), -1);
}

TEST_F(KeyValueStoreTest, AnyTextSurvivesAsValueAndKey) {
    struct Case {
        std::string text;
        bool utf8;
    };
    // The text with a NUL inside gives its length, 3 + 1 + 6 = 10, because a std::string built
    // from a bare literal would stop at the NUL. The rows marked false are byte sequences that
    // UTF-8 forbids; the last of them is a three-byte character with its final byte missing.
    const Case cases[] = {
        {"", true},
        {"\"quoted\" and 'single'", true},
        {"back\\slash \\n not a newline", true},
        {"line\nbreak\r\nand\ttab", true},
        {std::string("nul\0inside", 10), true},
        {"\x01\x1f\x7f controls", true},
        {"Ünïcødé ✓ 🎲 中文", true},
        {"{\"looks\": [\"like\", \"json\"]}", true},
        {std::string(100000, 'z'), true},
        {"\xff\xfe raw", false},
        {"\xed\xa0\x80 surrogate", false},
        {"\xc0\x80 overlong", false},
        {"\xf4\x90\x80\x80 above U+10FFFF", false},
        {"cut \xe2\x9c", false},
    };
    // Any bytes are kept as a value; only UTF-8 works as a key.
    Values values;
    std::vector<std::string> refusedKeys;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        // Every text is used as a value under a plain key, and the valid ones also as a key whose
        // value is their row number, so two keys that got mixed up would show.
        values["value" + std::to_string(k)] = cases[k].text;
        if (cases[k].utf8) {
            values[cases[k].text] = static_cast<int>(k);
        } else {
            refusedKeys.push_back(cases[k].text);
        }
    }
    {
        KeyValueStore store(dir.path);
        put(store, values);
        for (const auto& key : refusedKeys) {
            // A refused key leaves the store without that key and with an error text, but the
            // flush below must still succeed and save everything else.
            store.setInteger(key, 1);
            EXPECT_FALSE(store.contains(key));
            EXPECT_NE(store.lastError(), "");
        }
        ASSERT_TRUE(store.flush()) << store.lastError();
    }
    KeyValueStore reopened(dir.path);
    EXPECT_EQ(reopened.lastError(), "");
    EXPECT_EQ(valuesOf(reopened), values);
}

TEST_F(KeyValueStoreTest, NonFiniteDoublesAreNotKept) {
    // JSON has no way to write NaN or the infinities as numbers.
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        KeyValueStore store(dir.path);
        store.setDouble("d", 1.5);
        // A value that cannot be kept removes the 1.5 that was there; it does not leave the old
        // value standing as if the call had never been made.
        store.setDouble("d", bad);
        EXPECT_FALSE(store.contains("d"));
        EXPECT_EQ(store.getDouble("d", 9.0), 9.0);
        EXPECT_NE(store.lastError(), "");
        ASSERT_TRUE(store.flush());
        // Opens a second store while the first is still alive, so this looks at what reached the
        // disk and not at the first store's memory.
        EXPECT_FALSE(KeyValueStore(dir.path).contains("d"));
    }
}

TEST_F(KeyValueStoreTest, ManyKeysSurvive) {
    Values values;
    for (int k = 0; k < 5000; ++k) {
        const std::string key = "key" + std::to_string(k);
        switch (k % 4) {
            // The largest product is 4996 * 7919 = 39563324, well inside an int.
            case 0: values[key] = k * 7919; break;
            case 1: values[key] = k % 3 == 0; break;
            case 2: values[key] = "text " + std::to_string(k); break;
            default: values[key] = k / 3.0; break;
        }
    }
    {
        KeyValueStore store(dir.path);
        put(store, values);
        ASSERT_TRUE(store.flush());
    }
    EXPECT_EQ(valuesOf(KeyValueStore(dir.path)), values);
}

TEST_F(KeyValueStoreTest, UnchangedStoreDoesNotTouchTheDisk) {
    ScriptedOps ops;
    KeyValueStore store(dir.path, "progress.store", &ops);
    put(store, progress1());
    ASSERT_TRUE(store.flush());
    // Forgets the steps of the first save, so that whatever is recorded from here on belongs to
    // the second flush.
    ops.steps.clear();
    put(store, progress1());  // the same values again
    EXPECT_TRUE(store.flush());
    EXPECT_TRUE(ops.steps.empty());

    // One changed value is enough to make the store write again, so the empty step list above is
    // not just a recorder that sees nothing.
    store.setInteger("GameRounds", 2);
    EXPECT_TRUE(store.flush());
    EXPECT_FALSE(ops.steps.empty());
}

// Writes progress1 then progress2: current holds progress2, the backup progress1.
void saveTwice(const std::string& dir) {
    // The function returns nothing because the ASSERT macros need that. A failed one leaves only
    // this function, and the calling test goes on.
    KeyValueStore store(dir);
    put(store, progress1());
    ASSERT_TRUE(store.flush());
    // These two flushes give generations 1 and 2, numbers that other tests count on, for instance
    // in the log lines they expect.
    put(store, progress2());
    ASSERT_TRUE(store.flush());
}

// Whatever is wrong with the current file, a load must give all of the backup, name the damaged
// file in its error, and let the next save go ahead without losing either the backup or the
// damaged bytes.
TEST_F(KeyValueStoreTest, DamagedCurrentFileFallsBackToTheBackup) {
    saveTwice(dir.path);
    const std::string good = readTextFile(file());
    const json doc = json::parse(good);
    struct Case {
        const char* name;
        // Runs inside the loop further down and returns the bytes to put in place of the current
        // file.
        std::function<std::string()> damaged;
        bool unreadable = false;
    };
    // Rows that end in dump() change the content and leave the old checksum, so the checksum has
    // to catch them. Rows that end in resealedStoreFile() are meant to get past it, so the rules
    // for format, generation and structure have to refuse them on their own.
    const Case cases[] = {
        {"truncated", [&] { return good.substr(0, good.size() / 2); }},
        {"cut before the last brace", [&] { return good.substr(0, good.rfind('}')); }},
        {"empty", [] { return std::string(); }},
        {"binary garbage", [] { return std::string("\0\xff\x13garbage", 10); }},
        {"value edited, checksum stale",
         [&] {
             json d = doc;
             d["values"]["GameRounds"]["int"] = 7;
             return d.dump();
         }},
        {"future format",
         [&] {
             json d = doc;
             // Other tests load files of format 1 and 2; 3 stands for a format still to come, and
             // such a file is treated like a damaged one.
             d["format"] = 3;
             return resealedStoreFile(d);
         }},
        {"generation edited, checksum stale",
         [&] {
             json d = doc;
             // Raises 2 to 4. A load that went by the highest number without checking the file
             // would prefer this copy.
             d["generation"] = d["generation"].get<std::uint64_t>() + 2;
             return d.dump(2);
         }},
        {"no generation",
         [&] {
             json d = doc;
             d.erase("generation");
             return resealedStoreFile(d);
         }},
        {"negative generation",
         [&] {
             json d = doc;
             d["generation"] = -3;
             return resealedStoreFile(d);
         }},
        {"values not an object",
         [&] {
             json d = doc;
             d["values"] = json::array({1, 2});
             return resealedStoreFile(d);
         }},
        {"nested entry",
         [&] {
             json d = doc;
             // Arrays inside an entry condemn the whole file, unlike an entry that merely has an
             // unsuitable value, which is skipped on its own.
             d["values"]["GameRounds"] = {{"int", json::array({json::array({1})})}};
             return resealedStoreFile(d);
         }},
        {"top level array", [] { return std::string("[1, 2, 3]"); }},
        {"unreadable", [&] { return good; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        saveTwice(d.path);
        const std::string current = d.path + "/progress.store";
        const std::string damaged = c.damaged();
        writeTextFile(current, damaged);

        ScriptedOps ops;
        // For this case the bytes on disk are perfectly good; only reading them fails.
        if (c.unreadable) ops.unreadable = current;
        KeyValueStore store(d.path, "progress.store", &ops);
        EXPECT_EQ(valuesOf(store), progress1());
        EXPECT_NE(store.lastError().find(current), std::string::npos) << store.lastError();

        // The next save keeps the valid backup and moves the damaged file aside.
        store.setInteger("HighScore", 99);
        ASSERT_TRUE(store.flush()) << store.lastError();
        EXPECT_EQ(valuesOf(KeyValueStore(d.path)), merged(progress1(), {{"HighScore", 99}}));
        // The backup must still be the copy that was loaded. Had the save moved the damaged file
        // there as usual, the only other valid copy would have been overwritten.
        EXPECT_EQ(fileValues(current + ".bak"), progress1());
        // Compares the bytes, so the damaged file must be kept exactly as it was found.
        EXPECT_EQ(readTextFile(current + ".corrupt"), damaged);
    }
}

// Whatever bit is flipped in the current file, the load must give one saved state in full, never a
// mixture or an invented value.
TEST_F(KeyValueStoreTest, AnySingleBitFlipGivesOneOfTheTwoSavedCopies) {
    saveTwice(dir.path);
    const std::string good = readTextFile(file());
    int fellBack = 0;
    for (std::size_t k = 0; k < good.size(); ++k) {
        std::string flipped = good;
        // One bit per byte, moving on with the position: byte 10 has bit 2 flipped, byte 11 bit 3.
        // This reaches every byte without eight loads for each.
        flipped[k] = static_cast<char>(flipped[k] ^ (1 << (k % 8)));
        writeTextFile(file(), flipped);
        KeyValueStore store(dir.path);
        const Values got = valuesOf(store);
        // A flip in the generation number can also make the backup the newer copy.
        if (got == progress1()) {
            ++fellBack;
        } else {
            EXPECT_EQ(got, progress2()) << "flip at byte " << k;
        }
    }
    // Without this the test would also pass if no flip were ever noticed and every load gave
    // progress2.
    EXPECT_GT(fellBack, 0);
}

// The file that a store holding these values writes, with its generation set and resealed.
std::string fileAtGeneration(const Values& values, std::uint64_t generation, int format) {
    // Lets a real store write the file and then edits only the two header fields, so the values
    // have the layout the store itself produces.
    TempDir scratch;
    {
        KeyValueStore store(scratch.path);
        put(store, values);
        // ASSERT cannot be used in a function that returns a value, so a failure here is recorded
        // and the function carries on.
        EXPECT_TRUE(store.flush());
    }
    json doc = json::parse(readTextFile(scratch.path + "/progress.store"));
    doc["format"] = format;
    doc["generation"] = generation;
    return resealedStoreFile(doc);
}

// The generation is a 64-bit counter, and adding one to its highest value would wrap to 0 and make
// the newest file look the oldest. The store has to stay at the last number and still tell the
// newer copy from the older.
TEST_F(KeyValueStoreTest, TheLastGenerationIsKeptAndTheNewestCopyStillWins) {
    const std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* name;
        std::uint64_t generation;
        int format;
    };
    // Starting one below the last, the first save writes the last generation with last - 1 in the
    // backup. From the second save on both files carry the same number, and the current file has
    // to win the tie.
    const Case cases[] = {{"at the last generation", last, 2},
                          {"one below it", last - 1, 2},
                          {"at the last generation, earlier format", last, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const std::string current = d.path + "/progress.store";
        writeTextFile(current, fileAtGeneration(progress1(), c.generation, c.format));
        Values previous = progress1();
        // Several saves in a row are needed, because the tie between current and backup need not
        // arise with the first one.
        const Values later[] = {progress2(), progress3(), merged(progress3(), {{"GameRounds", 4}}),
                                merged(progress3(), {{"GameRounds", 5}})};
        for (const Values& next : later) {
            {
                KeyValueStore store(d.path);
                ASSERT_EQ(valuesOf(store), previous);
                put(store, next);
                ASSERT_TRUE(store.flush()) << store.lastError();
            }
            KeyValueStore reopened(d.path);
            EXPECT_EQ(valuesOf(reopened), next);
            EXPECT_EQ(reopened.lastError(), "");
            // Shows that the tie is not settled by giving up the backup: it still holds the state
            // just before the latest save.
            EXPECT_EQ(fileValues(current + ".bak"), previous);
            EXPECT_EQ(json::parse(readTextFile(current))["generation"].get<std::uint64_t>(), last);
            previous = next;
        }
    }
}

// Two flushes by the previous version of the store, which checksummed the values only.
const char* const kEarlierCurrent = R"({
  "format": 1,
  "generation": 2,
  "values": {
    "GameRounds":{"int":4},
    "HighScore":{"int":900},
    "TotalCoins":{"int":25},
    "kAppiraterFirstUseDate":{"string":"1718000000"},
    "kAppiraterReminderRequestDate":{"double":0.5},
    "raw":{"bytes":"ff00"}
  },
  "check": "049ddb9f"
}
)";
// The older half of the pair. It has other numbers and fewer keys than the current file, so a load
// that took it by mistake would differ from earlierValues().
const char* const kEarlierBackup = R"({
  "format": 1,
  "generation": 1,
  "values": {
    "GameRounds":{"int":3},
    "HighScore":{"int":0},
    "kAppiraterFirstUseDate":{"string":"1718000000"}
  },
  "check": "bc8326a5"
}
)";

// What kEarlierCurrent has to load as. Its "raw" entry is hex for the two bytes ff and 00; the
// length of 2 is given so that the zero byte is not dropped as a terminator.
Values earlierValues() {
    return {{"GameRounds", 4},
            {"HighScore", 900},
            {"TotalCoins", 25},
            {"kAppiraterFirstUseDate", std::string("1718000000")},
            {"kAppiraterReminderRequestDate", 0.5},
            {"raw", std::string("\xff\0", 2)}};
}

// Damage to the backup must never reach the player's values while the current file is good, in
// either format.
TEST_F(KeyValueStoreTest, AnySingleBitFlipInTheBackupLeavesTheCurrentCopy) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> save;
        Values current;
    };
    const Case cases[] = {
        {"written now", [](const std::string& d) { saveTwice(d); }, progress2()},
        {"earlier format",
         [](const std::string& d) {
             writeTextFile(d + "/progress.store", kEarlierCurrent);
             writeTextFile(d + "/progress.store.bak", kEarlierBackup);
         },
         earlierValues()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        c.save(d.path);
        const std::string backup = d.path + "/progress.store.bak";
        const std::string good = readTextFile(backup);
        // Every bit of the format and the generation; one bit a byte elsewhere.
        const std::size_t header = good.find("\"values\"");
        for (std::size_t k = 0; k < good.size(); ++k) {
            for (int bit = 0; bit < 8; ++bit) {
                // In front of "values" all eight bits of every byte are tried; from there on one
                // per byte, which keeps the number of loads down.
                if (k >= header && bit != static_cast<int>(k % 8)) continue;
                std::string flipped = good;
                // In the earlier format the checksum does not cover the generation. Flipping bit 1
                // of the digit '1' (0x31) gives '3' (0x33), so the backup then claims generation 3
                // against the current file's 2 and still passes its check.
                flipped[k] = static_cast<char>(flipped[k] ^ (1 << bit));
                writeTextFile(backup, flipped);
                // A damaged generation must not make the older copy look newer.
                ASSERT_EQ(valuesOf(KeyValueStore(d.path)), c.current) << "bit " << bit << " of byte " << k;
            }
        }
    }
}

// Follows a pair of format 1 files through a load and a save, then raises the backup's generation
// by hand to see that it cannot overtake the current file.
TEST_F(KeyValueStoreTest, FilesOfTheEarlierFormatLoadAndTheNextSaveRewritesThem) {
    const Values earlier = earlierValues();
    writeTextFile(file(), kEarlierCurrent);
    writeTextFile(file() + ".bak", kEarlierBackup);
    {
        KeyValueStore store(dir.path);
        EXPECT_EQ(store.lastError(), "");
        EXPECT_EQ(valuesOf(store), earlier);
        store.setInteger("HighScore", 950);
        ASSERT_TRUE(store.flush()) << store.lastError();
    }
    const Values saved = merged(earlier, {{"HighScore", 950}});
    EXPECT_EQ(valuesOf(KeyValueStore(dir.path)), saved);
    EXPECT_EQ(json::parse(readTextFile(file()))["format"], 2);
    // Equal to the byte, so the old file has become the backup as it was and was not written anew
    // in the current format.
    EXPECT_EQ(readTextFile(file() + ".bak"), kEarlierCurrent);

    // The backup's generation is covered by no checksum; however high it reads, the
    // copy in the current format is the newer one.
    json bak = json::parse(readTextFile(file() + ".bak"));
    bak["generation"] = 99;
    writeTextFile(file() + ".bak", bak.dump(2));
    // Confirms that the edited backup is still a valid copy. Otherwise the next check would pass
    // simply because the backup was refused.
    EXPECT_EQ(fileValues(file() + ".bak"), earlier);
    EXPECT_EQ(valuesOf(KeyValueStore(dir.path)), saved);

    // Nor does it in a pair of the earlier format, which that version never left
    // with the backup ahead; the start says what it made of it.
    writeTextFile(file(), kEarlierCurrent);
    // Has to exist before the store does, because the line is logged while the constructor loads.
    LogCapture log;
    KeyValueStore store(dir.path);
    EXPECT_EQ(valuesOf(store), earlier);
    EXPECT_EQ(log.lines, std::vector<std::string>{"store: loaded " + file() + " (generation 2); " + file() +
                                                  ".bak: generation 99 above the current file's, taken as older"});
}

// With both copies gone the store reports an error and starts empty but stays usable, and the next
// save works and keeps the damaged current file aside.
TEST_F(KeyValueStoreTest, NoValidCopyStartsEmptyAndTheNextSaveWorks) {
    saveTwice(dir.path);
    writeTextFile(file(), "{\"format\": 1, \"gener");
    writeTextFile(file() + ".bak", "");
    {
        KeyValueStore store(dir.path);
        EXPECT_TRUE(store.entries().empty());
        EXPECT_NE(store.lastError(), "");
        put(store, progress3());
        ASSERT_TRUE(store.flush());
    }
    EXPECT_EQ(valuesOf(KeyValueStore(dir.path)), progress3());
    EXPECT_EQ(readTextFile(file() + ".corrupt"), "{\"format\": 1, \"gener");
}

TEST_F(KeyValueStoreTest, LoadingSaysWhichCopyItTookWhenItWasNotSimplyTheCurrentFile) {
    // Bytes of a third generation, made in another directory so that they can be dropped in as a
    // .tmp that is newer than the two files there.
    std::string newer;
    {
        TempDir scratch;
        saveTwice(scratch.path);
        KeyValueStore store(scratch.path);
        put(store, progress3());
        ASSERT_TRUE(store.flush());
        newer = readTextFile(store.path());
    }
    const std::string current = file(), backup = file() + ".bak", tmp = file() + ".tmp";
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string line;  // empty: nothing to say
    };
    // The line names the copy that was taken and its generation, then what was wrong with the
    // others. With no valid copy it lists the files that are damaged, while the removed backup is
    // not mentioned.
    const Case cases[] = {
        {"clean", [] {}, ""},
        {"damaged current", [&] { writeTextFile(current, "{"); },
         "store: loaded " + backup + " (generation 1); " + current + ": not valid JSON (truncated?)"},
        {"damaged backup", [&] { writeTextFile(backup, ""); },
         "store: loaded " + current + " (generation 2); " + backup + ": empty file"},
        {"current missing", [&] { fs::remove(current); },
         "store: loaded " + backup + " (generation 1); " + current + ": missing"},
        {"newer tmp", [&] { writeTextFile(tmp, newer); },
         "store: loaded " + tmp + " (generation 3); " + current + ": older"},
        {"no valid copy",
         [&] {
             writeTextFile(current, "{");
             fs::remove(backup);
             fs::create_directory(tmp);
         },
         "store: no valid copy, starting empty; " + current + ": not valid JSON (truncated?); " + tmp +
             ": not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected lines contain paths in the fixture's directory, so all cases have to share
        // it, and it is emptied before each one in place of making a new one.
        for (const auto& entry : fs::directory_iterator(dir.path)) fs::remove_all(entry.path());
        saveTwice(dir.path);  // generations 1 and 2
        c.damage();
        // Created after the saves and the damage, so only what the load says is captured.
        LogCapture log;
        KeyValueStore store(dir.path);
        if (c.line.empty()) {
            EXPECT_TRUE(log.lines.empty());
        } else {
            EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
        }
    }
}

// An entry with a value that does not fit is dropped by itself: the other key still loads from the
// same file, and the error text tells that something was left out.
TEST_F(KeyValueStoreTest, EntriesThisBuildCannotHoldAreSkipped) {
    {
        KeyValueStore store(dir.path);
        store.setInteger("a", 1);
        store.setInteger("b", 2);
        ASSERT_TRUE(store.flush());
    }
    const json doc = json::parse(readTextFile(file()));
    // The first two integers are one past each end of the int range. "abc" has an odd number of
    // hex digits and "zz" is not hex at all. The last two rows have two types at once and none.
    const json edits[] = {
        {{"int", 2147483648LL}},      {{"int", -2147483649LL}}, {{"int", 1.5}},    {{"bool", 1}},
        {{"double", "1.5"}},          {{"bytes", "abc"}},       {{"bytes", "zz"}}, {{"colour", "red"}},
        {{"int", 1}, {"bool", true}}, json::object(),
    };
    for (const json& edit : edits) {
        SCOPED_TRACE(edit.dump());
        json d = doc;
        d["values"]["b"] = edit;
        writeTextFile(file(), resealedStoreFile(d));
        KeyValueStore store(dir.path);
        EXPECT_EQ(valuesOf(store), (Values{{"a", 1}}));
        EXPECT_NE(store.lastError(), "");
    }
}

// Lays out by hand the files that a flush cut short at various points would leave, and checks both
// what a load makes of them and that the next save tidies up.
TEST_F(KeyValueStoreTest, LeftoverTmpIsTakenOnlyWhenValidAndNewest) {
    // Three successive generations of the file.
    std::string gen[4];
    {
        TempDir scratch;
        KeyValueStore store(scratch.path);
        const Values steps[] = {progress1(), progress2(), progress3()};
        for (int k = 0; k < 3; ++k) {
            put(store, steps[k]);
            ASSERT_TRUE(store.flush());
            gen[k + 1] = readTextFile(store.path());
        }
    }
    // A marker for "do not create this file", as opposed to a file with broken content.
    const std::string missing = "<missing>";
    // Claims generation 9, higher than all the others, but is cut off. The number may count only
    // once the file has proved valid.
    const std::string corrupt = "{\"format\": 1, \"generation\": 9, \"val";
    struct Case {
        const char* name;
        std::string current, backup, tmp;
        Values expected;
    };
    // "Between the renames" is the moment when the old current file has already become the backup
    // and the .tmp has not yet taken its place, so no current file exists and the .tmp is the
    // newest copy.
    const Case cases[] = {
        {"crash after syncing the tmp", gen[2], gen[1], gen[3], progress3()},
        {"crash between the renames", missing, gen[2], gen[3], progress3()},
        {"crash while writing the tmp", gen[2], gen[1], gen[3].substr(0, 60), progress2()},
        {"stale older tmp", gen[3], gen[2], gen[1], progress3()},
        {"damaged current, newer tmp", corrupt, gen[1], gen[2], progress2()},
        {"only a tmp", missing, missing, gen[1], progress1()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const std::string current = d.path + "/progress.store";
        if (c.current != missing) writeTextFile(current, c.current);
        if (c.backup != missing) writeTextFile(current + ".bak", c.backup);
        writeTextFile(current + ".tmp", c.tmp);

        KeyValueStore store(d.path);
        ASSERT_EQ(valuesOf(store), c.expected);

        // Saving again finishes the interrupted flush: the copy just loaded
        // becomes the backup of the new one.
        store.setInteger("CountLaneClear", 5);
        ASSERT_TRUE(store.flush()) << store.lastError();
        EXPECT_EQ(valuesOf(KeyValueStore(d.path)), merged(c.expected, {{"CountLaneClear", 5}}));
        // Holds even if the loaded copy was the .tmp: it must end up as the backup, not be
        // overwritten by the new .tmp before another file holds its values.
        EXPECT_EQ(fileValues(current + ".bak"), c.expected);
        EXPECT_FALSE(fs::exists(current + ".tmp"));
    }
}

// What stands at a path without following links.
enum class Kind { Missing, File, Directory, Link, Fifo, Other };
// Uses lstat, so a link is reported as a link even if its target is missing. Any failure of lstat
// counts as Missing.
Kind kindOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Kind::Missing;
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Directory;
    if (S_ISLNK(st.st_mode)) return Kind::Link;
    if (S_ISFIFO(st.st_mode)) return Kind::Fifo;
    return Kind::Other;
}

// Things that can stand at one of the store's names in place of a file.
struct Obstacle {
    const char* name;
    // Puts the obstacle at path, which must be free. The victim is a file outside the store that
    // links can point to, so a test can see whether anything was followed.
    std::function<void(const std::string& path, const std::string& victim)> plant;
    Kind kind;
};

void directoryTree(const std::string& path, const std::string& victim) {
    fs::create_directories(path + "/a/b/c");
    writeTextFile(path + "/x", "x");
    writeTextFile(path + "/a/b/c/y", "y");
    // A link inside is removed, never followed.
    fs::create_symlink(fs::path(victim).parent_path(), path + "/a/outside");
    // One link leads to the directory of the victim and one to the victim itself, so a recursive
    // delete that follows links would destroy files outside the tree.
    fs::create_symlink(victim, path + "/a/b/victim");
}

// Some of these would do more than fail if they were opened carelessly: opening a FIFO for reading
// normally waits for a writer, /dev/zero never ends, and creating a file through the link to
// nowhere would make a new one beside the victim.
const Obstacle kObstacles[] = {
    {"a directory tree", directoryTree, Kind::Directory},
    {"an empty directory", [](const std::string& p, const std::string&) { fs::create_directory(p); }, Kind::Directory},
    {"a FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, Kind::Fifo},
    {"a link to another file", [](const std::string& p, const std::string& v) { fs::create_symlink(v, p); },
     Kind::Link},
    {"a link to nowhere", [](const std::string& p, const std::string& v) { fs::create_symlink(v + ".none", p); },
     Kind::Link},
    {"a link to /dev/zero", [](const std::string& p, const std::string&) { fs::create_symlink("/dev/zero", p); },
     Kind::Link},
};

// Tries every obstacle at each of the three names. The load must report it and use a valid copy,
// and the saves that follow must leave an ordinary current file and backup, no .tmp, and
// everything outside the directory untouched.
TEST(KeyValueStoreOddFiles, AnythingButAFileIsADamagedCopyAndSavingClearsOurTempAndBackup) {
    const char* const suffixes[] = {"", ".bak", ".tmp"};
    for (const char* suffix : suffixes) {
        for (const Obstacle& o : kObstacles) {
            SCOPED_TRACE(std::string(o.name) + " at progress.store" + suffix);
            TempDir d;
            TempDir elsewhere;
            const std::string victim = elsewhere.path + "/victim";
            writeTextFile(victim, "not the store's");
            saveTwice(d.path);
            const std::string current = d.path + "/progress.store";
            const std::string at = current + suffix;
            // The name has to be free, since mkfifo and create_symlink fail on an existing path.
            // For .tmp there is nothing to remove, which is not an error.
            fs::remove(at);
            o.plant(at, victim);
            // Also catches a failed ASSERT in a plant function, which would leave only that
            // function and not this test.
            ASSERT_EQ(kindOf(at), o.kind);

            // Only a damaged current file makes the backup the copy to load.
            const Values loaded = std::string(suffix).empty() ? progress1() : progress2();
            KeyValueStore store(d.path);
            EXPECT_EQ(valuesOf(store), loaded);
            EXPECT_NE(store.lastError().find(at + ": not a regular file"), std::string::npos) << store.lastError();

            // The first save has to get the obstacle out of the way; the second runs over the
            // files the first one made.
            for (int k = 1; k <= 2; ++k) {
                store.setInteger("CountLaneClear", k);
                ASSERT_TRUE(store.flush()) << store.lastError();
                KeyValueStore reopened(d.path);
                EXPECT_EQ(valuesOf(reopened), merged(loaded, {{"CountLaneClear", k}}));
                EXPECT_EQ(reopened.lastError(), "");
            }
            EXPECT_EQ(kindOf(current), Kind::File);
            EXPECT_EQ(kindOf(current + ".bak"), Kind::File);
            EXPECT_EQ(kindOf(current + ".tmp"), Kind::Missing);
            // A damaged current file is kept aside; our temp and backup names are simply cleared.
            EXPECT_EQ(kindOf(current + ".corrupt"), std::string(suffix).empty() ? o.kind : Kind::Missing);
            EXPECT_EQ(readTextFile(victim), "not the store's");
            EXPECT_TRUE(fs::is_directory(elsewhere.path));
            EXPECT_FALSE(fs::exists(victim + ".none"));
        }
    }
}

TEST(KeyValueStoreOddFiles, TheSecondDamagedCurrentDirectoryTakesTheFirstOnesPlaceAside) {
    TempDir d;
    TempDir elsewhere;
    const std::string current = d.path + "/progress.store";
    saveTwice(d.path);
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        fs::remove(current);
        directoryTree(current, elsewhere.path + "/victim");
        KeyValueStore store(d.path);
        store.setInteger("CountTimerUsed", k);
        ASSERT_TRUE(store.flush()) << store.lastError();
        EXPECT_EQ(kindOf(current), Kind::File);
        EXPECT_EQ(kindOf(current + ".corrupt"), Kind::Directory);
    }
}

TEST_F(KeyValueStoreTest, FilesLargerThanTheBoundAreDamagedCopiesAndAreNeverWritten) {
    saveTwice(dir.path);
    const std::string good = readTextFile(file());
    // Leading blanks keep the file a valid store by its content; only its size differs.
    const std::size_t bound = KeyValueStore::kMaxFileBytes;
    // Blanks and content add up to exactly the bound, which is still accepted. One more blank
    // below makes the same content a damaged copy, so the load falls back to progress1.
    writeTextFile(file(), std::string(bound - good.size(), ' ') + good);
    EXPECT_EQ(valuesOf(KeyValueStore(dir.path)), progress2());
    writeTextFile(file(), std::string(bound - good.size() + 1, ' ') + good);
    {
        KeyValueStore store(dir.path);
        EXPECT_EQ(valuesOf(store), progress1());
        EXPECT_NE(store.lastError().find(file() + ": larger than"), std::string::npos) << store.lastError();
    }
    writeTextFile(file(), good);

    KeyValueStore store(dir.path);
    // The value alone is as long as the bound, so the file around it must be longer. Writing it
    // would produce a file that the next start refuses to load.
    store.setString("kAppiraterFirstUseDate", std::string(bound, 'd'));
    EXPECT_FALSE(store.flush());
    EXPECT_NE(store.lastError().find("more than"), std::string::npos) << store.lastError();
    // The refused value stays in memory, while the file on disk is unchanged and no .tmp is left.
    EXPECT_EQ(store.getString("kAppiraterFirstUseDate").size(), bound);
    EXPECT_EQ(readTextFile(file()), good);
    EXPECT_FALSE(fs::exists(file() + ".tmp"));
    // A shorter value is all it takes to save again; the failed flush has not blocked the store.
    store.setString("kAppiraterFirstUseDate", "1718000000");
    ASSERT_TRUE(store.flush()) << store.lastError();
    EXPECT_EQ(valuesOf(KeyValueStore(dir.path)),
              merged(progress2(), {{"kAppiraterFirstUseDate", std::string("1718000000")}}));
}

TEST(FileOpsPosix, ReadsOnlyRegularFilesOfBoundedSize) {
    TempDir d;
    TempDir elsewhere;
    const std::string victim = elsewhere.path + "/victim";
    writeTextFile(victim, "12345678");
    FileOps& ops = FileOps::posix();
    using R = FileOps::ReadResult;
    // Filled beforehand to show that a read that gives no data also leaves none of the old content
    // behind.
    std::string out = "stale";
    EXPECT_EQ(ops.readFile(d.path + "/none", 8, out), R::Missing);
    // The path goes through a regular file as if it were a directory. That counts as missing and
    // not as a read failure.
    EXPECT_EQ(ops.readFile(victim + "/below", 8, out), R::Missing);
    // The limit is inclusive: 8 bytes pass with a limit of 8 and are too large with 7.
    EXPECT_EQ(ops.readFile(victim, 8, out), R::Read);
    EXPECT_EQ(out, "12345678");
    EXPECT_EQ(ops.readFile(victim, 7, out), R::TooLarge);
    EXPECT_EQ(out, "");
    for (const Obstacle& o : kObstacles) {
        SCOPED_TRACE(o.name);
        // The distance from the start of the array gives each obstacle its own file name, 0
        // upwards. This needs the loop variable to be a reference into the array and not a copy.
        const std::string at = d.path + "/" + std::to_string(&o - kObstacles);
        o.plant(at, victim);
        out = "stale";
        // Links are refused as such, including the one that points to a regular file.
        EXPECT_EQ(ops.readFile(at, 1 << 20, out), R::NotAFile);
        EXPECT_EQ(out, "");
    }
}

TEST(FileOpsPosix, WritingCreatesANewFileAndNeverGoesThroughALink) {
    TempDir d;
    TempDir elsewhere;
    const std::string victim = elsewhere.path + "/victim";
    writeTextFile(victim, "not the store's");
    FileOps& ops = FileOps::posix();
    ASSERT_TRUE(ops.writeFile(d.path + "/new", "data"));
    EXPECT_EQ(readTextFile(d.path + "/new"), "data");
    // A second write to the same name fails and leaves the first content whole, so a caller has to
    // remove a leftover file before writing.
    EXPECT_FALSE(ops.writeFile(d.path + "/new", "again"));
    EXPECT_EQ(readTextFile(d.path + "/new"), "data");
    for (const Obstacle& o : kObstacles) {
        SCOPED_TRACE(o.name);
        const std::string at = d.path + "/" + std::to_string(&o - kObstacles);
        o.plant(at, victim);
        // This must return even for the FIFO, where an ordinary open for writing would wait for a
        // reader.
        EXPECT_FALSE(ops.writeFile(at, "data"));
        EXPECT_EQ(kindOf(at), o.kind);
    }
    EXPECT_EQ(readTextFile(victim), "not the store's");
    EXPECT_FALSE(fs::exists(victim + ".none"));
}

TEST(FileOpsPosix, RemovingAnythingLeavesWhatLinksPointTo) {
    TempDir d;
    TempDir elsewhere;
    const std::string victim = elsewhere.path + "/victim";
    writeTextFile(victim, "not the store's");
    FileOps& ops = FileOps::posix();
    // Nothing there counts as removed, so callers need not check first.
    EXPECT_TRUE(ops.removeAny(d.path + "/none"));
    writeTextFile(d.path + "/file", "x");
    EXPECT_TRUE(ops.removeAny(d.path + "/file"));
    EXPECT_EQ(kindOf(d.path + "/file"), Kind::Missing);
    for (const Obstacle& o : kObstacles) {
        SCOPED_TRACE(o.name);
        const std::string at = d.path + "/" + std::to_string(&o - kObstacles);
        o.plant(at, victim);
        EXPECT_TRUE(ops.removeAny(at));
        EXPECT_EQ(kindOf(at), Kind::Missing);
    }
    EXPECT_EQ(readTextFile(victim), "not the store's");

    // A tree many levels deep, with more entries a level than one directory read returns.
    std::string deep = d.path + "/deep";
    for (int level = 0; level < 20; ++level) deep += "/d";
    fs::create_directories(deep);
    // The files sit one level down, next to the directory that leads on into the depth, so a walk
    // has to handle many entries and deep nesting at once.
    for (int k = 0; k < 2000; ++k) writeTextFile(d.path + "/deep/d/f" + std::to_string(k), "");
    EXPECT_TRUE(ops.removeAny(d.path + "/deep"));
    EXPECT_EQ(kindOf(d.path + "/deep"), Kind::Missing);

    // Past a bounded depth a tree is not walked to its bottom.
    std::string bottomless = d.path + "/bottomless";
    // 20 levels below the top must be removable and 40 must not, so the bound lies somewhere
    // between. The deepest directory is still there after the refusal.
    for (int level = 0; level < 40; ++level) bottomless += "/d";
    fs::create_directories(bottomless);
    EXPECT_FALSE(ops.removeAny(d.path + "/bottomless"));
    EXPECT_TRUE(fs::is_directory(bottomless));
}

enum class Before {
    Nothing,           // first save; the directory does not exist yet
    SavedTwice,        // current and backup in place
    InterruptedFlush,  // as SavedTwice, plus a newer tmp that never got renamed
};

struct FlushScenario {
    const char* name;
    Before before;
};

const FlushScenario kScenarios[] = {{"first save", Before::Nothing},
                                    {"saved twice", Before::SavedTwice},
                                    {"interrupted flush", Before::InterruptedFlush}};

// Cannot be copied because of its TempDir, so prepare() fills one that the caller has made.
struct Prepared {
    TempDir dir;
    std::string storeDir;
    Values saved;  // what opening the store gives before the flush under test
};

void prepare(const FlushScenario& s, Prepared& p) {
    // Two levels that do not exist yet, so a first save also has directories to create, and those
    // steps can fail too.
    p.storeDir = p.dir.path + "/data/store";
    if (s.before == Before::Nothing) return;
    saveTwice(p.storeDir);
    p.saved = progress2();
    if (s.before == Before::InterruptedFlush) {
        TempDir scratch;
        saveTwice(scratch.path);
        KeyValueStore store(scratch.path);
        // Differs from both files in place, so the tests can tell whether the store really loaded
        // the .tmp.
        p.saved = merged(progress2(), {{"GoldBricks", 30}});
        put(store, p.saved);
        ASSERT_TRUE(store.flush());
        // The scratch store went through the same two saves first, so its third file has a higher
        // generation than the current file here and is the one a load takes.
        fs::copy_file(store.path(), p.storeDir + "/progress.store.tmp");
    }
}

// Whether some file of the store still holds these values on its own.
bool survives(const std::string& storeDir, const Values& values) {
    const std::string current = storeDir + "/progress.store";
    for (const char* suffix : {"", ".bak", ".tmp"}) {
        // A missing or damaged file gives an empty optional, which equals no map of values.
        if (fileValues(current + suffix) == values) return true;
    }
    return false;
}

// The changing steps of one flush in the given scenario.
std::vector<std::string> flushSteps(const FlushScenario& s) {
    // Runs the flush without a fault. The tests then use the length of this list as the number of
    // places to fail at, so they must prepare and fill the store in the same way for step k to be
    // the same call again.
    Prepared p;
    prepare(s, p);
    ScriptedOps ops;
    KeyValueStore store(p.storeDir, "progress.store", &ops);
    put(store, progress3());
    EXPECT_TRUE(store.flush());
    return ops.steps;
}

// For every scenario and every step of its flush: the failed flush reports it, memory keeps all
// values, the disk still gives the last saved state, and a second flush on the same store saves
// everything.
TEST(KeyValueStoreFaults, AFailedStepKeepsTheLastSavedValuesAndARetrySavesAll) {
    struct Mode {
        ScriptedOps::Fault fault;
        const char* name;
        bool writesOnly;
    };
    const Mode modes[] = {{ScriptedOps::Fault::FailStep, "failed step", false},
                          {ScriptedOps::Fault::FullDisk, "full disk", true}};
    for (const FlushScenario& s : kScenarios) {
        const auto steps = flushSteps(s);
        for (const char* kind : {"writeFile", "syncFile", "rename", "syncDir"}) {
            // Makes sure that the loop below really meets these kinds of step. If a flush stopped
            // calling one of them, its faults would otherwise go untested without notice.
            ASSERT_NE(std::find(steps.begin(), steps.end(), kind), steps.end()) << kind;
        }
        for (const Mode& m : modes) {
            for (int k = 0; k < static_cast<int>(steps.size()); ++k) {
                if (m.writesOnly && steps[k] != "writeFile") continue;
                SCOPED_TRACE(std::string(s.name) + ", " + m.name + " at " + steps[k] + " (step " + std::to_string(k) +
                             ")");
                Prepared p;
                prepare(s, p);
                ScriptedOps ops;
                KeyValueStore store(p.storeDir, "progress.store", &ops);
                put(store, progress3());
                // put() removes nothing, so in the interrupted scenario GoldBricks from the .tmp
                // is still part of what should be saved.
                const Values unsaved = merged(p.saved, progress3());
                // Set only now, so loading the store cannot trip the fault.
                ops.target = k;
                ops.fault = m.fault;

                {
                    LogCapture log;
                    EXPECT_FALSE(store.flush());
                    // A save that could not be made says so.
                    ASSERT_EQ(log.lines.size(), 1u);
                    EXPECT_EQ(log.lines[0], "store: not saved: " + store.lastError());
                }
                // Proves that the fault struck where it was aimed and that the flush did not fail
                // for another reason.
                EXPECT_EQ(ops.failedStep, steps[k]);
                EXPECT_NE(store.lastError(), "");
                EXPECT_EQ(valuesOf(store), unsaved);  // nothing is dropped from memory

                // Only the last step, the directory sync, comes after the new
                // copy is in place; up to then the disk shows the saved values.
                const bool last = k + 1 == static_cast<int>(steps.size());
                EXPECT_EQ(valuesOf(KeyValueStore(p.storeDir)), last ? unsaved : p.saved);
                if (!p.saved.empty()) {
                    EXPECT_TRUE(survives(p.storeDir, p.saved));
                }
                // A tmp stays only while it holds the saved values.
                const std::string tmp = p.storeDir + "/progress.store.tmp";
                // In the interrupted scenario the old .tmp can be the only copy of the newest
                // saved values, so it may remain. A half-written or unsaved new one may not, as a
                // later start could take it.
                EXPECT_TRUE(!fs::exists(tmp) || fileValues(tmp) == p.saved);

                // The same store and the same file layer go on from here, as after a passing fault
                // such as a disk that has room again.
                ops.fault = ScriptedOps::Fault::None;
                {
                    LogCapture log;
                    ASSERT_TRUE(store.flush()) << store.lastError();
                    EXPECT_TRUE(log.lines.empty());
                }
                EXPECT_EQ(valuesOf(KeyValueStore(p.storeDir)), unsaved);
            }
        }
    }
}

// Unlike after a failed step, the store gets no chance to clean up, so the next start has to cope
// with whatever is on disk at that moment.
TEST(KeyValueStoreFaults, ACrashAtAnyStepLeavesALoadableCopy) {
    struct Mode {
        ScriptedOps::Fault fault;
        const char* name;
        bool writesOnly;
    };
    const Mode modes[] = {{ScriptedOps::Fault::Crash, "crash", false},
                          {ScriptedOps::Fault::CrashMidWrite, "crash mid-write", true}};
    for (const FlushScenario& s : kScenarios) {
        const auto steps = flushSteps(s);
        for (const Mode& m : modes) {
            for (int k = 0; k < static_cast<int>(steps.size()); ++k) {
                if (m.writesOnly && steps[k] != "writeFile") continue;
                SCOPED_TRACE(std::string(s.name) + ", " + m.name + " at " + steps[k] + " (step " + std::to_string(k) +
                             ")");
                Prepared p;
                prepare(s, p);
                const Values unsaved = merged(p.saved, progress3());
                {
                    // The store is destroyed before the restart below. The file layer stays dead
                    // after the fault, so nothing the store might still try on its way out can
                    // change the files.
                    ScriptedOps ops;
                    KeyValueStore store(p.storeDir, "progress.store", &ops);
                    put(store, progress3());
                    ops.target = k;
                    ops.fault = m.fault;
                    EXPECT_FALSE(store.flush());
                }

                // After the restart: the last saved values or the newer ones, nothing else.
                const std::string current = p.storeDir + "/progress.store";
                Values recovered;
                {
                    KeyValueStore store(p.storeDir);
                    recovered = valuesOf(store);
                    // Both are right: a crash before the new file is in place gives the old
                    // values, and one after it gives the new ones although the flush never
                    // reported success.
                    EXPECT_TRUE(recovered == p.saved || recovered == unsaved);
                    store.setInteger("CountSplashUsed", 2);
                    ASSERT_TRUE(store.flush()) << store.lastError();
                }
                EXPECT_EQ(valuesOf(KeyValueStore(p.storeDir)), merged(recovered, {{"CountSplashUsed", 2}}));
                // After a crash in the first save there may have been no valid copy at all, and
                // then there is nothing for the backup to hold.
                if (!recovered.empty()) {
                    EXPECT_EQ(fileValues(current + ".bak"), recovered);
                }
            }
        }
    }
}

// A child process counts up and flushes in a loop, reporting each
// acknowledged value through a pipe; it is killed at random moments.
TEST(KeyValueStoreKill, KilledWriterNeverLosesAnAcknowledgedValue) {
    // Shared by all rounds, so each writer goes on from the files the killed one before it left,
    // and the counter keeps rising.
    TempDir dir;
    // A fixed seed gives the same delays in every run; where the kill lands still depends on
    // scheduling.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    const int rounds = 200;
    int kills = 0, lost = 0, corrupt = 0;

    for (int round = 0; round < rounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            // Has the kernel kill this child when its parent dies. The loop below has no end of
            // its own, so an aborted test would otherwise leave it writing.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            KeyValueStore store(dir.path);
            for (;;) {
                const int next = store.getInteger("counter") + 1;
                store.setInteger("counter", next);
                // A varying length gives the tmp file different sizes to be cut at.
                store.setString("padding", std::string(static_cast<std::size_t>(next % 97) * 13, 'p'));
                // The number is sent only after flush() has returned true, which makes it a
                // promise that this value is on disk. _exit leaves at once, without running the
                // exit handlers or writing out the buffered output inherited from the parent.
                if (store.flush() && ::write(fds[1], &next, sizeof next) != sizeof next) _exit(1);
            }
        }
        // The parent must not keep a write end open, or the draining loop below would never see
        // the end of the pipe and would wait for ever.
        close(fds[1]);

        int last = -1;
        // Waits for the first acknowledged value, so every round has at least one finished save
        // before the kill.
        ASSERT_EQ(::read(fds[0], &last, sizeof last), static_cast<ssize_t>(sizeof last)) << "writer never flushed";
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(pid, SIGKILL);
        int status = 0;
        // Once the child has been collected nothing more can be written, neither to the pipe nor
        // to the store.
        waitpid(pid, &status, 0);
        ++kills;

        // Values arrive whole: each is one write of fewer than PIPE_BUF bytes.
        int value;
        while (::read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) last = value;
        close(fds[0]);

        KeyValueStore store(dir.path);
        const int stored = store.getInteger("counter", -1);
        // One above the last acknowledged value is fine: the kill came between the flush and the
        // write to the pipe. With 41 acknowledged, 41 and 42 are good, 40 is a lost value and 43
        // cannot have come from this writer. A missing counter reads as -1.
        if (stored < 0 || stored > last + 1) {
            ++corrupt;
            ADD_FAILURE() << "round " << round << ": stored " << stored << ", acknowledged " << last << "; "
                          << store.lastError();
        } else if (stored < last) {
            ++lost;
            // Records the failure without leaving the loop, so the totals cover all rounds.
            ADD_FAILURE() << "round " << round << ": stored " << stored << " < acknowledged " << last;
        }
    }
    // Printed on success as well, so a passing run still shows how many kills it went through.
    std::printf("[ store kill ] kills=%d lost=%d corrupt=%d\n", kills, lost, corrupt);
    ::testing::Test::RecordProperty("kills", kills);
    ::testing::Test::RecordProperty("lost", lost);
    ::testing::Test::RecordProperty("corrupt", corrupt);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(corrupt, 0);
}

}  // namespace
