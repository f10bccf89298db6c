// Frame step cost of a tree of 200 sprites with running actions, and heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "df_headless/runtime.h"
#include "eng/actions.h"
#include "eng/director.h"
#include "eng/image.h"
#include "eng/layer.h"
#include "eng/sprite.h"
#include "eng/texture.h"

namespace {

// Lays the sprites out in 25 rows of 8, all sharing one texture: number 199 lands in column 7 of
// row 24, at (405, 760), still inside the 480 by 800 frame.
void buildTree(eng::Scene* scene) {
    eng::Image img;
    img.width = img.height = 55;
    img.rgba.assign(55 * 55 * 4, 200);
    eng::Texture* tex = eng::TextureCache::get()->addImageData("tile", img);
    eng::Layer* layer = eng::Layer::create();
    scene->addChild(layer);
    for (int i = 0; i < 200; ++i) {
        eng::Sprite* s = eng::Sprite::createWithTexture(tex);
        s->setPosition(float(20 + (i % 8) * 55), float(40 + (i / 8) * 30));
        // The two moves cancel out, so a sprite is back where it started after each second and the
        // layout does not drift however many frames run.
        s->runAction(eng::RepeatForever::create(
            eng::Sequence::create({eng::MoveBy::create(0.5, {0, 10}), eng::MoveBy::create(0.5, {0, -10})})));
        // Of the 200 sprites, 50 blink and 40 spin; the 10 whose index divides by 20 do both.
        if (i % 4 == 0) s->runAction(eng::RepeatForever::create(eng::Blink::create(1.0, 2)));
        if (i % 5 == 0) s->schedule("spin", [s](float) { s->setRotation(s->getRotation() + 1); });
        layer->addChild(s, i % 3);
    }
}

void BM_FrameStep200Sprites(benchmark::State& state) {
    df::headless::Runtime rt({480, 800, 1700000000, ""});
    eng::Director* d = eng::Director::get();
    d->setFrameSize(480, 800);
    d->setDesignResolutionFixedWidth(480, 800);
    eng::Scene* scene = eng::Scene::create();
    d->runWithScene(scene);
    buildTree(scene);
    rt.frames(120);  // reach the steady state
    size_t frames = 0;
    // Read after the warm-up, so that building the tree and the first frames stay out of the
    // per-frame figure.
    const size_t before = df::bench::allocations();
    for (auto _ : state) {
        d->stepFrame();
        ++frames;
    }
    const size_t allocs = df::bench::allocations() - before;
    state.counters["allocs_per_frame"] = frames ? double(allocs) / double(frames) : 0;
    // Taken from the render list as the last step left it, not averaged over the run.
    state.counters["quads"] = double(d->renderList().quads().size());
}
BENCHMARK(BM_FrameStep200Sprites)->Unit(benchmark::kMicrosecond);

}  // namespace
