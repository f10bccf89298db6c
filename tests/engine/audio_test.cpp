// Sounds are found through the search path once, when first preloaded or played, and
// again only when the search path changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "eng/audio.h"
#include "eng/backend/audio_backend.h"
#include "eng/context.h"
#include "eng/file_utils.h"

namespace {

namespace fs = std::filesystem;

// A backend that plays nothing and notes only the name and path of each effect, in call order. The
// test hands it to an engine context, so the path in each entry shows where the engine's search
// had led at that play.
class Heard : public eng::AudioBackend {
public:
    std::vector<std::pair<std::string, std::string>> plays;  // name, path
    void preloadMusic(const std::string&, const std::string&) override {}
    void playMusic(const std::string&, const std::string&, bool) override {}
    void stopMusic() override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    void setMusicVolume(float) override {}
    void preloadEffect(const std::string&, const std::string&) override {}
    void playEffect(const std::string& name, const std::string& path, unsigned, bool) override {
        plays.push_back({name, path});
    }
    void stopEffect(unsigned) override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
    void setEffectsVolume(float) override {}
    void end() override {}
};

TEST(AudioTest, ASoundIsFoundOnceUntilTheSearchPathChanges) {
    const fs::path root = fs::temp_directory_path() / "df-audio-test";
    // The directory name is fixed, so files left by an interrupted run are cleared before the tree
    // is built.
    fs::remove_all(root);
    fs::create_directories(root / "one/Sounds");
    fs::create_directories(root / "two/Sounds");
    // Both folders hold the same relative name, so only the full path tells which search path
    // answered.
    std::ofstream(root / "one/Sounds/pop.mp3") << "x";
    std::ofstream(root / "two/Sounds/pop.mp3") << "x";
    Heard heard;
    std::vector<std::string> log;
    eng::ContextDesc desc;
    desc.audio = &heard;
    desc.resourceRoot = root.string();
    desc.searchPaths = {"one"};
    desc.log = [&](const std::string& line) { log.push_back(line); };
    eng::Context* c = eng::createContext(desc);

    const std::string sound = "Sounds/pop.mp3";
    eng::Audio::get()->playEffect(sound);
    // Gone from the disk: the sound was found already.
    fs::remove(root / "one/Sounds/pop.mp3");
    eng::Audio::get()->playEffect("Sounds/pop.mp3");
    // Changing the search paths makes the engine forget where it found the sound: the next play
    // looks again and gets the file under "two", while the two plays before it both got the one
    // under "one".
    eng::FileUtils::get()->setSearchPaths({"two"});
    eng::Audio::get()->playEffect(sound);
    eng::Audio::get()->playEffect("Sounds/none.mp3");
    eng::Audio::get()->playEffect("Sounds/none.mp3");
    // All five plays reach the backend, the missing sound's two included; those arrive with an
    // empty path.
    ASSERT_EQ(heard.plays.size(), 5u);
    const std::string one = (root / "one/Sounds/pop.mp3").string(), two = (root / "two/Sounds/pop.mp3").string();
    EXPECT_EQ(heard.plays[0], std::make_pair(sound, one));
    EXPECT_EQ(heard.plays[1], std::make_pair(sound, one));
    EXPECT_EQ(heard.plays[2], std::make_pair(sound, two));
    EXPECT_EQ(heard.plays[3], std::make_pair(std::string("Sounds/none.mp3"), std::string()));
    EXPECT_EQ(heard.plays[4], heard.plays[3]);
    // Two plays of the missing sound give one log line, so a failed search is remembered as well.
    EXPECT_EQ(log, std::vector<std::string>{"engine: file not found: Sounds/none.mp3"});

    // The context was given pointers to `heard` and `log`, so it goes while both still exist.
    eng::destroyContext(c);
    fs::remove_all(root);
}

}  // namespace
