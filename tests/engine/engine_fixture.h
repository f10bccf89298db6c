/*
 * Base for tests that need a running engine: it builds a headless runtime before each test, runs
 * an empty scene in it and drops it afterwards.
 */
#pragma once
// A clean engine with a running scene on a 480x800 frame, stepped by hand.
#include <gtest/gtest.h>

#include <memory>

#include "df_headless/runtime.h"
#include "eng/director.h"
#include "eng/layer.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { start(480, 800); }
    void TearDown() override { runtime.reset(); }

    void start(int w, int h) {
        // The old runtime is gone before the next is built, so a test may call start again with
        // another size.
        runtime.reset();
        df::headless::RuntimeOptions o;
        o.frameWidth = w;
        o.frameHeight = h;
        const char* assets = std::getenv("DF_ASSETS");
        o.assetsRoot = assets ? assets : "";
        runtime = std::make_unique<df::headless::Runtime>(o);
        director()->setFrameSize(float(w), float(h));
        director()->setDesignResolutionFixedWidth(480, 800);
        scene = eng::Scene::create();
        director()->runWithScene(scene);
    }
    eng::Director* director() { return eng::Director::get(); }
    void frames(int n) { runtime->frames(n); }

    std::unique_ptr<df::headless::Runtime> runtime;
    // Set anew by each start; a pointer kept from before then belongs to the old runtime.
    eng::Scene* scene = nullptr;
};
