/*
 * Plays particle effects: a description, read from a plist or made in code, becomes a fixed pool
 * of particles that is advanced by time and drawn as sprites. Creation from a file goes through a
 * cache of parsed descriptions, and init then sets up the pool, the blending and the texture. From
 * there update emits, ages and moves particles, and draw turns them into quads. The live particles
 * are the first count_ entries of the pool, which emit, update and draw rely on.
 */
#include "eng/particle_system.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/texture.h"

namespace eng {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180;
// Every system starts from the same seed: an effect looks the same each time it plays,
// and the game's own random sequence is never touched.
constexpr unsigned kSeed = 0x6D2B79F5u;

// xorshift32, then a value in [-1, 1].
float random11(unsigned& state) {
    // Xorshift never leaves zero once it gets there, so a zero state is replaced by the seed.
    unsigned x = state ? state : kSeed;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    // The top 24 bits fit a float exactly: 0 maps to -1 and 16777215 to about 1.
    return float(x >> 8) * (2.0f / 16777215.0f) - 1.0f;
}

// std::clamp would let NaN through, so non-finite values are turned into 0 first.
float clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Parsed descriptions by resolved path, so an effect that plays on every chain is read,
// parsed and its embedded picture decoded once: art files do not change while the game
// runs. The picture is kept apart so that making a system does not copy it.
struct CachedDesc {
    // Set for descriptions that failed to parse as well, so a bad file is not read again on the
    // next create.
    bool filled = false;
    ParticleDescResult result;  // without its embedded picture
    std::optional<Image> image;
};

std::unordered_map<std::string, CachedDesc>& descCache() {
    // The map is never destroyed, so nothing depends on the order of destructors at exit.
    // References to its entries stay valid while others are added, which create relies on.
    static auto* cache = new std::unordered_map<std::string, CachedDesc>();
    return *cache;
}

const CachedDesc* cachedDesc(const std::string& path) {
    auto it = descCache().find(path);
    return it != descCache().end() && it->second.filled ? &it->second : nullptr;
}

const CachedDesc& parseCached(const std::string& path, const std::string& xml) {
    CachedDesc& c = descCache()[path];
    c.filled = true;
    c.result = parseParticleDesc(xml);
    c.image = std::move(c.result.desc.embeddedImage);
    // An optional that was moved from still counts as filled, so it has to be reset by hand.
    c.result.desc.embeddedImage.reset();
    return c;
}

Texture* embeddedTexture(const std::string& key, const Image& image) {
    TextureCache* tc = TextureCache::get();
    // The picture is handed over only when no texture is held under this key, so systems with the
    // same name can share one.
    if (Texture* t = tc->textureForKey(key)) return t;
    return tc->addImageData(key, image, true);
}

// Draws four random values even where the variance is 0, so changing a colour's variance does not
// shift the values drawn after it.
Color4F randomColor(const Color4F& base, const Color4F& var, unsigned& rng) {
    Color4F c;
    c.r = clamp01(base.r + var.r * random11(rng));
    c.g = clamp01(base.g + var.g * random11(rng));
    c.b = clamp01(base.b + var.b * random11(rng));
    c.a = clamp01(base.a + var.a * random11(rng));
    return c;
}
}  // namespace

