#pragma once
// The one key-value store the game saves into: the current context's, in the folder its
// description names, opened there on first use.
#include "eng/key_value_store.h"

namespace eng {

KeyValueStore* userDefault();

}  // namespace eng
