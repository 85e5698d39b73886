#pragma once
// The frame of a DXF file: its sections, the tables and blocks they hold,
// and, for each part whose name the file left out, the name it is read
// under, decided once the whole frame is known (a stray first record does
// not decide alone; a nameless block never takes a name another block of
// the file holds, wherever that block stands). The frame is made in one
// pass over the pairs, only for a file whose read meets such a part: the
// read then starts again and its readers look up each decision by the
// place of the part's code-0 pair, the same on both passes.

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/io/dxf/reader/read_notes.hpp"
#include "plotwerk/io/dxf/reader/stream_reader.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk::io::dxf::reader {

// What the frame decided for a section or table whose name is missing.
struct PartDecision {
    enum class How : std::uint8_t {
        Untold,      // nothing it holds tells which part it is
        Empty,       // a table that holds no record: nothing to read
        EndMarkers,  // a part that holds only the end markers of other parts: nothing to read
        Named,       // a table whose name stands later in its head
        ByRecords,   // read as the part that holds most of its records
    };
    How how = How::Untold;
    std::string name;  // the section or table it is read as
    // What it holds that the part it is read as cannot hold, left out: the
    // record types in the order first met, with their counts (an empty
    // type: header variables).
    LeftOutRecords left_out;
};

// The name a block without one takes.
struct BlockNaming {
    NamelessBlock how = NamelessBlock::NoRecord;
    std::string name;        // the name it takes
    Handle owner;            // the block record its owner names
    std::string owner_name;  // that record's name, as the frame read it
};

class FileFrame {
public:
    // The decision for the part whose code-0 pair (or, for records outside
    // any section, whose first pair) stands at that byte; none for a part
    // whose name is there.
    const PartDecision* section_at(std::uint64_t offset) const;
    const PartDecision* table_at(std::uint64_t offset) const;
    const BlockNaming* block_at(std::uint64_t offset) const;
    // An anonymous name for a nameless block the frame met no BLOCK pair of
    // (a damaged file whose frame ended early): the next after `from` that
    // no block or block record of the file holds and the frame gave no
    // block; from moves past it.
    std::string spare_block_name(std::size_t& from) const;
    // Whether the record whose code-0 pair stands at that byte is one the
    // part it stands in leaves out (said by the part's decision).
    bool leaves_out(std::uint64_t offset) const;
    bool leaves_out_any() const noexcept { return !left_out_.empty(); }
    // Whether the record whose code-0 pair stands at that byte is a table
    // record outside any table of a part read as TABLES, which reads it
    // into its table.
    bool reads_outside_table(std::uint64_t offset) const;

private:
    friend class FrameBuilder;
    absl::flat_hash_map<std::uint64_t, PartDecision> sections_;
    absl::flat_hash_map<std::uint64_t, PartDecision> tables_;
    absl::flat_hash_map<std::uint64_t, BlockNaming> blocks_;
    // The names blocks and block records of the file hold, and those the
    // frame gave, by table key; the first anonymous number past them.
    absl::flat_hash_set<std::string> taken_;
    std::size_t spare_from_ = 1;
    // The bytes of the first and last code-0 pairs of each stretch of
    // records left out, in file order; of each stretch of table records
    // outside any table of a part read as TABLES.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> left_out_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> outside_tables_;
};

// Reads the stream from where it stands to its EOF marker or its end, and
// decides the names the file left out. A pair that does not read is passed
// over (the read meets it itself); past a few such pairs the frame ends
// there. The stream is left where the frame ended: the caller resets it.
FileFrame frame_file(DxfStreamReader& stream);

class SectionReader;

// The frame as one read uses it: none until the read meets a part whose
// name is missing, which asks for it (wanted); the read then ends and
// starts again with the frame.
struct FrameUse {
    const FileFrame* frame = nullptr;
    bool wanted = false;
    std::size_t spare_from = 1;  // where this read looks for a spare block name
    // The read's reader of a table record (its type) that stands outside
    // any table in the section the section reader reads (BLOCKS, ENTITIES,
    // OBJECTS, named or not): read into its table, with what the read
    // knows of the tables so far. None: read as the section reads its own.
    std::function<DxfResult<void>(SectionReader&, std::string_view type)> read_outside_table;

    // The frame to decide by, or none: then it is wanted.
    const FileFrame* ask() {
        if (!frame) wanted = true;
        return frame;
    }
    // Whether the record whose code-0 pair was read last is left out; is
    // a table record outside any table of a part read as TABLES.
    bool leaves_out(const DxfStreamReader& stream) const {
        return frame && frame->leaves_out_any() &&
               frame->leaves_out(stream.diagnostic_context().byte_offset.value_or(0));
    }
    bool reads_outside_table(const DxfStreamReader& stream) const {
        return frame && frame->reads_outside_table(stream.diagnostic_context().byte_offset.value_or(0));
    }
};

}  // namespace plotwerk::io::dxf::reader
