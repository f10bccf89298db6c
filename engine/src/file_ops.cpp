/*
 * Implements the file operations with POSIX calls, each reporting failure as false with the cause
 * in errno. Interrupted calls are repeated through retry(). Writing and renaming do not sync, so a
 * caller that needs the data to survive a power loss must also call syncFile() and syncDir(),
 * whereas makeDirs() syncs the parent of each directory it makes.
 */
#include "eng/file_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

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

// The directory holding the entry: "a/b" gives "a", "/a" gives "/", and a bare "a" gives ".".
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
    // close() may overwrite errno, so the result of fsync is kept across it.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

class PosixFileOps final : public FileOps {
public:
    bool readFile(const std::string& path, std::string& out) override {
        out.clear();
        const int fd = retry([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
        if (fd < 0) return false;
        char buffer[16384];
        bool ok = true;
        // One read may return less than was asked for; only 0 means the end of the file. After an
        // error, out holds what was read until then.
        for (;;) {
            const ssize_t n = retry([&] { return ::read(fd, buffer, sizeof buffer); });
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return ok;
    }

    bool writeFile(const std::string& path, const std::string& data) override {
        // O_TRUNC discards the old content at once, so a failure further on leaves a shortened
        // file behind.
        const int fd = retry([&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); });
        if (fd < 0) return false;
        std::size_t done = 0;
        // write() may accept only part of the data, so the rest is offered again from where it
        // stopped.
        while (done < data.size()) {
            const ssize_t n = retry([&] { return ::write(fd, data.data() + done, data.size() - done); });
            if (n <= 0) {
                // A write of zero bytes sets no errno, so one is supplied to give the caller a
                // cause.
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

    bool syncFile(const std::string& path) override { return fsyncPath(path, O_RDONLY); }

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
        // Only a missing path is worth creating; other errors, such as denied access, go back to
        // the caller.
        if (errno != ENOENT) return false;
        const std::string parent = parentOf(dir);
        // Parents are made first. For "x/y/z" with only x present, y is made and x synced, then z
        // is made and x/y synced. The comparison ends the recursion at "/" and ".", which are
        // their own parents.
        if (parent != dir && !makeDirs(parent)) return false;
        // EEXIST is accepted because another process may have made the directory since the stat,
        // or because the path ends in a slash and the recursion has already made it.
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
        // A new directory is only durable once its parent's entry is.
        return fsyncPath(parent, O_RDONLY | O_DIRECTORY);
    }

    bool remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

    bool exists(const std::string& path) override {
        struct stat st {};
        // lstat does not follow links, so a symbolic link counts as existing even when its target
        // is gone.
        return ::lstat(path.c_str(), &st) == 0;
    }
};

}  // namespace

FileOps& FileOps::posix() {
    static PosixFileOps ops;
    return ops;
}

}  // namespace eng
