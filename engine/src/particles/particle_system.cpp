/*
 * Loads particle descriptions and runs the systems made from them. A plist name leads through
 * forFile to a shared template, which holds the clamped description, the blend and a retained
 * texture. start takes that template and an array of matching size from the library, onEnter
 * schedules update, and draw turns the live particles into sprites. Parsed files stay in a
 * process-wide cache, while templates and spare arrays belong to the context's library. Live
 * particles fill the front of the array, up to count_.
 */
#include "eng/particle_system.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "core/context_impl.h"
#include "eng/context.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/texture.h"
#include "particles/particle_library.h"

namespace eng {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180;
// Every system starts from the same seed: an effect looks the same each time it plays,
// and the game's own random sequence is never touched.
constexpr unsigned kSeed = 0x6D2B79F5u;
// Particle arrays of finished systems kept for the next ones.
constexpr size_t kSpareArrays = 64;

// xorshift32, then a value in [-1, 1].
float random11(unsigned& state) {
    // xorshift turns zero into zero for good, so a zero state is replaced by the seed.
    unsigned x = state ? state : kSeed;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    // The shift leaves 24 bits, which a float holds exactly: 0 gives -1 and 16777215 gives 1, up
    // to rounding.
    return float(x >> 8) * (2.0f / 16777215.0f) - 1.0f;
}

// NaN needs the separate test, since std::clamp would hand it back unchanged.
float clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Parsed descriptions by resolved path, so an effect is read, parsed and its embedded
// picture decoded once per process: art files do not change while the game runs. The
// picture is kept apart so that making a template does not copy it.
struct CachedDesc {
    // Stays false in a default-made entry; a failed read stores no entry, so the next request
    // tries the file again.
    bool filled = false;
    ParticleDescResult result;  // without its embedded picture
    std::optional<Image> image;
};

// Never destroyed and never erased from, and an unordered_map keeps its elements in place when it
// grows, so pointers into it stay valid.
std::unordered_map<std::string, CachedDesc>& descCache() {
    static auto* cache = new std::unordered_map<std::string, CachedDesc>();
    return *cache;
}

// Null means the file could not be read. A file that was read but did not parse is cached with its
// error and not read again.
const CachedDesc* parsedFile(const std::string& path) {
    auto it = descCache().find(path);
    if (it != descCache().end() && it->second.filled) return &it->second;
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) return nullptr;
    CachedDesc& c = descCache()[path];
    c.filled = true;
    c.result = parseParticleDesc(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Moving from an optional leaves it engaged with a moved-from image, hence the reset that
    // follows.
    c.image = std::move(c.result.desc.embeddedImage);
    c.result.desc.embeddedImage.reset();
    return &c;
}

// The key is the plist's or the description's name, so systems of one name share one texture, and
// the image is handed over only when the cache has nothing under that key.
Texture* embeddedTexture(const std::string& key, const Image& image) {
    TextureCache* tc = TextureCache::get();
    if (Texture* t = tc->textureForKey(key)) return t;
    return tc->addImageData(key, image, true);
}

// The names a system asks the texture cache for, in turn: the picture beside the plist
// (by its plain name when the search path finds it there too), then the search path's.
std::vector<std::string> textureCandidates(const std::string& tex, const std::string& folder) {
    std::vector<std::string> names;
    if (tex.empty()) return names;
    FileUtils* fu = FileUtils::get();
    if (!folder.empty() && tex[0] != '/') {
        const std::string beside = folder + "/" + tex;
        if (isRegularFile(beside)) {
            // With folder /res/fx and picture a.png, the plain name is kept when the search path
            // also leads to /res/fx/a.png; otherwise the full path is needed to reach this very
            // file.
            if (fu->exists(tex) && fu->findPath(tex) == beside) {
                names.push_back(tex);
            } else {
                std::error_code ec;
                const std::filesystem::path abs = std::filesystem::absolute(beside, ec);
                names.push_back(ec ? beside : abs.lexically_normal().string());
            }
        }
    }
    // findPath counts here only when no search paths are set; with search paths, exists decides.
    const bool searched = fu->getSearchPaths().empty() && !fu->findPath(tex).empty();
    if (tex[0] == '/' || fu->exists(tex) || searched) names.push_back(tex);
    return names;
}

// Without search paths, a picture the root does not hold is reported missing when the first
// system asks for it.
void reportTextureFile(const std::string& tex) {
    FileUtils* fu = FileUtils::get();
    if (!tex.empty() && fu->getSearchPaths().empty()) fu->fullPathFor(tex);
}

// The order of names is the order of preference. The texture is not retained here, so a caller
// that keeps it must do so.
Texture* firstTexture(const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (Texture* t = TextureCache::get()->addImage(n)) return t;
    return nullptr;
}

// Draws four numbers in the order r, g, b, a even where a variance is zero, so the draws that
// follow do not shift with the colour settings. A base of 0.9 and variance of 0.3 can reach 1.2,
// which is cut to 1.
Color4F randomColor(const Color4F& base, const Color4F& var, unsigned& rng) {
    Color4F c;
    c.r = clamp01(base.r + var.r * random11(rng));
    c.g = clamp01(base.g + var.g * random11(rng));
    c.b = clamp01(base.b + var.b * random11(rng));
    c.a = clamp01(base.a + var.a * random11(rng));
    return c;
}

BlendFunc runningBlend(const ParticleDesc& d) {
    // Colours are premultiplied, so a file's "times source alpha" is already applied.
    return {d.blendSrc == kBlendSrcAlpha ? kBlendOne : d.blendSrc, d.blendDst};
}

}  // namespace