struct ParticleSystem::Particle {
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

// Hands back an autoreleased system even when the file is missing or unusable; init is skipped
// then and the reason is logged.
ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto* ps = new ParticleSystem();
    ps->autorelease();
    ps->file_ = plistFile;
    const std::string path = FileUtils::get()->fullPathFor(plistFile);
    const CachedDesc* known = path.empty() ? nullptr : cachedDesc(path);
    std::string xml;
    // The text is read only when the cache has no entry. A file that could not be read leaves no
    // entry, so a later create tries again.
    if (!known && (path.empty() || !FileUtils::get()->readText(plistFile, xml))) {
        logOnce("particles:" + plistFile, "engine: particle file %s is missing; the effect stays empty",
                plistFile.c_str());
        return ps;
    }
    const CachedDesc& cached = known ? *known : parseCached(path, xml);
    const ParticleDescResult& r = cached.result;
    if (!r.ok()) {
        logOnce("particles:" + plistFile, "engine: particle file %s is unusable: %s", plistFile.c_str(),
                r.error.c_str());
        return ps;
    }
    for (const std::string& w : r.warnings) {
        logOnce("particles:" + plistFile + ":" + w, "engine: particle file %s: %s", plistFile.c_str(), w.c_str());
    }
    // Must be set before init, whose texture lookup starts in this folder.
    ps->folder_ = FileUtils::directoryOf(path);
    ps->init(r.desc, plistFile);
    // The cached description has lost its embedded picture, so the fallback inside init cannot
    // find one. It is repeated here, with its own retain because the one in init has already been
    // passed.
    if (!ps->texture_ && cached.image) {
        ps->texture_ = embeddedTexture(plistFile, *cached.image);
        if (ps->texture_) ps->texture_->retain();
    }
    if (!ps->texture_) {
        logOnce("particles-texture:" + plistFile, "engine: particle effect %s has no usable texture",
                plistFile.c_str());
    }
    return ps;
}

// Sets no folder, so a relative texture name goes through the search path; an embedded picture is
// taken from desc by init itself.
ParticleSystem* ParticleSystem::createWithDesc(const ParticleDesc& desc, const std::string& name) {
    auto* ps = new ParticleSystem();
    ps->autorelease();
    ps->file_ = name;
    ps->init(desc, name);
    if (!ps->texture_) {
        logOnce("particles-texture:" + name, "engine: particle effect %s has no usable texture", name.c_str());
    }
    return ps;
}

ParticleSystem::~ParticleSystem() {
    if (texture_) texture_->release();
    delete particles_;
}

void ParticleSystem::init(const ParticleDesc& desc, const std::string& name) {
    desc_ = desc;
    desc_.embeddedImage.reset();  // the texture holds the pixels from here on
    // Descriptions made in code have not been through the reader's clamps.
    desc_.maxParticles = std::clamp(desc_.maxParticles, 1, 2000);
    // Any negative or non-finite duration becomes -1, the one value update treats as endless.
    if (!std::isfinite(desc_.duration) || desc_.duration < 0) desc_.duration = -1;
    if (!std::isfinite(desc_.life) || desc_.life < 0) desc_.life = 0;
    if (!std::isfinite(desc_.lifeVar)) desc_.lifeVar = 0;
    if (!std::isfinite(desc_.emissionRate) || desc_.emissionRate < 0) desc_.emissionRate = 0;

    file_ = name;
    // Colours are premultiplied, so a file's "times source alpha" is already applied.
    blend_.src = desc.blendSrc == kBlendSrcAlpha ? kBlendOne : desc.blendSrc;
    blend_.dst = desc.blendDst;
    delete particles_;
    // The pool gets its full size here and is not resized while the effect runs; only count_
    // moves.
    particles_ = new std::vector<Particle>(size_t(desc_.maxParticles));
    count_ = 0;
    elapsed_ = 0;
    emitCounter_ = 0;
    rng_ = kSeed;
    loaded_ = true;
    active_ = true;

    // The old texture is dropped and the pointer cleared first: loadTexture leaves the pointer
    // alone when it finds nothing, and a stale one would block the embedded fallback.
    if (texture_) {
        texture_->release();
        texture_ = nullptr;
    }
    loadTexture();
    if (!texture_ && desc.embeddedImage) texture_ = embeddedTexture(name, *desc.embeddedImage);
    // Neither way of finding the texture retains it, so this one retain pairs with the release in
    // the destructor or in the next init.
    if (texture_) texture_->retain();
}

