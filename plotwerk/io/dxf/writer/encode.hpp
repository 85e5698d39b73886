#pragma once
// Pieces both pair encoders share: text in the drawing's code page and the
// hexadecimal form of a handle.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dxf/writer/sink.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk::io::dxf::writer {

// Appends the text: its UTF-8 bytes without an encoding (and for pure
// ASCII, which every drawing code page keeps as it is), else the bytes of
// encode_legacy_string with "\U+" escapes for characters the page lacks.
DxfResult<void> append_encoded(DxfSink& sink, const std::optional<LegacyEncoding>& encoding, std::string_view text);

// The text with every CR LF, then every remaining CR and LF, replaced by
// "\P"; the text itself when it holds neither (scratch then stays unused).
std::string_view paragraph_breaks(std::string_view text, std::string& scratch);

// Upper-case hexadecimal without leading zeros ("0" for the null handle);
// returns the length written (at most 16).
std::size_t format_handle_hex(Handle handle, char* out) noexcept;

}  // namespace plotwerk::io::dxf::writer
