/*
 * Forwards each file operation to posix() and, once a file or directory sync there succeeds, asks
 * the page's script to sync its storage as well. Writing, renaming and removing ask for no page
 * sync themselves, so a caller follows them with syncFile(), syncDir() or syncNow(). A failed
 * posix sync returns false before the request, leaving requested_ as it was.
 */
#include "df_web/idbfs_file_ops.h"

extern "C" void df_web_storage_request_sync(int now);  // js/library_df_storage.js

namespace df::web {

eng::FileOps::ReadResult IdbfsFileOps::readFile(const std::string& path, std::size_t maxBytes, std::string& out) {
    return posix().readFile(path, maxBytes, out);
}

bool IdbfsFileOps::writeFile(const std::string& path, const std::string& data) { return posix().writeFile(path, data); }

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

// Passes 0 where syncNow() passes 1; both add to requested_.
void IdbfsFileOps::requestSync() {
    ++requested_;
    df_web_storage_request_sync(0);
}

void IdbfsFileOps::syncNow() {
    ++requested_;
    df_web_storage_request_sync(1);
}

}  // namespace df::web
