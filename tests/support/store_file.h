#pragma once
// Store files edited by hand in tests: read, a value the store's own setters would refuse
// put into an otherwise valid file, and written back.
#include <nlohmann/json.hpp>

#include <string>

// A file's bytes (empty when it cannot be read), and a file made to hold exactly `text`.
std::string readTextFile(const std::string& path);
void writeTextFile(const std::string& path, const std::string& text);

// The file text after an edit, its checksum recomputed as a careful hand edit would: format 1
// covers the compact values, later formats the compact file without "check".
std::string resealedStoreFile(nlohmann::json doc);
