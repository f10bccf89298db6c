/*
 * Turns file names into paths of regular files by trying the search paths in order, and reads
 * files whole or in part. Reads by name go through fullPathFor, findPath and resolve before the
 * path reaches readWholeFile. Names can also be declared ahead as belonging to a group still to
 * come: a failed lookup of such a name records its group as asked for, and filesArrived ends the
 * wait and raises the generation.
 */
#include "eng/file_utils.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "eng/log.h"

namespace eng {

namespace {
// stat follows links, so a link to a regular file counts, while a directory does not.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (a.back() == '/') return a + b;
    return a + "/" + b;
}
}  // namespace

std::string FileUtils::findPath(const std::string& name) const {
    std::string full = resolve(name);
    if (!full.empty()) {
        if (resolveListener_) resolveListener_(full);
    } else if (auto late = late_.find(name); late != late_.end()) {
        // A group is listed once however many of its names are looked up.
        if (std::find(askedFor_.begin(), askedFor_.end(), late->second) == askedFor_.end())
            askedFor_.push_back(late->second);
    }
    return full;
}

// The first search path holding the name wins. With root "/app", search path "img" and name
// "a.png" the candidate is "/app/img/a.png"; an absolute search path skips the root, and an
// absolute name skips both.
std::string FileUtils::resolve(const std::string& name) const {
    if (name.empty()) return {};
    if (name[0] == '/') return isRegularFile(name) ? name : std::string();
    for (const std::string& sp : searchPaths_) {
        const std::string base = (!sp.empty() && sp[0] == '/') ? sp : join(root_, sp);
        std::string full = join(base, name);
        if (isRegularFile(full)) return full;
    }
    if (searchPaths_.empty() && isRegularFile(join(root_, name))) return join(root_, name);
    return {};
}

std::string FileUtils::fullPathFor(const std::string& name) const {
    std::string full = findPath(name);
    if (full.empty() && !name.empty() && !onItsWay(name))
        logOnce("missing:" + name, "engine: file not found: %s", name.c_str());
    return full;
}

bool FileUtils::exists(const std::string& name) const {
    if (name.empty()) return false;
    if (name[0] == '/') return isRegularFile(name);
    for (const std::string& sp : searchPaths_) {
        const std::string base = (!sp.empty() && sp[0] == '/') ? sp : join(root_, sp);
        if (isRegularFile(join(base, name))) return true;
    }
    return false;
}

bool FileUtils::readBytes(const std::string& name, std::vector<uint8_t>& out) const {
    const std::string path = fullPathFor(name);
    if (path.empty()) return false;
    if (!readWholeFile(path, out)) {
        logOnce("unreadable:" + name, "engine: cannot read file: %s", name.c_str());
        return false;
    }
    return true;
}

bool FileUtils::readText(const std::string& name, std::string& out) const {
    std::vector<uint8_t> bytes;
    if (!readBytes(name, bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

void FileUtils::expectFiles(const std::string& group, const std::vector<std::string>& names) {
    std::vector<std::string>& list = groups_[group];
    for (const std::string& n : names) {
        // A name already claimed keeps its first group, so filesArrived for a later group leaves
        // that name waiting.
        if (late_.emplace(n, group).second) list.push_back(n);
    }
}

void FileUtils::filesArrived(const std::string& group) {
    auto it = groups_.find(group);
    if (it == groups_.end()) return;
    for (const std::string& n : it->second) late_.erase(n);
    groups_.erase(it);
    std::erase(askedFor_, group);
    if (waitingFor_ == group) waitingFor_.clear();
    // Whoever kept a name that did not resolve before looks again.
    ++generation_;
}

// A group never announced, or already arrived, counts as ready; otherwise it replaces the group
// waited for before.
bool FileUtils::filesReady(const std::string& group) {
    if (!groups_.count(group)) return true;
    waitingFor_ = group;
    return false;
}

// "img/a.png" gives "img"; both "a.png" and "/a.png" give an empty string.
std::string FileUtils::directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    // Straight into storage of the file's size: grown a chunk at a time, a font or a
    // picture was copied over and over.
    struct stat st {};
    size_t expected = 0;
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) expected = size_t(st.st_size);
    if (expected > maxBytes) {
        std::fclose(f);
        return false;
    }
    out.resize(expected);
    size_t got = expected ? std::fread(out.data(), 1, expected, f) : 0;
    // What the size did not tell (a file that is not regular, or grew meanwhile) in chunks,
    // up to one byte past the cap.
    int next = got == expected ? std::fgetc(f) : EOF;
    if (next != EOF) {
        out.resize(got);
        out.push_back(uint8_t(next));
        ++got;
        constexpr size_t kChunk = 64u << 10;
        while (got <= maxBytes) {
            // The extra byte tells a file at the cap from one over it: with maxBytes 100 and got
            // 40, room is 61, and filling it makes got 101, which ends the loop and fails the
            // read.
            const size_t room = std::min(kChunk, maxBytes - got) + 1;
            out.resize(got + room);
            const size_t n = std::fread(out.data() + got, 1, room, f);
            got += n;
            if (n < room) break;
        }
    }
    // Also trims the buffer when the file proved shorter than its reported size, which is not an
    // error.
    out.resize(got);
    const bool ok = got <= maxBytes && !std::ferror(f);
    std::fclose(f);
    return ok;
}

// A file longer than maxBytes still succeeds, cut to its first maxBytes bytes; a shorter one
// shrinks out to what was read.
bool readFileStart(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.resize(maxBytes);
    const size_t n = std::fread(out.data(), 1, maxBytes, f);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    out.resize(n);
    return ok;
}

}  // namespace eng
