package jvmtest;

import com.corvashel.drummelfoss.Pondhost;
import com.tarnwick.brambletoad.EngineBridge;
import com.tarnwick.brambletoad.Main;
import java.awt.Color;
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.List;
import javax.imageio.ImageIO;

/** Scenarios with the host class on the class path; one per JVM, named by the first argument. */
public final class HostTests {
    private static final String SV = "showVServe(showvserve)";

    private HostTests() {}

    public static void main(String[] args) throws Exception {
        switch (args[0]) {
            case "launch" -> launch();
            case "data_dir" -> dataDir();
            case "queries" -> queries();
            case "local_refs" -> localRefs();
            case "text" -> text();
            case "friends" -> friends();
            case "input" -> input();
            case "lifecycle" -> lifecycle();
            case "exit" -> exit();
            default -> throw new IllegalArgumentException("no scenario " + args[0]);
        }
        System.out.println("ok " + args[0]);
    }

    /** With the shipped library only: the entry points before and after the first surface. */
    private static void launch() {
        EngineBridge.nativeRender();
        EngineBridge.nativeTouchesBegin(0, 10, 10);
        EngineBridge.nativeTouchesMove(new int[] {0}, new float[] {1}, new float[] {1});
        EngineBridge.nativeTouchesEnd(0, 10, 10);
        EngineBridge.nativeTouchesCancel(new int[] {0}, new float[] {1}, new float[] {1});
        Check.equal(false, EngineBridge.nativeKeyDown(4), "back key before the surface");
        EngineBridge.nativeOnPause();
        EngineBridge.nativeOnResume();
        Main.nativeGetcountLayer(3);
        Main.nativeFbFriendInfo(1, "a", "b");
        Main.nativeFbFriendData(1, "a", "b", new byte[] {1, 2}, 2, 1, 1, 0);
        Check.equal(List.of(), Pondhost.calls, "host calls before the surface");

        EngineBridge.nativeInit(480, 800);
        Check.equal(List.of(SV), Pondhost.calls, "host calls at launch");
        EngineBridge.nativeRender();
        EngineBridge.nativeOnPause();
        Check.equal(List.of(SV), Pondhost.calls, "host calls in the background");
        EngineBridge.nativeOnResume();
        Check.equal(List.of(SV, SV), Pondhost.calls, "host calls back in the foreground");

        EngineBridge.nativeInit(480, 800);
        Check.equal(List.of(SV, SV), Pondhost.calls, "host calls after the context is re-created");
        Main.nativeAdd(2, 3);
    }

    /** The data folder comes from the system property before the environment. */
    private static void dataDir() {
        File property = new File(System.getProperty("drummelfoss.dataDir"));
        File environment = new File(System.getenv("DF_DATA_DIR"));
        Game.bootToMenu();
        Check.isTrue(new File(property, "progress.store").isFile(), "the store in " + property);
        Check.isTrue(!new File(environment, "progress.store").exists(), "no store in " + environment);
    }

    private static void queries() {
        Pondhost.version = 7;
        Pondhost.internetReachable = true;
        Pondhost.time = 1_700_000_123_456L;
        // The rating prompt's use counter, at the menu, keeps the version the host reports.
        Game.bootToMenu();
        Check.equal(7, Probe.storedInteger("kAppiraterCurrentVersion"), "stored version");
        Check.isTrue(Pondhost.calls.contains("getVersion"), "getVersion called by the game");

        Check.equal(7, Probe.hostVersion(), "getVersion");
        Check.equal(true, Probe.hostInternet(), "isInternetReachable");
        Check.equal(1_700_000_123_456L, Probe.hostTime(), "getTime");
        Pondhost.version = -3;
        Pondhost.internetReachable = false;
        Check.equal(-3, Probe.hostVersion(), "getVersion, negative");
        Check.equal(false, Probe.hostInternet(), "isInternetReachable, false");

        // A host method that throws: logged, cleared, and the fallback answer.
        Probe.captureLog();
        Pondhost.failure = new IllegalStateException("host down");
        Check.equal(0, Probe.hostVersion(), "getVersion that throws");
        Check.equal(false, Probe.hostInternet(), "isInternetReachable that throws");
        Check.equal(0L, Probe.hostTime(), "getTime that throws");
        Check.equal(0, Probe.callShowVServe(1, "x"), "showVServe that throws is not taken");
        String log = Probe.takeLog();
        Check.isTrue(log.contains("com/corvashel/drummelfoss/Pondhost.getVersion threw java.lang.IllegalStateException: host down"),
                "the exception logged: " + log);
        Pondhost.failure = null;
        Check.equal(1, Probe.callShowVServe(1, "x"), "showVServe after the failure");
    }


