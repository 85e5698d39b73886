#pragma once
// DxfWriter: the entry of the DXF writer. A caller fills the settings (the
// drawing, the output version byte, the binary flag) and asks for the whole
// file as bytes or written to a path. The drawing is not changed, unless
// the caller gives it up for the write (`given`).

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/io/dxf/writer/list_cut.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dxf::writer {

// Entities that the drawing lists in model space or a block but does not
// hold. The DWG writer takes the same source (dwg_writer::write_to_vec).
struct ModelSpaceSource {
    // Lends the entity of such a handle, listed by the owner, until the next
    // call; asked in the order they are written.
    std::function<DxfResult<const EntityType*>(Handle handle, Handle owner)> entity;
    // The handles these entities take of their own when written (see
    // extra_handles).
    std::uint64_t extra_handles = 0;
    // Above every handle these entities and their sub-records carry.
    std::uint64_t next_handle = 0;
    // The lent inserts of each block record, which a DWG block record lists.
    HandleHashMap<std::vector<Handle>> inserts;
    explicit operator bool() const noexcept { return static_cast<bool>(entity); }
};

// The handles the writer hands out for one entity's sub-records that carry
// none (an insert's attributes and their end marker, vertices).
std::uint64_t extra_handles(const EntityType& entity, DxfVersion version);

struct DxfWriter {
    // The byte that keeps the drawing's own version.
    static constexpr std::uint8_t kDrawingVersion = 255;

    const CadDocument& document;
    // 1 AC1009 ... 9 AC1032, 0 unknown, 255 the drawing's own version.
    std::uint8_t version = kDrawingVersion;
    bool binary = false;
    // For a drawing whose entities are made again while they are written
    // rather than all held (AC1012 and later only; R12 is refused).
    ModelSpaceSource model_space_source = {};
    // The same drawing as `document`, when the caller gives it up for the
    // write: what the preparation before writing changes, it changes there
    // instead of in a copy, so that the drawing is held once. It is left as
    // written (after a failure, in some valid state).
    CadDocument* given = nullptr;
    // The threads that format a large drawing's model space and objects
    // (0: one per processor, at most four, and one for a small drawing)
    // and the records of a part (0: the default); the file is the same
    // whatever they are.
    unsigned write_threads = 0;
    std::size_t write_part_records = 0;
    // When given, takes the lists of records cut to what the groups that
    // count them hold (a polyface's vertices past the 32767 of its 71), and
    // the proxies whose class the drawing does not hold, in the file's
    // order, for the caller to say.
    std::vector<ListCut>* list_cuts = nullptr;
    // When given, takes the lines saying the applications whose names the
    // file changes (cleaned of what a DXF name cannot hold, or kept apart
    // from another's), in the order their records are written.
    std::vector<std::string>* name_notes = nullptr;

    // The whole file; no partial bytes on failure.
    DxfResult<std::vector<std::uint8_t>> write_to_vec() const;
    // Every refusal runs before the file system is touched; the file is
    // then written beside the target and moved over it, so a failed write
    // leaves no file, or the old file unchanged.
    DxfResult<void> write_to_file(std::string_view path) const;
    // The same, short of the move: the file written and left beside the
    // target, for a caller that commits it with other outputs (see
    // support::file::PartialFile::commit_together).
    DxfResult<support::file::PartialFile> write_to_partial(std::string_view path) const;
    // Refuses architectural entities and objects that cannot be written.
    DxfResult<void> validate_architecture_records() const;
};

}  // namespace plotwerk::io::dxf::writer
