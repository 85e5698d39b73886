#pragma once
// Helpers of the reader tests: DXF text from pairs, and reads of it.

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"

namespace plotwerk::io::dxf::reader::testing {

using fixtures::concat;
using fixtures::Pairs;
using fixtures::write_and_read;

inline std::string dxf_text(const Pairs& pairs) { return fixtures::text_dxf(pairs); }

// The pairs wrapped in one section and followed by EOF.
inline Pairs section(std::string name, Pairs body) {
    Pairs out{{0, "SECTION"}, {2, std::move(name)}};
    out.insert(out.end(), body.begin(), body.end());
    out.push_back({0, "ENDSEC"});
    return out;
}

inline DxfResult<ReadOutcome> read_dxf(const std::string& bytes, bool failsafe = false) {
    return fixtures::read_drawing(bytes, failsafe);
}

inline DxfResult<ReadOutcome> read_pairs(const Pairs& pairs, bool failsafe = false) {
    Pairs all = pairs;
    all.push_back({0, "EOF"});
    return read_dxf(dxf_text(all), failsafe);
}

// A drawing of one ENTITIES section holding the pairs, read (an empty
// outcome, and a failure, when it does not read).
inline ReadOutcome read_entities(const Pairs& body) {
    auto o = read_pairs(section("ENTITIES", body));
    EXPECT_TRUE(o.has_value()) << o.error().to_string();
    return o ? std::move(*o) : ReadOutcome{};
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
