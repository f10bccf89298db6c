package jvmtest;

import com.tarnwick.brambletoad.EngineBridge;
import com.tarnwick.brambletoad.Main;
import java.awt.Color;
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import javax.imageio.ImageIO;

/**
 * A long run of native calls from one thread, as a host makes them: every entry point of
 * EngineBridge and Main, 100,000 calls after a warm-up. The process's resident memory must
 * not grow with the calls. All arguments are made before the loop, so the Java heap does not
 * grow either. Prints the figures.
 */
public final class StressTests {
    private StressTests() {}

    static final int CALLS = 100_000;
    static final int WARMUP = 20_000;

    public static void main(String[] args) throws Exception {
        long limitKb = Long.getLong("stress.limitKb", 4096);
        Game.bootToMenu();
        byte[] photo = jpeg(48, 32);
        int[] ids = {1, 2};
        float[] xs = {12, 30};
        float[] ys = {12, 30};
        String[] names = {"Ann", "Bo", "Ünïcødé ✓", ""};
        String[] scores = {"1200", "900", "0", "12345678901234567890"};

        calls(WARMUP, photo, ids, xs, ys, names, scores);
        long before = rssKb();
        calls(CALLS, photo, ids, xs, ys, names, scores);
        long after = rssKb();
        calls(CALLS, photo, ids, xs, ys, names, scores);
        long later = rssKb();
        System.out.printf("stress: %d native calls after %d warm-up calls; VmRSS %d kB before, %d kB after,"
                        + " %d kB after %d more%n", CALLS, WARMUP, before, after, later, CALLS);
        Check.isTrue(Probe.rootExists(), "the game still runs");
        // A leak grows both runs alike; the JIT compiler and the collector grow whichever run they
        // happen to fall in, later on a loaded machine, so the smaller growth is the one judged.
        long growth = Math.min(after - before, later - after);
        Check.isTrue(growth <= limitKb, "VmRSS grew by " + (after - before) + " kB and then " + (later - after)
                + " kB over two runs of " + CALLS + " calls");
        System.out.println("ok stress");
    }

    /** Touches go to a corner of the menu, away from every button, so the game stays where it is. */
    private static void calls(int n, byte[] photo, int[] ids, float[] xs, float[] ys, String[] names, String[] scores) {
        for (int i = 0; i < n; i++) {
            switch (i % 16) {
                case 0 -> Game.render(Game.FRAME);
                case 1 -> EngineBridge.nativeTouchesBegin(1, 12, 12);
                case 2 -> EngineBridge.nativeTouchesMove(ids, xs, ys);
                case 3 -> EngineBridge.nativeTouchesEnd(1, 12, 12);
                case 4 -> EngineBridge.nativeTouchesBegin(2, 30, 30);
                case 5 -> EngineBridge.nativeTouchesCancel(ids, xs, ys);
                case 6 -> EngineBridge.nativeKeyDown(82);
                case 7 -> Main.nativeAdd(i, -i);
                case 8 -> Main.nativeGetcountLayer(i % 7);
                case 9 -> Main.nativeFbFriendInfo(i % 5, names[i % 4], scores[i % 4]);
                case 10 -> Main.nativeFbFriendData(i % 5, names[i % 4], scores[i % 4], photo, photo.length, 48, 32, 1);
                case 11 -> Main.nativeFbFriendData(i % 5, names[i % 4], scores[i % 4], null, 0, 0, 0, -1);
                case 12 -> {
                    EngineBridge.nativeOnPause();
                    EngineBridge.nativeOnResume();
                }
                case 13 -> {
                    if (i % 4096 == 13) EngineBridge.nativeInit(480, 800);  // the context came back
                    else Game.render(Game.FRAME);
                }
                case 14 -> Main.nativeFbFriendData(i % 5, names[i % 4], scores[i % 4], photo, 10, 48, 32, 0);
                default -> Game.render(Game.FRAME);
            }
        }
        System.gc();
    }

    private static byte[] jpeg(int width, int height) throws IOException {
        BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
        Graphics2D g = image.createGraphics();
        g.setColor(new Color(40, 160, 90));
        g.fillOval(0, 0, width, height);
        g.dispose();
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        Check.isTrue(ImageIO.write(image, "jpg", out), "a JPEG writer");
        return out.toByteArray();
    }

    private static long rssKb() throws IOException {
        for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
            if (line.startsWith("VmRSS:")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
        }
        throw new IOException("no VmRSS in /proc/self/status");
    }
}
