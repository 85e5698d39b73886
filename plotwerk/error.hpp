#pragma once
// The drawing library's one error type. Every fallible operation returns
// std::expected<T, DxfError>; the command line shows an error as one line
// through to_string().

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "support/io_error.hpp"

namespace plotwerk {

class DxfError {
public:
    // Declaration order is observable (debug form, comparisons); add new
    // kinds at the end only.
    enum class Kind : std::uint8_t {
        Io,
        UnsupportedVersion,
        Compression,
        Parse,
        InvalidDxfCode,
        InvalidHandle,
        ObjectNotFound,
        InvalidEntityType,
        ChecksumMismatch,
        InvalidHeader,
        InvalidFormat,
        RecoveryFailed,
        InvalidSentinel,
        Decompression,
        Decryption,
        Encoding,
        NotImplemented,
        Custom,
    };

    // An operating-system failure of a file operation.
    static DxfError io(support::file::IoError error);
    static DxfError io_errno(int err);
    static DxfError unsupported_version(std::string text);
    static DxfError compression(std::string text);
    static DxfError parse(std::string text);
    static DxfError invalid_dxf_code(std::int32_t code);
    static DxfError invalid_handle(std::uint64_t handle);
    static DxfError object_not_found(std::uint64_t handle);
    static DxfError invalid_entity_type(std::string text);
    static DxfError checksum_mismatch(std::uint32_t expected, std::uint32_t actual);
    static DxfError invalid_header(std::string text);
    static DxfError invalid_format(std::string text);
    static DxfError recovery_failed(std::string text);
    static DxfError invalid_sentinel(std::string text);
    static DxfError decompression(std::string text);
    static DxfError decryption(std::string text);
    static DxfError encoding(std::string text);
    static DxfError not_implemented(std::string text);
    static DxfError custom(std::string text);

    Kind kind() const noexcept { return kind_; }
    // The text a text-carrying kind holds (for Io the I/O error's message).
    const std::string& text() const noexcept { return text_; }
    // The I/O error of an Io kind (default-constructed for other kinds).
    const support::file::IoError& io_error() const noexcept { return io_; }
    std::int32_t dxf_code() const noexcept { return static_cast<std::int32_t>(number_); }
    std::uint64_t handle() const noexcept { return number_; }
    std::uint32_t expected_checksum() const noexcept { return static_cast<std::uint32_t>(number_); }
    std::uint32_t actual_checksum() const noexcept { return actual_; }

    // The one-line display form, e.g. "Parse error: bad group code".
    std::string to_string() const;
    // The debug form: the kind's name and its value in parentheses, e.g.
    // Parse("bad group code"), ChecksumMismatch { expected: 49345, actual: 0 }.
    std::string debug_string() const;

    static std::string_view kind_name(Kind kind) noexcept;

    friend bool operator==(const DxfError& a, const DxfError& b) noexcept {
        return a.kind_ == b.kind_ && a.text_ == b.text_ && a.number_ == b.number_ &&
               a.actual_ == b.actual_;
    }

private:
    DxfError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    DxfError(Kind kind, std::uint64_t number) : kind_(kind), number_(number) {}

    Kind kind_;
    std::string text_;
    std::uint64_t number_ = 0;
    std::uint32_t actual_ = 0;
    support::file::IoError io_{};
};

template <typename T>
using DxfResult = std::expected<T, DxfError>;

// Text in its quoted, escaped debug form: "AC1006" in double quotes, with
// quotes, backslashes and control characters escaped.
std::string debug_quoted(std::string_view text);

}  // namespace plotwerk

template <>
struct fmt::formatter<plotwerk::DxfError> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const plotwerk::DxfError& e, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
    }
};
