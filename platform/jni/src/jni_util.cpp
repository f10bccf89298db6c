/*
 * Clears or logs pending Java exceptions and copies Java strings out as standard UTF-8. Few JNI
 * calls are allowed while an exception is pending, so logging takes hold of the throwable, clears
 * it, and only then calls back into Java for its text. If that second call throws as well, a fixed
 * phrase takes its place.
 */
#include "df_jni/jni_util.h"

#include "df_jni/local_ref.h"
#include "df_jni/modified_utf8.h"
#include "eng/log.h"

namespace df::jni {

bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

namespace {
// The throwable's toString(), with no exception left pending whatever happens.
std::string describe(JNIEnv* env, jthrowable thrown) {
    LocalRef<jclass> throwable(env, env->FindClass("java/lang/Throwable"));
    if (clearException(env) || !throwable) return "an exception";
    jmethodID toString = env->GetMethodID(throwable.get(), "toString", "()Ljava/lang/String;");
    if (clearException(env) || !toString) return "an exception";
    LocalRef<jstring> text(env, static_cast<jstring>(env->CallObjectMethod(thrown, toString)));
    if (clearException(env) || !text) return "an exception";
    return toStdString(env, text.get());
}
}  // namespace

void logAndClearException(JNIEnv* env, const std::string& what) {
    if (!env->ExceptionCheck()) return;
    LocalRef<jthrowable> thrown(env, env->ExceptionOccurred());
    env->ExceptionClear();
    const std::string description = thrown ? describe(env, thrown.get()) : "an exception";
    eng::log("jni: %s threw %s", what.c_str(), description.c_str());
}

std::string toStdString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) {
        clearException(env);  // out of memory
        return {};
    }
    // This counts bytes of modified UTF-8, not characters. The text must be converted before the
    // release below, after which chars is no longer valid.
    const jsize bytes = env->GetStringUTFLength(s);
    std::string text = fromModifiedUtf8(std::string_view(chars, size_t(bytes)));
    env->ReleaseStringUTFChars(s, chars);
    return text;
}

}  // namespace df::jni
