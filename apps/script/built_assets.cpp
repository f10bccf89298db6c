#include "script/built_assets.h"

#include <filesystem>

#ifndef DF_DEFAULT_ASSETS
#define DF_DEFAULT_ASSETS ""
#endif

namespace df::player {

std::string defaultAssetsDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string built = DF_DEFAULT_ASSETS;
    if (!built.empty() && fs::is_directory(built, ec)) return built;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = exe.parent_path().parent_path() / "assets";
        if (fs::is_directory(beside, ec)) return beside.string();
    }
    // Nothing found: pictures will be missing, which the engine tolerates and logs.
    return built;
}

}  // namespace df::player
