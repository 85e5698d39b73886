#pragma once
// The OBJECTS section: every object record goes to the object step, then
// the links between layouts, their block records and the root dictionaries
// are repaired.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"
#include "plotwerk/passes/handle_moves.hpp"
#include "plotwerk/read_diagnostics.hpp"

namespace plotwerk::io::dxf::reader {

// Reads the section after its name up to its end (ends_section: its ENDSEC,
// or the next section's begin or the EOF marker, handed back) or the end of
// the stream. The first OBJECTS section of the file drops the objects the new
// document held; a later one adds its objects to those read before. Held: the handles
// the records of the whole read hold, which an object read with one waits
// for its own; notes: where what the section kept as read is noted; frame:
// the records it leaves out of a section whose name is missing.
DxfResult<void> read_objects_section(DxfStreamReader& stream, bool failsafe, CadDocument& doc,
                                     std::uint64_t& records_read, std::uint64_t& records_skipped,
                                     std::vector<ReadDiagnostic>& diagnostics, HandlesMetSoFar& held, ReadNotes& notes,
                                     FrameUse* frame);

// Files the objects of a section as they are read. An object with a handle
// of its own goes in at once and raises the allocator past it. One without
// (none, or one that a record read before holds, whatever its kind) waits
// among the drawing's waiting records, with what the file gave with it, and
// at the end of the
// section stands under a stand-in handle above every handle the section
// brought, for the repairs that follow the section. Nothing read is
// dropped. With the object go what the drawing files under its handle: a
// field's definition, a visibility parameter, a representation record's
// block link.
class ObjectFiler {
public:
    ObjectFiler(CadDocument& doc, HandlesMetSoFar& held) noexcept : doc_(doc), held_(held) {}
    CadDocument& document() noexcept { return doc_; }
    DxfResult<void> file(ObjectType object, std::string_view type_name);
    // How many objects were filed (waiting ones included).
    std::uint64_t filed() const noexcept { return filed_; }
    // What the file gave with the object filed last, when it waits; null
    // when it went in under its own handle.
    CadDocument::FiledData* waiting_data() noexcept;
    const ObjectType* waiting_object() const noexcept;
    // Files the waiting objects under their stand-in handles, in the order
    // read.
    DxfResult<void> finish();

private:
    CadDocument& doc_;
    HandlesMetSoFar& held_;                // the handles the read's records hold
    std::vector<ObjectType> waiting_;  // the waiting objects of this section, in order
    std::vector<std::size_t> waits_;   // where each is among the drawing's waiting records
    bool last_waits_ = false;
    std::uint64_t filed_ = 0;
};

// Once the whole file is read, the objects among the waiting records take
// their handles, in the order read: the stand-ins, unless a record read
// after their section brings one of them, else new handles above every
// handle the file holds. One read with a handle in use is said ("Object
// handle ... already in use; renumbered to ..."), and added to the moves
// (what the file meant for it follows it there); one read without takes
// its handle silently. What the file gave with it goes under the handle,
// and what the section's repairs made name the stand-in (the root and
// layout dictionaries) follows.
DxfResult<void> give_waiting_objects_their_handles(CadDocument& doc,
                                                   std::vector<CadDocument::WaitingRecord>& waiting,
                                                   passes::HandleMoves& moves);

// Reads one object whose code-0 pair named type_name with the reader of
// that exact name and files it; a name without a reader keeps the object's
// groups as read (an architectural object for the architectural class
// names, else an unknown object, with a notice).
DxfResult<void> read_object(std::string_view type_name, SectionReader& section, ObjectFiler& filer);
// Whether read_object has a reader of that exact name.
bool reads_object_type(std::string_view type_name);

// The repairs once the file is read, when an OBJECTS section ended whole:
// layout viewport lists from their block records, the root dictionary, the
// layout dictionary.
void repair_object_links(CadDocument& doc);
// The first of them: each layout lists the viewports its block record
// lists, in the order of their numbers (69), those without one last.
void list_layout_viewports(CadDocument& doc);

}  // namespace plotwerk::io::dxf::reader
