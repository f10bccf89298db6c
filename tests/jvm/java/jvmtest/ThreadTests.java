package jvmtest;

import com.tarnwick.brambletoad.EngineBridge;
import java.util.Random;
import java.util.concurrent.Callable;
import java.util.concurrent.FutureTask;

/**
 * Input from host threads other than the engine's (the one that calls nativeInit and nativeRender,
 * here the main thread): held, and applied in order on the engine thread at its next frame. One
 * scenario per JVM, named by the first argument.
 */
public final class ThreadTests {
    // Indices into Probe.inputCounts().
    private static final int BEGAN = 0, MOVED = 1, ENDED = 2, CANCELLED = 3, BACKGROUNDS = 4, FOREGROUNDS = 5,
            HELD_KEYS = 6, KEYS_AT_LIMIT = 7, OFF_THREAD = 8;
    private static final int BACK = 4;

    private ThreadTests() {}

    public static void main(String[] args) throws Exception {
        switch (args[0]) {
            case "held_input" -> heldInput();
            case "threads" -> threads();
            case "exit_held" -> exitHeld();
            default -> throw new IllegalArgumentException("no scenario " + args[0]);
        }
        System.out.println("ok " + args[0]);
    }

    /** Runs `work` on a thread of its own and waits for it; this thread renders nothing meanwhile. */
    private static <T> T onThread(Callable<T> work) throws Exception {
        FutureTask<T> task = new FutureTask<>(work);
        Thread t = new Thread(task, "host input");
        t.start();
        t.join();
        return task.get();
    }

    /** Runs `work` on a thread of its own while this thread renders, with no game time passing. */
    private static <T> T whileRendering(Callable<T> work) throws Exception {
        FutureTask<T> task = new FutureTask<>(work);
        Thread t = new Thread(task, "host input");
        t.start();
        while (!task.isDone()) {
            Game.render(0);
            Thread.onSpinWait();
        }
        t.join();
        return task.get();
    }

    private static long count(int which) {
        return Probe.inputCounts()[which];
    }

    private static void heldInput() throws Exception {
        // Before the first surface nothing is held and the back key answers at once.
        Check.equal(false, onThread(() -> EngineBridge.nativeKeyDown(BACK)), "back key from a thread before the surface");
        onThread(() -> {
            EngineBridge.nativeTouchesBegin(1, 10, 10);
            EngineBridge.nativeOnPause();
            return null;
        });
        Game.boot(480, 800);
        Probe.countInput();
        long frames = Probe.frameCount();
        Game.render(Game.FRAME);
        Check.equal(0, Probe.activeTouches(), "a touch sent before the surface is dropped");
        Check.equal(frames + 1, Probe.frameCount(), "a pause sent before the surface is dropped");

        // The back key waits for the frame and answers what the game answered.
        Game.run(1.0);
        Check.equal(false, whileRendering(() -> EngineBridge.nativeKeyDown(BACK)), "back from a thread during the boot pictures");
        Check.equal(1L, count(HELD_KEYS), "that key was handled by the engine thread");
        Check.equal(false, whileRendering(() -> EngineBridge.nativeKeyDown(82)), "a key other than back from a thread");
        Check.equal(1L, count(HELD_KEYS), "other keys are not held");
        Game.run(7.0);
        Check.isTrue(Probe.screens().contains("MenuLayer"), "the menu: " + Probe.screens());
        Check.equal(true, whileRendering(() -> EngineBridge.nativeKeyDown(BACK)), "back from a thread on the menu");
        Check.equal(true, Probe.exitConfirmOpen(), "the exit confirmation opened");
        Check.equal(2L, count(HELD_KEYS), "the second key handled");
        Game.tap(20, Probe.buttonRect("PU_btnN.png"));
        Check.equal(false, Probe.exitConfirmOpen(), "No closed it");
        Game.render(Game.FRAME);

        // No frame within the wait: the answer is true, and the key applies at the next frame.
        Check.equal(true, onThread(() -> EngineBridge.nativeKeyDown(BACK)), "back from a thread with no frame coming");
        Check.equal(1L, count(KEYS_AT_LIMIT), "answered at the wait limit");
        Check.equal(false, Probe.exitConfirmOpen(), "nothing applied off the engine thread");
        Game.render(0);
        Check.equal(true, Probe.exitConfirmOpen(), "the key applied at the next frame");
        Check.equal(3L, count(HELD_KEYS), "and counted as handled");
        Game.tap(20, Probe.buttonRect("PU_btnN.png"));
        Game.render(Game.FRAME);

        // Touches wait for the frame.
        long began = count(BEGAN);
        onThread(() -> {
            EngineBridge.nativeTouchesBegin(7, 20, 20);
            return null;
        });
        Check.equal(0, Probe.activeTouches(), "a touch from a thread before the frame");
        Check.equal(began, count(BEGAN), "nothing delivered before the frame");
        Game.render(0);
        Check.equal(1, Probe.activeTouches(), "the touch at the frame");
        Check.equal(began + 1, count(BEGAN), "delivered at the frame");

        // A call on the engine thread comes after what other threads sent before it.
        onThread(() -> {
            EngineBridge.nativeTouchesMove(new int[] {7}, new float[] {22}, new float[] {22});
            EngineBridge.nativeTouchesEnd(7, 22, 22);
            EngineBridge.nativeTouchesBegin(9, 40, 40);
            return null;
        });
        long moved = count(MOVED), ended = count(ENDED);
        EngineBridge.nativeTouchesEnd(9, 40, 40);
        Check.equal(0, Probe.activeTouches(), "the held begin came before the end sent on the engine thread");
        Check.equal(moved + 1, count(MOVED), "the held move");
        Check.equal(ended + 2, count(ENDED), "the held end and the engine thread's");

        // Pause and resume apply at the frame, in the order sent.
        frames = Probe.frameCount();
        long backgrounds = count(BACKGROUNDS), foregrounds = count(FOREGROUNDS);
        onThread(() -> {
            EngineBridge.nativeOnPause();
            return null;
        });
        Check.equal(backgrounds, count(BACKGROUNDS), "pause from a thread before the frame");
        Game.render(Game.FRAME);
        Check.equal(backgrounds + 1, count(BACKGROUNDS), "pause at the frame");
        Check.equal(frames, Probe.frameCount(), "the pause came before the frame's steps");
        onThread(() -> {
            EngineBridge.nativeOnResume();
            return null;
        });
        Game.render(Game.FRAME);
        Check.equal(foregrounds + 1, count(FOREGROUNDS), "resume at the frame");
        Check.equal(frames + 1, Probe.frameCount(), "frames again after the resume");
        onThread(() -> {
            EngineBridge.nativeOnPause();
            EngineBridge.nativeOnResume();
            return null;
        });
        Game.render(Game.FRAME);
        Check.equal(backgrounds + 2, count(BACKGROUNDS), "second pause");
        Check.equal(foregrounds + 2, count(FOREGROUNDS), "second resume");
        Check.equal(frames + 2, Probe.frameCount(), "pause then resume, in that order");

        Check.equal(0L, count(OFF_THREAD), "calls that reached the game off the engine thread");
    }

