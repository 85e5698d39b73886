// Class objects written back from their values, and the visual-style
// properties that the legacy layout cannot carry kept through legacy files.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "dxf_checker.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/entities/embedded_records.hpp"
#include "sample_drawings.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using testing::Pair;
using testing::read_pairs;
using Pairs = std::vector<Pair>;

using testing::read_file;
using testing::write_file;

TEST(DxfValueObjects, ClassObjectsWriteBackFromTheirValues) {
    namespace co = objects::class_object;
    co::Sun sun;
    sun.class_version = 1;
    sun.is_on = true;
    sun.intensity = 1.5;
    sun.julian_day = 2459000;
    sun.time_ms = 43200000;
    sun.shadow_map_size = 256;
    // 0x60 is the handle given to the line below, so the light list refers to an entity that is in
    // the drawing.
    co::LightList lights{1, {{Handle(0x60), "Spot"}}};
    co::LayerFilter filter{{"0", "Walls"}};
    co::SolidBackground background{1, 0x00FF8000};
    const ClassObjectData values[] = {sun, lights, filter, background};
    CadDocument doc;
    Line line;
    line.common.handle = Handle(0x60);
    testing::add(doc, line);
    // Handles are dealt out in array order, 0x40 to 0x43, so h - 0x40 in the check below finds the
    // value an object was made from: 0x42 gives values[2], the layer filter.
    std::uint64_t next = 0x40;
    for (const ClassObjectData& v : values) {
        ClassObject o;
        o.handle = Handle(next++);
        // Just the handle and the value are set, so the writer has to produce the whole record
        // from the value.
        o.value.mut() = v;
        doc.objects.insert_or_assign(o.handle, o);
    }
    for (auto [version, binary] : {std::pair{DxfVersion::AC1018, false}, {DxfVersion::AC1032, true}}) {
        SCOPED_TRACE(dxf_version_name(version));
        const auto bytes = write_file(doc, version, binary);
        EXPECT_EQ(testing::check_dxf(read_pairs(bytes)), std::vector<std::string>{});
        const CadDocument back = read_file(bytes);
        // Read again from DXF, the objects keep only their values and still
        // go back into the file.
        const CadDocument again = read_file(write_file(back, version, binary));
        for (std::uint64_t h = 0x40; h < next; ++h) {
            SCOPED_TRACE(h);
            for (const CadDocument* d : {&back, &again}) {
                const ObjectType* o = d->get_object(Handle(h));
                const ClassObject* c = o ? o->get_if<ClassObject>() : nullptr;
                // Ends the test before c is dereferenced if the object is gone or came back as
                // another type.
                ASSERT_NE(c, nullptr);
                EXPECT_TRUE(c->value.get() == values[h - 0x40]);
            }
        }
    }
}

TEST(DxfValueObjects, VisualStylesKeepTheirFullListThroughLegacyFiles) {
    VisualStyle v;
    v.handle = Handle(0x900);
    // The full list is the core properties followed by the extended ones. The indexes used below
    // count in this joined list, so the order of the two steps matters and the list must hold at
    // least 42 entries.
    v.stored_properties = v.core_properties();
    const auto extended = v.extended_properties();
    v.stored_properties.insert(v.stored_properties.end(), extended.begin(), extended.end());
    // An integer, a color and an operation are changed, so a style rebuilt with its default
    // properties would not compare equal to this one.
    v.stored_properties[37].value = std::int32_t{7};
    v.stored_properties[41].value = Color::rgb(255, 128, 0);
    v.stored_properties[5].operation = 3;
    CadDocument doc;
    // The drawing starts as AC1032, so the first two targets write it to an older version and the
    // last to its own.
    doc.version = DxfVersion::AC1032;
    doc.objects.insert_or_assign(v.handle, v);
    for (DxfVersion target : {DxfVersion::AC1018, DxfVersion::AC1021, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(target));
        const CadDocument back = read_file(write_file(doc, target));
        const ObjectType* o = back.get_object(v.handle);
        ASSERT_NE(o, nullptr);
        ASSERT_NE(o->get_if<VisualStyle>(), nullptr);
        // The lists are compared as a whole, so length, order, values and operations all have to
        // survive.
        EXPECT_EQ(o->get_if<VisualStyle>()->stored_properties, v.stored_properties);
    }
    // Looked at after all three writes, so a dictionary handle set on the original style by any of
    // them would show here.
    EXPECT_EQ(doc.get_object(v.handle)->get_if<VisualStyle>()->xdictionary_handle, std::nullopt)
        << "the caller's drawing is not changed";
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
