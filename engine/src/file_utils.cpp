/*
 * Finds asset files by name under a resource root and a list of search paths, and reads them.
 * readText() goes through readBytes(), which resolves the name with fullPathFor() and findPath()
 * and then calls readWholeFile(). Failed lookups and reads there are logged once per name, while
 * exists() logs nothing. The two free functions at the end take a path as it is and do no
 * searching.
 */
#include "eng/file_utils.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "eng/log.h"

namespace eng {

namespace {
bool isRegularFile(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file counts, while a directory does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (a.back() == '/') return a + b;
    return a + "/" + b;
}
}  // namespace

std::string FileUtils::findPath(const std::string& name) const {
    if (name.empty()) return {};
    if (name[0] == '/') return isRegularFile(name) ? name : std::string();
    // The first match wins, so the order of the search paths decides which copy is used. With root
    // "res" and paths "hd" and "", the name "a.png" is tried as res/hd/a.png and then res/a.png.
    for (const std::string& sp : searchPaths_) {
        // A search path starting with a slash stands on its own; others are taken relative to the
        // root.
        const std::string base = (!sp.empty() && sp[0] == '/') ? sp : join(root_, sp);
        std::string full = join(base, name);
        if (isRegularFile(full)) return full;
    }
    if (searchPaths_.empty() && isRegularFile(join(root_, name))) return join(root_, name);
    return {};
}

std::string FileUtils::fullPathFor(const std::string& name) const {
    std::string full = findPath(name);
    // The prefix keeps this message apart from the "unreadable:" one, so the same name can be
    // logged once for each cause.
    if (full.empty() && !name.empty()) logOnce("missing:" + name, "engine: file not found: %s", name.c_str());
    return full;
}

bool FileUtils::exists(const std::string& name) const {
    if (name.empty()) return false;
    if (name[0] == '/') return isRegularFile(name);
    for (const std::string& sp : searchPaths_) {
        const std::string base = (!sp.empty() && sp[0] == '/') ? sp : join(root_, sp);
        if (isRegularFile(join(base, name))) return true;
    }
    return false;
}

bool FileUtils::readBytes(const std::string& name, std::vector<uint8_t>& out) const {
    const std::string path = fullPathFor(name);
    if (path.empty()) return false;
    if (!readWholeFile(path, out)) {
        logOnce("unreadable:" + name, "engine: cannot read file: %s", name.c_str());
        return false;
    }
    return true;
}

bool FileUtils::readText(const std::string& name, std::string& out) const {
    std::vector<uint8_t> bytes;
    if (!readBytes(name, bytes)) return false;
    // The bytes are copied unchanged, with no conversion of line ends or encoding. On failure out
    // keeps its old content.
    out.assign(bytes.begin(), bytes.end());
    return true;
}

std::string FileUtils::directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // "ui/a.png" gives "ui", and a name without a slash gives an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    unsigned char buf[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Checked before appending, so out never grows past maxBytes. A file of exactly maxBytes
        // is accepted, and one byte more fails.
        if (out.size() + n > maxBytes) {
            ok = false;
            break;
        }
        out.insert(out.end(), buf, buf + n);
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    return ok;
}

bool readFileStart(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.resize(maxBytes);
    const size_t n = std::fread(out.data(), 1, maxBytes, f);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    // Cut down to what was really read, so a file shorter than maxBytes succeeds with all of its
    // bytes.
    out.resize(n);
    return ok;
}

}  // namespace eng
