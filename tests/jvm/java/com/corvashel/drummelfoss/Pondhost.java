package com.corvashel.drummelfoss;

import java.util.ArrayList;
import java.util.List;

/** The host class the game calls: records every call and answers the queries from its fields. */
public final class Pondhost {
    public static final List<String> calls = new ArrayList<>();
    public static int version;
    public static boolean internetReachable;
    public static long time;
    /** Thrown by every method while set. */
    public static RuntimeException failure;

    private Pondhost() {}

    public static void showVServe(String text) { record("showVServe", text); }
    public static void goToRate(String text) { record("goToRate", text); }
    public static void fb_CheckSession(String text) { record("fb_CheckSession", text); }
    public static void sendFlurryEvent(String text) { record("sendFlurryEvent", text); }

    public static boolean isInternetReachable() {
        record("isInternetReachable", null);
        return internetReachable;
    }

    public static int getVersion() {
        record("getVersion", null);
        return version;
    }

    public static long getTime() {
        record("getTime", null);
        return time;
    }

    /** The texts passed to one method, in order. */
    public static List<String> texts(String method) {
        List<String> out = new ArrayList<>();
        for (String c : calls) {
            if (c.startsWith(method + "(")) out.add(c.substring(method.length() + 1, c.length() - 1));
        }
        return out;
    }

    private static synchronized void record(String method, String text) {
        calls.add(text == null ? method : method + "(" + text + ")");
        if (failure != null) throw failure;
    }
}
