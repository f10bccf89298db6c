/*
 * Calls static Java methods found by class and method name, and turns a failed lookup or a thrown
 * exception into false or an empty result. Each call builds a StaticMethod, which gets the
 * thread's env, the class and the method id in that order and tests false if one is lacking. The
 * call is then made, and returnedNormally decides whether its value may be used. No lookup is kept
 * from one call to the next.
 */
#include "df_jni/jni_host.h"

#include "df_jni/java_vm.h"
#include "df_jni/jni_util.h"
#include "df_jni/local_ref.h"
#include "df_jni/modified_utf8.h"

namespace df::jni {

namespace {

// One static method, looked up now. A failed lookup leaves NoClassDefFoundError or
// NoSuchMethodError pending; it is cleared so the game goes on as if the call was skipped.
class StaticMethod {
public:
    // Members are initialised in the order they are declared, so env_ is set before cls_ needs it
    // for the lookup.
    StaticMethod(const std::string& cls, const std::string& method, const char* signature)
        : env_(currentEnv()), cls_(env_, lookupClass(env_, cls)), name_(cls + "." + method) {
        if (!cls_) return;
        id_ = env_->GetStaticMethodID(cls_.get(), method.c_str(), signature);
        if (clearException(env_)) id_ = nullptr;
    }

    explicit operator bool() const { return id_ != nullptr; }
    JNIEnv* env() const { return env_; }
    jclass cls() const { return cls_.get(); }
    jmethodID id() const { return id_; }

    // After the call: false when the host method threw (logged and cleared).
    bool returnedNormally() {
        if (!env_->ExceptionCheck()) return true;
        logAndClearException(env_, name_);
        return false;
    }

private:
    static jclass lookupClass(JNIEnv* env, const std::string& cls) {
        if (!env) return nullptr;
        jclass c = env->FindClass(cls.c_str());
        if (clearException(env)) return nullptr;
        return c;
    }

    JNIEnv* env_;
    LocalRef<jclass> cls_;
    jmethodID id_ = nullptr;
    std::string name_;
};

}  // namespace

bool JniHost::callStaticVoidText(const std::string& cls, const std::string& method, const std::string& text) {
    StaticMethod m(cls, method, "(Ljava/lang/String;)V");
    if (!m) return false;
    JNIEnv* env = m.env();
    // NewStringUTF expects modified UTF-8 ending in a zero byte. A zero character inside the text
    // becomes two nonzero bytes, so it does not cut the string short.
    LocalRef<jstring> arg(env, env->NewStringUTF(toModifiedUtf8(text).c_str()));
    if (!arg) {
        logAndClearException(env, "NewStringUTF for " + cls + "." + method);
        return false;
    }
    env->CallStaticVoidMethod(m.cls(), m.id(), arg.get());
    return m.returnedNormally();
}

std::optional<bool> JniHost::callStaticBool(const std::string& cls, const std::string& method) {
    StaticMethod m(cls, method, "()Z");
    if (!m) return std::nullopt;
    const jboolean answer = m.env()->CallStaticBooleanMethod(m.cls(), m.id());
    // The value returned by a call that threw means nothing, so it is dropped.
    if (!m.returnedNormally()) return std::nullopt;
    return answer == JNI_TRUE;
}

std::optional<int> JniHost::callStaticInt(const std::string& cls, const std::string& method) {
    StaticMethod m(cls, method, "()I");
    if (!m) return std::nullopt;
    const jint answer = m.env()->CallStaticIntMethod(m.cls(), m.id());
    if (!m.returnedNormally()) return std::nullopt;
    return int(answer);
}

std::optional<long long> JniHost::callStaticLong(const std::string& cls, const std::string& method) {
    StaticMethod m(cls, method, "()J");
    if (!m) return std::nullopt;
    const jlong answer = m.env()->CallStaticLongMethod(m.cls(), m.id());
    if (!m.returnedNormally()) return std::nullopt;
    return static_cast<long long>(answer);
}

}  // namespace df::jni
