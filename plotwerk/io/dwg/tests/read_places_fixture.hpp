#pragma once
// Small DXF files as other programs write them, read and carried through
// DWG and back: what the read says, and the records found in the drawing.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/tests/format_trip.hpp"

namespace plotwerk::io::dwg::places {

using testing::dxf;
using testing::section;

inline std::vector<std::string> notes(const CadDocument& doc, NoteSubject subject) {
    std::vector<std::string> out;
    for (const Notification& n : doc.notifications.notifications())
        if (n.subject == subject) out.push_back(n.message);
    return out;
}
inline std::vector<std::string> new_handle_notes(const CadDocument& doc) {
    return notes(doc, NoteSubject::new_handle);
}

inline std::string line(std::string_view handle, std::string_view owner = {}, std::string_view space = {}) {
    std::string out = dxf({{0, "LINE"}, {5, handle}});
    if (!owner.empty()) out += dxf({{330, owner}});
    out += dxf({{100, "AcDbEntity"}, {8, "0"}});
    if (!space.empty()) out += dxf({{67, space}});
    return out + dxf({{100, "AcDbLine"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}});
}

inline std::string file(const std::string& body, std::string_view version = "AC1032") {
    return dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, version}, {0, "ENDSEC"}}) + body +
           testing::kEof;
}

inline std::size_t model_space_size(const CadDocument& d) {
    const BlockRecord* b = d.block_records.get("*Model_Space");
    return b ? b->entity_handles.size() : 0;
}

inline bool names_an_object(const CadDocument& d, Handle h, std::string_view kind) {
    const ObjectType* o = d.objects.find(h);
    return o && o->dxf_name() == kind;
}

inline Handle owner_of(const CadDocument& d, Handle object) {
    const ObjectType* o = d.objects.find(object);
    return o ? o->owner_handle() : Handle{};
}

// A block and its end, both owned by its record.
inline std::string block(std::string_view begin, std::string_view name, std::string_view end, std::string_view owner) {
    return dxf({{0, "BLOCK"}, {5, begin}, {330, owner}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockBegin"},
                {2, name}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {3, name}, {1, ""}, {0, "ENDBLK"}, {5, end},
                {330, owner}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockEnd"}});
}

inline std::string block_record(std::string_view handle, std::string_view name) {
    return dxf({{0, "BLOCK_RECORD"}, {5, handle}, {330, "1"}, {100, "AcDbSymbolTableRecord"},
                {100, "AcDbBlockTableRecord"}, {2, name}});
}

// The text of the "ACAD" extended data filed under a handle.
inline std::string filed_text(const CadDocument& d, Handle h) {
    auto x = d.object_xdata.find(h);
    const ExtendedDataRecord* acad = x == d.object_xdata.end() ? nullptr : x->second.get_record("ACAD");
    if (!acad || acad->values.empty()) return {};
    return std::string(acad->values[0].as_text().value_or(""));
}

inline std::vector<Handle> reactors_of(const CadDocument& d, Handle h) {
    auto it = d.object_reactors.find(h);
    return it == d.object_reactors.end() ? std::vector<Handle>{} : it->second;
}

// A file's body, what its read says, and what holds after the read and
// again through DWG and back (where nothing more is said).
struct HandleCase {
    const char* name;
    std::string body;
    std::vector<std::string> said;
    std::function<void(const CadDocument&)> check;
};

inline void read_and_through_dwg(const HandleCase& c, std::string_view version = "AC1015") {
    SCOPED_TRACE(c.name);
    const CadDocument read = testing::read_dxf_text(file(c.body, version));
    EXPECT_EQ(new_handle_notes(read), c.said);
    c.check(read);
    const CadDocument back = testing::via_dxf(testing::via_dwg(read));
    EXPECT_EQ(new_handle_notes(back), std::vector<std::string>{});
    c.check(back);
}

}  // namespace plotwerk::io::dwg::places
