// The saved progress: one row per saved key, walked by read, first run and write.
#include "model/progress.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>

#include "eng/log.h"
#include "model/saturating_add.h"

namespace {

// One saved key: how it is stored, what a first run stores, and the field that mirrors it. Keys with a mirror are read
// and written; the others are only stored by a first run.
struct SavedKey {
    enum class Stored { Integer, Boolean };
    const char* key;
    Stored stored = Stored::Integer;
    std::optional<int> firstRunValue = std::nullopt;  // stored when there is no progress yet, if any
    int Progress::*intMirror = nullptr;
    bool Progress::*boolMirror = nullptr;
    double Progress::*wholeMirror = nullptr;           // stored truncated toward zero, read back whole
    std::optional<int> firstRunMirror = std::nullopt;  // the mirror after a first run, if not the value stored
};

using Stored = SavedKey::Stored;

// In the order they are read, stored by a first run and written.
constexpr SavedKey kSavedKeys[] = {
    // The stored round count stays 0 until the first write; the mirror says 1.
    {.key = "GameRounds", .firstRunValue = 0, .intMirror = &Progress::global_GameRounds, .firstRunMirror = 1},
    {.key = "CurrentLevel", .firstRunValue = 1, .intMirror = &Progress::global_CurrentLevel},
    {.key = "HighScore", .firstRunValue = 0, .intMirror = &Progress::global_HighScore},
    {.key = "TotalStar", .firstRunValue = 0, .intMirror = &Progress::global_TotalStar},
    {.key = "CurrentLevelStarCount", .firstRunValue = 0, .intMirror = &Progress::global_CurrentLevelStarCount},
    {.key = "TotalCoins", .firstRunValue = 0, .intMirror = &Progress::global_TotalCoins},
    {.key = "GoldBricks", .firstRunValue = 0, .intMirror = &Progress::global_GoldBricks},
    {.key = "InfiniteLife",
     .stored = Stored::Boolean,
     .firstRunValue = false,
     .boolMirror = &Progress::global_InfiniteLife},
    {.key = "TimerBonus", .stored = Stored::Boolean, .firstRunValue = true},
    {.key = "SplashBonus", .stored = Stored::Boolean, .firstRunValue = false},
    {.key = "StarBonus", .stored = Stored::Boolean, .firstRunValue = false},
    {.key = "DestroyerBonus", .stored = Stored::Boolean, .firstRunValue = false},
    {.key = "Life", .firstRunValue = 10, .intMirror = &Progress::global_Life},
    {.key = "StartTime", .wholeMirror = &Progress::global_StartTime},
    {.key = "isTimeAdded", .firstRunValue = 0, .intMirror = &Progress::global_isTimeAdded},
    {.key = "CountLaneClear", .firstRunValue = 0, .intMirror = &Progress::global_CountLaneClear},
    {.key = "CountTimerUsed", .firstRunValue = 0, .intMirror = &Progress::global_CountTimerUsed},
    {.key = "CountStarUsed", .firstRunValue = 0, .intMirror = &Progress::global_CountStarUsed},
    {.key = "CountSplashUsed", .firstRunValue = 0, .intMirror = &Progress::global_CountSplashUsed},
};

// A mirror is stored as what it holds: booleans as booleans, the others as integers.
constexpr bool storedAsMirrored() {
    for (const SavedKey& k : kSavedKeys) {
        const bool mirrored = k.intMirror || k.boolMirror || k.wholeMirror;
        if (mirrored && (k.stored == Stored::Boolean) != (k.boolMirror != nullptr)) return false;
    }
    return true;
}
static_assert(storedAsMirrored());

// Whether any progress was ever written is read from the round count.
constexpr const SavedKey& kRoundCount = kSavedKeys[0];
static_assert(kRoundCount.intMirror == &Progress::global_GameRounds);

// Truncated toward zero; a value no 32-bit integer can hold is kept at the nearest end.
int truncatedWhole(double v) {
    if (!std::isfinite(v)) return 0;
    const double t = std::trunc(v);
    if (t >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

// The round count, when the store holds one it can be: an integer from 0 up. Whether any
// progress was ever written is read from it.
std::optional<int> usableRoundCount(const eng::KeyValueStore& s) {
    for (const eng::KeyValueStore::Entry& e : s.entries()) {
        if (e.key != kRoundCount.key) continue;
        if (e.type != eng::KeyValueStore::Entry::Type::Integer || e.i < 0) return std::nullopt;
        return static_cast<int>(e.i);
    }
    return std::nullopt;
}

// Missing keys read as 0 or false.
void readMirror(Progress& p, const eng::KeyValueStore& s, const SavedKey& k) {
    if (k.intMirror) p.*k.intMirror = s.getInteger(k.key, 0);
    if (k.boolMirror) p.*k.boolMirror = s.getBool(k.key, false);
    if (k.wholeMirror) p.*k.wholeMirror = s.getInteger(k.key, 0);
}

}  // namespace

void Progress::read(eng::KeyValueStore& store) {
    eng::KeyValueStore* s = &store;
    const std::optional<int> rounds = usableRoundCount(*s);
    if (rounds && *rounds != 0) {
        for (const SavedKey& k : kSavedKeys) readMirror(*this, *s, k);
        return;
    }
    if (!rounds && s->contains(kRoundCount.key)) {
        eng::log("progress: the stored %s is unusable; the round count restarts from 0", kRoundCount.key);
    }

    // A first run, a round count never written, or one that cannot be used: the first-run
    // values fill in what the store lacks, and whatever else it holds is kept.
    bool held[std::size(kSavedKeys)];
    for (std::size_t i = 0; i < std::size(kSavedKeys); ++i) {
        const SavedKey& k = kSavedKeys[i];
        held[i] = &k == &kRoundCount ? rounds.has_value() : s->contains(k.key);
    }
    for (std::size_t i = 0; i < std::size(kSavedKeys); ++i) {
        const SavedKey& k = kSavedKeys[i];
        if (held[i] || !k.firstRunValue) continue;
        if (k.stored == Stored::Boolean) {
            s->setBool(k.key, *k.firstRunValue != 0);
        } else {
            s->setInteger(k.key, *k.firstRunValue);
        }
    }
    s->flush();

    for (std::size_t i = 0; i < std::size(kSavedKeys); ++i) {
        const SavedKey& k = kSavedKeys[i];
        if (held[i] && &k != &kRoundCount) {
            readMirror(*this, *s, k);
            continue;
        }
        if (!k.firstRunValue) continue;  // its mirror keeps what it holds
        const int mirror = k.firstRunMirror.value_or(*k.firstRunValue);
        if (k.intMirror) this->*k.intMirror = mirror;
        if (k.boolMirror) this->*k.boolMirror = mirror != 0;
        if (k.wholeMirror) this->*k.wholeMirror = mirror;
    }
}

void Progress::write(eng::KeyValueStore& store) const {
    eng::KeyValueStore* s = &store;
    for (const SavedKey& k : kSavedKeys) {
        if (k.intMirror) s->setInteger(k.key, this->*k.intMirror);
        if (k.boolMirror) s->setBool(k.key, this->*k.boolMirror);
        if (k.wholeMirror) s->setInteger(k.key, truncatedWhole(this->*k.wholeMirror));
    }
    s->flush();
}

bool Progress::addGoldBricks(int type) {
    int bricks = 0;
    switch (type) {
        case 1: bricks = 30; break;
        case 2: bricks = 100; break;
        case 3: bricks = 250; break;
        case 4: bricks = 650; break;
        default: return false;
    }
    global_GoldBricks = saturatingAdd(global_GoldBricks, bricks);
    return true;
}
