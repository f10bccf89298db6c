/*
 * Turns property list XML into a tree of Value objects and reads the brace-delimited numbers that
 * such trees carry as text. parse() checks the raw bytes first, lets pugixml build its node tree,
 * then has Converter walk that tree recursively and copy it into Values, which outlive the XML
 * document. The first failure stops the walk, and its message travels back through
 * Converter::error into the result. Value accessors do not report a type mismatch: they give back
 * a fallback, a null pointer or a shared empty object. parseVec2 and parseRect work apart from the
 * XML side, on a small Cursor.
 */
#include "eng/plist.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "files/base64_gzip.h"

namespace eng::plist {

// ---- Value -----------------------------------------------------------------------------------

Value Value::ofBool(bool v) { return Value(Type::Bool, v); }
Value Value::ofInteger(int64_t v) { return Value(Type::Integer, v); }
Value Value::ofReal(double v) { return Value(Type::Real, v); }
Value Value::ofString(std::string v) { return Value(Type::String, std::move(v)); }
Value Value::ofDate(std::string iso8601) { return Value(Type::Date, std::move(iso8601)); }
Value Value::ofData(std::vector<uint8_t> bytes) { return Value(Type::Data, std::move(bytes)); }
Value Value::ofArray(ArrayItems items) { return Value(Type::Array, std::move(items)); }
Value Value::ofDict(DictItems items) { return Value(Type::Dict, std::move(items)); }

namespace {

// Accessors that return references hand these four out on a type mismatch, so they need static
// lifetime; a local would leave the caller with a dangling reference.
const std::string kEmptyString;
const std::vector<uint8_t> kEmptyData;
const Value::ArrayItems kEmptyArray;
const Value::DictItems kEmptyDict;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the caller's characters and is valid only as long as they are. Text of
// nothing but whitespace gives an empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// from_chars takes no '+', which some writers put before positive numbers.
bool dropPlus(std::string_view& s) {
    if (s.empty() || s.front() != '+') return true;
    s.remove_prefix(1);
    // "+5" goes on as "5", while "+", "++5" and "+-5" are refused. Without the '-' test from_chars
    // would read "+-5" as -5.
    return !s.empty() && s.front() != '+' && s.front() != '-';
}

// The whole text, less surrounding whitespace, must be one number.
template <typename T>
bool parseWhole(std::string_view s, T& out) {
    s = trim(s);
    if (s.empty() || !dropPlus(s)) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars stops at the first character it cannot use: for "12px" it reads 12 and succeeds,
    // and only the end test refuses the rest. A number too large for T, such as
    // 9223372036854775808 for int64_t, sets ec.
    return ec == std::errc() && end == s.data() + s.size();
}
bool parseDouble(std::string_view s, double& out) { return parseWhole(s, out); }
bool parseInt64(std::string_view s, int64_t& out) { return parseWhole(s, out); }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // A plain char above 0x7F can be negative, and std::tolower is undefined for such
               // values, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Searches from the back, so the last of several equal keys wins; insert() keeps duplicates. The
// scan is linear. The pointer refers into this Value's own storage, and a later insert() may
// invalidate it.
const Value* Value::find(std::string_view key) const {
    if (type_ != Type::Dict) return nullptr;
    const DictItems& items = std::get<DictItems>(storage_);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->first == key) return &it->second;
    }
    return nullptr;
}

double Value::asNumber(double fallback) const {
    double v;
    switch (type_) {
        case Type::Integer: v = double(std::get<int64_t>(storage_)); break;
        case Type::Real: v = std::get<double>(storage_); break;
        case Type::String:
            if (!parseDouble(std::get<std::string>(storage_), v)) return fallback;
            break;
        default: return fallback;
    }
    // Text such as "inf" or "nan" parses without error, and a Real can hold either, so they are
    // turned into the fallback here. The fallback itself is not checked; a caller may pass NaN to
    // detect failure.
    return std::isfinite(v) ? v : fallback;
}

