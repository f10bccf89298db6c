/*
 * Reads and writes whole text files byte for byte and recomputes the CRC-32 kept in an edited JSON
 * document.
 */
#include "store_file.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string crcHex(const std::string& text) {
    // Eight zero-padded hex digits and the terminator: a CRC-32 has 32 bits.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lx",
                  crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    return hex;
}

}  // namespace

std::string resealedStoreFile(nlohmann::json doc) {
    // The old checksum goes first, or the later formats would count it into the new one.
    doc.erase("check");
    const bool legacy = doc.contains("format") && doc["format"] == 1;
    doc["check"] = crcHex(legacy ? doc["values"].dump() : doc.dump());
    return doc.dump(2);
}

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}
