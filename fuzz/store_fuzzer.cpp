// Arbitrary bytes as the key-value store's files. The first byte says where they go: the
// current file, the backup, the leftover tmp, or the current file beside a valid backup.
// Whatever loads must survive a flush and a reopen unchanged, a damaged file must never hide
// the valid backup beside it, and two flushes leave no damaged copy behind.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "eng/key_value_store.h"

namespace {

namespace fs = std::filesystem;

fs::path g_dir;
std::string g_backup;  // a valid store file: {"GameRounds": 7, "HighScore": 1250}

void write(const fs::path& p, const uint8_t* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

bool sameValues(const eng::KeyValueStore& a, const eng::KeyValueStore& b) {
    const auto x = a.entries(), y = b.entries();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].key != y[i].key || x[i].type != y[i].type || x[i].i != y[i].i || x[i].b != y[i].b || x[i].s != y[i].s)
            return false;
        if (x[i].d != y[i].d && !(x[i].d != x[i].d && y[i].d != y[i].d)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory-backed when there is one: every flush syncs, which a disk makes slow.
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string tmpl = (base / "df-store-fuzzer-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    g_dir = tmpl;
    {
        eng::KeyValueStore store(g_dir.string());
        store.setInteger("GameRounds", 7);
        store.setInteger("HighScore", 1250);
        if (!store.flush()) std::abort();
    }
    std::ifstream in(g_dir / "progress.store", std::ios::binary);
    g_backup.assign(std::istreambuf_iterator<char>(in), {});
    if (g_backup.empty()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_dir.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(g_dir, ec)) fs::remove(e.path(), ec);
    const int mode = size > 0 ? data[0] % 4 : 0;
    const uint8_t* bytes = size > 0 ? data + 1 : data;
    const size_t n = size > 0 ? size - 1 : 0;
    const fs::path current = g_dir / "progress.store";
    bool currentUnusable = false;
    switch (mode) {
        case 0: write(current, bytes, n); break;
        case 1: write(g_dir / "progress.store.bak", bytes, n); break;
        case 2: write(g_dir / "progress.store.tmp", bytes, n); break;
        default: {
            write(current, bytes, n);
            currentUnusable = eng::KeyValueStore(g_dir.string()).lastError().find("no valid copy") != std::string::npos;
            write(g_dir / "progress.store.bak", reinterpret_cast<const uint8_t*>(g_backup.data()), g_backup.size());
            break;
        }
    }

    eng::KeyValueStore store(g_dir.string());
    // Beside a valid backup, a current file that is no store at all loses to it.
    if (currentUnusable && store.getInteger("GameRounds", -1) != 7) std::abort();
    for (const auto& e : store.entries()) {
        (void)store.getInteger(e.key);
        (void)store.getBool(e.key);
        (void)store.getDouble(e.key);
        (void)store.getString(e.key);
    }
    store.setInteger("fuzz", int(size));
    if (!store.flush()) std::abort();
    // The flushed copy is what loads. A damaged backup with no current file beside it is
    // only replaced by the flush after, when this copy becomes the backup.
    eng::KeyValueStore reopened(g_dir.string());
    const std::string why = reopened.lastError();
    if (why.find("progress.store:") != std::string::npos || why.find("no valid copy") != std::string::npos)
        std::abort();
    if (!sameValues(store, reopened)) std::abort();
    reopened.setInteger("fuzz", int(size) + 1);
    if (!reopened.flush()) std::abort();
    if (!eng::KeyValueStore(g_dir.string()).lastError().empty()) std::abort();
    return 0;
}
