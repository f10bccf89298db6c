// Natives of the test class jvmtest.Probe: a look inside the game for the JVM tests, and
// direct use of the host interface from one native frame. Linked only into the test library.
#include <jni.h>

#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "bridge/host_calls.h"
#include "df_jni/engine_bridge.h"
#include "df_jni/java_vm.h"
#include "df_jni/modified_utf8.h"
#include "eng/director.h"
#include "eng/host.h"
#include "eng/image.h"
#include "eng/log.h"
#include "eng/menu.h"
#include "eng/notification_center.h"
#include "eng/touch.h"
#include "eng/touch_dispatcher.h"
#include "eng/user_default.h"
#include "screens/facebook_leaderboard.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "shell/entry.h"
#include "shell/game_scene.h"

namespace {

// Java hands out modified UTF-8, which differs from the UTF-8 used in the game for zero characters
// and for those beyond the 16-bit range, hence the conversion. A null string becomes an empty one.
// The characters must be released after the copy is made.
std::string text(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string out = df::jni::fromModifiedUtf8(std::string_view(chars, size_t(env->GetStringUTFLength(s))));
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

// Modified UTF-8 writes a zero character as two bytes, so the terminator that NewStringUTF looks
// for cannot turn up inside the text.
jstring javaText(JNIEnv* env, const std::string& s) { return env->NewStringUTF(df::jni::toModifiedUtf8(s).c_str()); }

// Returns null with a Java exception pending when the array cannot be allocated. For n = 0 the
// result is an empty array and data is not touched.
jbyteArray javaBytes(JNIEnv* env, const void* data, size_t n) {
    jbyteArray a = env->NewByteArray(jsize(n));
    if (a && n) env->SetByteArrayRegion(a, 0, jsize(n), static_cast<const jbyte*>(data));
    return a;
}

// Makes all calls within one native frame. Local references left behind by a call are freed only
// when the native returns to Java, so a high count brings a leak to light. The result is the
// number of calls the host took.
int showVServe(int times, const std::string& arg) {
    int taken = 0;
    for (int i = 0; i < times; ++i) {
        if (eng::host::showAd(arg)) ++taken;
    }
    return taken;
}

std::vector<std::string> g_log;
double g_renderTime = 0;
int g_foregroundEvents = 0;

// What reached the game, counted as it arrives, and how much of it came on a thread other
// than the one that started counting (the engine thread).
std::thread::id g_countingThread;
// Atomic because counts can arrive on one thread while the test reads them on another.
std::atomic<long long> g_offThread{0};
std::atomic<long long> g_began{0}, g_moved{0}, g_ended{0}, g_cancelled{0};
std::atomic<long long> g_backgrounds{0}, g_foregrounds{0};

// Meaningful only after countInput has set the thread to compare with.
void noteThread() {
    if (std::this_thread::get_id() != g_countingThread) g_offThread.fetch_add(1);
}

// Ahead of every handler of the game, sees each touch and takes none of them away.
class TouchCounter : public eng::Ref, public eng::TargetedTouchHandler {
public:
    // Returning true keeps the touch assigned to this handler, so that its moves and its end are
    // reported here too. The other handlers still get it because countInput registers this one as
    // not swallowing.
    bool onTouchBegan(eng::Touch*) override {
        noteThread();
        g_began.fetch_add(1);
        return true;
    }
    void onTouchMoved(eng::Touch*) override {
        noteThread();
        g_moved.fetch_add(1);
    }
    void onTouchEnded(eng::Touch*) override {
        noteThread();
        g_ended.fetch_add(1);
    }
    void onTouchCancelled(eng::Touch*) override {
        noteThread();
        g_cancelled.fetch_add(1);
    }
};

// The game's application, with its backgrounds and foregrounds counted.
class CountedApplication final : public eng::Application {
public:
    // Passed on uncounted, like shutdown; only the background and foreground changes are of
    // interest.
    void surfaceCreated(int w, int h) override { game().surfaceCreated(w, h); }
    void enterBackground() override {
        // Noted before the game acts, so the call is counted whatever the game does with it.
        noteThread();
        g_backgrounds.fetch_add(1);
        game().enterBackground();
    }
    void enterForeground() override {
        noteThread();
        g_foregrounds.fetch_add(1);
        game().enterForeground();
    }
    void shutdown() override { game().shutdown(); }

private:
    static eng::Application& game() { return gameApplication(); }
};

// Searches depth first, testing a node before its children, and returns the first match. The node
// passed in must not be null; a null result means that no button shows the image.
eng::MenuItem* findButton(eng::Node* n, const std::string& image) {
    if (auto* item = dynamic_cast<eng::MenuItem*>(n); item && item->imageName() == image) return item;
    for (eng::Node* c : n->getChildren()) {
        if (eng::MenuItem* found = findButton(c, image)) return found;
    }
    return nullptr;
}

// The friend mailbox of the game in play; none before the root layer exists.
const FriendMailbox* mailbox() { return GameScene::sharedScene() ? &Session::current()->mailbox : nullptr; }

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_jvmtest_Probe_captureLog(JNIEnv*, jclass) {
    eng::setLogSink([](const std::string& line) { g_log.push_back(line); });
}

// Empties the log as it reads, so each call returns only the lines since the last one, each ended
// by a line break.
JNIEXPORT jstring JNICALL Java_jvmtest_Probe_takeLog(JNIEnv* env, jclass) {
    std::string all;
    for (const std::string& line : g_log) all += line + "\n";
    g_log.clear();
    return javaText(env, all);
}

JNIEXPORT jint JNICALL Java_jvmtest_Probe_hostVersion(JNIEnv*, jclass) { return host_calls::getVersion(); }
JNIEXPORT jboolean JNICALL Java_jvmtest_Probe_hostInternet(JNIEnv*, jclass) {
    return host_calls::isInternetReachable() ? JNI_TRUE : JNI_FALSE;
}
JNIEXPORT jlong JNICALL Java_jvmtest_Probe_hostTime(JNIEnv*, jclass) { return host_calls::getTime(); }

JNIEXPORT jint JNICALL Java_jvmtest_Probe_callShowVServe(JNIEnv* env, jclass, jint times, jstring arg) {
    return showVServe(times, text(env, arg));
}

// Takes raw bytes so that a test can pass text which a Java string could not carry unchanged, such
// as broken UTF-8.
JNIEXPORT jint JNICALL Java_jvmtest_Probe_callShowVServeBytes(JNIEnv* env, jclass, jbyteArray bytes) {
    // Sized beforehand, because GetByteArrayRegion copies into memory that must already be there.
    std::string raw(size_t(env->GetArrayLength(bytes)), '\0');
    env->GetByteArrayRegion(bytes, 0, jsize(raw.size()), reinterpret_cast<jbyte*>(raw.data()));
    return showVServe(1, raw);
}

// A JNIEnv belongs to a single thread, so none is handed to the new one, which starts out unknown
// to the Java VM. The argument is a fixed text for the same reason: converting a jstring would
// need the env.
JNIEXPORT jint JNICALL Java_jvmtest_Probe_callShowVServeOnNewThread(JNIEnv*, jclass, jint times) {
    int taken = 0;
    std::thread t([&] { taken = showVServe(times, "showvserve"); });
    // Joining first makes the count complete before it is read, and keeps the captured locals
    // alive while the thread uses them.
    t.join();
    return taken;
}

// Each pass asks three questions and counts those that got an answer, so 100 passes give 300 when
// none fails.
JNIEXPORT jint JNICALL Java_jvmtest_Probe_queryAll(JNIEnv*, jclass, jint times) {
    int taken = 0;
    for (int i = 0; i < times; ++i) {
        taken += eng::host::appVersion().has_value();
        taken += eng::host::isOnline().has_value();
        taken += eng::host::currentTime().has_value();
    }
    return taken;
}

JNIEXPORT void JNICALL Java_jvmtest_Probe_setRenderTime(JNIEnv*, jclass, jdouble seconds) {
    g_renderTime = seconds;
    // The clock reads the global each time it is asked, so time stands still until the next call
    // of this function moves it.
    df::jni::setRenderClock([] { return g_renderTime; });
}

JNIEXPORT jlong JNICALL Java_jvmtest_Probe_frameCount(JNIEnv*, jclass) {
    return jlong(eng::Director::get()->frameCount());
}

JNIEXPORT jfloatArray JNICALL Java_jvmtest_Probe_frameSize(JNIEnv* env, jclass) {
    const eng::Size s = eng::Director::get()->getFrameSize();
    const jfloat v[2] = {s.width, s.height};
    jfloatArray a = env->NewFloatArray(2);
    if (a) env->SetFloatArrayRegion(a, 0, 2, v);
    return a;
}

JNIEXPORT jboolean JNICALL Java_jvmtest_Probe_rootExists(JNIEnv*, jclass) {
    return GameScene::sharedScene() ? JNI_TRUE : JNI_FALSE;
}

// Lists the type names of the root's children in their order, separated by single spaces. Without
// a root the text is empty.
JNIEXPORT jstring JNICALL Java_jvmtest_Probe_screens(JNIEnv* env, jclass) {
    std::string s;
    if (GameScene* root = GameScene::sharedScene()) {
        for (eng::Node* c : root->getChildren()) s += std::string(s.empty() ? "" : " ") + c->typeName();
    }
    return javaText(env, s);
}

// A missing key reads as 0, the same as a stored 0.
JNIEXPORT jint JNICALL Java_jvmtest_Probe_storedInteger(JNIEnv* env, jclass, jstring key) {
    return eng::userDefault()->getInteger(text(env, key), 0);
}

// Has to be called on the engine thread, because the calling thread becomes the one all later
// input is compared with.
JNIEXPORT void JNICALL Java_jvmtest_Probe_countInput(JNIEnv*, jclass) {
    g_countingThread = std::this_thread::get_id();
    // Never released: it outlives the dispatcher, which keeps no reference of its own.
    static auto* counter = new TouchCounter();
    // INT_MIN is the lowest possible priority value and puts the counter first in line; false
    // means that it does not swallow touches.
    eng::Director::get()->touchDispatcher().addTargetedHandler(counter, counter, INT_MIN, false);
    // Never destroyed: the bridge's exit handler still calls it.
    static auto* counted = new CountedApplication();
    // Registers the wrapper with the bridge under the same Java VM, so that application events
    // pass through the counters on their way to the game.
    df::jni::onLoad(df::jni::javaVM(), *counted);
}

// The caller reads by position: four touch counts, backgrounds and foregrounds, two back key
// counts, and last the calls that came on another thread. A new value changes the array size in
// three places.
JNIEXPORT jlongArray JNICALL Java_jvmtest_Probe_inputCounts(JNIEnv* env, jclass) {
    const df::jni::HeldBackKeys keys = df::jni::heldBackKeys();
    const jlong v[9] = {g_began.load(),       g_moved.load(),       g_ended.load(),      g_cancelled.load(),
                        g_backgrounds.load(), g_foregrounds.load(), jlong(keys.handled), jlong(keys.answeredAtLimit),
                        g_offThread.load()};
    jlongArray a = env->NewLongArray(9);
    if (a) env->SetLongArrayRegion(a, 0, 9, v);
    return a;
}

JNIEXPORT jfloatArray JNICALL Java_jvmtest_Probe_buttonRect(JNIEnv* env, jclass, jstring image) {
    eng::Director* d = eng::Director::get();
    eng::Node* scene = d->getRunningScene();
    eng::MenuItem* item = scene ? findButton(scene, text(env, image)) : nullptr;
    if (!item) return nullptr;
    const eng::Rect r = item->getWorldBoundingBox();
    // Design coordinates grow upwards and view coordinates downwards, so the top left corner comes
    // from the smallest x and the largest y. The result can be used directly as a place to tap in
    // the view.
    const eng::Vec2 topLeft = d->convertDesignToView({r.minX(), r.maxY()});
    const eng::Vec2 bottomRight = d->convertDesignToView({r.maxX(), r.minY()});
    const jfloat v[4] = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    jfloatArray a = env->NewFloatArray(4);
    if (a) env->SetFloatArrayRegion(a, 0, 4, v);
    return a;
}

// Answers false when there is no manager yet.
JNIEXPORT jboolean JNICALL Java_jvmtest_Probe_exitConfirmOpen(JNIEnv*, jclass) {
    const MySingleton* m = MySingleton::sharedGameManager();
    return m && m->isExitConfirmOpen ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_jvmtest_Probe_activeTouches(JNIEnv*, jclass) {
    return jint(eng::Director::get()->touchDispatcher().activeTouches());
}

JNIEXPORT void JNICALL Java_jvmtest_Probe_watchForegroundEvents(JNIEnv*, jclass) {
    // The counter's address serves only as the observer's identity; the callback reaches the
    // counter as a global.
    eng::NotificationCenter::get()->addObserver(&g_foregroundEvents, "event_come_to_foreground",
                                                [](eng::Ref*) { ++g_foregroundEvents; });
}

JNIEXPORT jint JNICALL Java_jvmtest_Probe_foregroundEvents(JNIEnv*, jclass) { return g_foregroundEvents; }

JNIEXPORT jintArray JNICALL Java_jvmtest_Probe_mailbox(JNIEnv* env, jclass) {
    const FriendMailbox* r = mailbox();
    if (!r) return nullptr;
    // Also read by position. The second value is the length stored in the mailbox, the last one
    // the number of bytes actually held, so a test can compare the two.
    const jint v[8] = {r->friendRank,
                       r->friendPhotoLength,
                       r->friendPhotoWidth,
                       r->friendPhotoHeight,
                       r->friendPhotoFlag,
                       r->friendCount,
                       r->friendCountReceived ? 1 : 0,
                       jint(r->friendPhotoData.size())};
    jintArray a = env->NewIntArray(8);
    if (a) env->SetIntArrayRegion(a, 0, 8, v);
    return a;
}

JNIEXPORT jbyteArray JNICALL Java_jvmtest_Probe_photo(JNIEnv* env, jclass) {
    const FriendMailbox* r = mailbox();
    return r ? javaBytes(env, r->friendPhotoData.data(), r->friendPhotoData.size()) : nullptr;
}

JNIEXPORT jstring JNICALL Java_jvmtest_Probe_friendName(JNIEnv* env, jclass) {
    const FriendMailbox* r = mailbox();
    return r ? javaText(env, r->friendName) : nullptr;
}

// Gives the stored bytes without conversion, so a test can see exactly what arrived, where
// friendName shows it as Java text.
JNIEXPORT jbyteArray JNICALL Java_jvmtest_Probe_friendNameBytes(JNIEnv* env, jclass) {
    const FriendMailbox* r = mailbox();
    return r ? javaBytes(env, r->friendName.data(), r->friendName.size()) : nullptr;
}

JNIEXPORT jstring JNICALL Java_jvmtest_Probe_friendScore(JNIEnv* env, jclass) {
    const FriendMailbox* r = mailbox();
    return r ? javaText(env, r->friendScore) : nullptr;
}

// False covers both cases: no leaderboard is held, or it has nothing scheduled under that name.
JNIEXPORT jboolean JNICALL Java_jvmtest_Probe_addNextFriendScheduled(JNIEnv*, jclass) {
    FacebookLeaderboard* board = FacebookLeaderboard::heldInstance();
    return board && board->isScheduled("addNextFriend") ? JNI_TRUE : JNI_FALSE;
}

// Returns width and height of the decoded photo. Null stands both for a missing mailbox and for
// data that does not decode as JPEG.
JNIEXPORT jintArray JNICALL Java_jvmtest_Probe_decodePhoto(JNIEnv* env, jclass) {
    const FriendMailbox* r = mailbox();
    if (!r) return nullptr;
    const eng::DecodeResult d = eng::decodeJpeg(r->friendPhotoData.data(), size_t(r->friendPhotoLength));
    if (!d.ok()) return nullptr;
    const jint v[2] = {d.image.width, d.image.height};
    jintArray a = env->NewIntArray(2);
    if (a) env->SetIntArrayRegion(a, 0, 2, v);
    return a;
}

}  // extern "C"