bool Value::asBool(bool fallback) const {
    switch (type_) {
        case Type::Bool: return std::get<bool>(storage_);
        case Type::Integer: return std::get<int64_t>(storage_) != 0;
        case Type::Real: {
            double v = std::get<double>(storage_);
            // NaN compares unequal to 0 and would count as true, so it is sorted out first.
            return std::isnan(v) ? fallback : v != 0;
        }
        case Type::String: {
            std::string_view s = trim(std::get<std::string>(storage_));
            if (equalsIgnoreCase(s, "true") || equalsIgnoreCase(s, "yes") || s == "1") return true;
            if (equalsIgnoreCase(s, "false") || equalsIgnoreCase(s, "no") || s == "0") return false;
            // Any other text, "2" and "on" included, leaves the choice to the caller, unlike an
            // Integer of 2, which is true.
            return fallback;
        }
        default: return fallback;
    }
}

const std::string& Value::asString() const {
    return type_ == Type::String ? std::get<std::string>(storage_) : kEmptyString;
}
const std::string& Value::dateText() const {
    return type_ == Type::Date ? std::get<std::string>(storage_) : kEmptyString;
}
const std::vector<uint8_t>& Value::data() const {
    return type_ == Type::Data ? std::get<std::vector<uint8_t>>(storage_) : kEmptyData;
}
const Value::ArrayItems& Value::array() const {
    return type_ == Type::Array ? std::get<ArrayItems>(storage_) : kEmptyArray;
}
const Value::DictItems& Value::dict() const { return type_ == Type::Dict ? std::get<DictItems>(storage_) : kEmptyDict; }

// On a Value that is not an array the item is dropped without a sign.
void Value::append(Value v) {
    if (type_ == Type::Array) std::get<ArrayItems>(storage_).push_back(std::move(v));
}
// Adds at the end without looking for the key, so insertion order and duplicates survive; find()
// settles which one wins. Does nothing unless this is a dict.
void Value::insert(std::string key, Value v) {
    if (type_ == Type::Dict) std::get<DictItems>(storage_).emplace_back(std::move(key), std::move(v));
}

// ---- parser ----------------------------------------------------------------------------------

namespace {

constexpr int kDepthCeiling = 256;  // whatever the caller asks, conversion recursion stays shallow

struct Converter {
    int maxDepth;
    std::string error;

    // Returns false in every case, so a caller can record the error and leave in one statement.
    bool fail(pugi::xml_node at, const std::string& what) {
        error = what + " (in <" + std::string(at.name()) + "> at offset " + std::to_string(at.offset_debug()) + ")";
        return false;
    }

