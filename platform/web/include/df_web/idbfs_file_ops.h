#pragma once
// The saved store's file layer in a browser: the files live in Emscripten's in-memory file
// system under a folder that js/library_df_storage.js mirrors into IndexedDB. Every
// operation is the real one; what a native file system does with fsync, this one does by
// syncing the folder to IndexedDB once the store's crash-safe write has finished, so an
// acknowledged save is in the browser's storage, and the page learns when it is. IndexedDB
// writes the whole change in one transaction, so a page killed during a sync keeps the
// previous copies.
#include <string>

#include "eng/backend/file_ops.h"

namespace df::web {

class IdbfsFileOps final : public eng::FileOps {
public:
    ReadResult readFile(const std::string& path, std::size_t maxBytes, std::string& out) override;
    bool writeFile(const std::string& path, const std::string& data) override;
    // Both ask for a sync; it starts once the current call into the program returns, so a
    // whole flush goes to IndexedDB in one transaction.
    bool syncFile(const std::string& path) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool syncDir(const std::string& dir) override;
    bool makeDirs(const std::string& dir) override;
    bool remove(const std::string& path) override;
    bool removeAny(const std::string& path) override;
    bool exists(const std::string& path) override;

    // Syncs asked for so far (the page counts the ones finished).
    unsigned long long syncsRequested() const { return requested_; }
    // Asks for a sync now, e.g. as the page is being hidden or closed.
    void syncNow();

private:
    void requestSync();
    unsigned long long requested_ = 0;
};

}  // namespace df::web
