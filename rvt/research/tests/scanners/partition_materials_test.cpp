// Material names and appearances, category materials, type layer lists and
// the slab layer step with its layer-band fields.

#include <gtest/gtest.h>

#include <cmath>

#include "rvt/research/partition_compound_structure.hpp"
#include "rvt/research/partition_materials.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/layers.hpp"
#include "rvt/research/partition_schema_mvp/materials.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"

namespace {

using namespace scanner_fixtures;
namespace pm = rvt::research::partition_materials;
namespace pcs = rvt::research::partition_compound_structure;
namespace layers = rvt::research::partition_schema_mvp::layers;
using rvt::InstanceField;

// The fixtures below write these tags into their objects. A scan looks for the tag of the release
// it is given, so 2016 objects scanned as 2024 yield no names.
constexpr std::uint16_t kMaterial2016 = 2187;
constexpr std::uint16_t kMaterial2024 = 2600;

// A 32-bit Material object with its tag at p and its name after two zero words.
Stream& material32(Stream& s, std::size_t p, std::uint32_t id, std::string_view name) {
    // The object begins 43 bytes before its tag, so p must be at least 43.
    s.put<std::uint32_t>(p - 43, 1).put<std::uint32_t>(p - 39, id);
    // The first two words overlap at p - 4. Together they leave three zero bytes at p - 7 and four
    // 0xFF bytes right before the tag, so the order of the writes does not matter here.
    s.put<std::uint32_t>(p - 7, 0xFF000000u).put<std::uint32_t>(p - 4, 0xFFFFFFFFu).put<std::uint16_t>(p, kMaterial2016);
    // The name's count is at p + 10 and its first unit at p + 14; a test that spoils a character
    // relies on that offset.
    s.put<std::uint32_t>(p + 2, 0).put<std::uint32_t>(p + 6, 0).counted_text(p + 10, name);
    return s;
}

// A 64-bit Material object at h with its name after the zero words.
Stream& material64(Stream& s, std::size_t h, std::uint32_t id, std::string_view name) {
    // The id takes eight bytes here, and the tag is 75 bytes into the object. From the tag on the
    // layout is that of the 32-bit object: two zero words, then the name's count 10 bytes after
    // the tag.
    s.put<std::uint32_t>(h, 1).put<std::uint64_t>(h + 4, id).put<std::uint16_t>(h + 75, kMaterial2024);
    s.put<std::uint32_t>(h + 77, 0).put<std::uint32_t>(h + 81, 0).counted_text(h + 85, name);
    return s;
}

// The 2014 to 2018 shading block (two pattern slots) with its colour at c.
Stream& shading32(Stream& s, std::size_t c, float transparency, std::array<std::uint8_t, 3> rgb, std::int32_t shininess) {
    // Positions are relative to the colour, so c must be at least 24. The transparency comes
    // first, and the two pattern slots are the pairs of 0xFFFFFFFF and 0 between c - 16 and c.
    s.put<float>(c - 24, transparency).put<float>(c - 20, 0.5f);
    s.put<std::uint32_t>(c - 16, 0xFFFFFFFF).put<std::uint32_t>(c - 12, 0).put<std::uint32_t>(c - 8, 0xFFFFFFFF).put<std::uint32_t>(c - 4, 0);
    s.put<std::uint8_t>(c, rgb[0]).put<std::uint8_t>(c + 1, rgb[1]).put<std::uint8_t>(c + 2, rgb[2]).put<std::uint8_t>(c + 3, 0);
    return s.put<std::int32_t>(c + 4, shininess);
}

TEST(MaterialNames, CountedUnits) {
    Stream s;
    s.counted_text(0, std::string(256, 'a'));
    // The units start at 4, after the count word. All 256 are read, while a length of 257, one
    // more than was written, and a length of 0 give no name.
    EXPECT_TRUE(pm::utf16_name(s.bytes(), 4, 256));
    EXPECT_FALSE(pm::utf16_name(s.bytes(), 4, 257));
    EXPECT_FALSE(pm::utf16_name(s.bytes(), 4, 0));
    // Byte 6 is the second unit, so the "b" of "abc" becomes a control character, a noncharacter
    // or a lone surrogate in turn. One such unit refuses the whole name.
    for (std::uint16_t bad : {0x1Fu, 0xFFFEu, 0xD800u}) {
        Stream t;
        t.counted_text(0, "abc").put<std::uint16_t>(6, bad);
        EXPECT_FALSE(pm::utf16_name(t.bytes(), 4, 3)) << bad;
    }
    // The first count that reads wins; the search resumed after it finds no second.
    Stream two;
    // "ab" has its count at 73 and ends at 81; "c" has its count at 81 and ends at 87. Measured
    // back from 87, only the count 1 agrees with its distance to the end, so resuming at 2 finds
    // nothing before the floor of 73.
    two.resize(73).counted_text(73, "ab").counted_text(81, "c");
    const auto first = pm::terminated_name(two.bytes(), 87, 73, 1, 256);
    EXPECT_EQ(first->text, "c");
    EXPECT_FALSE(pm::terminated_name(two.bytes(), 87, 73, first->count + 1, 256));
}

// Being found and being named are separate results. An id whose object is seen counts as found,
// but it gets a name only if the copies agree on it and no other id bears the same one.
TEST(MaterialNames, ThirtyTwoBitScan) {
    Stream a;
    material32(a, 100, 500, "Gypsum");
    material32(a, 300, 501, "Oak");
    material32(a, 500, 502, "Same");
    material32(a, 700, 503, "Same");
    material32(a, 900, 504, "First");
    a.resize(1100);
    Stream b;
    material32(b, 100, 500, "Gypsum");
    material32(b, 300, 504, "Second");
    b.resize(400);
    auto f = file_of({{"Partitions/1", a.bytes()}, {"Partitions/2", b.bytes()}});
    // 500 has the same name in both partitions and keeps it. 502 and 503 share "Same", and 504 is
    // "First" in one partition and "Second" in the other, so these three are found without a name.
    // 505 has no object at all.
    const auto found = pm::scan_materials_32(f, 2016, {500, 501, 502, 503, 504, 505});
    EXPECT_EQ(found.found, (std::set<std::uint32_t>{500, 501, 502, 503, 504}));
    EXPECT_EQ(found.names, (pm::MaterialNames{{500, "Gypsum"}, {501, "Oak"}}));
    EXPECT_TRUE(pm::scan_materials_32(f, 2016, {}).names.empty());
    EXPECT_TRUE(pm::scan_materials_32(f, 2024, {500}).names.empty());
    // A private-use name is refused by the first rule; a later rule may still name it.
    Stream pua;
    // Byte 114 is the only unit of "x", so the name directly after the tag becomes the private-use
    // character.
    material32(pua, 100, 600, "x").put<std::uint16_t>(114, 0xE000);
    // The second chance: a marker word, a zero word and a counted text further on in the same
    // object, from which 600 still gets the name "Steel".
    pua.put<std::uint32_t>(200, 0xFFF0B90D).put<std::uint32_t>(204, 0).counted_text(208, "Steel").resize(300);
    auto g = file_of({{"Partitions/1", pua.bytes()}});
    EXPECT_EQ(pm::scan_materials_32(g, 2016, {600}).names, (pm::MaterialNames{{600, "Steel"}}));
}

TEST(MaterialNames, SixtyFourBitScanAndMemo) {
    Stream s;
    material64(s, 0, 700, "Glass");
    material64(s, 300, 701, "Brick");
    s.resize(600);
    auto f = file_of({{"Partitions/1", s.bytes()}});
    const std::set<std::uint32_t> wanted{700, 701};
    EXPECT_EQ(pm::scan_material_names(f, 2024, wanted), (pm::MaterialNames{{700, "Glass"}, {701, "Brick"}}));
    // The same bytes and ids give nothing under 2023, as the release decides what is looked for.
    EXPECT_TRUE(pm::scan_material_names(f, 2023, wanted).empty());
    EXPECT_TRUE(pm::scan_material_names(f, 2024, {}).empty());
    // A kept result of another set under this set's key is never returned.
    using Kept = pm::KeptScan<pm::MaterialNames>;
    // The slot is the right one for 2025 and these ids, but the kept entry records the set {1, 2}.
    // The scan has to compare that set with the wanted one, or "Wrong" would come back.
    f.memos().keep(pm::kMaterialNames, pm::scan_slot(2025, wanted), std::make_shared<const Kept>(Kept{{1, 2}, {{700, "Wrong"}}}));
    EXPECT_TRUE(pm::scan_material_names(f, 2025, wanted).empty());  // 2025 has another Material tag
    // Here the recorded set matches. Reading the bytes again would give "Glass", so getting "Kept"
    // shows that the answer came from the memo.
    f.memos().keep(pm::kMaterialNames, pm::scan_slot(2024, wanted), std::make_shared<const Kept>(Kept{wanted, {{700, "Kept"}}}));
    EXPECT_EQ(pm::scan_material_names(f, 2024, wanted).at(700), "Kept");
}

// Each shading block belongs to the Material object that precedes it in the stream. The colour is
// packed as red + 256 * green + 65536 * blue, so {10, 20, 30} becomes 1971210.
TEST(MaterialAppearances, ShadingBlocks) {
    Stream s;
    material32(s, 100, 500, "Gypsum");
    shading32(s, 300, 0.0f, {10, 20, 30}, 64);
    material32(s, 500, 501, "Glass");
    shading32(s, 700, 1.0f, {1, 2, 3}, 8);
    material32(s, 900, 502, "Bad");
    shading32(s, 1100, 1.5f, {1, 2, 3}, 8);
    s.resize(1300);
    auto f = file_of({{"Partitions/1", s.bytes()}});
    const auto a = pm::scan_material_appearances(f, 2016, {500, 501, 502});
    // A transparency of 1.0 is still accepted, while the 1.5 of material 502 is out of range and
    // drops its whole appearance, colour and shininess included.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a.at(500), (pm::MaterialAppearance{0.0f, 64, 10 + 256 * 20 + 65536 * 30}));
    EXPECT_EQ(a.at(501).transparency, 1.0f);
    EXPECT_TRUE(pm::scan_material_appearances_2023(f, kMaterial2016, 4, 0, {500}).empty());  // the same blocks need four slots on 2019
    EXPECT_TRUE(pm::scan_material_appearances(f, 2016, {}).empty());

    Stream wide;
    // The zero fill must come first, since it covers the whole 400 bytes and would wipe the object
    // and the shading values written after it.
    wide.fill(0, 400, std::byte{0});
    material64(wide, 0, 700, "Glass");
    const std::size_t F = 200;
    // Eight 0xFF bytes open this form. The transparency is at F + 8 and the colour at F + 32, 24
    // bytes apart as in the 32-bit block, and the shininess again follows 4 bytes after the
    // colour.
    wide.fill(F, 8, std::byte{0xFF}).put<float>(F + 8, 0.25f).put<float>(F + 12, 0.5f);
    wide.put<std::uint8_t>(F + 32, 9).put<std::uint8_t>(F + 33, 8).put<std::uint8_t>(F + 34, 7).put<std::int32_t>(F + 36, 12);
    auto g = file_of({{"Partitions/1", wide.bytes()}});
    EXPECT_EQ(pm::scan_material_appearances(g, 2024, {700}).at(700), (pm::MaterialAppearance{0.25f, 12, 9 + 256 * 8 + 65536 * 7}));
}

TEST(CategoryMaterials, ObjectStyles) {
    // Writes one entry of 28 bytes at o. The category is its first word and the material its last;
    // the fixed words between them are the same in every entry, and the word at o + 12 is not set.
    auto entry = [](Stream& s, std::size_t o, std::int32_t category, std::uint32_t material) {
        s.put<std::int32_t>(o, category).put<std::uint32_t>(o + 4, 0xFFFFFFFF).put<std::uint32_t>(o + 8, 2);
        s.put<std::uint32_t>(o + 16, 0).put<std::uint32_t>(o + 20, 0xFFD23936).put<std::uint32_t>(o + 24, material);
    };
    Stream s;
    entry(s, 0, -2000032, 500);
    entry(s, 100, -2000038, 600);
    entry(s, 200, -2000038, 601);
    s.resize(300);
    auto f = file_of({{"Partitions/1", s.bytes()}});
    // The category has one entry, so its material is the answer. A category with two different
    // materials, or with no entry, gives none.
    EXPECT_EQ(pm::scan_category_material(f, 2016, -2000032), 500u);
    EXPECT_FALSE(pm::scan_category_material(f, 2016, -2000038));  // two materials: no answer
    EXPECT_FALSE(pm::scan_category_material(f, 2016, -2000035));
}

// A type's element data header with its layer list after a tagged prefix.
Stream& layer_list(Stream& s, std::size_t h, std::uint32_t release, std::uint32_t type,
                   const std::vector<std::tuple<double, std::optional<std::uint32_t>, std::uint32_t>>& layers,
                   std::uint16_t tag, std::optional<std::uint32_t> count = std::nullopt) {
    const bool wide = release >= 2024;
    // Size of one layer record: 29 bytes up to 2023, 37 for 2024 and 2025, and 41 from 2026 on.
    const std::size_t stride = release <= 2023 ? 29 : release <= 2025 ? 37 : 41;
    s.header(h, release, type);
    // The count sits 40 bytes into the body, which follows an 18-byte header. Tests that call the
    // list reader directly skip those 18 bytes with subspan.
    const std::size_t c = h + 18 + 40;
    s.put<std::uint32_t>(c - 6, 0xFFFFFFFF).put<std::uint16_t>(c - 2, tag);
    // An explicit count replaces the true one, so a case can claim 33 layers while only one is
    // written.
    s.put<std::uint32_t>(c, count.value_or(static_cast<std::uint32_t>(layers.size())));
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const auto& [width, material, function] = layers[i];
        // Records follow the 4-byte count without gaps. With h = 0 and release 2016 the count is
        // at 58, the first layer at 62 and the second at 62 + 29 = 91.
        const std::size_t r = c + 4 + i * stride;
        s.put<double>(r, width);
        if (wide) {
            // The wide record has the material before the function and uses eight bytes for it;
            // the narrow one below has the function first. In both, a layer without a material
            // holds all ones.
            s.put<std::uint64_t>(r + 8, material ? *material : UINT64_MAX).put<std::uint64_t>(r + 16, UINT64_MAX).put<std::uint32_t>(r + 24, function);
        } else {
            s.put<std::uint32_t>(r + 8, function).put<std::uint32_t>(r + 16, material ? *material : 0xFFFFFFFF).put<std::uint32_t>(r + 20, 0xFFFFFFFF);
        }
    }
    return s.resize(c + 4 + layers.size() * stride + 8);
}

