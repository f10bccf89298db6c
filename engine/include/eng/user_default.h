#pragma once
// The one key-value store the game saves into. The host names its folder before the
// game starts; the store is opened there on first use.
#include <string>

#include "eng/key_value_store.h"

namespace eng {

void setUserDefaultDirectory(const std::string& directory);
const std::string& userDefaultDirectory();
KeyValueStore* userDefault();
// Closes the store (its values were flushed or are dropped); the next use opens it again.
void resetUserDefault();

}  // namespace eng
