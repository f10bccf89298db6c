#pragma once
// Particle systems built from particle-description plists (gravity and radius modes).
// A finite system removes itself from its parent when its last particle is gone.
// Particles live in the emitter's own space, so they move with it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "eng/node.h"
#include "eng/particle_desc.h"
#include "eng/render_list.h"

namespace eng {

class Texture;
class ParticleLibrary;
struct ParticleTemplate;

class ParticleSystem : public Node {
public:
    // Deferred release. A missing or malformed file gives an inactive, empty system
    // (reported once to the log) rather than null.
    static ParticleSystem* create(std::string_view plistFile);
    static ParticleSystem* createWithDesc(const ParticleDesc& desc, const std::string& name);
    // Reads and parses a plist now and asks for its picture ahead (with a renderer), so
    // the first system made from it costs no more than the next. Reports nothing: the
    // first system reports what is wrong with the file, as always.
    static void prepare(const std::string& plistFile);
    ~ParticleSystem() override;

    void onEnter() override;
    bool isActive() const { return active_; }
    void stopSystem();
    void resetSystem();
    size_t particleCount() const { return count_; }
    int totalParticles() const { return desc().maxParticles; }
    float duration() const { return desc().duration; }
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    const ParticleDesc& desc() const;
    // The blend the quads are drawn with (the file's, adjusted for premultiplied colours).
    BlendFunc getBlendFunc() const;
    Texture* getTexture() const { return texture_; }

    const char* typeName() const override { return "ParticleSystem"; }
    std::string imageName() const override;

    // One simulation step; called every frame through the node's schedule.
    void update(float dt);

protected:
    void draw(RenderContext& ctx, const Affine& toWorld, uint8_t opacity) override;

private:
    friend class ParticleLibrary;
    struct Particle {
        Vec2 pos;
        Vec2 origin;  // where it was emitted, relative to the emitter
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;  // degrees, clockwise
        float timeToLive = 0;
        // gravity mode
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        // radius mode
        float angle = 0, radiansPerSecond = 0, radius = 0, deltaRadius = 0;
    };
    ParticleSystem() = default;
    void start(std::shared_ptr<const ParticleTemplate> tmpl);
    void emit();

    // Shared by every system of the file: the description, its blend and its texture.
    std::shared_ptr<const ParticleTemplate> tmpl_;
    bool loaded_ = false;
    Texture* texture_ = nullptr;
    std::vector<Particle> particles_;  // the pool, sized to the description's maximum
    size_t count_ = 0;
    float elapsed_ = 0;
    float emitCounter_ = 0;
    bool active_ = false;
    bool autoRemove_ = true;
    unsigned rng_ = 1;
};

}  // namespace eng
