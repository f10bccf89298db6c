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

    /** Moves the clock on and renders once; false once the game has ended. */
    static boolean render(double elapsed) {
        now += elapsed;
        Probe.setRenderTime(now);
        return EngineBridge.nativeRender();
    }

    /** A finger down and up in the middle of a rectangle of pixels {left, top, right, bottom}, on this thread. */
    static void tap(int id, float[] rect) {
        float x = (rect[0] + rect[2]) / 2, y = (rect[1] + rect[3]) / 2;
        EngineBridge.nativeTouchesBegin(id, x, y);
        EngineBridge.nativeTouchesEnd(id, x, y);
    }

    static void bootToMenu() {
        boot(480, 800);
        run(7.5);
        Check.isTrue(Probe.screens().contains("MenuLayer"), "the menu after the boot sequence: " + Probe.screens());
    }
}
