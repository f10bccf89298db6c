package jvmtest;

/** Test-only natives: look inside the game and drive the host calls directly. */
final class Probe {
    static {
        System.loadLibrary(System.getProperty("drummelfoss.library", "drummelfoss_jvmtest"));
    }

    private Probe() {}

    /** From now on engine log lines are kept for {@link #takeLog}. */
    static native void captureLog();
    static native String takeLog();

    // The game's host-call wrappers.
    static native int hostVersion();
    static native boolean hostInternet();
    static native long hostTime();

    // The engine's host interface directly, from one native frame; each returns the calls taken.
    static native int callShowVServe(int times, String text);
    static native int callShowVServeBytes(byte[] text);
    static native int callShowVServeOnNewThread(int times);
    static native int queryAll(int times);

    /** Replaces nativeRender's clock with this time, in seconds. */
    static native void setRenderTime(double seconds);
    static native long frameCount();
    static native float[] frameSize();
    static native boolean rootExists();
    /** Class names of the root layer's children, bottom first. */
    static native String screens();
    static native int storedInteger(String key);
    static native int activeTouches();

    /**
     * From now on counts what reaches the game: every touch the dispatcher delivers (ahead of the
     * game's handlers, taking none) and every background and foreground call, with the thread each
     * came on. Call it on the engine thread.
     */
    static native void countInput();
    /**
     * {touches began, moved, ended, cancelled, backgrounds, foregrounds, back keys from other
     * threads handled, back keys answered at the wait limit, calls that reached the game on another
     * thread than the one that started counting}.
     */
    static native long[] inputCounts();
    /** A button's rectangle in pixels of the surface, top-left origin: {left, top, right, bottom}, or null. */
    static native float[] buttonRect(String image);
    static native boolean exitConfirmOpen();
    static native void watchForegroundEvents();
    static native int foregroundEvents();

    /** {rank, photoLength, photoWidth, photoHeight, photoFlag, count, countReceived, photo buffer bytes}. */
    static native int[] mailbox();
    static native byte[] photo();
    static native String friendName();
    static native byte[] friendNameBytes();
    static native String friendScore();
    static native boolean addNextFriendScheduled();
    /** The mailbox photo decoded by the engine: {width, height}, or null when it does not decode. */
    static native int[] decodePhoto();
}
