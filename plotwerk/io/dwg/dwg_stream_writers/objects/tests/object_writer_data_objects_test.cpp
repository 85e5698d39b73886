// Data objects written by the DWG writer and read back: a break data's
// owner however it is written, the data objects read from DXF, and the
// values of a table geometry through DWG.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/fields.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/reencoded.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/tests/data_objects_fixture.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace d = object_reader::data_objects;
using testing::add_classes;
using testing::add_test_object;
using testing::read_drawing;
using object_reader::TableGeometryCell;

// Break data writes its owner relative to its own handle when the owner
// comes first (code 12, an owner of 0 as the whole handle), and as a soft
// pointer otherwise: each reads back as the owner.
TEST(DataObjectEncoder, BreakDataOwnerReadsBack) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1024}) {
        for (const std::uint64_t owner : {0x29Fu, 0x100u, 0x2B0u, 0u}) {
            SCOPED_TRACE(owner);
            testing::WriterFixture f = testing::writer_fixture(v);
            add_classes(f.doc);
            DwgObjectWriter w = DwgObjectWriter::create(f.doc).value();
            const Handle h(0x2A0);
            d::BreakData br;
            br.first_reference = Handle(0x31);
            write_data_object(w, ObjectCommonFields{h, Handle(owner), std::nullopt, {}},
                              object_reader::DataObjectData(br));
            DwgObjectReader::HandleOffsets offsets;
            for (const auto& [handle, at] : w.handle_offsets) offsets.emplace(Handle(handle), at);
            ASSERT_TRUE(offsets.contains(h));
            const std::uint64_t at = offsets.at(h);
            const DwgObjectReader reader = DwgObjectReader::create(w.objects_data, v, std::move(offsets)).value();
            auto rec = reader.read_record_at(at);
            ASSERT_TRUE(rec);
            const NonEntityCommonData common = read_common_non_entity_data(reader, rec->reader, rec->type_code);
            EXPECT_EQ(common.owner, Handle(owner));
            EXPECT_FALSE(common.xdictionary);
            const auto data = object_reader::data_objects::read_data_object_data(rec->reader, "BREAKDATA");
            ASSERT_TRUE(data && rec->reader.check_error());
            EXPECT_EQ(std::get<d::BreakData>(*data).first_reference, Handle(0x31));
        }
    }
}

