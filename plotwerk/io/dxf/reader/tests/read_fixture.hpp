#pragma once
// Helpers of the reader tests: DXF text from pairs, and reads of it.

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "support/byte_cursor.hpp"

namespace plotwerk::io::dxf::reader::testing {

using Pairs = std::vector<std::pair<int, std::string>>;

inline std::string dxf_text(const Pairs& pairs) {
    std::string out;
    for (const auto& [code, value] : pairs) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

// The pairs wrapped in one section and followed by EOF.
inline Pairs section(std::string name, Pairs body) {
    Pairs out{{0, "SECTION"}, {2, std::move(name)}};
    out.insert(out.end(), body.begin(), body.end());
    out.push_back({0, "ENDSEC"});
    return out;
}

inline Pairs concat(std::initializer_list<Pairs> parts) {
    Pairs out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline DxfResult<ReadOutcome> read_dxf(const std::string& bytes, bool failsafe = false) {
    auto b = support::as_bytes(bytes);
    auto reader = DxfReader::from_reader(std::make_unique<MemorySource>(std::vector<std::byte>(b.begin(), b.end())),
                                         bytes.size());
    if (!reader) return std::unexpected(reader.error());
    reader->set_failsafe(failsafe);
    return std::move(*reader).read_with_stats();
}

inline DxfResult<ReadOutcome> read_pairs(const Pairs& pairs, bool failsafe = false) {
    Pairs all = pairs;
    all.push_back({0, "EOF"});
    return read_dxf(dxf_text(all), failsafe);
}

// The entities of one kind in entity-list order.
template <typename R>
std::vector<const R*> entities_of(const CadDocument& doc) {
    std::vector<const R*> out;
    for (const auto& e : doc.entities)
        if (const R* r = e->get_if<R>()) out.push_back(r);
    return out;
}

inline bool has_notice(const CadDocument& doc, std::string_view message) {
    for (const auto& n : doc.notifications.notifications())
        if (n.message == message) return true;
    return false;
}

}  // namespace plotwerk::io::dxf::reader::testing