void ParticleSystem::loadTexture() {
    const std::string& tex = desc_.textureFileName;
    if (tex.empty()) return;
    TextureCache* tc = TextureCache::get();
    FileUtils* fu = FileUtils::get();
    if (!folder_.empty() && tex[0] != '/') {
        const std::string beside = folder_ + "/" + tex;
        if (isRegularFile(beside)) {
            // The usual case, a picture beside its plist in the art set, shares the cache
            // entry of its plain name.
            if (fu->exists(tex) && fu->fullPathFor(tex) == beside) {
                texture_ = tc->addImage(tex);
            } else {
                // The plain name would lead to another file or to none, so the picture is loaded
                // by its normalised absolute path. If that cannot be worked out, the joined path
                // is used as it is.
                std::error_code ec;
                const std::filesystem::path abs = std::filesystem::absolute(beside, ec);
                texture_ = tc->addImage(ec ? beside : abs.lexically_normal().string());
            }
            if (texture_) return;
        }
    }
    // The plist's folder does not have it: the search path might.
    if (tex[0] == '/' || fu->exists(tex) || (fu->getSearchPaths().empty() && !fu->fullPathFor(tex).empty())) {
        texture_ = tc->addImage(tex);
    }
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // An effect without a description schedules nothing, so init has to run before the node
    // enters.
    if (loaded_) schedule("update", [this](float dt) { update(dt); });
}

// Ends emission only; particles already alive play out in update.
void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0;
}

// Drops the live particles at once and restores the seed, so a replay draws the same random values
// as the first run.
void ParticleSystem::resetSystem() {
    if (!loaded_) return;
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    count_ = 0;
    rng_ = kSeed;
}

// Fills the next free pool entry, or does nothing when the pool is full. The order of the random
// draws is part of how an effect looks: adding or swapping one changes the values of those that
// follow.
void ParticleSystem::emit() {
    if (!particles_ || count_ >= particles_->size()) return;
    Particle& p = (*particles_)[count_++];
    const ParticleDesc& d = desc_;
    unsigned& r = rng_;

    p.timeToLive = std::max(0.0f, d.life + d.lifeVar * random11(r));
    p.origin = {d.posVar.x * random11(r), d.posVar.y * random11(r)};
    p.pos = p.origin;

    const Color4F start = randomColor(d.startColor, d.startColorVar, r);
    const Color4F end = randomColor(d.endColor, d.endColorVar, r);
    // Changes are stored per second of life: alpha going from 1 to 0 over 2 seconds gives -0.5. A
    // particle with no life gets 0 here instead of a division by zero, and update removes it in
    // the same tick.
    const float inv = p.timeToLive > 0 ? 1.0f / p.timeToLive : 0.0f;
    p.color = start;
    p.deltaColor = {(end.r - start.r) * inv, (end.g - start.g) * inv, (end.b - start.b) * inv, (end.a - start.a) * inv};

    const float startSize = std::max(0.0f, d.startSize + d.startSizeVar * random11(r));
    // An end size of -1 keeps the start size for the whole life and skips a random draw.
    const float endSize = d.endSize == -1 ? startSize : std::max(0.0f, d.endSize + d.endSizeVar * random11(r));
    p.size = startSize;
    p.deltaSize = (endSize - startSize) * inv;

    const float startSpin = d.startSpin + d.startSpinVar * random11(r);
    const float endSpin = d.endSpin + d.endSpinVar * random11(r);
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) * inv;

    const float angle = (d.angle + d.angleVar * random11(r)) * kDegToRad;
    // In radius mode a particle circles its origin while its distance goes from the maximum radius
    // to the minimum; otherwise it gets a velocity that update bends with accelerations.
    if (d.emitterType == kEmitterRadius) {
        const float startRadius = d.maxRadius + d.maxRadiusVar * random11(r);
        const float endRadius = d.minRadius + d.minRadiusVar * random11(r);
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) * inv;
        p.angle = angle;
        p.radiansPerSecond = (d.rotatePerSecond + d.rotatePerSecondVar * random11(r)) * kDegToRad;
        p.pos = p.origin + Vec2(std::cos(angle), std::sin(angle)) * p.radius;
    } else {
        const float speed = d.speed + d.speedVar * random11(r);
        p.dir = Vec2(std::cos(angle), std::sin(angle)) * speed;
        p.radialAccel = d.radialAccel + d.radialAccelVar * random11(r);
        p.tangentialAccel = d.tangentialAccel + d.tangentialAccelVar * random11(r);
    }
}

