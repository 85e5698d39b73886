#pragma once
// The proxies of a DXF file written of a drawing, as their 91 names their
// classes, and those whose class the writer kept to be said.

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"

namespace plotwerk::io::dwg::testing {

// A DXF of the drawing: for each proxy record of the type, the class its
// 91 names by its place among the file's CLASSES (500 the first), "none"
// and the 91 where it names no place; and the proxies whose class the
// writer kept to be said, as "handle number" ("handle none"), of the
// type.
struct Proxies {
    std::vector<std::string> named;
    std::vector<std::string> unplaced;
};

inline Proxies written_proxies(const CadDocument& doc, std::string_view type) {
    namespace checker = dxf::writer::testing;
    Proxies out;
    std::vector<dxf::writer::ListCut> cuts;
    dxf::writer::DxfWriter writer{doc};
    writer.list_cuts = &cuts;
    const auto bytes = writer.write_to_vec();
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    if (!bytes) return out;
    const std::vector<checker::Pair> pairs = checker::read_pairs(*bytes);
    const std::vector<std::string> classes = checker::values_in(pairs, "CLASSES", 1);
    bool in_record = false;
    for (const auto& [code, value] : pairs) {
        if (code == 0) in_record = value == type;
        if (!in_record || code != 91) continue;
        const int n = std::stoi(value);
        const auto at = static_cast<std::size_t>(n - 500);
        out.named.push_back(n >= 500 && at < classes.size() ? classes[at] : "none " + std::to_string(n));
    }
    for (const dxf::writer::ListCut& c : cuts) {
        EXPECT_EQ(c.part, dxf::writer::ListCut::Part::ProxyClass);
        if (c.kind != type) continue;
        EXPECT_EQ(c.entity, type == "ACAD_PROXY_ENTITY");
        out.unplaced.push_back(fmt::format("{:X} {}", c.handle.value,
                                           c.class_number ? std::to_string(*c.class_number) : "none"));
    }
    return out;
}

}  // namespace plotwerk::io::dwg::testing
