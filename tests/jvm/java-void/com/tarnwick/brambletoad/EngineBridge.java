package com.tarnwick.brambletoad;

/** The entry points as a host written before nativeRender answered declares them. */
public final class EngineBridge {
    static {
        System.loadLibrary(System.getProperty("drummelfoss.library", "drummelfoss"));
    }

    private EngineBridge() {}

    public static native void nativeInit(int width, int height);
    public static native void nativeRender();
    public static native void nativeTouchesBegin(int id, float x, float y);
    public static native void nativeTouchesMove(int[] ids, float[] xs, float[] ys);
    public static native void nativeTouchesEnd(int id, float x, float y);
    public static native void nativeTouchesCancel(int[] ids, float[] xs, float[] ys);
    public static native boolean nativeKeyDown(int keyCode);
    public static native void nativeOnPause();
    public static native void nativeOnResume();
}
