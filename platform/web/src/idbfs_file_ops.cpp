/*
 * Passes file operations to the posix() layer and adds what IDBFS needs: a fresh modification time
 * after each write, and a request to the page's script after each successful file or folder sync.
 * A rename, new folder or removal asks for no sync itself, so the caller has to follow it with
 * one.
 */
#include "df_web/idbfs_file_ops.h"

#include <emscripten/emscripten.h>

#include <algorithm>

extern "C" {
// In js/library_df_web.js.
void df_web_storage_request_sync(int now);
double df_web_now_ms();
}

namespace df::web {

namespace {

// NOLINTBEGIN: JavaScript bodies
EM_JS(double, df_web_file_mtime, (const char* path), {
    try {
        return FS.stat(UTF8ToString(path)).mtime.getTime();
    } catch (e) {
        // A file that does not exist yet counts as time 0, which never wins the maximum in
        // writeFile.
        return 0;
    }
});
EM_JS(void, df_web_file_set_mtime, (const char* path, double ms), {
    try {
        FS.utime(UTF8ToString(path), ms, ms);
    } catch (e) {}
});
// NOLINTEND

}  // namespace

eng::FileOps::ReadResult IdbfsFileOps::readFile(const std::string& path, std::size_t maxBytes, std::string& out) {
    return posix().readFile(path, maxBytes, out);
}

bool IdbfsFileOps::writeFile(const std::string& path, const std::string& data) {
    // Read before the write, which replaces the old time.
    const double before = df_web_file_mtime(path.c_str());
    if (!posix().writeFile(path, data)) return false;
    // With the clock at 1000, the last stamp 1000 and the file at 1004, the new stamp is 1005,
    // later than all three.
    lastStamp_ = std::max({df_web_now_ms(), lastStamp_ + 1, before + 1});
    df_web_file_set_mtime(path.c_str(), lastStamp_);
    return true;
}

bool IdbfsFileOps::syncFile(const std::string& path) {
    if (!posix().syncFile(path)) return false;
    requestSync();
    return true;
}

bool IdbfsFileOps::rename(const std::string& from, const std::string& to) { return posix().rename(from, to); }

bool IdbfsFileOps::syncDir(const std::string& dir) {
    if (!posix().syncDir(dir)) return false;
    requestSync();
    return true;
}

bool IdbfsFileOps::makeDirs(const std::string& dir) { return posix().makeDirs(dir); }
bool IdbfsFileOps::remove(const std::string& path) { return posix().remove(path); }
bool IdbfsFileOps::removeAny(const std::string& path) { return posix().removeAny(path); }
bool IdbfsFileOps::exists(const std::string& path) { return posix().exists(path); }

void IdbfsFileOps::requestSync() {
    ++requested_;
    df_web_storage_request_sync(0);
}

void IdbfsFileOps::syncNow() {
    ++requested_;
    df_web_storage_request_sync(1);
}

}  // namespace df::web