// Data objects read from DXF: their groups give the values the DXF reader
// reads (time stamps from Julian dates, layer index entries in either
// order, break references after their markers, table geometry cells), and
// each is written to DWG and reads back with those values.
TEST(DataObjectEncoder, DataObjectsReadFromDxfReadBack) {
    namespace t = dxf::reader::testing;
    const Handle target(0x1F);
    d::BreakData br;
    br.flag_value = 2, br.first_reference = target;
    br.points = {{4, false, 3, 0, 5, {1, 2, 3}, {4, 5, 6}, 0}, {0, false, 0, 0, 0, {7, 0, 0}, {}, 0}};
    TableGeometryCell cell{1, 2.5, 0.5, target, {{{1, 2, 0}, {}, 0, 0, 0, 0, 4}}};
    struct Row {
        const char* name;
        t::Pairs groups;
        object_reader::DataObjectData values;
    };
    const std::vector<Row> rows = {
        {"INDEX", {{100, "AcDbIndex"}, {40, "2461000.5"}}, d::Index{2461000, 43200000}},
        {"LAYER_INDEX",
         {{100, "AcDbIndex"}, {40, "2461000.25"}, {100, "AcDbLayerIndex"}, {90, "2"}, {8, "0"}, {360, "1F"},
          {90, "4"}, {8, "WALLS"}, {90, "7"}, {360, "20"}},
         d::LayerIndex{2461000, 21600000, {{"0", target, 4}, {"WALLS", Handle(0x20), 7}}}},
        {"IDBUFFER", {{100, "AcDbIdBuffer"}, {330, "1F"}, {330, "20"}}, d::IdBuffer{0, {target, Handle(0x20)}}},
        {"BREAKDATA",
         {{100, "AcDbBreakData"}, {70, "2"}, {10, "9"}, {330, "1F"}, {90, "2"}, {100, "AcDbBreakPointRef"}, {71, "3"},
          {72, "4"}, {91, "5"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"},
          {100, "AcDbBreakPointRef"}, {10, "7"}},
         br},
        {"TABLEGEOMETRY",
         {{100, "AcDbTableGeometry"}, {41, "9"}, {90, "2"}, {91, "3"}, {92, "1"}, {93, "1"}, {40, "2.5"}, {41, "0.5"},
          {330, "1F"}, {94, "1"}, {10, "1.0"}, {20, "2.0"}, {95, "4"}},
         d::TableGeometry{2, 3, {cell}}},
        {"PARTIAL_VIEWING_FILTER", {{100, "AcDbFilter"}}, d::PartialViewingFilter{}},
    };
    t::Pairs objects;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        objects.push_back({0, rows[i].name});
        objects.push_back({5, fmt::format("{:X}", 0x2A0 + i)});
        objects.push_back({330, "C"});
        objects.insert(objects.end(), rows[i].groups.begin(), rows[i].groups.end());
    }
    auto read = t::read_pairs(t::section("OBJECTS", objects));
    ASSERT_TRUE(read) << read.error().to_string();
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1027}) {
        testing::WriterFixture f = testing::writer_fixture(v);
        for (const Row& row : rows) f.doc.classes.add_or_update(DxfClass::make(row.name, "AcDbDataTestObject"));
        std::vector<Handle> added;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].name);
            const ObjectType* o = read->document.objects.find(Handle(0x2A0 + i));
            ASSERT_TRUE(o && o->get_if<DataObject>());
            const auto values = d::data_object_from_groups(*o->get_if<DataObject>());
            ASSERT_TRUE(values);
            EXPECT_TRUE(*values == rows[i].values);
            added.push_back(add_test_object(f.doc, rows[i].name, *o));
        }
        const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].name);
            const ObjectType* o = back.objects.find(added[i]);
            ASSERT_TRUE(o && o->get_if<DataObject>()) << "not read back as a data object";
            const auto raw = back.raw_records.find(added[i].value);
            ASSERT_TRUE(raw != back.raw_records.end() && raw->second.bytes);
            const auto kept = decode_kept_record(rows[i].name, added[i], *raw->second.bytes,
                                                 raw->second.handle_stream_bits, raw->second.version);
            ASSERT_TRUE(kept);
            EXPECT_TRUE(std::get<object_reader::DataObjectData>(kept->body) == rows[i].values);
            // Its groups give the same values again.
            EXPECT_TRUE(d::data_object_from_groups(*o->get_if<DataObject>()) == rows[i].values);
        }
    }
}

// A table geometry of the model goes to DWG from its values and is read
// back as those values, at each version; changed after the read, it is
// encoded from the new values rather than from the record kept; and the
// drawing read from DWG writes it to DXF, which reads back the same.
TEST(DataObjectEncoder, TableGeometryValuesCarryThroughDwg) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1024, DxfVersion::AC1032}) {
        SCOPED_TRACE(static_cast<int>(v));
        testing::WriterFixture f = testing::writer_fixture(v);
        add_classes(f.doc);
        DataObject g;
        g.kind = 12;
        g.data.class_name = "TABLEGEOMETRY";
        const TableGeometryContent content{{0.5, -1.25, 0}, {2, 3, 0.125}, 1.5, 2.5, 3.5, 4.5, 7};
        g.table_geometry = TableGeometry{3, 2, {{1, 2.5, 0.5, f.walls, {content, {}}}, {6, 1, 2, Handle{}, {}}}};
        const Handle h = add_test_object(f.doc, "TABLEGEOMETRY", ObjectType(g));
        CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
        auto geometry_in = [h](CadDocument& doc) -> TableGeometry* {
            ObjectType* o = doc.objects.find_mut(h);
            DataObject* d = o ? o->get_if_mut<DataObject>() : nullptr;
            EXPECT_TRUE(d && d->table_geometry) << "no table geometry values";
            if (d) {
                EXPECT_TRUE(d->data.pairs.empty());
            }
            return d && d->table_geometry ? &*d->table_geometry : nullptr;
        };
        TableGeometry* read = geometry_in(back);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, *g.table_geometry);
        read->cells[1].width = 9.5;
        read->cells[0].contents[1].flags = 3;
        CadDocument later = read_drawing(dwg_writer::write_to_vec(back).value());
        const TableGeometry* changed = geometry_in(later);
        ASSERT_TRUE(changed);
        EXPECT_EQ(*changed, *read);
        CadDocument dxf = testing::via_dxf(back);
        const TableGeometry* from_dxf = geometry_in(dxf);
        ASSERT_TRUE(from_dxf);
        EXPECT_EQ(*from_dxf, *read);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
