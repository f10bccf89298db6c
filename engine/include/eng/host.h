#pragma once
// Static methods of the host application, looked up by class, name and signature at the
// moment of each call. A call the host cannot take returns false or an empty answer and
// is skipped; the caller picks its fallback.
#include <optional>
#include <string>

namespace eng {

class Host {
public:
    virtual ~Host() = default;
    // A static void method taking one text, signature "(Ljava/lang/String;)V".
    virtual bool callStaticVoidText(const std::string& cls, const std::string& method, const std::string& text) = 0;
    // Static queries: "()Z", "()I" and "()J".
    virtual std::optional<bool> callStaticBool(const std::string& cls, const std::string& method) = 0;
    virtual std::optional<int> callStaticInt(const std::string& cls, const std::string& method) = 0;
    virtual std::optional<long long> callStaticLong(const std::string& cls, const std::string& method) = 0;
};

// The current context's host; null means every call is skipped.
Host* host();

}  // namespace eng
