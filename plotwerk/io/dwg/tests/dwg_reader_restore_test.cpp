// The passes that run on a drawing after its DWG sections are read: field
// and block-unit extended data decoded from raw entries, MTEXT backgrounds
// and hatch gradients recovered from round-trip data, and the fingerprints
// of binary modeler data.

#include "plotwerk/io/dwg/dwg_reader_restore.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/hash.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dwg::dwg_reader;
using Bytes = std::vector<std::uint8_t>;

// A single-byte string item of code page 30 (written little-endian, as
// some writers do).
Bytes text_item(std::string_view s) {
    // Four bytes come before the text: a zero kind byte, the length in one byte, and the code page
    // in two, low byte first. "abc" gives 0, 3, 0x1E, 0, then the three letters. With one length
    // byte, the text must stay within 255 characters.
    Bytes b(4 + s.size());
    b[1] = static_cast<std::uint8_t>(s.size());
    b[2] = 0x1E;
    std::copy(s.begin(), s.end(), b.begin() + 4);
    return b;
}
// The kind byte 70, then the value with its low byte first: 7 becomes 70, 7, 0.
Bytes short_item(std::int16_t v) { return {70, static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
// The left side is taken by value, so items can be chained without changing the ones they are
// built from.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Raw entries name their application by handle alone, so these two table entries are what lets a
// decoder turn 0x12 into "ACAD" and 0x40 into "MYAPP". A handle outside the table, such as 0x77,
// has no name.
CadDocument with_apps(DxfVersion version) {
    CadDocument doc;
    doc.version = version;
    for (auto [name, h] : {std::pair{"ACAD", 0x12}, std::pair{"MYAPP", 0x40}}) {
        AppId a = AppId::make(name);
        a.handle = Handle(h);
        doc.app_ids.add_or_replace(a);
    }
    return doc;
}

TEST(DwgReaderRestore, FieldExtendedDataIsDecodedAndUndecodableEntriesStayRaw) {
    CadDocument doc = with_apps(DxfVersion::AC1015);
    Field field;
    field.handle = Handle(0x90);
    doc.objects.insert_or_assign(field.handle, ObjectType(field));
    const Bytes good = text_item("abc") + short_item(7);
    const Bytes bad_kind = {99, 1, 2};
    const Bytes unknown_app = text_item("x");
    // Three entries on one object, each with a different fate: the first decodes, the second has a
    // known application but an item of kind 99, and the third has readable data but an application
    // that is not in the table.
    doc.object_raw_xdata[Handle(0x90)] = {{Handle(0x40), good}, {Handle(0x40), bad_kind}, {Handle(0x77), unknown_app}};
    // Not a field: left for the builder's own decoding.
    doc.object_raw_xdata[Handle(0x91)] = {{Handle(0x40), good}};

    decode_field_xdata(doc);
    const auto& records = doc.object_xdata.at(Handle(0x90)).records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].application_name, "MYAPP");
    EXPECT_EQ(records[0].values, (std::vector<XDataValue>{XDataValue::string("abc"), XDataValue::integer16(7)}));
    // The decoded entry is gone from the raw list, and the two others stay in their old order with
    // their bytes unchanged.
    const auto& kept = doc.object_raw_xdata.at(Handle(0x90));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].second, bad_kind);
    EXPECT_EQ(kept[1].first, Handle(0x77));
    EXPECT_EQ(doc.object_raw_xdata.at(Handle(0x91)).size(), 1u);
    EXPECT_FALSE(doc.object_xdata.contains(Handle(0x91)));
}

TEST(DwgReaderRestore, DesignCenterUnitsFillUnsetBlockUnitsAndAreConsumed) {
    // Of the two shorts, the second is the unit: the checks below expect 6 in the block, not 1.
    const Bytes design_center = text_item("DesignCenter Data") + Bytes{2, 0} + short_item(1) + short_item(6);
    // Differs from the entry above in its text alone, so the text must decide which entry is
    // taken.
    const Bytes other = text_item("something else") + Bytes{2, 0} + short_item(1) + short_item(6);
    for (DxfVersion version : {DxfVersion::AC1015, DxfVersion::AC1021}) {
        CadDocument doc = with_apps(version);
        BlockRecord unset = BlockRecord::make("Unset"), set = BlockRecord::make("Set");
        unset.handle = Handle(0x50);
        set.handle = Handle(0x51);
        // A block that already has units keeps its 4 and does not take the 6, though its entry is
        // still consumed.
        set.insertion_units = 4;
        doc.block_records.add_or_replace(unset);
        doc.block_records.add_or_replace(set);
        doc.object_raw_xdata[Handle(0x50)] = {{Handle(0x12), design_center}, {Handle(0x12), other}};
        doc.object_raw_xdata[Handle(0x51)] = {{Handle(0x12), design_center}};

        decode_block_units_xdata(doc);
        SCOPED_TRACE(static_cast<int>(version));
        if (version == DxfVersion::AC1021) {
            // Files from AC1021 carry units in the record itself.
            EXPECT_EQ(doc.block_records.get("Unset")->insertion_units, 0);
            EXPECT_EQ(doc.object_raw_xdata.at(Handle(0x50)).size(), 2u);
            EXPECT_TRUE(doc.object_raw_xdata.contains(Handle(0x51)));
            continue;
        }
        EXPECT_EQ(doc.block_records.get("Unset")->insertion_units, 6);
        EXPECT_EQ(doc.block_records.get("Set")->insertion_units, 4);
        // The unrelated entry survives. "Set" had no other entry, so its key is removed as a whole
        // instead of being left with an empty list.
        ASSERT_EQ(doc.object_raw_xdata.at(Handle(0x50)).size(), 1u);
        EXPECT_EQ(doc.object_raw_xdata.at(Handle(0x50))[0].second, other);
        EXPECT_FALSE(doc.object_raw_xdata.contains(Handle(0x51)));
    }
}