void clampForRunning(ParticleDesc& d) {
    d.embeddedImage.reset();  // the texture holds the pixels from here on
    // Descriptions made in code have not been through the reader's clamps.
    d.maxParticles = std::clamp(d.maxParticles, 1, 2000);
    // -1 means emission without end, and update tests for exactly that value.
    if (!std::isfinite(d.duration) || d.duration < 0) d.duration = -1;
    if (!std::isfinite(d.life) || d.life < 0) d.life = 0;
    if (!std::isfinite(d.lifeVar)) d.lifeVar = 0;
    // Zero stands for no emission; update checks for it before dividing by the rate.
    if (!std::isfinite(d.emissionRate) || d.emissionRate < 0) d.emissionRate = 0;
}

// --- the library -------------------------------------------------------------------------

ParticleTemplate::~ParticleTemplate() {
    // Gives back the reference taken in prepare, forFile or forDesc.
    if (texture) texture->release();
}

// Reserved to the limit, so giveBack, which runs from a system's destructor, does not make the
// outer list grow.
ParticleLibrary::ParticleLibrary() { spare_.reserve(kSpareArrays); }

ParticleLibrary::~ParticleLibrary() = default;

// May drop every entry, so prepare and forFile call it before they take a reference to one.
// Templates still in use survive through their shared_ptr.
void ParticleLibrary::checkGeneration() {
    const unsigned g = FileUtils::get()->generation();
    if (g == generation_) return;
    // Names may resolve elsewhere now; systems alive keep their templates.
    entries_.clear();
    generation_ = g;
}

// Records failures in the entry instead of logging them, which lets prepare stay silent and
// forFile report later. The entry has a template even on failure, with usable left false.
ParticleLibrary::Entry& ParticleLibrary::load(const std::string& file) {
    Entry& e = entries_[file];
    e.tmpl = std::make_shared<ParticleTemplate>();
    e.tmpl->file = file;
    e.path = FileUtils::get()->findPath(file);
    const CachedDesc* cached = e.path.empty() ? nullptr : parsedFile(e.path);
    if (!cached) {
        e.error = "missing";
        return e;
    }
    const ParticleDescResult& r = cached->result;
    e.warnings = r.warnings;
    if (!r.ok()) {
        e.error = r.error;
        return e;
    }
    e.tmpl->usable = true;
    e.tmpl->desc = r.desc;
    clampForRunning(e.tmpl->desc);
    e.tmpl->blend = runningBlend(e.tmpl->desc);
    // Points into the parsed-file cache, which outlives this entry.
    if (cached->image) e.embedded = &*cached->image;
    return e;
}

void ParticleLibrary::prepare(const std::string& file) {
    checkGeneration();
    // A failed entry counts too, so a bad file is not tried again until the generation changes.
    if (entries_.count(file)) return;
    Entry& e = load(file);
    if (!e.tmpl->usable) return;
    e.textureNames = textureCandidates(e.tmpl->desc.textureFileName, FileUtils::directoryOf(e.path));
    // An empty list is a valid result, so a separate flag tells forFile that the search was done.
    e.namesFound = true;
    for (const std::string& n : e.textureNames) TextureCache::get()->prepareImage(n, Prepare::Keep);
    // With no picture file its texture is its embedded picture's, made now and held by the template.
    if (e.textureNames.empty() && e.embedded) {
        e.tmpl->texture = embeddedTexture(file, *e.embedded);
        if (e.tmpl->texture) e.tmpl->texture->retain();
    }
}

