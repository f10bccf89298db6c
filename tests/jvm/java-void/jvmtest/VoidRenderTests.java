package jvmtest;

import com.tarnwick.brambletoad.EngineBridge;

/** A host that declares nativeRender void: the game runs, and after Yes the back key answers false. */
public final class VoidRenderTests {
    private static double now = 1000;

    private VoidRenderTests() {}

    private static void run(double seconds) {
        for (long i = Math.round(seconds * 60); i > 0; i--) {
            now += 1.0 / 60;
            Probe.setRenderTime(now);
            EngineBridge.nativeRender();
        }
    }

    public static void main(String[] args) {
        Probe.setRenderTime(now);
        EngineBridge.nativeInit(480, 800);
        run(7.5);
        Check.isTrue(Probe.screens().contains("MenuLayer"), "the menu after the boot sequence: " + Probe.screens());
        Check.equal(true, EngineBridge.nativeKeyDown(4), "back on the menu");
        float[] yes = Probe.buttonRect("PU_btnY.png");
        Check.isTrue(yes != null, "the Yes button");
        float x = (yes[0] + yes[2]) / 2, y = (yes[1] + yes[3]) / 2;
        EngineBridge.nativeTouchesBegin(1, x, y);
        EngineBridge.nativeTouchesEnd(1, x, y);
        long frames = Probe.frameCount();
        run(1);
        Check.equal(frames, Probe.frameCount(), "no frames once the game has ended");
        Check.equal(false, EngineBridge.nativeKeyDown(4), "back once the game has ended");
        System.out.println("ok void_render");
    }
}
