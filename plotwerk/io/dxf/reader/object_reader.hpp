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
#include "plotwerk/read_diagnostics.hpp"

namespace plotwerk::io::dxf::reader {

// Reads the section after its name up to "ENDSEC" or the end of the stream.
// The objects the document held before are dropped first.
DxfResult<void> read_objects_section(DxfStreamReader& stream, bool failsafe, CadDocument& doc,
                                     std::uint64_t& records_read, std::uint64_t& records_skipped,
                                     std::vector<ReadDiagnostic>& diagnostics);

// Files the objects of a section as they are read. An object with a handle
// of its own goes in at once and raises the allocator past it. One without
// (none, or one that an object read before holds) waits for the end of the
// section and then gets a handle above every handle the section brought, so
// that it never takes one a later object of the file holds; one that
// brought a handle in use is noted. Nothing read is dropped. With the
// object go what the drawing files under its handle: a field's definition,
// a visibility parameter, a representation record's block link.
class ObjectFiler {
public:
    explicit ObjectFiler(CadDocument& doc) noexcept : doc_(doc) {}
    CadDocument& document() noexcept { return doc_; }
    DxfResult<void> file(ObjectType object, std::string_view type_name);
    // How many objects were filed (waiting ones included).
    std::uint64_t filed() const noexcept { return filed_; }
    // Gives the waiting objects their handles, in the order read.
    DxfResult<void> finish();

private:
    void place(Handle h, ObjectType object, std::string_view type_name);
    CadDocument& doc_;
    std::vector<std::pair<ObjectType, std::string>> waiting_;
    std::uint64_t filed_ = 0;
};

// Reads one object whose code-0 pair named type_name with the reader of
// that exact name and files it; a name without a reader keeps the object's
// groups as read (an architectural object for the architectural class
// names, else an unknown object, with a notice).
DxfResult<void> read_object(std::string_view type_name, SectionReader& section, ObjectFiler& filer);

// The repairs after a complete OBJECTS section: layout viewport lists from
// their block records, the root dictionary, the layout dictionary.
void repair_object_links(CadDocument& doc);

}  // namespace plotwerk::io::dxf::reader
