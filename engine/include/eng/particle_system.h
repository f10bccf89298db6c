#pragma once
// Particle systems built from particle-description plists (gravity and radius modes).
// A finite system removes itself from its parent when its last particle is gone.
// Particles live in the emitter's own space, so they move with it.
#include <string>
#include <vector>

#include "eng/node.h"
#include "eng/particle_desc.h"
#include "eng/render_list.h"

namespace eng {

class Texture;

class ParticleSystem : public Node {
public:
    // Deferred release. A missing or malformed file gives an inactive, empty system
    // (reported once to the log) rather than null.
    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithDesc(const ParticleDesc& desc, const std::string& name);
    ~ParticleSystem() override;

    void onEnter() override;
    bool isActive() const { return active_; }
    void stopSystem();
    void resetSystem();
    size_t particleCount() const { return count_; }
    int totalParticles() const { return desc_.maxParticles; }
    float duration() const { return desc_.duration; }
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    const ParticleDesc& desc() const { return desc_; }
    // The blend the quads are drawn with (the file's, adjusted for premultiplied colours).
    BlendFunc getBlendFunc() const { return blend_; }
    Texture* getTexture() const { return texture_; }

    const char* typeName() const override { return "ParticleSystem"; }
    std::string imageName() const override { return file_; }

    // One simulation step; called every frame through the node's schedule.
    void update(float dt);

protected:
    void draw(RenderContext& ctx, const Affine& toWorld, uint8_t opacity) override;

private:
    ParticleSystem() = default;
    struct Particle;
    void init(const ParticleDesc& desc, const std::string& name);
    void emit();
    void loadTexture();

    ParticleDesc desc_;
    std::string file_;
    std::string folder_;  // the plist's folder, where its texture is looked for first
    BlendFunc blend_;
    bool loaded_ = false;
    Texture* texture_ = nullptr;
    std::vector<Particle>* particles_ = nullptr;
    size_t count_ = 0;
    float elapsed_ = 0;
    float emitCounter_ = 0;
    bool active_ = false;
    bool autoRemove_ = true;
    unsigned rng_ = 1;
};

}  // namespace eng