    private static void localRefs() {
        Game.boot(480, 800);
        Pondhost.calls.clear();
        Check.equal(10_000, Probe.callShowVServe(10_000, "showvserve"), "calls taken in one native frame");
        Check.equal(10_000, Pondhost.calls.size(), "calls recorded");
        Check.equal(30_000, Probe.queryAll(10_000), "queries taken in one native frame");

        Pondhost.calls.clear();
        Check.equal(1_000, Probe.callShowVServeOnNewThread(1_000), "calls from a thread the VM did not know");
        Check.equal(1_000, Pondhost.texts("showVServe").size(), "calls recorded from that thread");

        // Failing calls create throwables and their descriptions; those go too.
        Probe.captureLog();
        Pondhost.failure = new IllegalStateException("no");
        Check.equal(0, Probe.callShowVServe(10_000, "showvserve"), "failing calls taken");
        Pondhost.failure = null;
        Probe.takeLog();
    }

    /** Engine texts reach Java as the same characters; malformed bytes become U+FFFD. */
    private static void text() {
        Game.boot(480, 800);
        Object[][] cases = {
            {bytes(0x61, 0x62), "ab"},
            {new byte[0], ""},
            {"Zo\u00eb \u20ac".getBytes(StandardCharsets.UTF_8), "Zo\u00eb \u20ac"},
            {bytes(0xF0, 0x9F, 0x98, 0x80), "\ud83d\ude00"},
            {bytes(0x61, 0x00, 0x62), "a\u0000b"},
            {bytes(0xFF, 0x61), "\ufffda"},
            {bytes(0xE2, 0x82, 0x41), "\ufffd\ufffdA"},
            {bytes(0xC0, 0xAF), "\ufffd\ufffd"},
            {bytes(0xED, 0xA0, 0x80), "\ufffd\ufffd\ufffd"},
            {bytes(0xF4, 0x90, 0x80, 0x80), "\ufffd\ufffd\ufffd\ufffd"},
            {bytes(0xC3), "\ufffd"},
        };
        for (Object[] c : cases) {
            Pondhost.calls.clear();
            Check.equal(1, Probe.callShowVServeBytes((byte[]) c[0]), "call taken for " + Arrays.toString((byte[]) c[0]));
            Check.equal(List.of((String) c[1]), Pondhost.texts("showVServe"), "text for " + Arrays.toString((byte[]) c[0]));
        }

        // Java texts reach the game as UTF-8, characters beyond the BMP included.
        String[] names = {"Ann", "", "Zo\u00eb \ud83d\ude00", "a\u0000b"};
        for (String name : names) {
            Main.nativeFbFriendInfo(1, name, "1");
            Check.equal(name.getBytes(StandardCharsets.UTF_8), Probe.friendNameBytes(), "game bytes of " + name);
            Check.equal(name, Probe.friendName(), "round trip of " + name);
        }
    }

    private static byte[] bytes(int... values) {
        byte[] b = new byte[values.length];
        for (int i = 0; i < values.length; i++) b[i] = (byte) values[i];
        return b;
    }

    private static byte[] jpeg(int width, int height) throws IOException {
        BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
        Graphics2D g = image.createGraphics();
        g.setColor(new Color(200, 40, 90));
        g.fillRect(0, 0, width, height);
        g.setColor(Color.YELLOW);
        g.fillOval(width / 4, height / 4, width / 2, height / 2);
        g.dispose();
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        Check.isTrue(ImageIO.write(image, "jpg", out), "a JPEG writer");
        return out.toByteArray();
    }

    private static int[] mailbox(int rank, int length, int width, int height, int flag, int count, boolean received,
                                 int buffer) {
        return new int[] {rank, length, width, height, flag, count, received ? 1 : 0, buffer};
    }

