package com.tarnwick.brambletoad;

/** The host's main class: hands friend data to the game. */
public final class Main {
    static {
        System.loadLibrary(System.getProperty("drummelfoss.library", "drummelfoss"));
    }

    private Main() {}

    public static native void nativeAdd(int a, int b);
    public static native void nativeGetcountLayer(int count);
    public static native void nativeFbFriendData(int rank, String name, String score, byte[] photo, int photoLength,
                                                 int photoWidth, int photoHeight, int photoFlag);
    public static native void nativeFbFriendInfo(int rank, String name, String score);
}