// The first request reports and finds the texture, reusing whatever prepare left in the entry.
// Later requests get the same template at once, usable or not, until the generation changes.
std::shared_ptr<const ParticleTemplate> ParticleLibrary::forFile(std::string_view name) {
    checkGeneration();
    auto it = entries_.find(name);
    if (it != entries_.end() && it->second.reported) return it->second.tmpl;
    Entry& e = it != entries_.end() ? it->second : load(std::string(name));
    const std::string& file = e.tmpl->file;
    e.reported = true;
    // load uses this text both for a name that resolves nowhere and for a file that cannot be
    // read; the path is empty in the first case.
    if (e.error == "missing") {
        // The search path's own report, or the reader's.
        if (e.path.empty())
            FileUtils::get()->fullPathFor(file);
        else
            logOnce("unreadable:" + file, "engine: cannot read file: %s", file.c_str());
        logOnce("particles:" + file, "engine: particle file %s is missing; the effect stays empty", file.c_str());
        return e.tmpl;
    }
    if (!e.error.empty()) {
        logOnce("particles:" + file, "engine: particle file %s is unusable: %s", file.c_str(), e.error.c_str());
        return e.tmpl;
    }
    for (const std::string& w : e.warnings)
        logOnce("particles:" + file + ":" + w, "engine: particle file %s: %s", file.c_str(), w.c_str());
    ParticleTemplate& t = *e.tmpl;
    reportTextureFile(t.desc.textureFileName);
    if (!e.namesFound) e.textureNames = textureCandidates(t.desc.textureFileName, FileUtils::directoryOf(e.path));
    // Already set if prepare took the embedded picture. Otherwise picture files come first and the
    // embedded one is the fallback.
    if (!t.texture) {
        t.texture = firstTexture(e.textureNames);
        if (!t.texture && e.embedded) t.texture = embeddedTexture(file, *e.embedded);
        if (t.texture) t.texture->retain();
    }
    // The template stays usable: its systems still run their particles, and draw returns early.
    if (!t.texture)
        logOnce("particles-texture:" + file, "engine: particle effect %s has no usable texture", file.c_str());
    return e.tmpl;
}

// The result is not kept in entries_, so each call builds its own template. There is no plist
// folder to search beside.
std::shared_ptr<const ParticleTemplate> ParticleLibrary::forDesc(const ParticleDesc& desc, const std::string& name) {
    auto t = std::make_shared<ParticleTemplate>();
    t->file = name;
    t->usable = true;
    t->desc = desc;
    clampForRunning(t->desc);
    t->blend = runningBlend(t->desc);
    reportTextureFile(desc.textureFileName);
    t->texture = firstTexture(textureCandidates(desc.textureFileName, {}));
    // Reads the caller's desc, because clampForRunning has already emptied the picture from the
    // template's copy.
    if (!t->texture && desc.embeddedImage) t->texture = embeddedTexture(name, *desc.embeddedImage);
    if (t->texture)
        t->texture->retain();
    else
        logOnce("particles-texture:" + name, "engine: particle effect %s has no usable texture", name.c_str());
    return t;
}

// Searches from the newest array back and wants an exact size, since a system takes the array's
// size as its capacity. A reused array still holds old particles, which start hides by setting
// count_ to 0.
std::vector<ParticleSystem::Particle> ParticleLibrary::takeParticles(size_t count) {
    for (auto it = spare_.rbegin(); it != spare_.rend(); ++it) {
        if (it->size() != count) continue;
        std::vector<ParticleSystem::Particle> v = std::move(*it);
        // A reverse iterator's base lies one past its element, so the base of the next one is the
        // forward iterator to this same slot.
        spare_.erase(std::next(it).base());
        return v;
    }
    return std::vector<ParticleSystem::Particle>(count);
}

void ParticleLibrary::giveBack(std::vector<ParticleSystem::Particle>&& particles) {
    // Systems with an unusable template took no array and arrive here empty.
    if (particles.empty()) return;
    // At the limit the oldest array makes way.
    if (spare_.size() >= kSpareArrays) spare_.erase(spare_.begin());
    spare_.push_back(std::move(particles));
}

// --- the system ----------------------------------------------------------------------------

ParticleSystem* ParticleSystem::create(std::string_view plistFile) {
    // A bad file still gives an object, one that stays empty. It is autoreleased, so the caller
    // must retain it or add it to a parent before the pool drains.
    auto* ps = new ParticleSystem();
    ps->autorelease();
    ps->start(context().particles().forFile(plistFile));
    return ps;
}

