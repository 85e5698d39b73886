#pragma once
// The last touches on curtain mullions and panels: which mullions are plain
// (a system rectangular or quadrilateral profile on a straight wall), how
// many of their end faces stay exposed, the running direction of each
// mullion, and the panels of 2024 files that host another curtain wall (not
// exported). The results the export reads later stay with the file.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/research/native_mullion_hosts.hpp"
#include "rvt/research/native_walls.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_schema_mvp/mullion_ends.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::curtain {

using mullion_ends::KeptEnds;
using mullion_ends::MullionBox;
using MullionAxes = std::map<std::uint32_t, mullion_ends::Vector>;
using MullionKeptEnds = std::map<std::uint32_t, KeptEnds>;

// The mullion's record box, turned onto its own axes when they are known.
std::optional<MullionBox> mullion_box(const DecodedElement& mullion, std::uint64_t symbol);

// What the last run left on the file: the running direction of every
// mullion whose axes are known, and the kept ends of the mullions of the
// last successful host read. Null before any run.
std::shared_ptr<const MullionAxes> mullion_axes_memo(const RevitFile& file);
std::shared_ptr<const MullionKeptEnds> mullion_kept_ends_memo(const RevitFile& file);

using MullionHostRead =
    std::function<std::expected<native_mullion_hosts::MullionHosts, rvt::error::Error>(const native_graph_reads::Ids&)>;

// Marks the plain mullions of the list and writes how many end faces each
// keeps; replaces the file's mullion memos. Never fails: an error of the host
// read ends the step after the axes memo.
void attach_mullion_plain_hosts(RevitFile& file, std::vector<DecodedElement>& instances, const MullionHostRead& hosts);
void attach_mullion_plain_hosts(RevitFile& file, std::vector<DecodedElement>& instances);

// The panels left out because they host another curtain wall, or the count
// and error text of the check that could not be made.
struct HostPanelNotes {
    std::uint64_t unchecked = 0;
    std::optional<std::string> error;
    std::map<std::string, std::vector<partition_element_records::LeftOutElement>> left_out;
};
std::shared_ptr<const HostPanelNotes> host_panel_notes(const RevitFile& file);

using HostPanelRead = std::function<std::expected<native_walls::Ids, rvt::error::Error>(const native_walls::Ids&)>;

// Removes (2024 files only) the curtain panels that host another curtain
// wall, noting each on the file.
void without_host_panels(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& instances,
                         const HostPanelRead& host_panels);
void without_host_panels(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& instances,
                         native_walls::WallReads& reads);

}  // namespace rvt::research::partition_schema_mvp::curtain
