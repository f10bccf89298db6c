#include "df_jni/engine_bridge.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "df_jni/java_vm.h"
#include "df_jni/jni_host.h"
#include "df_jni/jni_util.h"
#include "df_jni/local_ref.h"
#include "eng/context.h"
#include "eng/director.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "eng/touch_dispatcher.h"
#include "input_queue.h"

namespace df::jni {

namespace {

JniHost g_host;
eng::Application* g_app = nullptr;
eng::Context* g_context = nullptr;
std::function<double()> g_renderClock;
double g_lastRender = -1;

// Shared with the host's other threads.
std::atomic<std::thread::id> g_engineThread{};
std::atomic<bool> g_ended{false};
std::atomic<unsigned long long> g_heldBackKeys{0};
std::atomic<unsigned long long> g_backKeysAtLimit{0};

// Never destroyed: a host thread may still deliver input while the process exits.
InputQueue& queue() {
    static auto* q = new InputQueue();
    return *q;
}

// Engine thread only.
std::vector<HeldInput> g_taken;
int g_callDepth = 0;

// One of our entry points running on the engine thread. A host call the game makes may
// come back into the bridge; such a nested call applies at once, as it always has.
struct EngineCall {
    EngineCall() { ++g_callDepth; }
    ~EngineCall() { --g_callDepth; }
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;
};

constexpr jint kBackKey = 4;

using Kind = HeldInput::Kind;

double renderSeconds() {
    if (g_renderClock) return g_renderClock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// System.getProperty(name), or empty when unset or unreadable.
std::string systemProperty(JNIEnv* env, const char* name) {
    LocalRef<jclass> system(env, env->FindClass("java/lang/System"));
    if (clearException(env) || !system) return {};
    jmethodID get = env->GetStaticMethodID(system.get(), "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    if (clearException(env) || !get) return {};
    LocalRef<jstring> key(env, env->NewStringUTF(name));
    if (clearException(env) || !key) return {};
    LocalRef<jstring> value(env, static_cast<jstring>(env->CallStaticObjectMethod(system.get(), get, key.get())));
    if (clearException(env)) return {};
    return toStdString(env, value.get());
}

std::string setting(JNIEnv* env, const char* property, const char* variable, const char* fallback) {
    std::string value = systemProperty(env, property);
    if (!value.empty()) return value;
    if (const char* v = std::getenv(variable); v && *v) return v;
    return fallback;
}

// The application has launched on the context (and not shut down since).
bool g_launched = false;

bool started() { return g_context && g_launched; }

bool onEngineThread() { return std::this_thread::get_id() == g_engineThread.load(); }

void tearDown() {
    queue().close();
    g_launched = false;
    if (g_app) g_app->shutdown();
    if (g_context) eng::destroyContext(g_context);
    g_context = nullptr;
}

// At exit the application goes, before its own statics, and the context stays: statics
// made after this handler was registered (the real file layer's, say) are already gone,
// and tearing the context down could use them. The scene is never released, so nothing
// is released into them either.
void atExit() {
    queue().close();
    g_launched = false;
    if (g_app) g_app->shutdown();
}

void makeContext(JNIEnv* env) {
    // The application's own statics exist before the exit handler is registered, so they
    // outlive it.
    if (g_app) g_app->shutdown();
    static const bool registered = std::atexit(atExit) == 0;
    (void)registered;

    eng::ContextDesc desc;
    desc.host = &g_host;
    desc.dataDirectory = setting(env, "drummelfoss.dataDir", "DF_DATA_DIR", ".");
    desc.resourceRoot = setting(env, "drummelfoss.assets", "DF_ASSETS", ".");
    g_context = eng::createContext(desc);
    eng::log("jni: data folder %s, assets %s", desc.dataDirectory.c_str(), desc.resourceRoot.c_str());
}

// After anything the game ran: once the director has ended, nothing more is taken.
void noteEnd() {
    if (g_ended.load() || !started() || !eng::Director::get()->hasEnded()) return;
    g_ended.store(true);
    queue().close();
    eng::log("jni: the game has ended");
}

// Runs one input on the engine thread; for a back key, whether a layer took it.
bool apply(const HeldInput& input) {
    if (g_ended.load() || !started()) return false;
    eng::Director* director = eng::Director::get();
    eng::TouchDispatcher& touches = director->touchDispatcher();
    bool taken = false;
    switch (input.kind) {
        case Kind::TouchesBegan: touches.touchesBegan(input.ids, input.pixels); break;
        case Kind::TouchesMoved: touches.touchesMoved(input.ids, input.pixels); break;
        case Kind::TouchesEnded: touches.touchesEnded(input.ids, input.pixels); break;
        case Kind::TouchesCancelled: touches.touchesCancelled(input.ids, input.pixels); break;
        case Kind::BackKey: taken = director->backKeyDispatcher().dispatchBack(); break;
        case Kind::Pause: g_app->enterBackground(); break;
        case Kind::Resume: g_app->enterForeground(); break;
    }
    noteEnd();
    return taken;
}

// What other threads sent, in order; only between the game's calls, never inside one.
void applyHeld() {
    if (g_callDepth > 1) return;
    queue().takeAll(g_taken);
    for (const HeldInput& input : g_taken) {
        const bool handled = !g_ended.load() && started();
        const bool taken = apply(input);
        if (!input.answer) continue;
        if (input.kind == Kind::BackKey && handled) g_heldBackKeys.fetch_add(1);
        input.answer->give(taken);
    }
    g_taken.clear();
}

// Applies the input now on the engine thread, else holds it for the engine thread.
void deliver(HeldInput input) {
    if (g_ended.load()) return;
    if (onEngineThread()) {
        EngineCall call;
        applyHeld();
        apply(input);
    } else {
        queue().push(std::move(input));
    }
}

void sendOne(Kind kind, jint id, jfloat x, jfloat y) {
    HeldInput input;
    input.kind = kind;
    input.ids = {int(id)};
    input.pixels = {eng::Vec2(x, y)};
    deliver(std::move(input));
}

void sendMany(JNIEnv* env, Kind kind, jintArray ids, jfloatArray xs, jfloatArray ys) {
    if (g_ended.load() || !ids || !xs || !ys) return;
    const jsize n = std::min({env->GetArrayLength(ids), env->GetArrayLength(xs), env->GetArrayLength(ys)});
    if (n <= 0) return;
    const size_t count = size_t(n);
    std::vector<jint> id(count);
    std::vector<jfloat> x(count), y(count);
    env->GetIntArrayRegion(ids, 0, n, id.data());
    env->GetFloatArrayRegion(xs, 0, n, x.data());
    env->GetFloatArrayRegion(ys, 0, n, y.data());
    if (clearException(env)) return;
    HeldInput input;
    input.kind = kind;
    input.ids.assign(id.begin(), id.end());
    input.pixels.reserve(count);
    for (size_t i = 0; i < count; ++i) input.pixels.emplace_back(x[i], y[i]);
    deliver(std::move(input));
}

bool backKey() {
    if (g_ended.load()) return false;
    HeldInput input;
    input.kind = Kind::BackKey;
    if (onEngineThread()) {
        EngineCall call;
        applyHeld();
        return apply(input);
    }
    input.answer = std::make_shared<KeyAnswer>();
    std::shared_ptr<KeyAnswer> answer = input.answer;
    if (!queue().push(std::move(input))) return false;
    if (std::optional<bool> taken = answer->waitFor(kBackKeyWait)) return *taken;
    g_backKeysAtLimit.fetch_add(1);
    return true;
}

void initSurface(JNIEnv* env, jint width, jint height) {
    if (g_ended.load()) return;
    if (width <= 0 || height <= 0) {
        eng::log("jni: ignored a %dx%d surface", int(width), int(height));
        return;
    }
    if (!g_app) return;
    g_engineThread.store(std::this_thread::get_id());
    EngineCall call;
    applyHeld();
    if (!started()) {
        tearDown();
        makeContext(env);
    }
    g_app->surfaceCreated(int(width), int(height));
    g_launched = true;
    queue().open();
    noteEnd();
}

bool render() {
    if (g_ended.load()) return false;
    g_engineThread.store(std::this_thread::get_id());
    if (!started()) return true;
    EngineCall call;
    applyHeld();
    if (g_ended.load()) return false;
    const double now = renderSeconds();
    const double elapsed = g_lastRender < 0 ? 0 : now - g_lastRender;
    g_lastRender = now;
    eng::frame(elapsed);
    noteEnd();
    return !g_ended.load();
}

}  // namespace

jint onLoad(JavaVM* vm, eng::Application& app) {
    setJavaVM(vm);
    g_app = &app;
    return JNI_VERSION_1_4;
}

void setRenderClock(std::function<double()> clock) { g_renderClock = std::move(clock); }

bool gameEnded() { return g_ended.load(); }

HeldBackKeys heldBackKeys() { return {g_heldBackKeys.load(), g_backKeysAtLimit.load()}; }

}  // namespace df::jni

using df::jni::HeldInput;

extern "C" {

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeInit(JNIEnv* env, jclass, jint width,
                                                                             jint height) {
    df::jni::initSurface(env, width, height);
}

JNIEXPORT jboolean JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeRender(JNIEnv*, jclass) {
    return df::jni::render() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeTouchesBegin(JNIEnv*, jclass, jint id, jfloat x,
                                                                                     jfloat y) {
    df::jni::sendOne(HeldInput::Kind::TouchesBegan, id, x, y);
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeTouchesMove(JNIEnv* env, jclass, jintArray ids,
                                                                                    jfloatArray xs, jfloatArray ys) {
    df::jni::sendMany(env, HeldInput::Kind::TouchesMoved, ids, xs, ys);
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeTouchesEnd(JNIEnv*, jclass, jint id, jfloat x,
                                                                                   jfloat y) {
    df::jni::sendOne(HeldInput::Kind::TouchesEnded, id, x, y);
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeTouchesCancel(JNIEnv* env, jclass,
                                                                                      jintArray ids, jfloatArray xs,
                                                                                      jfloatArray ys) {
    df::jni::sendMany(env, HeldInput::Kind::TouchesCancelled, ids, xs, ys);
}

JNIEXPORT jboolean JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeKeyDown(JNIEnv*, jclass, jint keyCode) {
    // Other keys go nowhere, so they need not wait for the engine thread.
    if (keyCode != df::jni::kBackKey) return JNI_FALSE;
    return df::jni::backKey() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeOnPause(JNIEnv*, jclass) {
    HeldInput input;
    input.kind = HeldInput::Kind::Pause;
    df::jni::deliver(std::move(input));
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeOnResume(JNIEnv*, jclass) {
    HeldInput input;
    input.kind = HeldInput::Kind::Resume;
    df::jni::deliver(std::move(input));
}

}  // extern "C"
