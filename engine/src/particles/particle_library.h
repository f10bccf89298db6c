#pragma once
// What particle systems made from one plist share, per engine context: the file resolved
// and parsed once, its texture found once, and the particle arrays of finished systems,
// which the next system of the same size takes over.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/particle_desc.h"
#include "eng/particle_system.h"
#include "eng/render_list.h"
#include "eng/string_map.h"

namespace eng {

class Texture;

struct ParticleTemplate {
    ParticleTemplate() = default;
    ParticleTemplate(const ParticleTemplate&) = delete;
    ParticleTemplate& operator=(const ParticleTemplate&) = delete;
    ~ParticleTemplate();

    std::string file;  // the name systems were asked for by
    bool usable = false;
    ParticleDesc desc;  // clamped, without its embedded picture (the texture holds it)
    BlendFunc blend;
    Texture* texture = nullptr;  // retained
};

class ParticleLibrary {
public:
    ParticleLibrary();
    ~ParticleLibrary();

    // The template for a plist, loaded and reported (missing, malformed, warnings, no
    // texture) the first time it is asked for.
    std::shared_ptr<const ParticleTemplate> forFile(std::string_view file);
    // Reads and parses the plist now and asks for its picture ahead, reporting nothing:
    // the first system made from it reports and asks for its texture as before.
    void prepare(const std::string& file);
    // A template for a description made in code.
    static std::shared_ptr<const ParticleTemplate> forDesc(const ParticleDesc& desc, const std::string& name);

    std::vector<ParticleSystem::Particle> takeParticles(size_t count);
    void giveBack(std::vector<ParticleSystem::Particle>&& particles);

private:
    struct Entry {
        std::shared_ptr<ParticleTemplate> tmpl;
        bool reported = false;  // its first system has been made
        std::string path, error;
        std::vector<std::string> warnings;
        // What its first system asks the texture cache for, found when it was prepared.
        std::vector<std::string> textureNames;
        bool namesFound = false;
        const Image* embedded = nullptr;  // else its picture, in the parsed-file cache
    };
    Entry& load(const std::string& file);
    void checkGeneration();

    StringMap<Entry> entries_;
    std::vector<std::vector<ParticleSystem::Particle>> spare_;
    unsigned generation_ = ~0u;
};

// Normalises a description for running: the clamps the file reader applies, for
// descriptions made in code.
void clampForRunning(ParticleDesc& d);

}  // namespace eng
