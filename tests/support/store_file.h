#pragma once
// Store files edited by hand in tests: a value the store's own setters would refuse, put
// into an otherwise valid file.
#include <nlohmann/json.hpp>

#include <string>

// The file text after an edit, its checksum recomputed as a careful hand edit would: format 1
// covers the compact values, later formats the compact file without "check".
std::string resealedStoreFile(nlohmann::json doc);