ParticleSystem* ParticleSystem::createWithDesc(const ParticleDesc& desc, const std::string& name) {
    auto* ps = new ParticleSystem();
    ps->autorelease();
    ps->start(ParticleLibrary::forDesc(desc, name));
    return ps;
}

void ParticleSystem::prepare(const std::string& plistFile) {
    // When this returns early, forFile does the whole load at the first request.
    if (!Director::get()->renderer() || !lookingAhead()) return;
    context().particles().prepare(plistFile);
}

ParticleSystem::~ParticleSystem() {
    if (texture_) texture_->release();
    // Without a current context the array is simply freed with the system.
    if (Context* c = currentContext()) c->particles().giveBack(std::move(particles_));
}

// These three read tmpl_ unchecked, so start must have run, as it has in both create functions. An
// unusable template answers with its defaults.
const ParticleDesc& ParticleSystem::desc() const { return tmpl_->desc; }
BlendFunc ParticleSystem::getBlendFunc() const { return tmpl_->blend; }
std::string ParticleSystem::imageName() const { return tmpl_->file; }

void ParticleSystem::start(std::shared_ptr<const ParticleTemplate> tmpl) {
    tmpl_ = std::move(tmpl);
    // Leaving here keeps loaded_ unset, and with it resetSystem, update and the scheduling in
    // onEnter do nothing.
    if (!tmpl_->usable) return;
    particles_ = context().particles().takeParticles(size_t(tmpl_->desc.maxParticles));
    count_ = 0;
    elapsed_ = 0;
    emitCounter_ = 0;
    rng_ = kSeed;
    loaded_ = true;
    active_ = true;
    texture_ = tmpl_->texture;
    // The system holds a reference of its own besides the template's; the destructor releases it.
    if (texture_) texture_->retain();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    if (loaded_) schedule("update", [this](float dt) { update(dt); });
}

// Ends emission only. Live particles play out in update, which removes the node after the last one
// if autoRemove_ is set.
void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0;
}

// Goes back to the state start left, with the same array and texture. Live particles vanish at
// once, and the reseeding makes the effect repeat itself.
void ParticleSystem::resetSystem() {
    if (!loaded_) return;
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    count_ = 0;
    rng_ = kSeed;
}

// Each draw advances rng_, so the order of the calls below is part of the effect's look: adding,
// dropping or swapping one changes the values after it.
void ParticleSystem::emit() {
    if (count_ >= particles_.size()) return;
    Particle& p = particles_[count_++];
    const ParticleDesc& d = tmpl_->desc;
    unsigned& r = rng_;

    // Life 1 with variance 2 can come out at -1, which becomes 0; such a particle is removed in
    // the same update that emitted it.
    p.timeToLive = std::max(0.0f, d.life + d.lifeVar * random11(r));
    // Braces evaluate left to right, so x gets the earlier draw.
    p.origin = {d.posVar.x * random11(r), d.posVar.y * random11(r)};
    p.pos = p.origin;

    const Color4F start = randomColor(d.startColor, d.startColorVar, r);
    const Color4F end = randomColor(d.endColor, d.endColorVar, r);
    // Turns a total change into a change per second: alpha going from 1 to 0 over 2 seconds has
    // inv 0.5 and delta -0.5. A zero life gives zero deltas instead of infinite ones.
    const float inv = p.timeToLive > 0 ? 1.0f / p.timeToLive : 0.0f;
    p.color = start;
    p.deltaColor = {(end.r - start.r) * inv, (end.g - start.g) * inv, (end.b - start.b) * inv, (end.a - start.a) * inv};

    const float startSize = std::max(0.0f, d.startSize + d.startSizeVar * random11(r));
    // An end size of exactly -1 means the size stays as it started; no number is drawn then.
    const float endSize = d.endSize == -1 ? startSize : std::max(0.0f, d.endSize + d.endSizeVar * random11(r));
    p.size = startSize;
    p.deltaSize = (endSize - startSize) * inv;

    const float startSpin = d.startSpin + d.startSpinVar * random11(r);
    const float endSpin = d.endSpin + d.endSpinVar * random11(r);
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) * inv;

    const float angle = (d.angle + d.angleVar * random11(r)) * kDegToRad;
    if (d.emitterType == kEmitterRadius) {
        const float startRadius = d.maxRadius + d.maxRadiusVar * random11(r);
        const float endRadius = d.minRadius + d.minRadiusVar * random11(r);
        p.radius = startRadius;
        // The radius runs from the max values to the min values: 100 to 20 over 2 seconds is -40 a
        // second.
        p.deltaRadius = (endRadius - startRadius) * inv;
        p.angle = angle;
        p.radiansPerSecond = (d.rotatePerSecond + d.rotatePerSecondVar * random11(r)) * kDegToRad;
        p.pos = p.origin + Vec2(std::cos(angle), std::sin(angle)) * p.radius;
    } else {
        // The radius fields keep whatever a reused array held; update does not read them in this
        // mode.
        const float speed = d.speed + d.speedVar * random11(r);
        p.dir = Vec2(std::cos(angle), std::sin(angle)) * speed;
        p.radialAccel = d.radialAccel + d.radialAccelVar * random11(r);
        p.tangentialAccel = d.tangentialAccel + d.tangentialAccelVar * random11(r);
    }
}

