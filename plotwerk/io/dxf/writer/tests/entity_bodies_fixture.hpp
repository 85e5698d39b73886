#pragma once
// What the entity-body tests share: the file a drawing writes as pairs (the
// file passing the checker), one record of it and its body, and a drawing
// read back from written bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dxf_checker.hpp"
#include "plotwerk/document.hpp"

namespace plotwerk::io::dxf::writer::entity_bodies {

using Pairs = std::vector<testing::Pair>;

std::string trimmed(std::string s);
DxfResult<std::vector<std::uint8_t>> write_bytes(const CadDocument& doc, DxfVersion v, bool binary = false);
// The file's pairs with integer values trimmed; the file must pass the checker.
Pairs write(const CadDocument& doc, DxfVersion v, bool binary = false);
// The groups of the nth ENTITIES record of the type, after group 0.
Pairs record(const Pairs& pairs, std::string_view type, int nth = 0);
// The groups after the common data's layer group.
Pairs body(const Pairs& r);
std::vector<int> codes(const Pairs& r);
std::vector<std::string> values(const Pairs& r, int code);
bool has(const Pairs& r, testing::Pair p);
// The body of the one entity written alone into a new drawing.
Pairs body_of(EntityType e, DxfVersion v = DxfVersion::AC1024, std::string_view type = {});
DxfResult<CadDocument> read_back(const std::vector<std::uint8_t>& bytes);
// A closed polyline boundary path (flags with the polyline bit).
BoundaryPath polyline_path(std::uint32_t flags, std::vector<BulgeVertex> vertices);

}  // namespace plotwerk::io::dxf::writer::entity_bodies