    private static void friends() throws IOException {
        // Deliveries before the root layer exists are dropped.
        Main.nativeFbFriendData(1, "early", "1", new byte[] {1}, 1, 1, 1, 0);
        Main.nativeGetcountLayer(5);
        Check.equal(false, Probe.rootExists(), "no root before the surface");

        Game.boot(480, 800);
        Check.equal(mailbox(0, 0, 0, 0, -1, 0, false, 0), Probe.mailbox(), "mailbox at start");

        byte[] photo = jpeg(48, 32);
        Check.isTrue(photo.length > 100, "a real JPEG");
        Main.nativeGetcountLayer(3);
        Check.equal(mailbox(0, 0, 0, 0, -1, 3, true, 0), Probe.mailbox(), "count delivered");
        Main.nativeGetcountLayer(0);
        Check.equal(mailbox(0, 0, 0, 0, -1, 0, true, 0), Probe.mailbox(), "count 0 still received");

        Main.nativeFbFriendData(2, "Ann", "1200", photo, photo.length, 48, 32, 1);
        Check.equal(mailbox(2, photo.length, 48, 32, 1, 0, true, photo.length), Probe.mailbox(), "friend with photo");
        Check.equal(photo, Probe.photo(), "photo bytes");
        Check.equal("Ann", Probe.friendName(), "name");
        Check.equal("1200", Probe.friendScore(), "score");
        Check.equal(new int[] {48, 32}, Probe.decodePhoto(), "the photo decodes");
        Check.isTrue(Probe.addNextFriendScheduled(), "addNextFriend scheduled");

        // A length past the array copies what the array holds; a negative one copies nothing.
        Main.nativeFbFriendData(3, "Bo", "900", photo, photo.length + 4096, 48, 32, 0);
        Check.equal(photo.length, Probe.mailbox()[1], "length past the array");
        Check.equal(photo, Probe.photo(), "bytes with a length past the array");
        Main.nativeFbFriendData(4, "Cy", "800", photo, -5, 48, 32, 0);
        Check.equal(mailbox(4, 0, 48, 32, 0, 0, true, 0), Probe.mailbox(), "negative length");
        byte[] head = Arrays.copyOf(photo, 10);
        Main.nativeFbFriendData(5, "Di", "700", photo, 10, 48, 32, 0);
        Check.equal(head, Probe.photo(), "first photoLength bytes");
        Check.equal(null, Probe.decodePhoto(), "a cut photo does not decode");

        // Null texts and arrays are empty; flag -1 leaves the photo alone.
        Main.nativeFbFriendData(6, null, null, null, 50, 10, 10, 0);
        Check.equal(mailbox(6, 0, 10, 10, 0, 0, true, 0), Probe.mailbox(), "null photo array");
        Check.equal("", Probe.friendName(), "null name");
        Check.equal("", Probe.friendScore(), "null score");
        Main.nativeFbFriendData(7, "Ed", "600", photo, photo.length, 48, 32, 0);
        Main.nativeFbFriendData(8, "Flo", "500", null, 0, 0, 0, -1);
        Check.equal(mailbox(8, 0, 0, 0, -1, 0, true, photo.length), Probe.mailbox(), "flag -1");
        Check.equal(photo, Probe.photo(), "flag -1 keeps the earlier buffer");
        Main.nativeFbFriendInfo(9, null, "400");
        Check.equal(mailbox(9, 0, 0, 0, -1, 0, true, photo.length), Probe.mailbox(), "friend info");
        Check.equal("", Probe.friendName(), "friend info with a null name");
        Check.equal("400", Probe.friendScore(), "friend info score");

        Probe.captureLog();
        Main.nativeAdd(2, 3);
        Main.nativeAdd(Integer.MAX_VALUE, 1);
        String log = Probe.takeLog();
        Check.isTrue(log.contains("nativeAdd: 5\n") && log.contains("nativeAdd: 2147483648\n"), "sums logged: " + log);
    }

    private static void input() {
        Game.bootToMenu();
        Check.equal(0, Probe.activeTouches(), "touches at the menu");
        EngineBridge.nativeTouchesBegin(1, 20, 20);
        EngineBridge.nativeTouchesBegin(2, 40, 40);
        Check.equal(2, Probe.activeTouches(), "two touches down");
        EngineBridge.nativeTouchesMove(new int[] {1, 2}, new float[] {25, 45}, new float[] {25, 45});
        EngineBridge.nativeTouchesMove(null, new float[] {1}, new float[] {1});
        EngineBridge.nativeTouchesMove(new int[] {1}, null, new float[] {1});
        EngineBridge.nativeTouchesCancel(new int[] {1, 2}, new float[] {1, 2}, null);
        EngineBridge.nativeTouchesCancel(new int[0], new float[0], new float[0]);
        Check.equal(2, Probe.activeTouches(), "null and empty arrays send nothing");
        // Unequal lengths: only the first touch is in all three arrays.
        EngineBridge.nativeTouchesCancel(new int[] {1, 2}, new float[] {25}, new float[] {25, 45});
        Check.equal(1, Probe.activeTouches(), "cancel up to the shortest array");
        EngineBridge.nativeTouchesEnd(2, 45, 45);
        Check.equal(0, Probe.activeTouches(), "touches after the end");

        // Play sits at (240, 362) in points: pixels from the top on a 480 x 800 surface.
        EngineBridge.nativeTouchesBegin(3, 240, 800 - 362);
        Game.render(Game.FRAME);
        EngineBridge.nativeTouchesEnd(3, 240, 800 - 362);
        Game.run(0.1);
        Check.isTrue(Probe.screens().contains("InGameMainLayer"), "Play tapped: " + Probe.screens());

        // Once the round runs the board takes the back key; other keys go nowhere.
        Game.run(10);
        Check.equal(false, EngineBridge.nativeKeyDown(82), "a key other than back");
        Check.equal(true, EngineBridge.nativeKeyDown(4), "back on the board");
    }

