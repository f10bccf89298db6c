// Label rendering for a changing six-digit score, and a particle system's step at 150
// live particles, with heap allocations per step.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "alloc_counter.h"
#include "df_headless/runtime.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/image.h"
#include "eng/label.h"
#include "eng/layer.h"
#include "eng/particle_system.h"
#include "eng/ref.h"

namespace {

// Starts an empty scene at 480 by 800 and returns it for the caller to fill. The parameter is
// unnamed because the body does not read it: it only obliges the caller to have a runtime alive
// first.
eng::Scene* startEngine(df::headless::Runtime&) {
    eng::Director* d = eng::Director::get();
    d->setFrameSize(480, 800);
    d->setDesignResolutionFixedWidth(480, 800);
    eng::Scene* scene = eng::Scene::create();
    d->runWithScene(scene);
    return scene;
}

void BM_LabelSixDigitScore(benchmark::State& state) {
    df::headless::Runtime rt({480, 800, 1700000000, ""});
    eng::Scene* scene = startEngine(rt);
    eng::FileUtils::get()->setSearchPaths({"/usr/share/fonts/truetype/dejavu"});
    eng::Label* label = eng::Label::create("000000", "DejaVuSans", 24);
    scene->addChild(label);
    // A frame is run before the texture is checked, so a font that cannot be found ends the
    // benchmark with an error instead of timing a label that has no texture.
    rt.frames(1);
    if (!label->getTexture()) {
        state.SkipWithError("DejaVuSans.ttf is not installed");
        return;
    }
    int score = 100000;
    char text[16];
    for (auto _ : state) {
        std::snprintf(text, sizeof text, "%06d", score);
        // Adding 7 changes the last digit, so two passes in a row do not set the same text and
        // each setString has a new string to render.
        score = score >= 999999 ? 100000 : score + 7;
        label->setString(text);
        eng::AutoreleasePool::drain();  // the replaced texture goes, as at the end of a frame
    }
    state.counters["width_pt"] = double(label->getContentSize().width);
}
BENCHMARK(BM_LabelSixDigitScore)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ParticleUpdate150(benchmark::State& state) {
    df::headless::Runtime rt({480, 800, 1700000000, ""});
    eng::Scene* scene = startEngine(rt);
    eng::ParticleDesc desc;
    desc.maxParticles = 150;
    desc.life = 1.2f;  // never under a second: the pool stays full
    desc.lifeVar = 0.2f;
    // With lives of 1.0 to 1.4 s, 150 births a second are enough to hold 150 particles even at the
    // shortest life; at the mean of 1.2 s they would hold 180, so the cap decides.
    desc.emissionRate = 150;
    desc.speed = 120;
    desc.speedVar = 40;
    desc.angleVar = 180;
    desc.gravity = {0, -200};
    desc.radialAccel = 10;
    desc.tangentialAccel = 20;
    desc.startSize = 16;
    desc.startSizeVar = 4;
    desc.endSize = 2;
    desc.startSpinVar = 90;
    desc.endSpin = 360;
    desc.startColor = {1, 0.8f, 0.2f, 1};
    desc.startColorVar = {0.1f, 0.1f, 0.1f, 0};
    desc.endColor = {1, 0.2f, 0, 0};
    eng::Image img;
    img.width = img.height = 8;
    img.rgba.assign(8 * 8 * 4, 255);
    desc.embeddedImage = img;
    eng::ParticleSystem* ps = eng::ParticleSystem::createWithDesc(desc, "bench_fx");
    ps->setPosition(240, 400);
    scene->addChild(ps);
    // At 1/60 s a frame this is 4 s, well past the longest life of 1.4 s, so particles are already
    // being replaced when timing starts.
    rt.frames(240);                  // reach the steady state, a full pool
    ps->pauseSchedulerAndActions();  // stepped by hand below, one frame each
    size_t steps = 0;
    const size_t before = df::bench::allocations();
    for (auto _ : state) {
        ps->update(1.0f / 60);
        ++steps;
    }
    const size_t allocs = df::bench::allocations() - before;
    state.counters["allocs_per_step"] = steps ? double(allocs) / double(steps) : 0;
    // Reported so that a reader can check the steps ran on a full pool, which shows as 150.
    state.counters["particles"] = double(ps->particleCount());
}
BENCHMARK(BM_ParticleUpdate150)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
