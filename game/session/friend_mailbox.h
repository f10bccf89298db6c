#pragma once
// The friend the host delivered last, kept until the leaderboard adds its row, and the
// number of friends the host said would come.
#include <cstdint>
#include <string>
#include <vector>

struct FriendMailbox {
    int friendRank = 0;
    std::vector<uint8_t> friendPhotoData;  // JPEG bytes until the leaderboard has decoded them
    int friendPhotoLength = 0;
    int friendPhotoWidth = 0;
    int friendPhotoHeight = 0;
    int friendPhotoFlag = -1;
    std::string friendName;
    std::string friendScore;
    int friendCount = 0;
    bool friendCountReceived = false;
};