void ParticleSystem::update(float dt) {
    if (!loaded_ || !particles_ || !std::isfinite(dt) || dt <= 0) return;
    // Leaving the parent at the end could give up the last reference while this function still
    // runs.
    RefGuard keep(this);
    const size_t capacity = particles_->size();

    if (active_) {
        if (desc_.emissionRate > 0) {
            const float rate = 1.0f / desc_.emissionRate;
            // A full pool does not save up a burst for later.
            if (count_ < capacity) emitCounter_ += dt;
            // Time that does not make up a whole particle is carried over: at 10 a second, a tick
            // of 0.25 emits 2 and leaves 0.05.
            while (count_ < capacity && emitCounter_ >= rate) {
                emit();
                emitCounter_ -= rate;
            }
            if (count_ >= capacity) emitCounter_ = 0;
        }
        elapsed_ += dt;
        // Tested after emission, so even a duration of 0 gets one tick in which to emit.
        if (desc_.duration != -1 && elapsed_ >= desc_.duration) stopSystem();
    }

    std::vector<Particle>& ps = *particles_;
    const bool radius = desc_.emitterType == kEmitterRadius;
    for (size_t i = 0; i < count_;) {
        Particle& p = ps[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last live particle fills the gap, and i stays put because that particle has not
            // been aged yet. This makes removal cheap but changes the drawing order.
            ps[i] = ps[count_ - 1];
            --count_;
            continue;
        }
        if (radius) {
            p.angle += p.radiansPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = p.origin + Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
        } else {
            Vec2 radial;
            const float len = std::sqrt(p.pos.x * p.pos.x + p.pos.y * p.pos.y);
            // Too close to the emitter's centre there is no usable direction, and dividing by the
            // length would blow up.
            if (len > 1e-6f) radial = p.pos * (1.0f / len);
            // The outward direction turned by a quarter: (1, 0) becomes (0, 1).
            const Vec2 tangential(-radial.y, radial.x);
            const Vec2 acc = desc_.gravity + radial * p.radialAccel + tangential * p.tangentialAccel;
            // Velocity changes before position, so the move already uses the new velocity;
            // swapping the two lines would alter the paths.
            p.dir = p.dir + acc * dt;
            p.pos = p.pos + p.dir * dt;
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    // Removal waits until emission has stopped and the last particle is gone, and comes last
    // because nothing may touch the pool after it.
    if (!active_ && count_ == 0 && autoRemove_ && parent_) removeFromParent(true);
}

// Particles live in the emitter's own space: moving the emitter moves its cloud with it.
void ParticleSystem::draw(RenderContext& ctx, const Affine& toWorld, uint8_t) {
    if (!texture_ || !particles_ || count_ == 0 || opacity_ == 0) return;
    const float nodeAlpha = float(opacity_) / 255;
    const uint32_t tex = texture_->id();
    const float u0 = texture_->mapU(0), v0 = texture_->mapV(0), u1 = texture_->mapU(1), v1 = texture_->mapV(1);
    const std::vector<Particle>& ps = *particles_;
    for (size_t i = 0; i < count_; ++i) {
        const Particle& p = ps[i];
        // Written as a negation so that a NaN size is skipped too.
        if (!(p.size > 0)) continue;
        const float a = clamp01(p.color.a) * nodeAlpha;
        if (a <= 0) continue;
        auto channel = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        // Colour is multiplied by alpha to match the premultiplied blending: red 0.5 at alpha 0.5
        // gives 64 for red and 128 for alpha.
        const Color4B c{channel(clamp01(p.color.r) * a), channel(clamp01(p.color.g) * a),
                        channel(clamp01(p.color.b) * a), channel(a)};
        // Rotation is stored clockwise in degrees, while the matrix below turns the other way,
        // hence the minus.
        const float rad = -p.rotation * kDegToRad;
        const float cs = std::cos(rad), sn = std::sin(rad);
        const Affine local{cs, sn, -sn, cs, p.pos.x, p.pos.y};
        // The quad is centred on the particle's position, so it spins about its own middle.
        const float h = p.size / 2;
        ctx.addSprite(this, local.then(toWorld), Rect(-h, -h, p.size, p.size), tex, u0, v0, u1, v1, c, blend_);
    }
}

}  // namespace eng
