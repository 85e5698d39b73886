#pragma once
// The data store section ("AcDb:AcDsPrototype_1b") as written: the binary
// ACIS (SAB) payloads of the solids, regions, bodies and surfaces of an
// AC1027 or later file, each under its entity's handle, in the data-store
// file layout (a "jard" header, then the data, index, schema, search and
// segment-index segments).

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::dwg_writer {

using AcdsEntry = std::pair<Handle, std::vector<std::byte>>;

// The section bytes for the payloads, in their order. A drawing read from
// a file of the target version whose payloads are unchanged gets the
// section as it was read; an empty list gives an empty section.
std::vector<std::byte> acds_data(const CadDocument& document, DxfVersion version, std::span<const AcdsEntry> entries);

// The "search" segment over the low 32 bits of the payloads' handles, in
// the payloads' order.
std::vector<std::byte> build_acds_search_segment(std::span<const std::uint32_t> handles);

}  // namespace plotwerk::io::dwg::dwg_writer
