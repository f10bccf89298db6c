#pragma once
// The work behind the host's four native methods, in plain C++: the JNI exports convert
// their Java arguments and call these, and so does the headless player.
#include <cstddef>
#include <cstdint>
#include <string>

// Writes a + b to the debug log.
void nativeAdd(int a, int b);
// The host tells how many friends will come.
void nativeGetcountLayer(int count);
// One friend with a photo, unless photoFlag is -1. `photo`/`photoBytes` are the array the
// host passed (its real length); at most that many bytes are copied whatever photoLength says.
void nativeFbFriendData(int rank, const std::string& name, const std::string& score, const uint8_t* photo,
                        size_t photoBytes, int photoLength, int photoWidth, int photoHeight, int photoFlag);
// One friend without a photo.
void nativeFbFriendInfo(int rank, const std::string& name, const std::string& score);