// Emits first and then ages the live particles, new ones included, by the full dt.
void ParticleSystem::update(float dt) {
    if (!loaded_ || !std::isfinite(dt) || dt <= 0) return;
    // Removal from the parent at the end may drop the last outside reference.
    RefGuard keep(this);
    const ParticleDesc& d = tmpl_->desc;
    const size_t capacity = particles_.size();

    if (active_) {
        if (d.emissionRate > 0) {
            // Seconds per particle: 50 a second gives 0.02, so a dt of 0.05 emits two and carries
            // about 0.01 over.
            const float rate = 1.0f / d.emissionRate;
            // A full pool does not save up a burst for later.
            if (count_ < capacity) emitCounter_ += dt;
            while (count_ < capacity && emitCounter_ >= rate) {
                emit();
                emitCounter_ -= rate;
            }
            if (count_ >= capacity) emitCounter_ = 0;
        }
        elapsed_ += dt;
        // Checked after emission, so the frame that crosses the duration still emits.
        if (d.duration != -1 && elapsed_ >= d.duration) stopSystem();
    }

    std::vector<Particle>& ps = particles_;
    const bool radius = d.emitterType == kEmitterRadius;
    for (size_t i = 0; i < count_;) {
        Particle& p = ps[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last live particle fills the gap and i stays put, so that particle is aged in
            // this pass too: A, B, C with A dead becomes C, B.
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
            // At the emitter's centre there is no outward direction, and dividing by a tiny length
            // would blow up.
            if (len > 1e-6f) radial = p.pos * (1.0f / len);
            // The radial direction turned by a quarter: (1, 0) becomes (0, 1).
            const Vec2 tangential(-radial.y, radial.x);
            const Vec2 acc = d.gravity + radial * p.radialAccel + tangential * p.tangentialAccel;
            // Velocity changes first, so the step below already moves with the new one.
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

    // Kept last because after removal only the guard may be holding this object.
    if (!active_ && count_ == 0 && autoRemove_ && parent_) removeFromParent(true);
}

// Particles live in the emitter's own space: moving the emitter moves its cloud with it.
void ParticleSystem::draw(RenderContext& ctx, const Affine& toWorld, uint8_t) {
    if (!texture_ || count_ == 0 || opacity_ == 0) return;
    const float nodeAlpha = float(opacity_) / 255;
    const uint32_t tex = texture_->id();
    const float u0 = texture_->mapU(0), v0 = texture_->mapV(0), u1 = texture_->mapU(1), v1 = texture_->mapV(1);
    const BlendFunc blend = tmpl_->blend;
    for (size_t i = 0; i < count_; ++i) {
        const Particle& p = particles_[i];
        // Written this way round so that a NaN size is skipped as well.
        if (!(p.size > 0)) continue;
        const float a = clamp01(p.color.a) * nodeAlpha;
        if (a <= 0) continue;
        auto channel = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        // Premultiplied: red 1 at alpha 0.5 and full opacity is stored as 128.
        const Color4B c{channel(clamp01(p.color.r) * a), channel(clamp01(p.color.g) * a),
                        channel(clamp01(p.color.b) * a), channel(a)};
        const float rad = -p.rotation * kDegToRad;
        const float cs = std::cos(rad), sn = std::sin(rad);
        const Affine local{cs, sn, -sn, cs, p.pos.x, p.pos.y};
        // Centred on its own origin, so the particle turns about its middle.
        const float h = p.size / 2;
        ctx.addSprite(this, local.then(toWorld), Rect(-h, -h, p.size, p.size), tex, u0, v0, u1, v1, c, blend);
    }
}

}  // namespace eng