TEST(TypeLayers, ListRules) {
    using L = std::vector<std::tuple<double, std::optional<std::uint32_t>, std::uint32_t>>;
    // Only material 500 is known to the reader, so a layer that refers to another id makes the
    // list unreadable, whereas a layer with no material is fine.
    auto read = [](std::uint32_t release, const L& layers, std::uint16_t tag, std::optional<std::uint32_t> count = std::nullopt) {
        Stream s;
        layer_list(s, 0, release, 77, layers, tag, count);
        return pcs::layer_list_in(std::span(s.bytes()).subspan(18), release, {500}, {});
    };
    const auto two = read(2024, {{0.0417, 500, 4}, {0.5, std::nullopt, 1}}, 4262);
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, (std::vector<pcs::CompoundLayer>{{500, 0.0417, 4}, {std::nullopt, 0.5, 1}}));
    // Each case breaks or touches one rule. A width of 0 is allowed for function 100 but not for
    // function 1, and the upper limit on the width excludes 10 itself, as 9.999 still reads.
    const struct {
        const char* what;
        L layers;
        std::optional<std::uint32_t> count;
        bool read;
    } cases[] = {
        {"a count of 0", {{0.5, std::nullopt, 1}}, 0, false},
        {"a count of 33", {{0.5, std::nullopt, 1}}, 33, false},
        {"width 0 for function 100", {{0, std::nullopt, 100}}, {}, true},
        {"width 0 for function 1", {{0, std::nullopt, 1}}, {}, false},
        {"width 10", {{10, std::nullopt, 1}}, {}, false},
        {"width 9.999", {{9.999, std::nullopt, 1}}, {}, true},
        {"a material outside the set", {{0.5, 9, 1}}, {}, false},
        {"function 6", {{0.5, std::nullopt, 6}}, {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(read(2016, c.layers, 3590, c.count).has_value(), c.read) << c.what;
    EXPECT_FALSE(read(2016, {{0.5, std::nullopt, 1}}, 3591));  // another release's tag

    // The named prefix: a short printable text and a zero word before the count.
    Stream named;
    layer_list(named, 0, 2025, 77, {{0.25, std::nullopt, 1}}, 0);
    const std::size_t c = 18 + 40;
    // The zero word and the last "-" overwrite all six bytes of the tagged prefix. What remains is
    // the count 3 at c - 14, the text "---" up to c - 4 and the zero word before the layer count.
    named.put<std::uint32_t>(c - 4, 0).put<std::uint32_t>(c - 14, 3).put<std::uint16_t>(c - 10, '-').put<std::uint16_t>(c - 8, '-').put<std::uint16_t>(c - 6, '-');
    EXPECT_TRUE(pcs::layer_list_in(std::span(named.bytes()).subspan(18), 2025, {}, {}));
    // The middle "-" becomes a tab, which is not printable, so the prefix no longer counts and the
    // list is refused.
    named.put<std::uint16_t>(c - 8, 0x09);
    EXPECT_FALSE(pcs::layer_list_in(std::span(named.bytes()).subspan(18), 2025, {}, {}));
}

TEST(TypeLayers, CopiesAcrossPartitions) {
    auto stream = [](std::uint32_t release, std::uint16_t tag, double width) {
        Stream s;
        return layer_list(s, 0, release, 77, {{width, std::nullopt, 1}}, tag).bytes();
    };
    // The partitions are passed with 12 first. The source is still "Partitions/3" and the list {3,
    // 12}, so the order is by number: neither the order given nor that of the text, in which "12"
    // precedes "3".
    auto f = file_of({{"Partitions/12", stream(2016, 3590, 0.5)}, {"Partitions/3", stream(2016, 3590, 0.5)}}, true);
    const auto r = pcs::scan_type_layers(f, 2016, {77}, {}, {});
    ASSERT_EQ(r->size(), 1u);
    const auto* v = source_of(f, 77, "type_layers");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->stream, "Partitions/3");
    EXPECT_EQ(v->partitions, (std::vector<std::uint32_t>{3, 12}));
    EXPECT_EQ(v->kind, 1);
    // Copies that disagree, here 0.5 against 0.25, give the type no layers at all instead of
    // letting one partition win.
    auto g = file_of({{"Partitions/3", stream(2019, 3895, 0.5)}, {"Partitions/4", stream(2019, 3895, 0.25)}});
    EXPECT_TRUE(pcs::scan_type_layers(g, 2019, {77}, {}, {})->empty());
    // Releases outside the supported range give an empty result even for a type that is present.
    for (std::uint32_t release : {2007u, 2028u}) EXPECT_TRUE(pcs::scan_type_layers(g, release, {77}, {}, {})->empty());
}

TEST(LayerBands, FieldAndReaders) {
    // Four layers make three bands, because the one of width 0 is left out. 500 has a name and an
    // appearance, 501 only a name and 502 neither, which covers the fallbacks of the field.
    const std::vector<pcs::CompoundLayer> type{{500, 0.0417, 4}, {std::nullopt, 0, 100}, {501, 0.5, 1}, {502, 0.1, 1}};
    const auto field = layers::layer_bands_field(type, {{500, pm::MaterialAppearance{0.5f, 3, 0x030201}}}, {{500, "Paint"}, {501, "Concrete"}});
    ASSERT_EQ(field.list.size(), 3u);
    EXPECT_EQ(field.list[0].list.size(), 4u);
    // A missing colour is stored as -1 in the band's second item. Reading the field back turns it
    // into an empty colour, with a transparency of 0.
    EXPECT_EQ(field.list[1].list[1].value, static_cast<std::uint64_t>(std::int64_t{-1}));
    const auto bands = layers::layer_bands_from_field(field);
    ASSERT_TRUE(bands);
    EXPECT_EQ((*bands)[0], (layers::LayerBand{"Paint", 0x030201u, 0.0417, 0.5}));
    EXPECT_EQ((*bands)[1], (layers::LayerBand{"Concrete", std::nullopt, 0.5, 0.0}));
    EXPECT_EQ((*bands)[2], (layers::LayerBand{std::nullopt, std::nullopt, 0.1, 0.0}));

    auto f8 = [](double v) { return InstanceField::floating(v, 8); };
    // Three malformed fields: no bands at all, a band with too few items, and a band of three
    // numbers. None may be read as a partial result.
    EXPECT_FALSE(layers::layer_bands_from_field(InstanceField::list_of({})));
    EXPECT_FALSE(layers::layer_bands_from_field(InstanceField::list_of({InstanceField::list_of({f8(1), f8(2)})})));
    EXPECT_FALSE(layers::layer_bands_from_field(InstanceField::list_of({InstanceField::list_of({f8(1), f8(2), f8(3)})})));

    // An empty slab list stands next to complete wall fields. The wall is what gets read, so the
    // result is not stacked.
    std::vector<std::pair<std::string, InstanceField>> fields{{"m_slab_layers", InstanceField::list_of({})},
                                                              {"m_wall_exterior_x", f8(0)},
                                                              {"m_wall_exterior_y", f8(-1)},
                                                              {"m_wall_layers", field}};
    const auto wall = layers::element_layers_from_fields(fields);
    ASSERT_TRUE(wall);
    EXPECT_FALSE(wall->stacked);
    EXPECT_EQ(wall->exterior_y, -1);
    // Index 2 is m_wall_exterior_y. Without it the wall's direction is incomplete and nothing is
    // returned, bands or not.
    fields.erase(fields.begin() + 2);
    EXPECT_FALSE(layers::element_layers_from_fields(fields));
}

rvt::DecodedElement slab(std::string cls, std::uint32_t id, std::uint32_t type, double height) {
    rvt::DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    // The type id goes in the upper 32 bits of the reference, 70 becoming 70 * 2^32. It has to be
    // widened before the shift, because shifting a 32-bit value by 32 is undefined.
    e.fields.emplace_back("m_type_id", InstanceField::reference(std::uint64_t{type} << 32));
    e.fields.emplace_back("m_bboxHeight", InstanceField::floating(height, 8));
    return e;
}

// Returns a pointer into e.fields, or null if no field has that name. It is valid only until a
// field is added, so look fields up after the layers have been attached.
const InstanceField* field_named(const rvt::DecodedElement& e, std::string_view name) {
    for (const auto& [n, v] : e.fields)
        if (n == name) return &v;
    return nullptr;
}

// An element gets its type's layers only if its own height equals their sum. Type 70 adds up to
// 0.0417 + 0.03 + 0.4 = 0.4717 and type 71 to 0.0417 + 0 + 0.5 = 0.5417, the heights given to the
// ceiling and the first floor.
TEST(SlabLayers, AttachToFloorsRoofsAndCeilings) {
    Stream s;
    material32(s, 100, 500, "Gypsum");
    material32(s, 300, 501, "Paint");
    material32(s, 500, 502, "Concrete");
    layer_list(s, 600, 2016, 70, {{0.0417, 500, 4}, {0.03, 501, 5}, {0.4, 502, 1}}, 3590);
    layer_list(s, 900, 2016, 71, {{0.0417, 501, 4}, {0, std::nullopt, 100}, {0.5, 502, 1}}, 3590);
    auto f = file_of({{"Partitions/1", s.bytes()}, {"Global/ElemTable", elem_table({70, 71, 500, 501, 502, 800, 801, 802, 803})}});
    auto ceiling = slab("Ceiling", 800, 70, 0.4717);
    auto floor = slab("Floor", 801, 71, 0.5417);
    auto thick = slab("Floor", 802, 71, 0.6);
    auto sloped = slab("Roof", 803, 71, 0.5417);
    // The six fields that mark the roof as sloped. With the type and the height from slab() they
    // make 8, so the count checked below shows that nothing was added, although the height fits
    // its type.
    for (const char* n : {"m_roof_type_thickness", "m_roof_slope_edge_start_x", "m_roof_slope_edge_start_y", "m_roof_slope_edge_end_x",
                          "m_roof_slope_edge_end_y", "m_roof_slope_angle"})
        sloped.fields.emplace_back(n, InstanceField::floating(1, 8));
    // Takes pointers and adds the new fields to the elements in place.
    layers::attach_slab_layers(f, 2016, {&ceiling, &floor, &thick, &sloped});

    // The finish lists the layers with functions 4 and 5, each name followed by a semicolon.
    // "Concrete" has function 1 and is not part of it.
    EXPECT_EQ(field_named(ceiling, "m_covering_finish")->text, "Gypsum;Paint;");
    EXPECT_TRUE(field_named(ceiling, "m_slab_layers"));
    EXPECT_FALSE(field_named(ceiling, "m_slab_type_thickness"));
    EXPECT_NEAR(field_named(floor, "m_slab_type_thickness")->number, 0.5417, 1e-12);
    // Two and not three: the layer of width 0 is not counted and gets no band.
    EXPECT_EQ(field_named(floor, "m_slab_type_layer_count")->value, 2u);
    EXPECT_EQ(field_named(floor, "m_slab_layers")->list.size(), 2u);
    // At 0.6 the height differs from the type's 0.5417. The thickness describes the type and is
    // still attached, but bands that do not fill the element are not.
    EXPECT_TRUE(field_named(thick, "m_slab_type_thickness"));
    EXPECT_FALSE(field_named(thick, "m_slab_layers"));
    EXPECT_EQ(sloped.fields.size(), 8u);  // a sloped roof is left alone
    const auto read = layers::element_layers_from_fields(floor.fields);
    ASSERT_TRUE(read && read->stacked);
    EXPECT_EQ(read->bands[1].name, "Concrete");
}

}  // namespace

