#pragma once
// The bytes of the small sections that describe the file rather than the
// drawing: AuxHeader, AppInfo, SummaryInfo, Template, FileDepList,
// RevHistory and ObjFreeSpace (the preview block is in preview.hpp).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/code_page.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/header.hpp"
#include "plotwerk/summary_info.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::dwg_stream_writers::aux_header_writer {
std::vector<std::byte> write_aux_header(DxfVersion version, const HeaderVariables& header);
}

namespace plotwerk::io::dwg::dwg_stream_writers::app_info_writer {
std::vector<std::byte> write_app_info(DxfVersion version);
}

namespace plotwerk::io::dwg::dwg_writer {

// The custom properties a SummaryInfo holds: its count is 16 bits.
inline constexpr std::size_t kMaxCustomProperties = 0xFFFF;
// How many custom properties have a name or a value.
std::size_t custom_properties_given(const SummaryInfo& info);

// Each text holds 0xFFFE bytes in the code page before AC1021, 0xFFFE UTF-16
// units from AC1021; a longer one keeps its start, cut between characters,
// and goes to `cuts` when given ("$TITLE", "custom property 3 name").
std::vector<std::byte> build_summary_info(DxfVersion version, const SummaryInfo& info,
                                          const std::optional<LegacyEncoding>& encoding,
                                          std::vector<NamedCutText>* cuts = nullptr);
// The description and MEASUREMENT (0 or 1); refuses a description of 32768
// bytes or more and any other MEASUREMENT.
DxfResult<std::vector<std::byte>> build_template(std::span<const std::byte> description, std::int16_t measurement);
std::vector<std::byte> build_file_dep_list();
std::vector<std::byte> build_rev_history();
std::vector<std::byte> build_obj_free_space(std::uint32_t object_count);

}  // namespace plotwerk::io::dwg::dwg_writer
