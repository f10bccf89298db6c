/*
 * Turns each host operation into one call of a static Java method. A StaticMethod on the stack
 * gets the thread's environment, the class and the method id, in that order, and tests false when
 * one of them fails; the operation then returns false or nullopt without calling Java. After the
 * call, returnedNormally must run before the result is used or other JNI calls are made.
 * Operations that send a text share callWithText, which converts it first.
 */
#include "df_jni/jni_host.h"

#include <string>

#include "df_jni/host_methods.h"
#include "df_jni/java_vm.h"
#include "df_jni/jni_util.h"
#include "df_jni/local_ref.h"
#include "df_jni/modified_utf8.h"

namespace df::jni {

namespace {

using eng::HostOp;

// The operation's static method, looked up now. A failed lookup leaves
// NoClassDefFoundError or NoSuchMethodError pending; it is cleared so the game goes on as
// if the call was skipped.
class StaticMethod {
public:
    // Members are initialised in the order they are declared, so env_ must stay declared before
    // cls_, whose lookup uses it. Without an environment cls_ is null and the body returns before
    // touching env_.
    explicit StaticMethod(HostOp op) : method_(hostMethod(op)), env_(currentEnv()), cls_(env_, lookupClass(env_)) {
        if (!cls_) return;
        id_ = env_->GetStaticMethodID(cls_.get(), method_.name, method_.signature);
        if (clearException(env_)) id_ = nullptr;
    }

    explicit operator bool() const { return id_ != nullptr; }
    JNIEnv* env() const { return env_; }
    jclass cls() const { return cls_.get(); }
    jmethodID id() const { return id_; }
    std::string name() const { return std::string(kHostClass) + "." + method_.name; }

    // After the call: false when the host method threw (logged and cleared).
    bool returnedNormally() {
        if (!env_->ExceptionCheck()) return true;
        logAndClearException(env_, name());
        return false;
    }

private:
    static jclass lookupClass(JNIEnv* env) {
        if (!env) return nullptr;
        jclass c = env->FindClass(kHostClass);
        if (clearException(env)) return nullptr;
        return c;
    }

    const HostMethod& method_;
    JNIEnv* env_;
    LocalRef<jclass> cls_;
    jmethodID id_ = nullptr;
};

// A static void method taking one text.
bool callWithText(HostOp op, const std::string& text) {
    StaticMethod m(op);
    if (!m) return false;
    JNIEnv* env = m.env();
    // The converted text is a temporary that lives until NewStringUTF has returned, so its c_str()
    // stays valid for the call.
    LocalRef<jstring> arg(env, env->NewStringUTF(toModifiedUtf8(text).c_str()));
    // A null string leaves an exception pending, which has to be cleared before the game makes
    // further JNI calls.
    if (!arg) {
        logAndClearException(env, "NewStringUTF for " + m.name());
        return false;
    }
    env->CallStaticVoidMethod(m.cls(), m.id(), arg.get());
    return m.returnedNormally();
}

}  // namespace

bool JniHost::showAd(const std::string& placement) { return callWithText(HostOp::ShowAd, placement); }
bool JniHost::logEvent(const std::string& event) { return callWithText(HostOp::LogEvent, event); }
bool JniHost::openRating() { return callWithText(HostOp::OpenRating, ""); }
bool JniHost::share(const std::string& text) { return callWithText(HostOp::Share, text); }

std::optional<bool> JniHost::isOnline() {
    StaticMethod m(HostOp::IsOnline);
    if (!m) return std::nullopt;
    const jboolean answer = m.env()->CallStaticBooleanMethod(m.cls(), m.id());
    // After a throw the value in answer means nothing, so it is dropped and the query gives
    // nullopt.
    if (!m.returnedNormally()) return std::nullopt;
    return answer == JNI_TRUE;
}

std::optional<int> JniHost::appVersion() {
    StaticMethod m(HostOp::AppVersion);
    if (!m) return std::nullopt;
    const jint answer = m.env()->CallStaticIntMethod(m.cls(), m.id());
    if (!m.returnedNormally()) return std::nullopt;
    return int(answer);
}

std::optional<long long> JniHost::currentTime() {
    StaticMethod m(HostOp::CurrentTime);
    if (!m) return std::nullopt;
    const jlong answer = m.env()->CallStaticLongMethod(m.cls(), m.id());
    if (!m.returnedNormally()) return std::nullopt;
    return static_cast<long long>(answer);
}

}  // namespace df::jni
