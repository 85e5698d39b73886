#pragma once
// The BLOCKS section: each BLOCK record with its entities and its ENDBLK
// becomes a Block entity, the block's entities and the block record's
// entity list.

#include <cstdint>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"
#include "plotwerk/read_diagnostics.hpp"

namespace plotwerk::io::dxf::reader {

// Reads the section after its name up to "ENDSEC" or the end of the stream;
// in failsafe mode a bad block is skipped and reported when the section
// ends.
DxfResult<void> read_blocks_section(DxfStreamReader& stream, bool failsafe, CadDocument& doc,
                                    std::uint64_t& records_read, std::uint64_t& records_skipped,
                                    std::vector<ReadDiagnostic>& diagnostics);

// Reads one block after its BLOCK pair. True when it was read up to its
// ENDBLK and stored; false when the input ended first (nothing stored).
DxfResult<bool> read_block(SectionReader& section, CadDocument& doc);
// The ENDBLK record: its handle and layer only.
DxfResult<BlockEnd> read_block_end(SectionReader& section);

}  // namespace plotwerk::io::dxf::reader
