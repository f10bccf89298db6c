package jvmtest;

import com.tarnwick.brambletoad.EngineBridge;

/** Drives the game through the engine's entry points on a clock the test owns. */
final class Game {
    static final double FRAME = 1.0 / 60;
    private static double now = 1000;

    private Game() {}

    static void boot(int width, int height) {
        Probe.setRenderTime(now);
        EngineBridge.nativeInit(width, height);
    }

    /** Renders one call per frame interval for `seconds`. */
    static void run(double seconds) {
        long frames = Math.round(seconds / FRAME);
        for (long i = 0; i < frames; i++) render(FRAME);
    }

    /** Moves the clock on and renders once. */
    static void render(double elapsed) {
        now += elapsed;
        Probe.setRenderTime(now);
        EngineBridge.nativeRender();
    }

    static void bootToMenu() {
        boot(480, 800);
        run(7.5);
        Check.isTrue(Probe.screens().contains("MenuLayer"), "the menu after the boot sequence: " + Probe.screens());
    }
}
