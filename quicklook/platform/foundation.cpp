#include "quicklook/platform/foundation.hpp"

#include <cstring>

namespace platform {

std::shared_ptr<NSData> NSData::dataWithBytes(const void* bytes, std::size_t length) {
    auto data = std::make_shared<NSData>();
    if (length > 0) {
        data->bytes_.resize(length);
        std::memcpy(data->bytes_.data(), bytes, length);
    }
    return data;
}

std::shared_ptr<NSURL> NSURL::fileURLWithPath(std::string path) {
    auto url = std::make_shared<NSURL>();
    url->text_ = "file://" + path;
    url->path_ = std::move(path);
    return url;
}

std::shared_ptr<NSURL> NSURL::URLWithString(std::string text) {
    auto url = std::make_shared<NSURL>();
    constexpr std::string_view kFileScheme = "file://";
    if (text.starts_with(kFileScheme)) url->path_ = text.substr(kFileScheme.size());
    url->text_ = std::move(text);
    return url;
}

const char* NSURL::fileSystemRepresentation() const noexcept {
    // A path with a NUL inside cannot be handed on as a C string.
    if (!path_ || path_->empty() || path_->find('\0') != std::string::npos) return nullptr;
    return path_->c_str();
}

std::shared_ptr<NSError> NSError::errorWithDomain(std::string_view domain, NSInteger code, std::nullptr_t) {
    auto error = std::make_shared<NSError>();
    error->domain_ = domain;
    error->code_ = code;
    return error;
}

}  // namespace platform