    // Concatenated character data of a leaf element; any child element is an error.
    bool textOf(pugi::xml_node node, std::string& out) {
        // Text may arrive in several nodes: "ab<![CDATA[cd]]>" is one PCDATA node and one CDATA
        // node, and gives "abcd". Nothing is trimmed here; that is left to the types that want it.
        out.clear();
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                out += c.value();
            } else if (c.type() == pugi::node_element) {
                return fail(node, "unexpected element <" + std::string(c.name()) + ">");
            }
        }
        return true;
    }

    // An empty CDATA section counts as blank too, since the loop then finds no character to object
    // to.
    static bool isBlankText(pugi::xml_node c) {
        if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) return false;
        for (const char* p = c.value(); *p; ++p) {
            if (!isSpace(*p)) return false;
        }
        return true;
    }

    // Depth is 1 at the root value and is tested for containers only, which bounds the recursion
    // through convertArray and convertDict. With maxDepth 2 an array inside an array passes, a
    // third level fails, and plain values inside the second are still fine. On failure out may
    // hold a partly filled container.
    bool convert(pugi::xml_node node, int depth, Value& out) {
        std::string_view name = node.name();
        if (name == "dict" || name == "array") {
            if (depth > maxDepth) return fail(node, "nesting deeper than " + std::to_string(maxDepth));
            return name == "dict" ? convertDict(node, depth, out) : convertArray(node, depth, out);
        }
        if (name == "true" || name == "false") {
            for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
                if (!isBlankText(c)) return fail(node, "boolean element must be empty");
            }
            out = Value::ofBool(name == "true");
            return true;
        }
        std::string text;
        if (!textOf(node, text)) return false;
        if (name == "string") {
            out = Value::ofString(std::move(text));
        } else if (name == "integer") {
            int64_t v;
            // At most 40 characters are quoted, so a huge element cannot swell the message.
            if (!parseInt64(text, v)) return fail(node, "bad integer '" + text.substr(0, 40) + "'");
            out = Value::ofInteger(v);
        } else if (name == "real") {
            double v;
            if (!parseDouble(text, v)) return fail(node, "bad real '" + text.substr(0, 40) + "'");
            out = Value::ofReal(v);
        } else if (name == "data") {
            std::vector<uint8_t> bytes;
            std::string why;
            if (!detail::decodeBase64(text, bytes, why)) return fail(node, why);
            out = Value::ofData(std::move(bytes));
        } else if (name == "date") {
            out = Value::ofDate(std::string(trim(text)));
        } else {
            return fail(node, "unknown element");
        }
        return true;
    }

    bool convertArray(pugi::xml_node node, int depth, Value& out) {
        out = Value::ofArray();
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) {
                if (isBlankText(c)) continue;
                return fail(node, "stray text");
            }
            Value item;
            if (!convert(c, depth + 1, item)) return false;
            out.append(std::move(item));
        }
        return true;
    }

    // Children must alternate between a key and its value. pendingKey holds the key node until its
    // value arrives and is cleared after the insert; a null node means that a key is expected
    // next. If it is still set after the loop, the last key had no value.
    bool convertDict(pugi::xml_node node, int depth, Value& out) {
        out = Value::ofDict();
        pugi::xml_node pendingKey;
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) {
                if (isBlankText(c)) continue;
                return fail(node, "stray text");
            }
            if (!pendingKey) {
                if (std::strcmp(c.name(), "key") != 0) return fail(c, "dict entry without a <key>");
                pendingKey = c;
                continue;
            }
            std::string key;
            if (!textOf(pendingKey, key)) return false;
            // For <key>a</key><key>b</key> the second key arrives while a is pending, and the
            // error names a. Without this test convert() would only report an unknown element.
            if (std::strcmp(c.name(), "key") == 0) return fail(c, "key '" + key.substr(0, 40) + "' has no value");
            Value v;
            if (!convert(c, depth + 1, v)) return false;
            out.insert(std::move(key), std::move(v));
            pendingKey = pugi::xml_node();
        }
        if (pendingKey) return fail(pendingKey, "last key has no value");
        return true;
    }
};

// pugixml skips a DOCTYPE, but an internal subset ("[...]") is nested markup it parses
// recursively; a property list never has one, so refuse it outright. Only the prolog,
// before the first element, can hold a DOCTYPE.
bool hasInternalSubset(std::string_view xml) {
    size_t at = xml.find("<!DOCTYPE");
    if (at == std::string_view::npos) return false;
    for (size_t i = xml.find('<'); i < at; i = xml.find('<', i + 1)) {
        if (i + 1 < xml.size() && std::isalpha(static_cast<unsigned char>(xml[i + 1]))) return false;
    }
    // Only a '[' ahead of the first '>' counts, so the bracket of a later CDATA section does not
    // cause a refusal.
    size_t close = xml.find('>', at);
    size_t bracket = xml.find('[', at);
    return bracket != std::string_view::npos && (close == std::string_view::npos || bracket < close);
}

}  // namespace

