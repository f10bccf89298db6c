package com.tarnwick.brambletoad;

/** The engine's entry points, as the host's renderer and activity call them. */
public final class EngineBridge {
    static {
        System.loadLibrary(System.getProperty("drummelfoss.library", "drummelfoss"));
    }

    private EngineBridge() {}

    public static native void nativeInit(int width, int height);
    public static native boolean nativeRender();
    public static native void nativeTouchesBegin(int id, float x, float y);
    public static native void nativeTouchesMove(int[] ids, float[] xs, float[] ys);
    public static native void nativeTouchesEnd(int id, float x, float y);
    public static native void nativeTouchesCancel(int[] ids, float[] xs, float[] ys);
    public static native boolean nativeKeyDown(int keyCode);
    public static native void nativeOnPause();
    public static native void nativeOnResume();
}
