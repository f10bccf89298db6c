#pragma once
// The device frames of docs/frames.txt and the art manifest, for tests that check the layout
// on every frame against where the pictures put things.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "eng/geometry.h"

struct DeviceFrame {
    int w = 0, h = 0;
    std::string note;
    std::string name() const { return std::to_string(w) + "x" + std::to_string(h) + " (" + note + ")"; }
    bool landscape() const { return w > h; }
};

inline std::vector<DeviceFrame> deviceFrames() {
    std::ifstream in(std::string(DF_SOURCE_DIR) + "/docs/frames.txt");
    std::vector<DeviceFrame> frames;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string size;
        DeviceFrame f;
        char x = 0;
        words >> size;
        std::istringstream(size) >> f.w >> x >> f.h;
        std::getline(words >> std::ws, f.note);
        if (f.w > 0 && f.h > 0 && x == 'x') frames.push_back(f);
    }
    return frames;
}

// The manifest's entry of a picture; an empty object when it has none.
inline nlohmann::json pictureEntry(const std::string& name) {
    static const nlohmann::json manifest = [] {
        std::ifstream in(std::string(DF_SOURCE_DIR) + "/assets/manifest.json");
        return nlohmann::json::parse(in, nullptr, false);
    }();
    if (manifest.is_object()) {
        for (const nlohmann::json& p : manifest["pictures"]) {
            if (p["name"] == name) return p;
        }
    }
    return nlohmann::json::object();
}

// Overlapping by more than a touch of their edges.
inline bool overlap(const eng::Rect& a, const eng::Rect& b) {
    const eng::Rect i = a.intersection(b);
    return i.size.width > 0.01f && i.size.height > 0.01f;
}
inline bool inside(const eng::Rect& inner, const eng::Rect& outer, float slack = 0.01f) {
    return inner.minX() >= outer.minX() - slack && inner.maxX() <= outer.maxX() + slack &&
           inner.minY() >= outer.minY() - slack && inner.maxY() <= outer.maxY() + slack;
}
inline eng::Rect grown(const eng::Rect& r, float by) {
    return {r.minX() - by, r.minY() - by, r.size.width + 2 * by, r.size.height + 2 * by};
}
inline std::string str(const eng::Rect& r) {
    std::ostringstream s;
    s << "[" << r.minX() << ", " << r.minY() << " .. " << r.maxX() << ", " << r.maxY() << "]";
    return s.str();
}
