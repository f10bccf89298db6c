#pragma once
// Particle-effect descriptions as stored in particle plists, read and made safe to run:
// out-of-range numbers are clamped and every clamp is reported as a warning.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eng/geometry.h"
#include "eng/image.h"

namespace eng {

namespace gl_blend {  // the GL blend factor values the files store
constexpr int kZero = 0, kOne = 1;
constexpr int kSrcColor = 0x0300, kOneMinusSrcColor = 0x0301, kSrcAlpha = 0x0302, kOneMinusSrcAlpha = 0x0303;
constexpr int kDstAlpha = 0x0304, kOneMinusDstAlpha = 0x0305, kDstColor = 0x0306, kOneMinusDstColor = 0x0307;
constexpr int kSrcAlphaSaturate = 0x0308;
constexpr int kConstantColor = 0x8001, kOneMinusConstantColor = 0x8002, kConstantAlpha = 0x8003,
              kOneMinusConstantAlpha = 0x8004;
}  // namespace gl_blend

enum ParticleEmitterType { kEmitterGravity = 0, kEmitterRadius = 1 };

struct ParticleDesc {
    int maxParticles = 100;  // 1..2000
    float duration = -1;     // seconds; -1 emits for ever
    int emitterType = kEmitterGravity;
    float life = 1, lifeVar = 0;     // seconds
    float angle = 90, angleVar = 0;  // degrees
    float speed = 0, speedVar = 0;
    Vec2 gravity;
    float radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
    Vec2 posVar;
    float startSize = 32, startSizeVar = 0;
    float endSize = -1, endSizeVar = 0;                                  // endSize -1: keep the start size
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;  // degrees
    Color4F startColor, startColorVar{0, 0, 0, 0}, endColor, endColorVar{0, 0, 0, 0};
    float maxRadius = 0, maxRadiusVar = 0, minRadius = 0, minRadiusVar = 0;
    float rotatePerSecond = 0, rotatePerSecondVar = 0;  // degrees
    int blendSrc = gl_blend::kSrcAlpha, blendDst = gl_blend::kOneMinusSrcAlpha;
    std::string textureFileName;
    std::optional<Image> embeddedImage;  // from "textureImageData", when present and decodable
    float emissionRate = 100;            // particles a second, maxParticles / life
};

struct ParticleDescResult {
    ParticleDesc desc;
    std::string error;
    std::vector<std::string> warnings;
    bool ok() const { return error.empty(); }
};

// Fails on a malformed document, or when it names no usable texture at all (neither a
// file name nor decodable embedded data). Damaged embedded data beside a file name is a warning.
ParticleDescResult parseParticleDesc(std::string_view xml);

}  // namespace eng