// After the opening marker the values run in pairs, a short code and then its value: 46 the box
// scale, 64 the colour, 91 the flags and 442 the transparency. The pair behind the closing marker
// is bait: a reader that ran past the end would set the flags to 99.
ExtendedDataRecord acad_background(std::int32_t flags, std::int32_t colour) {
    // Spelt differently from the "ACAD" of the application table, and the recovery must still find
    // it.
    ExtendedDataRecord r("Acad");
    r.values = {XDataValue::string("ACAD_MTEXT_BBRT"), XDataValue::integer16(46), XDataValue::real(1.25),
                XDataValue::integer16(64),             XDataValue::integer32(colour),
                XDataValue::integer16(91),             XDataValue::integer32(flags),
                XDataValue::real(9),  // neither a code nor the end: skipped alone
                XDataValue::integer16(442),            XDataValue::integer32(0x2000000),
                XDataValue::string("ACAD_MTEXT_BERT"), XDataValue::integer16(91), XDataValue::integer32(99)};
    return r;
}

TEST(DwgReaderRestore, MTextBackgroundComesFromAcadRoundTripData) {
    struct Case {
        // The top byte of `colour` tells its kind: 0xC3 puts a colour index in the low byte, so
        // 0xC3000005 is index 5 and index 0 means by block, while 0x00102030 is plain red, green
        // and blue. Values with the top bit set need the cast, as a braced initializer refuses the
        // narrowing.
        std::int32_t flags_before, flags, colour;
        std::int32_t expect_flags;
        Color expect_colour;
    } cases[] = {
        {0, 3, static_cast<std::int32_t>(0xC3000005), 3, Color::index(5)},
        {0, 1, static_cast<std::int32_t>(0xC3000000), 1, Color::by_block()},
        {0, 1, static_cast<std::int32_t>(0xC1000000), 1, Color::by_block()},
        {0, 1, 0x00102030, 1, Color::rgb(0x10, 0x20, 0x30)},
        {0, 0, static_cast<std::int32_t>(0xC3000005), 0, Color::by_layer()},  // flags 0: nothing changes
        {2, 3, static_cast<std::int32_t>(0xC3000005), 2, Color::by_layer()},  // already set: skipped
    };
    for (const Case& c : cases) {
        CadDocument doc;
        MText m = MText::make();
        m.common.handle = Handle(0x60);
        m.background_flags = c.flags_before;
        m.common.extended_data_mut().add_record(acad_background(c.flags, c.colour));
        ASSERT_TRUE(doc.add_loaded_entity(EntityType(m)));
        recover_mtext_bg_roundtrip(doc);
        const MText& out = *doc.get_entity(Handle(0x60))->get_if<MText>();
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(out.background_flags, c.expect_flags);
        EXPECT_EQ(out.background_color, c.expect_colour);
        // Recovery is all or nothing: with flags of 0 in the record, or flags already on the
        // entity, the scale must still be that of a new MText.
        if (c.flags_before == 0 && c.flags != 0) {
            EXPECT_EQ(out.fill_box_scale, 1.25);
            EXPECT_EQ(out.background_transparency, 0x2000000);
        } else {
            EXPECT_EQ(out.fill_box_scale, MText::make().fill_box_scale);
        }
    }
}