    /** Yes tapped from another thread ends the game at the next frame; a back key waiting then answers false. */
    private static void exitHeld() throws Exception {
        Game.bootToMenu();
        Probe.countInput();
        Check.equal(true, whileRendering(() -> EngineBridge.nativeKeyDown(BACK)), "back from a thread on the menu");
        float[] yes = Probe.buttonRect("PU_btnY.png");
        Check.isTrue(yes != null, "the Yes button");
        Check.equal(false, whileRendering(() -> {
            Game.tap(21, yes);
            return EngineBridge.nativeKeyDown(BACK);
        }), "back from a thread after Yes");
        Check.equal(false, Game.render(Game.FRAME), "nativeRender once the game has ended");
        long began = count(BEGAN);
        Check.equal(false, onThread(() -> {
            EngineBridge.nativeTouchesBegin(22, 20, 20);
            return EngineBridge.nativeKeyDown(BACK);
        }), "back from a thread afterwards");
        Check.equal(false, EngineBridge.nativeKeyDown(BACK), "back on the engine thread afterwards");
        Check.equal(false, Game.render(Game.FRAME), "nativeRender still");
        Check.equal(began, count(BEGAN), "no touch reaches the game afterwards");
        Check.equal(0L, count(KEYS_AT_LIMIT), "no key waited for the limit");
    }

    /** Touches, keys, pause and resume that one host thread sends, and what it counted. */
    private static final class Sender extends Thread {
        final int id;
        final float[] avoid;
        final long deadline;
        final Random random;
        long began, moved, ended, cancelled, keys, keysTaken, pauses, resumes, otherKeys;
        private long sequences;

        Sender(int id, float[] avoid, long deadline) {
            super("host input " + id);
            this.id = id;
            this.avoid = avoid;
            this.deadline = deadline;
            this.random = new Random(id);
        }

        @Override
        public void run() {
            while (System.nanoTime() < deadline) {
                touch();
                if (sequences % 97 == 0) {
                    keys++;
                    if (EngineBridge.nativeKeyDown(BACK)) keysTaken++;
                }
                if (sequences % 89 == 0) {
                    otherKeys++;
                    Check.equal(false, EngineBridge.nativeKeyDown(82), "a key other than back");
                }
                if (sequences % 211 == 0) {
                    pauses++;
                    EngineBridge.nativeOnPause();
                }
                if (sequences % 211 == 3) {
                    resumes++;
                    EngineBridge.nativeOnResume();
                }
            }
        }

