/*
 * Builds the errors of the RVT side and turns them into text. The constructor from a kind is
 * private, so an error starts in a static factory, which picks the kind and fills just the fields
 * that kind uses. text() and debug() then switch on the kind and read those same fields back, the
 * first for the user, the second for logs. A new kind therefore needs a factory and a case in both
 * switches that agree on the fields.
 */
#include "rvt/error.hpp"

#include <fmt/format.h>

#include "support/text.hpp"

namespace rvt::error {

Error Error::io(IoError source) {
    Error e(Kind::Io);
    e.source_ = std::move(source);
    return e;
}
Error Error::not_a_cfb_file() { return Error(Kind::NotACfbFile); }
// The path may be left out when the caller does not know the file; in_file can add it later. op is
// a view and is copied, so the caller's buffer need not outlive the error.
Error Error::cfb(std::string_view op, std::optional<std::string> path, IoError source) {
    Error e(Kind::Cfb);
    e.op_ = std::string(op);
    e.path_ = std::move(path);
    e.source_ = std::move(source);
    return e;
}
Error Error::too_large(std::string what, std::uint64_t size, std::uint64_t limit) {
    Error e(Kind::TooLarge);
    e.what_ = std::move(what);
    e.size_ = size;
    e.limit_ = limit;
    return e;
}
// Shared by the factories whose kind carries a single string. Code that reads message() must look
// at kind() first to know whether it got a stream path, a class name or free text.
Error Error::with_message(Kind k, std::string m) {
    Error e(k);
    e.message_ = std::move(m);
    return e;
}
Error Error::stream_not_found(std::string path) { return with_message(Kind::StreamNotFound, std::move(path)); }
Error Error::decompress(std::string message) { return with_message(Kind::Decompress, std::move(message)); }
Error Error::decompress_limit_exceeded(std::string message) {
    return with_message(Kind::DecompressLimitExceeded, std::move(message));
}
Error Error::basic_file_info(std::string message) { return with_message(Kind::BasicFileInfo, std::move(message)); }
Error Error::part_atom(std::string message) { return with_message(Kind::PartAtom, std::move(message)); }
Error Error::utf16(std::string message) { return with_message(Kind::Utf16, std::move(message)); }
Error Error::malformed(std::string_view what, std::string detail) {
    Error e(Kind::Malformed);
    e.what_ = std::string(what);
    e.detail_ = std::move(detail);
    return e;
}
Error Error::missing_class(std::string_view class_name) { return with_message(Kind::MissingClass, std::string(class_name)); }
Error Error::not_located(std::string_view record) { return with_message(Kind::NotLocated, std::string(record)); }
// The decoder goes to what_ and the schema it was given to message_. Both printers rely on this,
// so swapping them here would name the wrong side.
Error Error::schema_mismatch(std::string_view decoder, std::string schema) {
    Error e(Kind::SchemaMismatch);
    e.what_ = std::string(decoder);
    e.message_ = std::move(schema);
    return e;
}
Error Error::no_decoder(std::string class_name) { return with_message(Kind::NoDecoder, std::move(class_name)); }
Error Error::write_refused(std::string message) { return with_message(Kind::WriteRefused, std::move(message)); }
Error Error::cancelled() { return Error(Kind::Cancelled); }
Error Error::invalid_input(std::string message) { return with_message(Kind::InvalidInput, std::move(message)); }

std::string Error::text() const {
    // There is no default label, so a compiler can warn when a new kind has no case. The return
    // after the switch is reached just for a value outside the enumerators.
    switch (kind_) {
        case Kind::Io: return fmt::format("I/O error: {}", source_ ? source_->message : std::string());
        case Kind::NotACfbFile: return "Not a Revit file (magic bytes did not match CFB/OLE)";
        case Kind::Cfb:
            // The space belongs to the path, so a missing path leaves no gap. Op "open", path
            // "a.rvt" and source message "denied" give "CFB open a.rvt: denied", or "CFB open:
            // denied" without the path.
            return fmt::format("CFB {}{}: {}", op_, path_ ? " " + *path_ : std::string(), source_ ? source_->message : std::string());
        case Kind::TooLarge: return fmt::format("{} is {} bytes, over the limit of {}", what_, size_, limit_);
        case Kind::StreamNotFound: return fmt::format("Stream not found: {}", message_);
        case Kind::Decompress: return fmt::format("Decompression failed: {}", message_);
        case Kind::DecompressLimitExceeded: return fmt::format("Decompression output limit exceeded: {}", message_);
        case Kind::BasicFileInfo: return fmt::format("Malformed BasicFileInfo: {}", message_);
        case Kind::PartAtom: return fmt::format("Malformed PartAtom XML: {}", message_);
        case Kind::Utf16: return fmt::format("Invalid UTF-16: {}", message_);
        case Kind::Malformed: return fmt::format("malformed {}: {}", what_, detail_);
        case Kind::MissingClass: return fmt::format("the schema declares no {} class", message_);
        case Kind::NotLocated: return fmt::format("the {} record could not be located", message_);
        case Kind::SchemaMismatch: return fmt::format("{} decoder received the schema of {}", what_, message_);
        case Kind::NoDecoder: return fmt::format("no typed decoder for class {}", message_);
        case Kind::WriteRefused: return fmt::format("write refused: {}", message_);
        case Kind::Cancelled: return "operation cancelled by caller";
        // No prefix is added here, so the caller of invalid_input must pass a message that can
        // stand alone.
        case Kind::InvalidInput: return message_;
    }
    return message_;
}

namespace {
// Doubled braces in a fmt format string print as single ones. The kind appears as its number.
std::string io_debug(const std::optional<IoError>& e) {
    if (!e) return "None";
    return fmt::format("IoError {{ kind: {}, message: {} }}", static_cast<int>(e->kind), support::text::quoted(e->message));
}
}  // namespace

std::string Error::debug() const {
    switch (kind_) {
        case Kind::Io: return fmt::format("Io({})", io_debug(source_));
        case Kind::NotACfbFile: return "NotACfbFile";
        case Kind::Cfb:
            // None and Some(...) keep a missing path apart from an empty one.
            return fmt::format("Cfb {{ op: {}, path: {}, source: {} }}", support::text::quoted(op_),
                               path_ ? fmt::format("Some({})", support::text::quoted(*path_)) : std::string("None"), io_debug(source_));
        case Kind::TooLarge: return fmt::format("TooLarge {{ what: {}, size: {}, limit: {} }}", support::text::quoted(what_), size_, limit_);
        case Kind::StreamNotFound: return fmt::format("StreamNotFound({})", support::text::quoted(message_));
        case Kind::Decompress: return fmt::format("Decompress({})", support::text::quoted(message_));
        case Kind::DecompressLimitExceeded: return fmt::format("DecompressLimitExceeded({})", support::text::quoted(message_));
        case Kind::BasicFileInfo: return fmt::format("BasicFileInfo({})", support::text::quoted(message_));
        case Kind::PartAtom: return fmt::format("PartAtom({})", support::text::quoted(message_));
        case Kind::Utf16: return fmt::format("Utf16({})", support::text::quoted(message_));
        case Kind::Malformed: return fmt::format("Malformed {{ what: {}, detail: {} }}", support::text::quoted(what_), support::text::quoted(detail_));
        case Kind::MissingClass: return fmt::format("MissingClass({})", support::text::quoted(message_));
        case Kind::NotLocated: return fmt::format("NotLocated({})", support::text::quoted(message_));
        case Kind::SchemaMismatch: return fmt::format("SchemaMismatch {{ decoder: {}, schema: {} }}", support::text::quoted(what_), support::text::quoted(message_));
        case Kind::NoDecoder: return fmt::format("NoDecoder({})", support::text::quoted(message_));
        case Kind::WriteRefused: return fmt::format("WriteRefused({})", support::text::quoted(message_));
        case Kind::Cancelled: return "Cancelled";
        case Kind::InvalidInput: return fmt::format("InvalidInput({})", support::text::quoted(message_));
    }
    return "Error";
}

// The pointer goes into this object, so it must not be used after the Error is destroyed, assigned
// to or moved from.
const IoError* Error::source() const noexcept {
    if ((kind_ == Kind::Io || kind_ == Kind::Cfb) && source_) return &*source_;
    return nullptr;
}

Error in_file(Error error, std::string_view path) {
    // A path that is already set wins, so passing an error through several layers keeps the first
    // one. The error is taken by value: a caller sees the change only in the returned object.
    if (error.kind_ == Kind::Cfb && !error.path_) error.path_ = support::text::utf8_lossy(path);
    return error;
}

}  // namespace rvt::error
