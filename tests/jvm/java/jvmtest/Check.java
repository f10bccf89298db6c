package jvmtest;

import java.util.Arrays;
import java.util.Objects;

final class Check {
    private Check() {}

    static void equal(Object expected, Object actual, String what) {
        boolean same = expected instanceof byte[] && actual instanceof byte[]
                ? Arrays.equals((byte[]) expected, (byte[]) actual)
                : expected instanceof int[] && actual instanceof int[]
                        ? Arrays.equals((int[]) expected, (int[]) actual)
                        : expected instanceof long[] && actual instanceof long[]
                                ? Arrays.equals((long[]) expected, (long[]) actual)
                                : Objects.equals(expected, actual);
        if (!same) throw new AssertionError(what + ": expected <" + show(expected) + "> but was <" + show(actual) + ">");
    }

    static void isTrue(boolean condition, String what) {
        if (!condition) throw new AssertionError(what);
    }

    private static String show(Object o) {
        if (o instanceof byte[]) return Arrays.toString((byte[]) o);
        if (o instanceof int[]) return Arrays.toString((int[]) o);
        if (o instanceof long[]) return Arrays.toString((long[]) o);
        return String.valueOf(o);
    }
}
