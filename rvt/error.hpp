#pragma once
// The one error type of the RVT side. Every fallible RVT operation returns
// std::expected<T, rvt::error::Error>; nothing is thrown across a boundary.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/io_error.hpp"

namespace rvt::error {

enum class Kind : std::uint8_t {
    Io,
    NotACfbFile,
    Cfb,
    TooLarge,
    StreamNotFound,
    Decompress,
    DecompressLimitExceeded,
    BasicFileInfo,
    PartAtom,
    Utf16,
    Malformed,
    MissingClass,
    NotLocated,
    SchemaMismatch,
    NoDecoder,
    WriteRefused,
    Cancelled,
    InvalidInput,
};

using IoError = support::file::IoError;

class Error {
public:
    static Error io(IoError source);
    static Error not_a_cfb_file();
    static Error cfb(std::string_view op, std::optional<std::string> path, IoError source);
    static Error too_large(std::string what, std::uint64_t size, std::uint64_t limit);
    static Error stream_not_found(std::string path);
    static Error decompress(std::string message);
    static Error decompress_limit_exceeded(std::string message);
    static Error basic_file_info(std::string message);
    static Error part_atom(std::string message);
    static Error utf16(std::string message);
    static Error malformed(std::string_view what, std::string detail);
    static Error missing_class(std::string_view class_name);
    static Error not_located(std::string_view record);
    static Error schema_mismatch(std::string_view decoder, std::string schema);
    static Error no_decoder(std::string class_name);
    static Error write_refused(std::string message);
    static Error cancelled();
    static Error invalid_input(std::string message);

    Kind kind() const noexcept { return kind_; }
    // The user-facing text.
    std::string text() const;
    // Names the kind and its fields, for logs and test failures.
    std::string debug() const;
    // The underlying system error of Io and Cfb; null for every other kind.
    const IoError* source() const noexcept;

    // Field access; empty or zero for kinds without the field.
    std::string_view op() const noexcept { return op_; }
    const std::optional<std::string>& path() const noexcept { return path_; }
    const std::string& message() const noexcept { return message_; }
    std::string_view what() const noexcept { return what_; }
    std::string_view detail() const noexcept { return detail_; }
    std::uint64_t size() const noexcept { return size_; }
    std::uint64_t limit() const noexcept { return limit_; }

    friend Error in_file(Error error, std::string_view path);

private:
    explicit Error(Kind k) : kind_(k) {}
    static Error with_message(Kind k, std::string m);
    Kind kind_;
    std::string op_;                  // Cfb operation
    std::optional<std::string> path_;  // Cfb path
    std::optional<IoError> source_;   // Io, Cfb
    std::string message_;              // message, stream path, class or record name, schema
    std::string what_;                 // TooLarge what, Malformed what, SchemaMismatch decoder
    std::string detail_;               // Malformed detail
    std::uint64_t size_ = 0;
    std::uint64_t limit_ = 0;
};

// Puts a file's path into a Cfb error that has none; every other error is
// returned unchanged. Bytes that are not UTF-8 show as U+FFFD.
Error in_file(Error error, std::string_view path);

}  // namespace rvt::error
