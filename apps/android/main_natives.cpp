// The host's main class delivers friend data through these four natives; each converts
// its Java arguments and hands them to the game, until the game has ended.
#include <jni.h>

#include <cstdint>
#include <string>

#include "df_jni/engine_bridge.h"
#include "df_jni/jni_util.h"
#include "shell/native_entry.h"

using df::jni::toStdString;

extern "C" {

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_Main_nativeAdd(JNIEnv*, jobject, jint a, jint b) {
    if (df::jni::gameEnded()) return;
    nativeAdd(int(a), int(b));
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_Main_nativeGetcountLayer(JNIEnv*, jobject, jint count) {
    if (df::jni::gameEnded()) return;
    nativeGetcountLayer(int(count));
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_Main_nativeFbFriendData(JNIEnv* env, jobject, jint rank,
                                                                             jstring name, jstring score,
                                                                             jbyteArray photo, jint photoLength,
                                                                             jint photoWidth, jint photoHeight,
                                                                             jint photoFlag) {
    if (df::jni::gameEnded()) return;
    const std::string nameText = toStdString(env, name);
    const std::string scoreText = toStdString(env, score);
    // With flag -1 the array is not touched at all; a null array is an empty one.
    jbyte* bytes = nullptr;
    jsize length = 0;
    if (photoFlag != -1 && photo) {
        length = env->GetArrayLength(photo);
        bytes = length > 0 ? env->GetByteArrayElements(photo, nullptr) : nullptr;
        if (!bytes) {
            df::jni::clearException(env);  // out of memory: no photo
            length = 0;
        }
    }
    nativeFbFriendData(int(rank), nameText, scoreText, reinterpret_cast<const uint8_t*>(bytes), size_t(length),
                       int(photoLength), int(photoWidth), int(photoHeight), int(photoFlag));
    if (bytes) env->ReleaseByteArrayElements(photo, bytes, 0);
}

JNIEXPORT void JNICALL Java_com_tarnwick_brambletoad_Main_nativeFbFriendInfo(JNIEnv* env, jobject, jint rank,
                                                                             jstring name, jstring score) {
    if (df::jni::gameEnded()) return;
    nativeFbFriendInfo(int(rank), toStdString(env, name), toStdString(env, score));
}

}  // extern "C"
