#pragma once
// A drawing carried through a file of either format: written, then read
// back by the reader of that format.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace plotwerk::io::dwg::testing {

// DXF text from (code, value) pairs.
inline std::string dxf(std::initializer_list<std::pair<int, std::string_view>> pairs) {
    std::string out;
    for (const auto& [code, value] : pairs) out += std::to_string(code) + "\n" + std::string(value) + "\n";
    return out;
}

// The header of an AC1032 DXF file, and its end.
inline const std::string kHeader =
    dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1032"}, {0, "ENDSEC"}});
inline const std::string kEof = dxf({{0, "EOF"}});

// A section of the name holding the body's pairs.
inline std::string section(std::string_view name, const std::string& body) {
    return dxf({{0, "SECTION"}, {2, name}}) + body + dxf({{0, "ENDSEC"}});
}

inline CadDocument read_dxf_text(std::string_view text) {
    std::vector<std::byte> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    auto reader = dxf::reader::DxfReader::from_bytes(bytes);
    EXPECT_TRUE(reader);
    if (!reader) return {};
    auto read = std::move(*reader).read();
    EXPECT_TRUE(read) << read.error().to_string();
    return read ? std::move(*read) : CadDocument{};
}

inline CadDocument via_dxf(const CadDocument& doc) {
    const auto text = dxf::writer::DxfWriter{doc}.write_to_vec();
    EXPECT_TRUE(text) << text.error().to_string();
    if (!text) return {};
    return read_dxf_text(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

inline CadDocument via_dwg(const CadDocument& doc) {
    const auto bytes = dwg_writer::write_to_vec(doc);
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    return bytes ? read_drawing(*bytes) : CadDocument{};
}

}  // namespace plotwerk::io::dwg::testing