TEST(DwgReaderRestore, HatchGradientsComeFromColourDataAndTheRoundTripRecord) {
    struct Case {
        // The first record holds the gradient's name as text, in lower case and behind a stray
        // letter, and it must come out in upper case. The other two hold no text.
        Bytes record;
        std::int16_t first, second;
        const char* name;
    } cases[] = {
        {Bytes{'x', 'i', 'n', 'v', 's', 'p', 'h', 'e', 'r', 'i', 'c', 'a', 'l', 0}, 5, 5, "INVSPHERICAL"},
        {Bytes{124, 0, 0, 0, 1}, 0, 3, "CYLINDER"},
        {Bytes{200, 0, 0, 0}, 1, 2, "LINEAR"},
    };
    for (const Case& c : cases) {
        CadDocument doc;
        XRecord x;
        x.handle = Handle(0x81);
        x.raw_data = c.record;
        Dictionary d = Dictionary::make(Handle(0x80), Handle(0x70));
        // The path to the record runs from the hatch to its extension dictionary 0x80, and from
        // there by entry name to XRecord 0x81. "OTHER" points at an object that does not exist and
        // must be passed over.
        d.entries = {{"OTHER", Handle(0x99)}, {"acad_xrec_roundtrip_1", Handle(0x81)}};
        doc.objects.insert_or_assign(x.handle, ObjectType(x));
        doc.objects.insert_or_assign(d.handle, ObjectType(d));
        Hatch h = Hatch::solid();
        h.common.handle = Handle(0x70);
        h.common.rare_fields_mut().xdictionary_handle = Handle(0x80);
        // The two names differ in letter case on purpose; both must be recognised.
        for (auto [app, v] : {std::pair{"GradientColor1ACI", c.first}, std::pair{"gradientcolor2aci", c.second}}) {
            ExtendedDataRecord r(app);
            // The real in front means the colour has to be found by its type, not taken from the
            // first place.
            r.values = {XDataValue::real(1), XDataValue::integer16(v)};
            h.common.extended_data_mut().add_record(r);
        }
        ASSERT_TRUE(doc.add_loaded_entity(EntityType(h)));
        recover_roundtrip_gradients(doc);
        const Hatch& out = *doc.get_entity(Handle(0x70))->get_if<Hatch>();
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(out.gradient);
        EXPECT_EQ(out.single_color_gradient, c.first == c.second);
        EXPECT_EQ(out.gradient_name, c.name);
        // Colour number 0 stands for by block, as in the second case. The second colour is never 0
        // in these cases, so it needs no such choice.
        const Color first = c.first == 0 ? Color::by_block() : Color::index(static_cast<std::uint8_t>(c.first));
        EXPECT_EQ(out.gradient_colors, (std::vector<GradientColor>{{0.0, first}, {1.0, Color::index(static_cast<std::uint8_t>(c.second))}}));
    }
}

TEST(DwgReaderRestore, HatchesWithoutTheWholePatternKeepTheirFill) {
    CadDocument doc;
    Hatch no_dictionary = Hatch::solid();
    no_dictionary.common.handle = Handle(0x70);
    ExtendedDataRecord r("GradientColor1ACI"), s("GradientColor2ACI");
    // Hatch 0x70 gets both colours but has no extension dictionary; 0x71 gets one colour and has
    // no dictionary either. Neither may become a gradient.
    r.values = s.values = {XDataValue::integer16(5)};
    no_dictionary.common.extended_data_mut().add_record(r);
    no_dictionary.common.extended_data_mut().add_record(s);
    Hatch one_colour = Hatch::solid();
    one_colour.common.handle = Handle(0x71);
    one_colour.common.extended_data_mut().add_record(r);
    ASSERT_TRUE(doc.add_loaded_entity(EntityType(no_dictionary)));
    ASSERT_TRUE(doc.add_loaded_entity(EntityType(one_colour)));
    recover_roundtrip_gradients(doc);
    for (Handle h : {Handle(0x70), Handle(0x71)}) EXPECT_FALSE(doc.get_entity(h)->get_if<Hatch>()->gradient);
}

TEST(DwgReaderRestore, FingerprintsCoverBinaryModelerDataSortedByHandle) {
    CadDocument doc;
    Solid3D later = Solid3D::make();
    // The higher handle is added first, so the order checked below cannot come from the order of
    // adding.
    later.common.handle = Handle(0x200);
    later.acis_data.sab = {1, 2, 3};
    Region earlier = Region::make();
    earlier.common.handle = Handle(0x100);
    // As long as the other body's data and different in the last byte alone, so the unequal hashes
    // at the end must come from the content, not the length.
    earlier.acis_data.sab = {1, 2, 4};
    Body text_only = Body::make();
    text_only.common.handle = Handle(0x50);
    // Text data without binary data gives no fingerprint. With the lowest handle, this body would
    // come first in the result if it were counted.
    text_only.acis_data.sat = "400 0 1 0\n";
    for (EntityType e : {EntityType(later), EntityType(earlier), EntityType(text_only)})
        ASSERT_TRUE(doc.add_loaded_entity(std::move(e)));

    const auto prints = sab_fingerprints(doc);
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[0].handle, Handle(0x100));
    EXPECT_EQ(prints[1].handle, Handle(0x200));
    EXPECT_EQ(prints[0].length, 3u);
    // The length, as 8 little-endian bytes, goes into the hash before the data.
    const std::byte keyed[] = {std::byte{3}, {}, {}, {}, {}, {}, {}, {}, std::byte{1}, std::byte{2}, std::byte{4}};
    // Both key halves are 0, and the input is 11 bytes: the length 3 in eight bytes, then 1, 2, 4.
    EXPECT_EQ(prints[0].hash, support::hash::siphash13(0, 0, keyed));
    EXPECT_NE(prints[0].hash, prints[1].hash);
}

}  // namespace
