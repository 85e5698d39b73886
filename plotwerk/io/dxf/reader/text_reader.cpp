#include "plotwerk/io/dxf/reader/text_reader.hpp"

#include <fmt/format.h>

#include <cstring>
#include <limits>

#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
    std::uint64_t r;
    return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}

// Replaces every `from` (two bytes) by `to`, left to right in one pass.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    std::size_t at = s.find(from);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    std::size_t done = 0;
    while (at != std::string::npos) {
        out.append(s, done, at - done);
        out.append(to);
        done = at + from.size();
        at = s.find(from, done);
    }
    out.append(s, done, std::string::npos);
    s = std::move(out);
}

// A line whose bytes are not UTF-8 is taken byte for byte as ISO 8859-1.
std::string latin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) support::text::append_utf8(out, static_cast<unsigned char>(c));
    return out;
}

}  // namespace

DxfTextReader::DxfTextReader(std::unique_ptr<ByteSource> source, std::size_t buffer_size)
    : source_(std::move(source), buffer_size) {
    line_.reserve(256);
}

DxfResult<bool> DxfTextReader::next_line() {
    auto n = source_.read_line(line_);
    if (!n) return std::unexpected(DxfError::io(std::move(n.error())));
    if (*n == 0) return false;
    lines_read_ = saturating_add(lines_read_, 1);
    bytes_read_ = saturating_add(bytes_read_, *n);
    if (!line_.empty() && line_.back() == '\n') line_.pop_back();
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    return true;
}

DxfResult<std::optional<DxfCodePair>> DxfTextReader::read_pair_internal() {
    const std::uint64_t offset = bytes_read_;
    const std::uint64_t code_line = saturating_add(lines_read_, 1);

    auto got = next_line();
    if (!got) return std::unexpected(std::move(got.error()));
    if (!*got) return std::optional<DxfCodePair>();
    if (!support::text::is_valid_utf8(line_)) {
        return std::unexpected(DxfError::parse(fmt::format("Invalid UTF-8 in code at line {}", code_line)));
    }
    auto code = parse_decimal_i64(line_);
    if (!code || *code < std::numeric_limits<std::int32_t>::min() ||
        *code > std::numeric_limits<std::int32_t>::max()) {
        return std::unexpected(
            DxfError::parse(fmt::format("Invalid DXF code at line {}: '{}'", code_line, line_)));
    }
    const auto code32 = static_cast<std::int32_t>(*code);

    got = next_line();
    if (!got) return std::unexpected(std::move(got.error()));
    if (!*got) {
        return std::unexpected(
            DxfError::parse(fmt::format("Unexpected EOF after code {} at line {}", code32, code_line)));
    }

    std::string text;
    if (encoding_) {
        auto bytes = std::span(reinterpret_cast<const std::byte*>(line_.data()), line_.size());
        text = encoding_->decode(bytes).text;
    } else if (support::text::is_valid_utf8(line_)) {
        text = line_;
    } else {
        text = latin1(line_);
    }
    if (has_legacy_escape(text)) text = decode_cif_escapes(decode_mif_escapes(text));
    if (text.find('^') != std::string::npos) {
        replace_all(text, "^J", "\n");
        replace_all(text, "^M", "\r");
        replace_all(text, "^I", "\t");
        replace_all(text, "^ ", "^");
    }

    DxfCodePair pair(code32, std::move(text));
    context_.byte_offset = offset;
    context_.line = code_line;
    context_.note(pair);
    return pair;
}

DxfResult<void> DxfTextReader::reset() {
    source_.seek(0);
    lines_read_ = 0;
    bytes_read_ = 0;
    slot_.reset();
    context_ = {};
    return {};
}

}  // namespace plotwerk::io::dxf::reader