    /** Yes on the exit confirmation ends the game, and the host learns it from nativeRender. */
    private static void exit() {
        Game.bootToMenu();
        Check.isTrue(Game.render(Game.FRAME), "nativeRender while the game runs");
        Check.equal(true, EngineBridge.nativeKeyDown(4), "back on the menu");
        Check.equal(true, Probe.exitConfirmOpen(), "the exit confirmation");
        float[] yes = Probe.buttonRect("PU_btnY.png");
        Check.isTrue(yes != null, "the Yes button");
        Check.isTrue(Game.render(Game.FRAME), "nativeRender with the confirmation up");
        Game.tap(1, yes);
        Check.equal(false, Game.render(Game.FRAME), "nativeRender once Yes has ended the game");
        Check.equal(false, EngineBridge.nativeKeyDown(4), "back once the game has ended");

        // Every other entry point does nothing from then on.
        Probe.countInput();
        Probe.watchForegroundEvents();
        List<String> calls = List.copyOf(Pondhost.calls);
        int[] mailbox = Probe.mailbox();
        long frames = Probe.frameCount();
        EngineBridge.nativeTouchesBegin(2, 240, 400);
        EngineBridge.nativeTouchesMove(new int[] {2}, new float[] {250}, new float[] {410});
        EngineBridge.nativeTouchesEnd(2, 250, 410);
        EngineBridge.nativeTouchesBegin(3, 240, 400);
        EngineBridge.nativeTouchesCancel(new int[] {3}, new float[] {240}, new float[] {400});
        EngineBridge.nativeOnPause();
        EngineBridge.nativeOnResume();
        EngineBridge.nativeInit(480, 800);
        Main.nativeGetcountLayer(4);
        Main.nativeFbFriendInfo(3, "Ann", "10");
        Main.nativeFbFriendData(2, "Bo", "20", new byte[] {1, 2, 3}, 3, 1, 1, 0);
        Check.equal(false, Game.render(Game.FRAME), "nativeRender still");
        Check.equal(false, EngineBridge.nativeKeyDown(4), "back still");
        Check.equal(new long[] {0, 0, 0, 0, 0, 0}, Arrays.copyOf(Probe.inputCounts(), 6), "touches and lifecycle calls that reached the game");
        Check.equal(0, Probe.activeTouches(), "no touch down");
        Check.equal(0, Probe.foregroundEvents(), "no re-created surface");
        Check.equal(calls, Pondhost.calls, "no host calls");
        Check.equal(mailbox, Probe.mailbox(), "the friend mailbox untouched");
        Check.equal(frames, Probe.frameCount(), "no frames");
    }

    private static void lifecycle() {
        Game.boot(480, 800);
        Probe.watchForegroundEvents();
        long f = Probe.frameCount();
        Game.render(0.5);
        Check.equal(f + 1, Probe.frameCount(), "the first render steps one frame");
        Game.render(3 * Game.FRAME);
        Check.equal(f + 4, Probe.frameCount(), "three frame intervals, three frames");
        Game.render(Game.FRAME / 2);
        Check.equal(f + 4, Probe.frameCount(), "half an interval, no frame");
        Game.render(Game.FRAME / 2);
        Check.equal(f + 5, Probe.frameCount(), "the other half, one frame");
        Game.render(2.0);
        Check.equal(f + 9, Probe.frameCount(), "a stall steps at most four frames");
        Game.render(Game.FRAME);
        Check.equal(f + 10, Probe.frameCount(), "the stall is not made up");

        EngineBridge.nativeOnPause();
        Game.render(1.0);
        Check.equal(f + 10, Probe.frameCount(), "no frames in the background");
        EngineBridge.nativeOnResume();
        Game.render(5.0);
        Check.equal(f + 11, Probe.frameCount(), "the first render after coming back steps one frame");
        Check.equal(List.of(SV, SV), Pondhost.calls, "showVServe at launch and in the foreground");

        // The context is re-created: textures come back, nothing of the game runs.
        Check.equal(0, Probe.foregroundEvents(), "no foreground event before");
        EngineBridge.nativeInit(1080, 1920);
        Check.equal(1, Probe.foregroundEvents(), "event_come_to_foreground posted");
        Check.isTrue(Arrays.equals(new float[] {480, 800}, Probe.frameSize()), "the view keeps its size");
        Check.equal(List.of(SV, SV), Pondhost.calls, "no host calls after the re-created context");
        EngineBridge.nativeInit(0, 800);
        Check.equal(1, Probe.foregroundEvents(), "an empty surface is ignored");
    }
}
