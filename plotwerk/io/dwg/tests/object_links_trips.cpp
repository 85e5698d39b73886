/*
 * Sends a drawing through DWG, or through alternating DXF and DWG legs, and returns what the
 * readers produced, so tests can compare objects by handle. A failed DWG write or read is recorded
 * as a test failure and yields an empty drawing rather than stopping the test.
 */
#include "plotwerk/io/dwg/tests/object_links_trips.hpp"

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace plotwerk::io::dwg::object_links {

using testing::via_dxf;


// Written to DWG and read back by the reader a user's file goes through.
CadDocument via_dwg(const CadDocument& doc) {
    auto bytes = dwg_writer::write_to_vec(doc);
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    if (!bytes) return {};
    auto read = dwg_reader::DwgReader::from_bytes(std::move(*bytes), {}).read();
    EXPECT_TRUE(read) << read.error().to_string();
    return read ? std::move(*read) : CadDocument{};
}

std::vector<Handle> reactors_of(const CadDocument& doc, Handle h) {
    const ObjectType* o = doc.objects.find(h);
    // Object types without a reactors member give an empty list, which leads to the lookup by
    // handle below.
    std::vector<Handle> own = o ? o->visit([](const auto& r) -> std::vector<Handle> {
        if constexpr (requires { r.reactors; }) return r.reactors;
        else return {};
    })
                                : std::vector<Handle>{};
    if (!own.empty()) return own;
    auto it = doc.object_reactors.find(h);
    return it == doc.object_reactors.end() ? std::vector<Handle>{} : it->second;
}

// Four trips: DXF, DWG, DXF, DWG; each drawing as read.
std::vector<CadDocument> trips(const CadDocument& doc, bool dxf_first) {
    std::vector<CadDocument> out;
    const CadDocument* from = &doc;
    for (int i = 0; i < 4; ++i) {
        // With dxf_first false, i = 0 compares true with false and goes through DWG; i = 1 goes
        // through DXF.
        out.push_back((i % 2 == 0) == dxf_first ? via_dxf(*from) : via_dwg(*from));
        // Set again after each push, because growth of the vector can move the drawings it holds.
        from = &out.back();
    }
    return out;
}

// An extension dictionary of `owner` holding one xrecord under `name`:
// the dictionary's handle and the xrecord's.
std::pair<Handle, Handle> add_extension_record(CadDocument& doc, Handle owner, std::string name,
                                               std::vector<XRecordEntry> entries) {
    // Both handles are allocated first because the objects refer to each other: the entry holds
    // xh, the xrecord's owner is dh.
    const Handle dh = doc.allocate_handle().value();
    const Handle xh = doc.allocate_handle().value();
    Dictionary xd = Dictionary::make(dh, owner);
    xd.add_entry(std::move(name), xh);
    XRecord x;
    x.handle = xh, x.owner_handle = dh;
    x.entries = std::move(entries);
    doc.objects.insert_or_assign(dh, xd);
    doc.objects.insert_or_assign(xh, x);
    return {dh, xh};
}

std::string dxf_text(const CadDocument& doc) {
    const auto bytes = dxf::writer::DxfWriter{doc}.write_to_vec();
    EXPECT_TRUE(bytes);
    std::string text = bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : std::string();
    // Lets searches spanning several lines match on \n alone.
    std::erase(text, '\r');
    return text;
}


}  // namespace plotwerk::io::dwg::object_links
