package jvmtest;

/** Runs without the host class on the class path: every host call is skipped. */
public final class NoHostTests {
    private NoHostTests() {}

    public static void main(String[] args) {
        Probe.captureLog();
        Game.bootToMenu();
        Check.equal(0, Probe.storedInteger("kAppiraterCurrentVersion"), "stored version");
        Check.equal(0, Probe.hostVersion(), "getVersion fallback");
        Check.equal(false, Probe.hostInternet(), "isInternetReachable fallback");
        Check.equal(0L, Probe.hostTime(), "getTime fallback");
        Check.equal(0, Probe.callShowVServe(10_000, "showvserve"), "showVServe skipped");
        Check.equal(0, Probe.queryAll(10_000), "queries skipped");
        Check.equal(0, Probe.callShowVServeOnNewThread(100), "skipped on a thread the VM did not know");
        String log = Probe.takeLog();
        // Skipped silently: the log says nothing of the host.
        Check.isTrue(!log.contains("Pondhost"), "no host messages: " + log);
        System.out.println("ok no_host");
    }
}