namespace {

namespace mat = rvt::research::partition_schema_mvp::materials;
using rvt::DecodedElement;
using NameBucket = rvt::research::partition_name_candidates::NameBucket;

// Renders text, integer and float fields as "name=value" in field order and skips the other kinds.
// Floats go through std::to_string and so have six decimals: 0.25 reads "0.250000".
std::vector<std::string> field_texts(const DecodedElement& e) {
    std::vector<std::string> out;
    for (const auto& [n, v] : e.fields)
        if (v.kind == InstanceField::Kind::Text) out.push_back(n + "=" + v.text);
        else if (v.kind == InstanceField::Kind::Integer) out.push_back(n + "=" + std::to_string(v.value));
        else if (v.kind == InstanceField::Kind::Float) out.push_back(n + "=" + std::to_string(v.number));
    return out;
}

TEST(MaterialElements, FromRecordsAndFromNames) {
    using S = std::vector<std::string>;
    const pm::MaterialNames names{{10, "Glass"}, {12, "Oak"}};
    const pm::Appearances looks{{10, {0.25f, 64, 0x302010u}}, {11, {0.5f, 0, 0xFFu}}};
    // A record needs a name to become an element, so 11 is dropped despite its appearance. 12 has
    // a name but no appearance and gets neither colour nor transparency.
    const auto made = mat::materials_from_records({10, 11, 12}, names, looks);
    ASSERT_EQ(made.size(), 2u);  // 11 has no name
    EXPECT_EQ(made[0].class_name, "Material");
    EXPECT_EQ(made[0].id, 10u);
    EXPECT_EQ(field_texts(made[0]), (S{"m_name=Glass", "m_color=" + std::to_string(0x302010), "m_transparency=0.250000",
                                       "m_source=partition_materials"}));
    EXPECT_EQ(made[0].fields[1].second.width, 4u);
    EXPECT_EQ(field_texts(made[1]), (S{"m_name=Oak", "m_source=partition_materials"}));
    EXPECT_EQ(made[1].provenance.decoder, "partition_materials::material_record");
    EXPECT_FLOAT_EQ(made[1].provenance.confidence, 0.9f);

    // The set sorts by bucket and then by text, which fixes the order of the results. Rejected are
    // names with "Default" or "Generic", a text as short as "ab", a file path and anything from
    // another bucket.
    const std::set<std::pair<NameBucket, std::string>> candidates{
        {NameBucket::Material, "Concrete"},     {NameBucket::Material, "  Brick  "},        {NameBucket::Material, "Default Wall"},
        {NameBucket::Material, "Generic Material"}, {NameBucket::Material, "ab"},          {NameBucket::Material, "mats/brick.png"},
        {NameBucket::Room, "Kitchen"},          {NameBucket::Material, "Gypsum Board"}};
    const auto named = mat::materials_from_names(candidates);
    S accepted;
    for (const auto& e : named) accepted.push_back(e.fields[0].second.text);
    // The surrounding spaces of "  Brick  " are kept in the element's name; a leading space also
    // sorts it first.
    EXPECT_EQ(accepted, (S{"  Brick  ", "Concrete", "Gypsum Board"}));
    ASSERT_EQ(named.size(), 3u);
    // A bare name has no element id and no place in a stream. The offset is its index among the
    // accepted names: 2 for "Gypsum Board", although two rejected names sort before it.
    EXPECT_FALSE(named[2].id);
    EXPECT_EQ(named[2].offset, 2u);
    EXPECT_EQ(named[2].end, 2u);
    EXPECT_EQ(named[2].provenance.offset, 2u);
    EXPECT_EQ(named[2].provenance.decoder, "partition_schema_mvp::material_name");
    EXPECT_EQ(field_texts(named[2]), (S{"m_name=Gypsum Board", "m_source=partition_schema_mvp"}));
}

TEST(MaterialElements, InstanceParametersNameKnownMaterials) {
    namespace ngf = native_graph_fixture;
    Stream s;
    material64(s, 0, 700, "Glass");
    material64(s, 300, 701, "Brick");
    s.resize(600);
    auto file = partition_fixture::open_file({.year = 2024, .declared = {700, 701}, .partitions = {{"Partitions/1", s.bytes()}}});
    // Builds a record of two objects. The link from offset 8 of the FamilyInstance leads to the
    // FamilyParams with the parameter list, so the materials can be reached only by following
    // m_pInstParams.
    const auto instance = [](std::uint64_t self, std::vector<std::int64_t> materials) {
        std::vector<ngf::Fv> params;
        for (const auto m : materials) params.push_back(ngf::obj({{"m_elemId", ngf::id(m)}}));
        return ngf::record(self, "FamilyInstance",
                           {ngf::object("FamilyInstance", {{"m_pInstParams", ngf::obj({{"offset", ngf::u(8)}})}}),
                            ngf::object("FamilyParams", {{"m_params", ngf::list(std::move(params))}})},
                           {{.source = 0, .offset = 8, .target = 1}});
    };
    ngf::FakeWalk walk;
    // 702 has no Material object in the file and therefore no name. Instance 1 also repeats 701,
    // and instance 2 refers to 702 alone.
    walk.records = {instance(1, {701, 702, 701, 700}), instance(2, {702}), instance(3, {700})};
    const auto typed = [](std::uint32_t id, std::uint32_t type) {
        DecodedElement e;
        e.class_name = "Column";
        e.id = id;
        e.fields.emplace_back("m_type_id", rvt::research::partition_schema_mvp::element_ref(type));
        return e;
    };
    std::vector<DecodedElement> columns{typed(1, 50), typed(2, 50)};
    std::vector<DecodedElement> others{typed(3, 51), typed(4, 52)};
    std::array<std::vector<DecodedElement>*, 2> groups{&columns, &others};

    // No element has type 60, so the function returns before it walks the records at all.
    EXPECT_TRUE(mat::instance_parameter_material_names(file, 2024, {60}, groups, walk.walk()).empty());
    EXPECT_EQ(walk.walks, 0);

    const auto found = mat::instance_parameter_material_names(file, 2024, {50, 51}, groups, walk.walk());
    // The repeated 701 gives "Brick" once and the unknown 702 gives nothing, so instance 2 has no
    // entry instead of an empty one.
    EXPECT_EQ(found, (mat::ElementMaterialNames{{1, {"Brick", "Glass"}}, {3, {"Glass"}}}));
    // Both groups are served by a single walk, which asks only for elements of the wanted types.
    // Element 4 has type 52 and is left out.
    ASSERT_EQ(walk.asked.size(), 1u);
    EXPECT_EQ(walk.asked[0], (std::set<std::uint64_t>{1, 2, 3}));
    // If the walk fails, the result is empty even though the types match.
    walk.fail = true;
    EXPECT_TRUE(mat::instance_parameter_material_names(file, 2024, {50}, groups, walk.walk()).empty());
}

}  // namespace
