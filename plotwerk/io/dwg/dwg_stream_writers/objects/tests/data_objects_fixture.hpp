#pragma once
// What the data-object encoder tests share: the classes of the data, field
// and class objects they write, and objects kept as read from an R2004 file
// with the record the writer makes for them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg::testing {

inline void add_classes(CadDocument& doc) {
    for (const char* name : {"BREAKDATA", "IDBUFFER", "INDEX", "LAYER_INDEX", "TABLEGEOMETRY", "ACDSRECORD", "FIELD",
                             "FIELDLIST", "SUN", "ACDBDETAILVIEWSTYLE", "ACDBSECTIONVIEWSTYLE",
                             "CSACDOCUMENTOPTIONS"})
        doc.classes.add_or_update(DxfClass::make(name, "AcDbDataTestObject"));
}

// The version the kept objects are read from.
inline constexpr DxfVersion kSource = DxfVersion::AC1018;

// The record `write` makes for `h` in an R2004 drawing, as the DWG reader
// keeps it: the bytes between the size and the CRC.
template <typename Write>
std::vector<std::uint8_t> source_record(Handle h, Handle owner, Write&& write) {
    WriterFixture f = writer_fixture(kSource);
    add_classes(f.doc);
    DwgObjectWriter w = DwgObjectWriter::create(f.doc).value();
    write(w, ObjectCommonFields{h, owner, std::nullopt, {}});
    for (const auto& [handle, at] : w.handle_offsets)
        if (handle == h.value) {
            const std::size_t size = static_cast<std::uint8_t>(w.objects_data[at]) |
                                     (static_cast<std::size_t>(w.objects_data[at + 1]) << 8);
            std::vector<std::uint8_t> out(size);
            for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(w.objects_data[at + 2 + i]);
            return out;
        }
    return {};
}

// An object kept as read from an R2004 file, filed under `entry` of the
// test dictionary, with the record `write` makes for it.
template <typename Write>
UnsupportedObject& add_kept(CadDocument& doc, std::string type_name, std::string entry, Write&& write) {
    UnsupportedObject u;
    u.type_name = std::move(type_name);
    u.source_version = static_cast<std::uint8_t>(kSource);
    const Handle h = add_test_object(doc, std::move(entry), ObjectType(u));
    UnsupportedObject& stored = *doc.objects.find_mut(h)->get_if_mut<UnsupportedObject>();
    stored.raw_record = source_record(h, stored.owner_handle, write);
    return stored;
}

}  // namespace plotwerk::io::dwg::testing