        /** One finger: down, up to four moves, then up or (one in eight) cancelled. */
        void touch() {
            sequences++;
            float[] p = point();
            EngineBridge.nativeTouchesBegin(id, p[0], p[1]);
            began++;
            for (int n = random.nextInt(5); n > 0; n--) {
                p = point();
                EngineBridge.nativeTouchesMove(new int[] {id}, new float[] {p[0]}, new float[] {p[1]});
                moved++;
            }
            if (random.nextInt(8) == 0) {
                EngineBridge.nativeTouchesCancel(new int[] {id}, new float[] {p[0]}, new float[] {p[1]});
                cancelled++;
            } else {
                EngineBridge.nativeTouchesEnd(id, p[0], p[1]);
                ended++;
            }
        }

        /** Anywhere on the 480 x 800 surface but on (and near) the Yes button. */
        private float[] point() {
            while (true) {
                float x = random.nextFloat() * 480, y = random.nextFloat() * 800;
                boolean onYes = x > avoid[0] - 8 && x < avoid[2] + 8 && y > avoid[1] - 8 && y < avoid[3] + 8;
                if (!onYes) return new float[] {x, y};
            }
        }
    }

    /**
     * Three host threads send touches, back keys, pause and resume for jvmtest.threads.seconds
     * (60 unless set) while this thread renders and sends touches of its own; every one of them
     * must reach the game, on this thread.
     */
    private static void threads() throws Exception {
        double seconds = Double.parseDouble(System.getProperty("jvmtest.threads.seconds", "60"));
        Game.bootToMenu();
        Probe.countInput();
        // Yes on the exit confirmation would end the game, so no touch goes there.
        Check.equal(true, EngineBridge.nativeKeyDown(BACK), "back on the menu");
        float[] yes = Probe.buttonRect("PU_btnY.png");
        Check.isTrue(yes != null, "the Yes button");
        Game.tap(20, Probe.buttonRect("PU_btnN.png"));
        Check.equal(false, Probe.exitConfirmOpen(), "No closed the confirmation");
        long[] before = Probe.inputCounts();

        long deadline = System.nanoTime() + (long) (seconds * 1e9);
        Sender[] senders = {new Sender(10, yes, deadline), new Sender(11, yes, deadline), new Sender(12, yes, deadline)};
        Sender engine = new Sender(13, yes, 0);
        for (Sender s : senders) s.start();
        long frames = 0;
        while (senders[0].isAlive() || senders[1].isAlive() || senders[2].isAlive()) {
            Check.isTrue(Game.render(Game.FRAME), "the game goes on");
            if (++frames % 50 == 0) engine.touch();
        }
        for (Sender s : senders) s.join();
        Check.isTrue(Game.render(Game.FRAME), "the game goes on");
        long[] after = Probe.inputCounts();

        long began = engine.began, moved = engine.moved, ended = engine.ended, cancelled = engine.cancelled;
        long keys = 0, keysTaken = 0, pauses = 0, resumes = 0, otherKeys = 0;
        for (Sender s : senders) {
            began += s.began;
            moved += s.moved;
            ended += s.ended;
            cancelled += s.cancelled;
            keys += s.keys;
            keysTaken += s.keysTaken;
            pauses += s.pauses;
            resumes += s.resumes;
            otherKeys += s.otherKeys;
        }
        long[] got = new long[after.length];
        for (int i = 0; i < after.length; i++) got[i] = after[i] - before[i];
        System.out.printf("threads: %.0f s, %d frames, screens now %s%n", seconds, frames + 1, Probe.screens());
        System.out.printf("  sent: touches began %d, moved %d, ended %d, cancelled %d (engine thread's own: %d sequences);"
                        + " back keys %d (%d taken), other keys %d, pauses %d, resumes %d%n",
                began, moved, ended, cancelled, engine.began, keys, keysTaken, otherKeys, pauses, resumes);
        System.out.printf("  reached the game: touches began %d, moved %d, ended %d, cancelled %d; back keys %d"
                        + " (%d answered at the wait limit); backgrounds %d, foregrounds %d; off the engine thread %d%n",
                got[BEGAN], got[MOVED], got[ENDED], got[CANCELLED], got[HELD_KEYS], got[KEYS_AT_LIMIT], got[BACKGROUNDS],
                got[FOREGROUNDS], after[OFF_THREAD]);

        Check.isTrue(began > 0 && keys > 0 && pauses > 0, "input was sent");
        Check.equal(began, got[BEGAN], "touches began");
        Check.equal(moved, got[MOVED], "touches moved");
        Check.equal(ended, got[ENDED], "touches ended");
        Check.equal(cancelled, got[CANCELLED], "touches cancelled");
        Check.equal(keys, got[HELD_KEYS], "back keys handled by the engine thread");
        Check.equal(pauses, got[BACKGROUNDS], "pauses");
        Check.equal(resumes, got[FOREGROUNDS], "resumes");
        Check.equal(0L, after[OFF_THREAD], "calls that reached the game off the engine thread");
        Check.equal(0, Probe.activeTouches(), "every finger lifted");
    }
}
