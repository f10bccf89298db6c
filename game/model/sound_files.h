#pragma once
// Every sound file the game plays, each name written once (spaces included). The root
// layer preloads them in the order of kSoundFiles; players name them as sounds::kX.file.
namespace sounds {

enum class Preload { No, Effect, Music };

struct SoundFile {
    const char* file;
    Preload preload;
};

inline constexpr SoundFile kFireworks{"Sounds/fireworksK4.mp3", Preload::Effect};
inline constexpr SoundFile kMusic{"Sounds/PunjabiBeats.mp3", Preload::Music};
inline constexpr SoundFile kAnar{"Sounds/Diwali anar.mp3", Preload::Effect};  // preloaded, never played
inline constexpr SoundFile kCracker{"Sounds/Diwali Game Cracker 1.mp3", Preload::Effect};
inline constexpr SoundFile kBigBomb{"Sounds/Diwali Big Bomb .mp3", Preload::Effect};
inline constexpr SoundFile kChakri{"Sounds/Diwali Chakri option .mp3", Preload::Effect};  // preloaded, never played
inline constexpr SoundFile kBomberBlast{"Sounds/Diwali Big Bomb opt 2.mp3", Preload::Effect};
inline constexpr SoundFile kLaneSweep{"Sounds/MATCH 3 SPLASH BOMB OPT 1.mp3", Preload::Effect};
inline constexpr SoundFile kPowerUpEarned{"Sounds/MATCH 3 BEGNING FX OPT 2.mp3", Preload::Effect};
inline constexpr SoundFile kInsaneBonus{"Sounds/DIWALI Insane Bonus.mp3", Preload::Effect};
inline constexpr SoundFile kButtonClick{"Sounds/MATCH 3 BUTTON.mp3", Preload::No};

// In the order the root layer preloads them.
inline constexpr const SoundFile* kSoundFiles[] = {
    &kFireworks,   &kMusic,     &kAnar,          &kCracker,     &kBigBomb,     &kChakri,
    &kBomberBlast, &kLaneSweep, &kPowerUpEarned, &kInsaneBonus, &kButtonClick,
};

}  // namespace sounds
