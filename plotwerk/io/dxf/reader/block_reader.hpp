#pragma once
// The BLOCKS section: each BLOCK record with its entities and its ENDBLK
// becomes a Block entity, the block's entities and the block record's
// entity list.

#include <cstdint>
#include <string>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"
#include "plotwerk/read_diagnostics.hpp"

namespace plotwerk::io::dxf::reader {

// What the BLOCKS sections of one read have defined.
struct BlocksRead {
    absl::flat_hash_set<std::string> defined;  // the table keys of the blocks defined so far
    ReadNotes notes;                           // later definitions left out, records outside blocks skipped
    MendedOwners owners;                       // the owners its entities named
};

// Reads the section after its name up to its end (ends_section: its ENDSEC,
// or the next section's begin or the EOF marker, handed back) or the end of
// the stream; in failsafe mode a bad block is skipped and reported when the section
// ends.
// An entity whose handle a record read before holds (held: those of the
// whole read) waits for its own. A block without a name takes the one the
// file's frame decides.
DxfResult<void> read_blocks_section(DxfStreamReader& stream, bool failsafe, CadDocument& doc, BlocksRead& blocks,
                                    std::uint64_t& records_read, std::uint64_t& records_skipped,
                                    std::vector<ReadDiagnostic>& diagnostics, HandlesMetSoFar& held,
                                    FrameUse& frame);

// Reads one block after its BLOCK pair. True when it was read up to its
// ENDBLK (or the end of its section, or the next BLOCK) and stored; false
// when the input ended first, or when it defines again a block other than
// the spaces (nothing stored; it is noted as left out).
DxfResult<bool> read_block(SectionReader& section, CadDocument& doc, BlocksRead& blocks);
// The ENDBLK record: its handle and layer only.
DxfResult<BlockEnd> read_block_end(SectionReader& section);

}  // namespace plotwerk::io::dxf::reader