ParseResult parse(std::string_view xml, int maxDepth) {
    ParseResult result;
    if (xml.empty()) {
        result.error = "empty document";
        return result;
    }
    // The size and DOCTYPE tests must stay ahead of load_buffer, because they limit what pugixml
    // is given to work on.
    if (xml.size() > kMaxDocumentBytes) {
        result.error = "document of " + std::to_string(xml.size()) + " bytes is over the limit of " +
                       std::to_string(kMaxDocumentBytes);
        return result;
    }
    if (hasInternalSubset(xml)) {
        result.error = "DOCTYPE with an internal subset is not supported";
        return result;
    }

    // parse_ws_pcdata_single keeps whitespace-only text just when it is the sole child: <string>
    // </string> keeps its space, while indentation between elements is dropped. It also means that
    // <array> </array> reaches convertArray with one blank text node, which has to be skipped
    // there.
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(
        xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!parsed) {
        result.error =
            std::string("malformed XML: ") + parsed.description() + " at offset " + std::to_string(parsed.offset);
        return result;
    }

    pugi::xml_node top;
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        // pugixml accepts several top-level elements, so the rule of a single root is enforced
        // here.
        if (top) {
            result.error = "more than one root element";
            return result;
        }
        top = c;
    }
    if (!top) {
        result.error = "no root element";
        return result;
    }

    // A request of 0 acts as 1 and still admits a flat dict; a request of 1000 acts as 256.
    Converter conv{std::clamp(maxDepth, 1, kDepthCeiling), {}};
    // The <plist> wrapper is optional: a bare <dict> is converted as it stands. The wrapper does
    // not count towards the depth.
    pugi::xml_node valueNode = top;
    if (std::strcmp(top.name(), "plist") == 0) {
        valueNode = pugi::xml_node();
        for (pugi::xml_node c = top.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) {
                if (Converter::isBlankText(c)) continue;
                result.error = "stray text in <plist>";
                return result;
            }
            if (valueNode) {
                result.error = "<plist> holds more than one value";
                return result;
            }
            valueNode = c;
        }
        if (!valueNode) {
            result.error = "<plist> holds no value";
            return result;
        }
    }
    if (!conv.convert(valueNode, 1, result.root)) {
        // Drops the half-built tree, so a failed parse never exposes part of a document.
        result.root = Value();
        result.error = conv.error;
    }
    return result;
}

// ---- geometry strings ------------------------------------------------------------------------

namespace {

// Reads a string from left to right, and each step skips leading whitespace. A failed step may
// already have moved pos, so callers give up instead of trying another reading.
struct Cursor {
    std::string_view s;
    size_t pos = 0;

    void skipSpace() {
        while (pos < s.size() && isSpace(s[pos])) ++pos;
    }
    bool expect(char c) {
        skipSpace();
        if (pos >= s.size() || s[pos] != c) return false;
        ++pos;
        return true;
    }
    bool number(float& out) {
        skipSpace();
        std::string_view rest = s.substr(pos);
        if (rest.empty() || !dropPlus(rest)) return false;
        double v;
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
        // The bound sits just under the largest float, about 3.4e38, so the cast below stays
        // finite. from_chars accepts "inf" and "nan", hence the isfinite test.
        if (ec != std::errc() || !std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
        // Measured from s, not rest, since rest starts at pos and may have lost a plus. In
        // "{+5,1}" the number starts at 1, end points at the comma, and pos becomes 3.
        pos = size_t(end - s.data());
        out = float(v);
        return true;
    }
    bool pair(float& a, float& b) { return expect('{') && number(a) && expect(',') && number(b) && expect('}'); }
    bool atEnd() {
        skipSpace();
        return pos == s.size();
    }
};

}  // namespace

bool parseVec2(std::string_view text, float& x, float& y) {
    Cursor c{text};
    // Parsed into locals, so x and y keep their old values when the text is bad.
    float a, b;
    if (!c.pair(a, b) || !c.atEnd()) return false;
    x = a;
    y = b;
    return true;
}

// "{{1,2},{30,40}}" gives origin (1,2) and size 30 by 40. Text after the last brace, other than
// whitespace, makes it fail, and out is then untouched.
bool parseRect(std::string_view text, Rect& out) {
    Cursor c{text};
    float x, y, w, h;
    if (!c.expect('{') || !c.pair(x, y) || !c.expect(',') || !c.pair(w, h) || !c.expect('}') || !c.atEnd()) {
        return false;
    }
    out = Rect(x, y, w, h);
    return true;
}

}  // namespace eng::plist
