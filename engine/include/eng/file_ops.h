#pragma once
// The few file-system operations the key-value store needs. They sit behind an
// interface so that tests can make any single step fail (a write, a sync, a
// rename, a full disk) and check that saved data survives it.
#include <string>

namespace eng {

class FileOps {
public:
    virtual ~FileOps();

    // Whole file into out; false when it is missing or cannot be read.
    virtual bool readFile(const std::string& path, std::string& out) = 0;
    // Creates or truncates, then writes all of data. A false return may leave
    // a partial file behind (e.g. the disk filled up part way).
    virtual bool writeFile(const std::string& path, const std::string& data) = 0;
    // Forces the file's contents to stable storage.
    virtual bool syncFile(const std::string& path) = 0;
    // Atomically replaces `to` with `from` (both in the same directory).
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    // Forces the directory's entries (creations, renames) to stable storage.
    virtual bool syncDir(const std::string& dir) = 0;
    // mkdir -p; true when the directory exists afterwards.
    virtual bool makeDirs(const std::string& dir) = 0;
    virtual bool remove(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;

    // The real file system; a failed call leaves errno set.
    static FileOps& posix();
};

}  // namespace eng
