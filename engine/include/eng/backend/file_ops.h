#pragma once
// The few file-system operations the key-value store needs. They sit behind an
// interface so that tests can make any single step fail (a write, a sync, a
// rename, a full disk) and check that saved data survives it.
#include <cstddef>
#include <string>

namespace eng {

class FileOps {
public:
    virtual ~FileOps();

    enum class ReadResult { Read, Missing, NotAFile, TooLarge, Failed };
    // The whole of a regular file of at most maxBytes into out. A link, a
    // directory or a special file (a FIFO, a device) at path is NotAFile and is
    // neither followed nor opened; Failed leaves errno set.
    virtual ReadResult readFile(const std::string& path, std::size_t maxBytes, std::string& out) = 0;
    // Creates path as a new file, never through a link, and writes all of data;
    // fails when anything is at path already. A false return may leave a
    // partial file behind (e.g. the disk filled up part way).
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
    // Removes whatever is at path without following links: a file, a link, a
    // special file or a whole directory tree. True when nothing is left there.
    virtual bool removeAny(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;

    // The real file system; a failed call leaves errno set.
    static FileOps& posix();
};

}  // namespace eng
