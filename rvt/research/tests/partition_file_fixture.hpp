#pragma once
// Small Revit files for the partition scanner tests: a release, the element
// table's declared ids, optional schema class tags and the inflated bytes of
// each partition stream, with a byte builder for the records.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "rvt/reader.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "rvt/tests/schema_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace partition_fixture {

using Bytes = std::vector<std::byte>;

// Little-endian values appended, or written at a position (growing the
// buffer with zeros).
struct Builder {
    Bytes b;
    template <typename T>
    Builder& put(T v) {
        std::byte raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        b.insert(b.end(), raw, raw + sizeof(T));
        return *this;
    }
    template <typename T>
    Builder& put_at(std::size_t at, T v) {
        if (b.size() < at + sizeof(T)) b.resize(at + sizeof(T), std::byte{0});
        std::memcpy(b.data() + at, &v, sizeof(T));
        return *this;
    }
    Builder& fill(std::size_t n, std::uint8_t v) {
        b.insert(b.end(), n, std::byte{v});
        return *this;
    }
    Builder& bytes(const Bytes& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    // A u32 count and the UTF-16LE units of the text.
    Builder& counted(const std::u16string& text) {
        put<std::uint32_t>(static_cast<std::uint32_t>(text.size()));
        for (const char16_t c : text) put<std::uint16_t>(c);
        return *this;
    }
    std::size_t size() const { return b.size(); }
};

inline Bytes basic_file_info(int year) {
    Bytes b = {std::byte{0xFF}, std::byte{0xFE}};
    for (char c : "Format: " + std::to_string(year) + "\r\n") {
        b.push_back(static_cast<std::byte>(c));
        b.push_back(std::byte{0});
    }
    return b;
}

// An element table of the 28-byte layout declaring the ids (ascending).
inline Bytes element_table(const std::vector<std::uint32_t>& ids) {
    Builder t;
    t.put<std::uint16_t>(0).put<std::uint32_t>(static_cast<std::uint32_t>(ids.size()));
    for (const auto id : ids) t.put(id).fill(20, 0).put<std::uint32_t>(0xFFFFFFFF);
    if (t.b.size() < 100) t.b.resize(100);
    return rvt_test::gzip_member(t.b);
}

struct FileSpec {
    int year = 2024;
    std::vector<std::uint32_t> declared;
    std::map<std::string, Bytes> partitions;  // stream name → inflated bytes
    std::map<std::uint16_t, std::string> schema;  // class tags; none: no schema stream
};

inline rvt::RevitFile open_file(const FileSpec& spec) {
    std::vector<cfb_test::StreamSpec> streams{{"BasicFileInfo", basic_file_info(spec.year)}};
    if (!spec.declared.empty()) streams.push_back({"Global/ElemTable", element_table(spec.declared)});
    if (!spec.schema.empty()) streams.push_back({"Formats/Latest", rvt_test::gzip_member(rvt_test::grammar_with_tags(spec.schema))});
    for (const auto& [name, bytes] : spec.partitions) streams.push_back({name, rvt_test::gzip_member(bytes)});
    auto f = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build(streams), {});
    return std::move(*f);
}

}  // namespace partition_fixture
