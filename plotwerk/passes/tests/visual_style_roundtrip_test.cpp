/*
 * Checks that the properties a legacy-version file cannot hold go into a style's xrecord and come
 * back unchanged. The tests build a document with one style in memory, run the store step, the
 * restore step or both, and then look at the xrecord's entries or the style's list. No file is
 * written: a legacy read is imitated by cutting the stored list down to the legacy properties. The
 * helpers find the style and its xrecord through one fixed handle, so they expect a document made
 * by `drawing`.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/passes/visual_style_roundtrip.hpp"

namespace plotwerk::passes {
namespace {

constexpr Handle kStyle{0x900};

// A style with its full list: the defaults with a few values and
// operations changed.
VisualStyle full_style() {
    VisualStyle v;
    v.handle = kStyle;
    v.face_modifiers = 1;  // legacy entry 0 keeps its sign
    // The 28 core properties come first and the 30 extended ones after them, giving positions 0 to
    // 57. The order matters, because the markers in the xrecord carry these positions as their
    // index.
    v.stored_properties = v.core_properties();
    const auto extended = v.extended_properties();
    v.stored_properties.insert(v.stored_properties.end(), extended.begin(), extended.end());
    auto& p = v.stored_properties;
    // A core operation is changed but no core value: restoring takes core values from
    // `core_properties()` and just their operations from the xrecord, so a core value changed in
    // this list would not come back.
    p[5].operation = 3;
    // The extended values changed from here on cover a bool, an integer, a real, two colours and a
    // string, so that the value branches of both steps are run.
    p[30].value = false;
    p[37].value = std::int32_t{7};
    p[38].value = 2.5;
    p[40].operation = 2;
    p[41].value = Color::rgb(255, 128, 0);
    p[51].value = Color::index(5);
    p[54].value = std::string("x.tif");
    return v;
}

// Takes the style by value, so what a pass does to the document leaves the caller's style as it
// was.
CadDocument drawing(DxfVersion version, VisualStyle style) {
    CadDocument doc;
    doc.version = version;
    doc.objects.insert_or_assign(style.handle, std::move(style));
    return doc;
}

const VisualStyle& style_of(const CadDocument& doc) { return *doc.get_object(kStyle)->get_if<VisualStyle>(); }

// The static empty list gives the reference something to refer to when the style has no such
// xrecord; a plain local list would be gone on return.
const std::vector<XRecordEntry>& entries_of(const CadDocument& doc) {
    const XRecord* x = doc.xrecord(kStyle, "ACAD_XREC_ROUNDTRIP");
    static const std::vector<XRecordEntry> none;
    return x ? x->entries : none;
}

// The value entry after a marker, or none.
const XRecordValue* after(const std::vector<XRecordEntry>& entries, const std::string& marker) {
    // Comparing `i + 1` keeps the following entry in range and ends the loop at once for an empty
    // list, where `size() - 1` would wrap round.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i)
        if (entries[i].code == 102 && entries[i].value == XRecordValue(marker)) return &entries[i + 1].value;
    return nullptr;
}

TEST(VisualStyleRoundtrip, StoresOnlyForTheLegacyVersions) {
    for (DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1024, DxfVersion::AC1032}) {
        CadDocument doc = drawing(v, full_style());
        EXPECT_FALSE(needs_visual_style_roundtrip(doc));
        // An unchanged object count shows that neither a dictionary nor an xrecord was made.
        const std::size_t objects = doc.objects.size();
        store_visual_style_roundtrip(doc);
        EXPECT_EQ(doc.objects.size(), objects);
    }
    VisualStyle core_only = full_style();
    // The core properties alone are 28 entries, fewer than the 58 the store step asks for, so even
    // an AC1021 drawing gets no xrecord.
    core_only.stored_properties.resize(28);
    CadDocument doc = drawing(DxfVersion::AC1021, core_only);
    EXPECT_FALSE(needs_visual_style_roundtrip(doc));
    store_visual_style_roundtrip(doc);
    EXPECT_TRUE(entries_of(doc).empty());
}

TEST(VisualStyleRoundtrip, StoresPairsOnceAndKeepsOtherEntries) {
    CadDocument doc = drawing(DxfVersion::AC1018, full_style());
    ASSERT_TRUE(needs_visual_style_roundtrip(doc));
    store_visual_style_roundtrip(doc);
    ASSERT_TRUE(style_of(doc).xdictionary_handle);  // linked from the style
    // A copy, because the record's own entries are changed further down and then compared with
    // this state.
    const std::vector<XRecordEntry> first = entries_of(doc);
    // 30 properties (three colours of four entries, the others two) with an
    // operation pair each, then 63 operation pairs.
    EXPECT_EQ(first.size(), 27u * 2 + 3 * 4 + 30 * 2 + 63 * 2);
    // Position 41 holds an RGB colour, so its index is an approximation and its RGB entry is
    // 0x00FF8000, which is 16744448.
    EXPECT_EQ(*after(first, "RTVSPost2010Prop41ColorIndex"), XRecordValue(std::int32_t{Color::rgb(255, 128, 0).approximate_index()}));
    EXPECT_EQ(*after(first, "RTVSPost2010Prop41ColorRGB"), XRecordValue(std::int32_t{255 * 65536 + 128 * 256}));
    EXPECT_EQ(*after(first, "RTVSPost2010Prop51ColorIndex"), XRecordValue(std::int32_t{5}));
    // An index colour stores 0xFF000000 in place of an RGB value; read as a signed 32-bit number
    // that is -16777216.
    EXPECT_EQ(*after(first, "RTVSPost2010Prop51ColorRGB"), XRecordValue(std::int32_t{-16777216}));
    EXPECT_EQ(*after(first, "RTVSPost2010Prop30"), XRecordValue(std::uint8_t{0}));
    EXPECT_EQ(*after(first, "RTVSPost2010Prop38"), XRecordValue(2.5));
    EXPECT_EQ(*after(first, "RTVSPost2010Prop54"), XRecordValue(std::string("x.tif")));
    EXPECT_EQ(*after(first, "RTVSPost2010PropOp40"), XRecordValue(std::int16_t{2}));
    EXPECT_EQ(*after(first, "RTVSPropertyOp5"), XRecordValue(std::int16_t{3}));
    // The list ends at position 57, so the operations 58 to 62 are filled up with 1.
    EXPECT_EQ(*after(first, "RTVSPropertyOp62"), XRecordValue(std::int16_t{1}));

    // Another application's entry before the pairs stays where it is.
    const Handle x = doc.ensure_xrecord(kStyle, "ACAD_XREC_ROUNDTRIP");
    auto& entries = doc.get_object_mut(x)->get_if_mut<XRecord>()->entries;
    entries.insert(entries.begin(), XRecordEntry{1, std::string("mine")});
    const std::size_t objects = doc.objects.size();
    // This store finds 253 entries against 252 fresh ones. The last 252 match and the one before
    // them is no marker, so the record is left alone.
    store_visual_style_roundtrip(doc);
    EXPECT_EQ(doc.objects.size(), objects);
    std::vector<XRecordEntry> expected{XRecordEntry{1, std::string("mine")}};
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(entries_of(doc), expected);
}

TEST(VisualStyleRoundtrip, ALegacyReadGetsTheFullListBack) {
    const VisualStyle original = full_style();
    CadDocument doc = drawing(DxfVersion::AC1018, original);
    // Has to run while the list is still full, since shorter lists are passed over. The restore
    // step in turn takes lists of exactly 24 entries, hence the cut in between.
    store_visual_style_roundtrip(doc);
    VisualStyle& read = *doc.get_object_mut(kStyle)->get_if_mut<VisualStyle>();
    read.stored_properties = original.legacy_properties();  // what the old format kept
    restore_visual_style_roundtrip(doc);
    EXPECT_EQ(style_of(doc).stored_properties, original.stored_properties);
}

TEST(VisualStyleRoundtrip, RestoreReadsOnlyWhatParses) {
    using E = XRecordEntry;
    // `key` and `restored` have defaults, so a case that gives neither uses the exact key and
    // expects the full list.
    struct Case {
        const char* name;
        std::vector<E> entries;
        std::string key = "ACAD_XREC_ROUNDTRIP";
        bool restored = true;
    };
    // The cases that must not restore hold a single pair, so once it is refused nothing has been
    // set and the legacy list has to stay. The lower-case key fails earlier, as the dictionary is
    // searched with an exact comparison.
    const std::vector<Case> cases = {
        {"signed index", {{102, std::string("RTVSPropertyOp+5")}, {70, std::int16_t{4}}}},
        {"negative index", {{102, std::string("RTVSPropertyOp-5")}, {70, std::int16_t{4}}}, "ACAD_XREC_ROUNDTRIP", false},
        {"no index", {{102, std::string("RTVSPropertyOp")}, {70, std::int16_t{4}}}, "ACAD_XREC_ROUNDTRIP", false},
        {"index out of range", {{102, std::string("RTVSPost2010Prop58")}, {90, std::int32_t{1}}}, "ACAD_XREC_ROUNDTRIP", false},
        {"operation of another kind", {{102, std::string("RTVSPropertyOp5")}, {90, std::int32_t{4}}}, "ACAD_XREC_ROUNDTRIP", false},
        {"lower-case key", {{102, std::string("RTVSPropertyOp5")}, {70, std::int16_t{4}}}, "acad_xrec_roundtrip", false},
        {"colour without its index", {{102, std::string("RTVSPost2010Prop41ColorRGB")}, {90, std::int32_t{0x102030}}}},
    };
    for (const Case& c : cases) {
        VisualStyle v;
        v.handle = kStyle;
        v.stored_properties = full_style().legacy_properties();
        const auto legacy = v.stored_properties;
        CadDocument doc = drawing(DxfVersion::AC1018, v);
        // Dictionary, link and xrecord are put together by hand, because the store step would
        // write the proper key and the complete pairs.
        const Handle dict = doc.ensure_extension_dictionary(kStyle);
        // The restore step follows this link and skips a style that lacks it.
        doc.get_object_mut(kStyle)->get_if_mut<VisualStyle>()->xdictionary_handle = dict;
        XRecord x;
        x.handle = Handle(0xA00);
        x.entries = c.entries;
        doc.objects.insert_or_assign(x.handle, x);
        doc.get_object_mut(dict)->get_if_mut<Dictionary>()->add_entry(c.key, x.handle);
        restore_visual_style_roundtrip(doc);
        const auto& got = style_of(doc).stored_properties;
        if (!c.restored) {
            EXPECT_EQ(got, legacy) << c.name;
            continue;
        }
        // One accepted marker is enough to replace the 24 legacy entries with the 58 of the full
        // list; places no marker touched hold their defaults.
        ASSERT_EQ(got.size(), 58u) << c.name;
        if (std::string(c.name) == "signed index") {
            EXPECT_EQ(got[5].operation, 4);
        }
        if (std::string(c.name) == "colour without its index") {
            // Without a ColorIndex marker before it the value 0x102030 is not used, and the colour
            // becomes by-layer.
            EXPECT_EQ(got[41].value, VisualStylePropertyValue(Color::by_layer()));
        }
    }
}

}  // namespace
}  // namespace plotwerk::passes
