#include "eng/backend/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <cstdio>
#include <cstring>

namespace eng {

FileOps::~FileOps() = default;

namespace {

// Retries calls that a signal interrupted before they did anything.
template <typename F>
auto retry(F f) {
    decltype(f()) r;
    do {
        r = f();
    } while (r == -1 && errno == EINTR);
    return r;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool fsyncPath(const std::string& path, int flags) {
    const int fd = retry([&] { return ::open(path.c_str(), flags | O_CLOEXEC); });
    if (fd < 0) return false;
    const bool ok = retry([&] { return ::fsync(fd); }) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

// A hostile tree deeper than this is left alone rather than walked.
constexpr int kMaxRemoveDepth = 32;

// Removes the entry `name` of the directory `at`, and everything below it when it is
// a directory; links are removed, never followed.
bool removeAt(int at, const char* name, int depth) {
    if (::unlinkat(at, name, 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    if (depth >= kMaxRemoveDepth) {
        errno = ELOOP;
        return false;
    }
    const int fd = retry([&] { return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    bool ok = true;
    // Entries removed during a pass may hide others from it, so passes go on until one finds nothing.
    for (bool removed = true; ok && removed;) {
        removed = false;
        ::rewinddir(dir);
        errno = 0;
        while (const dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            if (!removeAt(::dirfd(dir), e->d_name, depth + 1)) {
                ok = false;
                break;
            }
            removed = true;
            errno = 0;
        }
        if (ok && errno != 0) ok = false;
    }
    const int saved = errno;
    ::closedir(dir);
    errno = saved;
    return ok && (::unlinkat(at, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

class PosixFileOps final : public FileOps {
public:
    ReadResult readFile(const std::string& path, std::size_t maxBytes, std::string& out) override {
        out.clear();
        // Looked at before opening: opening a FIFO waits for a writer, and a device may never end.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
        }
        if (!S_ISREG(st.st_mode)) return ReadResult::NotAFile;
        const int fd =
            retry([&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
        if (fd < 0) {
            if (errno == ENOENT) return ReadResult::Missing;
            return errno == ELOOP ? ReadResult::NotAFile : ReadResult::Failed;
        }
        // The entry may have been replaced since the look.
        ReadResult result = ReadResult::Read;
        if (::fstat(fd, &st) != 0) {
            result = ReadResult::Failed;
        } else if (!S_ISREG(st.st_mode)) {
            result = ReadResult::NotAFile;
        } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
            result = ReadResult::TooLarge;
        }
        char buffer[16384];
        while (result == ReadResult::Read) {
            const ssize_t n = retry([&] { return ::read(fd, buffer, sizeof buffer); });
            if (n < 0) {
                result = ReadResult::Failed;
            } else if (n == 0) {
                break;
            } else if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
                result = ReadResult::TooLarge;  // it grew while being read
            } else {
                out.append(buffer, static_cast<std::size_t>(n));
            }
        }
        const int saved = errno;
        ::close(fd);
        errno = saved;
        if (result != ReadResult::Read) out.clear();
        return result;
    }

    bool writeFile(const std::string& path, const std::string& data) override {
        const int fd =
            retry([&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644); });
        if (fd < 0) return false;
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = retry([&] { return ::write(fd, data.data() + done, data.size() - done); });
            if (n <= 0) {
                if (n == 0) errno = ENOSPC;
                const int saved = errno;
                ::close(fd);
                errno = saved;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        // close() is where some file systems report a failed delayed write.
        return ::close(fd) == 0;
    }

    // Never through a link, and a FIFO put in the file's place cannot block the open.
    bool syncFile(const std::string& path) override { return fsyncPath(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK); }

    bool rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0;
    }

    bool syncDir(const std::string& dir) override { return fsyncPath(dir, O_RDONLY | O_DIRECTORY); }

    bool makeDirs(const std::string& dir) override {
        if (dir.empty()) return true;
        struct stat st {};
        if (::stat(dir.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return true;
            errno = ENOTDIR;
            return false;
        }
        if (errno != ENOENT) return false;
        const std::string parent = parentOf(dir);
        if (parent != dir && !makeDirs(parent)) return false;
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
        // A new directory is only durable once its parent's entry is.
        return fsyncPath(parent, O_RDONLY | O_DIRECTORY);
    }

    bool remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

    bool removeAny(const std::string& path) override { return removeAt(AT_FDCWD, path.c_str(), 0); }

    bool exists(const std::string& path) override {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }
};

}  // namespace

FileOps& FileOps::posix() {
    static PosixFileOps ops;
    return ops;
}

}  // namespace eng
