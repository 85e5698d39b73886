#pragma once
// Our stand-in for the few Foundation facilities the Quick Look extensions
// use: objects, data, file URLs and errors in the Cocoa domain. The system's
// reference-counted objects are shared pointers here; nil is an empty one.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using NSInteger = long;

// Root of the classes an extension hands to the system.
class NSObject {
public:
    virtual ~NSObject() = default;
};

// An immutable byte buffer.
class NSData : public NSObject {
public:
    // A copy of `length` bytes at `bytes`.
    static std::shared_ptr<NSData> dataWithBytes(const void* bytes, std::size_t length);

    const std::byte* bytes() const noexcept { return bytes_.data(); }
    std::size_t length() const noexcept { return bytes_.size(); }

private:
    std::vector<std::byte> bytes_;
};

// A URL; only file URLs carry a path.
class NSURL : public NSObject {
public:
    static std::shared_ptr<NSURL> fileURLWithPath(std::string path);
    static std::shared_ptr<NSURL> URLWithString(std::string text);

    // The file's path as a C string, or nullptr when the URL has none. The
    // text lives as long as the URL.
    const char* fileSystemRepresentation() const noexcept;
    const std::string& absoluteString() const noexcept { return text_; }

private:
    std::string text_;
    std::optional<std::string> path_;
};

inline constexpr std::string_view NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr NSInteger NSFileReadCorruptFileError = 259;
inline constexpr NSInteger NSFileReadNoSuchFileError = 260;
inline constexpr NSInteger NSFeatureUnsupportedError = 3328;

class NSError : public NSObject {
public:
    // Errors carry no user information in this layer.
    static std::shared_ptr<NSError> errorWithDomain(std::string_view domain, NSInteger code,
                                                    std::nullptr_t userInfo);

    const std::string& domain() const noexcept { return domain_; }
    NSInteger code() const noexcept { return code_; }

private:
    std::string domain_;
    NSInteger code_ = 0;
};

}  // namespace platform
