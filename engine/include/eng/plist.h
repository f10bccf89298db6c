#pragma once
// XML property lists: the container of sprite atlases and particle descriptions.
// The parser is strict and bounded; the accessors are forgiving so callers can read
// optional keys without checking every type by hand.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "eng/geometry.h"

namespace eng::plist {

class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dict };
    using ArrayItems = std::vector<Value>;
    using DictItems = std::vector<std::pair<std::string, Value>>;  // in document order

    Value() = default;
    static Value ofBool(bool v);
    static Value ofInteger(int64_t v);
    static Value ofReal(double v);
    static Value ofString(std::string v);
    static Value ofDate(std::string iso8601);
    static Value ofData(std::vector<uint8_t> bytes);
    static Value ofArray(ArrayItems items = {});
    static Value ofDict(DictItems items = {});

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isInteger() const { return type_ == Type::Integer; }
    bool isReal() const { return type_ == Type::Real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isString() const { return type_ == Type::String; }
    bool isData() const { return type_ == Type::Data; }
    bool isDate() const { return type_ == Type::Date; }
    bool isArray() const { return type_ == Type::Array; }
    bool isDict() const { return type_ == Type::Dict; }

    // Dict lookup; nullptr if absent or this is not a dict. A repeated key answers its last value.
    const Value* find(std::string_view key) const;

    // Integer, Real or a String holding one number; fallback for anything else or a non-finite value.
    double asNumber(double fallback = 0) const;
    // Bool, a number (non-zero is true) or a String "true"/"yes"/"1"/"false"/"no"/"0".
    bool asBool(bool fallback = false) const;
    const std::string& asString() const;       // empty unless a String
    const std::string& dateText() const;       // empty unless a Date; kept as written
    const std::vector<uint8_t>& data() const;  // empty unless Data
    const ArrayItems& array() const;           // empty unless an Array
    const DictItems& dict() const;             // empty unless a Dict

    // Building; they do nothing on a value of another type.
    void append(Value v);
    void insert(std::string key, Value v);

private:
    using Storage =
        std::variant<std::monostate, bool, int64_t, double, std::string, std::vector<uint8_t>, ArrayItems, DictItems>;
    Value(Type t, Storage s) : type_(t), storage_(std::move(s)) {}
    Type type_ = Type::Null;
    Storage storage_;
};

struct ParseResult {
    Value root;
    std::string error;
    bool ok() const { return error.empty(); }
};

constexpr size_t kMaxDocumentBytes = 8u << 20;

// The root may be a <plist> element holding one value, or a bare value element.
// Nesting deeper than maxDepth arrays/dicts, documents over kMaxDocumentBytes, unknown
// elements, bad numbers or base64 and stray text are errors.
ParseResult parse(std::string_view xml, int maxDepth = 32);

// "{x,y}" and "{{x,y},{w,h}}", spaces allowed around the numbers; every number must be finite.
bool parseVec2(std::string_view text, float& x, float& y);
bool parseRect(std::string_view text, Rect& out);

}  // namespace eng::plist
