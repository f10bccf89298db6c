// The state that `dump` prints, read straight from a headless runtime.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "df_headless/runtime.h"
#include "eng/key_value_store.h"
#include "eng/user_default.h"
#include "script/json_state.h"

using df::player::Json;

namespace {

// Every test gets its own runtime over a new directory, so keys stored by one test do not appear
// in the next. Tests write through eng::userDefault() and read back through storeState() and
// dumpState().
class JsonStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and tmpl
        // holds the real name only afterwards.
        std::string tmpl = (std::filesystem::temp_directory_path() / "df-state-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        runtime_ =
            std::make_unique<df::headless::Runtime>(df::headless::RuntimeOptions{480, 800, 1700000000, "", dir_});
    }
    void TearDown() override {
        // The runtime goes before the directory it was given. The error_code overload keeps a
        // failed removal from throwing out of TearDown.
        runtime_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_;
    std::unique_ptr<df::headless::Runtime> runtime_;
};

TEST_F(JsonStateTest, TheStoreShowsEveryKeyOnceInKeyOrderWithItsType) {
    eng::KeyValueStore* store = eng::userDefault();
    // Written before "a" so that the order in the output cannot be the order of writing.
    store->setString("b", "two");
    store->setInteger("a", 1);
    store->setDouble("d", 0.12349);
    store->setBool("c", true);
    store->setInteger("a", 7);  // a key written again is still one key
    const Json j = df::player::storeState();
    // Doubles appear with three decimals, so 0.12349 reads 0.123.
    EXPECT_EQ(j.dump(), R"({"a":7,"b":"two","c":true,"d":0.123})");
    EXPECT_EQ(df::player::dumpState()["store"], j);
}

TEST_F(JsonStateTest, AnEmptyStoreIsAnEmptyObject) {
    EXPECT_EQ(df::player::storeState().dump(), "{}");
    EXPECT_EQ(df::player::dumpState()["store"].dump(), "{}");
}

TEST_F(JsonStateTest, ManyKeysKeepTheStoresOrder) {
    eng::KeyValueStore* store = eng::userDefault();
    for (int i = 999; i >= 0; --i) store->setInteger("k" + std::to_string(i), i);
    const Json j = df::player::storeState();
    ASSERT_EQ(j.size(), 1000u);
    std::string previous;
    for (const auto& [key, value] : j.items()) {
        // Keys compare as text, so k10 comes before k2. The strict comparison also rules out
        // duplicates, and the empty starting value sorts before any key.
        EXPECT_LT(previous, key);
        // Dropping the leading k leaves the number that was stored: k37 must hold 37.
        EXPECT_EQ(value.get<int>(), std::stoi(key.substr(1)));
        previous = key;
    }
}

}  // namespace
