#include "df_jni/engine_bridge.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "df_jni/java_vm.h"
#include "df_jni/jni_host.h"
#include "df_jni/local_ref.h"
#include "eng/context.h"
#include "eng/director.h"
#include "eng/log.h"
#include "eng/layer.h"
#include "eng/touch_dispatcher.h"
#include "df_jni/jni_util.h"

namespace df::jni {

namespace {

JniHost g_host;
eng::AppLifecycle g_app;
eng::Context* g_context = nullptr;
std::function<double()> g_renderClock;
double g_lastRender = -1;

constexpr jint kBackKey = 4;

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

bool started() { return g_context && g_app.started && g_app.started(); }

void tearDown() {
    if (g_app.shutdown) g_app.shutdown();
    if (g_context) eng::destroyContext(g_context);
    g_context = nullptr;
}

// At exit the application goes, before its own statics, and the context stays: engine
// statics made after this handler was registered (the font library) are already gone,
// and destroying the context would use them. The scene is never released, so nothing is
// released into them either.
void atExit() {
    if (g_app.shutdown) g_app.shutdown();
}

void makeContext(JNIEnv* env) {
    // The application's own statics exist before the exit handler is registered, so they
    // outlive it.
    if (g_app.shutdown) g_app.shutdown();
    static const bool registered = std::atexit(atExit) == 0;
    (void)registered;

    eng::ContextDesc desc;
    desc.host = &g_host;
    desc.dataDirectory = setting(env, "drummelfoss.dataDir", "DF_DATA_DIR", ".");
    desc.resourceRoot = setting(env, "drummelfoss.assets", "DF_ASSETS", ".");
    g_context = eng::createContext(desc);
    eng::log("jni: data folder %s, assets %s", desc.dataDirectory.c_str(), desc.resourceRoot.c_str());
}

void sendOne(void (eng::TouchDispatcher::*phase)(const std::vector<int>&, const std::vector<eng::Vec2>&), jint id,
             jfloat x, jfloat y) {
    if (!started()) return;
    (eng::Director::get()->touchDispatcher().*phase)({int(id)}, {eng::Vec2(x, y)});
}

void sendMany(JNIEnv* env, void (eng::TouchDispatcher::*phase)(const std::vector<int>&, const std::vector<eng::Vec2>&),
              jintArray ids, jfloatArray xs, jfloatArray ys) {
    if (!started() || !ids || !xs || !ys) return;
    const jsize n = std::min({env->GetArrayLength(ids), env->GetArrayLength(xs), env->GetArrayLength(ys)});
    if (n <= 0) return;
    const size_t count = size_t(n);
    std::vector<jint> id(count);
    std::vector<jfloat> x(count), y(count);
    env->GetIntArrayRegion(ids, 0, n, id.data());
    env->GetFloatArrayRegion(xs, 0, n, x.data());
    env->GetFloatArrayRegion(ys, 0, n, y.data());
    if (clearException(env)) return;
    std::vector<int> touchIds(id.begin(), id.end());
    std::vector<eng::Vec2> pixels;
    pixels.reserve(count);
    for (size_t i = 0; i < count; ++i) pixels.emplace_back(x[i], y[i]);
    (eng::Director::get()->touchDispatcher().*phase)(touchIds, pixels);
}

}  // namespace

jint onLoad(JavaVM* vm, const eng::AppLifecycle& app) {
    setJavaVM(vm);
    g_app = app;
    return JNI_VERSION_1_4;
}

void setRenderClock(std::function<double()> clock) { g_renderClock = std::move(clock); }

}  // namespace df::jni

using df::jni::sendMany;
using df::jni::sendOne;
using eng::TouchDispatcher;

extern "C" {

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeInit(JNIEnv* env, jclass, jint width,
                                                                             jint height) {
    if (width <= 0 || height <= 0) {
        eng::log("jni: ignored a %dx%d surface", int(width), int(height));
        return;
    }
    if (!df::jni::g_app.surfaceCreated) return;
    if (!df::jni::started()) {
        df::jni::tearDown();
        df::jni::makeContext(env);
    }
    df::jni::g_app.surfaceCreated(int(width), int(height));
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeRender(JNIEnv*, jclass) {
    if (!df::jni::started()) return;
    const double now = df::jni::renderSeconds();
    const double elapsed = df::jni::g_lastRender < 0 ? 0 : now - df::jni::g_lastRender;
    df::jni::g_lastRender = now;
    eng::frame(elapsed);
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeTouchesBegin(JNIEnv*, jclass, jint id, jfloat x,
                                                                                     jfloat y) {
    sendOne(&TouchDispatcher::touchesBegan, id, x, y);
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeTouchesMove(JNIEnv* env, jclass, jintArray ids,
                                                                                    jfloatArray xs, jfloatArray ys) {
    sendMany(env, &TouchDispatcher::touchesMoved, ids, xs, ys);
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeTouchesEnd(JNIEnv*, jclass, jint id, jfloat x,
                                                                                   jfloat y) {
    sendOne(&TouchDispatcher::touchesEnded, id, x, y);
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeTouchesCancel(JNIEnv* env, jclass,
                                                                                      jintArray ids, jfloatArray xs,
                                                                                      jfloatArray ys) {
    sendMany(env, &TouchDispatcher::touchesCancelled, ids, xs, ys);
}

JNIEXPORT jboolean JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeKeyDown(JNIEnv*, jclass, jint keyCode) {
    if (!df::jni::started() || keyCode != df::jni::kBackKey) return JNI_FALSE;
    return eng::Director::get()->backKeyDispatcher().dispatchBack() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeOnPause(JNIEnv*, jclass) {
    if (df::jni::started()) df::jni::g_app.enterBackground();
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_EngineBridge_nativeOnResume(JNIEnv*, jclass) {
    if (df::jni::started()) df::jni::g_app.enterForeground();
}

}  // extern "C"
