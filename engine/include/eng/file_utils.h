#pragma once
// Asset names resolve through a list of search paths under one resource root.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace eng {

class FileUtils {
public:
    // The current context's search paths.
    static FileUtils* get();

    // Relative search paths are taken under this root (the folder that holds the art sets).
    void setResourceRoot(const std::string& root) {
        root_ = root;
        ++generation_;
    }
    const std::string& resourceRoot() const { return root_; }
    void setSearchPaths(const std::vector<std::string>& paths) {
        searchPaths_ = paths;
        ++generation_;
    }
    // Changes whenever names may resolve elsewhere, for those who keep what they resolved.
    unsigned generation() const { return generation_; }
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // The full path of an asset, or empty when it exists nowhere (reported once to the log).
    std::string fullPathFor(const std::string& name) const;
    bool exists(const std::string& name) const;
    // As fullPathFor, but a missing file is not reported: for looking ahead.
    std::string findPath(const std::string& name) const;
    bool readBytes(const std::string& name, std::vector<uint8_t>& out) const;
    bool readText(const std::string& name, std::string& out) const;
    // The folder part of a resolved path, for files that name siblings (an atlas's texture).
    static std::string directoryOf(const std::string& path);
    // Told every path a name resolves to, before anything reads it: a tool that records
    // which files the game opens when. None by default.
    void setResolveListener(std::function<void(const std::string& path)> listener) {
        resolveListener_ = std::move(listener);
    }

    // Files a host is still bringing in, in named groups (a browser streams the art set
    // while the game runs). Natively nothing is on its way and every group is ready.
    void expectFiles(const std::string& group, const std::vector<std::string>& names);
    // Every file of the group is in place now: names resolve anew.
    void filesArrived(const std::string& group);
    // False while any file of the group is on its way; the group is then the one waited for.
    bool filesReady(const std::string& group);
    // The group last found not ready, until it arrives; empty when nothing is waited for.
    const std::string& waitingFor() const { return waitingFor_; }
    // A group with files still on their way, asked without waiting for it.
    bool groupOnItsWay(const std::string& group) const { return groups_.count(group) != 0; }
    // A name in a group still on its way: late, not missing.
    bool onItsWay(const std::string& name) const { return late_.count(name) != 0; }
    // The groups still on their way whose files the game has looked for, in the order it first
    // did: a host that brings some groups only when asked (the whole fonts) brings these.
    const std::vector<std::string>& groupsAskedFor() const { return askedFor_; }

private:
    std::string resolve(const std::string& name) const;
    std::string root_;
    std::vector<std::string> searchPaths_;
    unsigned generation_ = 0;
    std::unordered_map<std::string, std::string> late_;  // name -> its group
    std::unordered_map<std::string, std::vector<std::string>> groups_;
    std::string waitingFor_;
    mutable std::vector<std::string> askedFor_;
    std::function<void(const std::string&)> resolveListener_;
};

// Whole-file read; false when the file cannot be read. Caps the size to keep hostile files out.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes = 64u << 20);
// Up to `maxBytes` from the start of the file; false when it cannot be read.
bool readFileStart(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes);

}  // namespace eng
