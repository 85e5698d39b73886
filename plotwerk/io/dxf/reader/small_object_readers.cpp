// Groups, image definitions with their reactors, raster variables, spatial
// filters and the small objects: book colours, scales, multiline styles,
// wipeout and dictionary variables, draw-order tables.

#include <algorithm>

#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::reader {

using tables::read_record_pairs;
using tables::record_handle;
using tables::set_if;
using tables::switch_value;

namespace {

// Handle (5) and owner (330, the last valid one wins) of the records that
// read nothing else of the common groups.
template <typename R>
bool take_identity(R& r, const DxfCodePair& p) {
    // A 5 or 330 counts as taken even when its text gives no handle, so a caller that returns on
    // true does not see these codes in its own switch.
    if (p.code == 5) set_if(r.handle, record_handle(p));
    else if (p.code == 330) set_if(r.owner_handle, record_handle(p));
    else return false;
    return true;
}

// A pixel count: the whole part of a double, negative values and NaN 0.
std::optional<double> pixel_count(const DxfCodePair& p) {
    // The trip through 32 bits drops the fraction before the count goes back to the double that
    // the size holds: 640.7 becomes 640 and -3 becomes 0. Text that is no number gives nothing, so
    // that the caller can keep what it has.
    if (auto v = p.as_double()) return static_cast<double>(support::saturating_cast<std::uint32_t>(*v));
    return std::nullopt;
}

// Each field takes one bit: 272 is 256 + 16 and sets both square caps. The bits 4, 8 and 128 have
// no field here and are dropped.
MLineStyleFlags mline_style_flags(std::uint16_t bits) noexcept {
    MLineStyleFlags f;
    f.fill_on = (bits & 1) != 0;
    f.display_miters = (bits & 2) != 0;
    f.start_square_cap = (bits & 16) != 0;
    f.start_inner_arcs = (bits & 32) != 0;
    f.start_round_cap = (bits & 64) != 0;
    f.end_square_cap = (bits & 256) != 0;
    f.end_inner_arcs = (bits & 512) != 0;
    f.end_round_cap = (bits & 1024) != 0;
    return f;
}

}  // namespace

// The callback sees the record's pairs one at a time and fills the group as they come, so the
// entity handles keep the order of the file, and a handle given twice is listed twice.
DxfResult<Group> read_group(DxfStreamReader& stream) {
    Group g;
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (take_identity(g, p)) return {};
        switch (p.code) {
        case 300: g.description = std::move(p.value); break;
        case 340:
            // A 340 that gives no handle adds nothing, so the list can be shorter than the number
            // of 340 groups.
            if (auto h = record_handle(p)) g.entities.push_back(*h);
            break;
        case 70: set_if(g.unnamed, switch_value(p)); break;
        case 71: set_if(g.selectable, switch_value(p)); break;
        default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return g;
}

DxfResult<ImageDefinition> read_image_definition(DxfStreamReader& stream) {
    ImageDefinition d;
    // Set before the pairs are read, so that a record without 11, 21 or 280 ends with a pixel size
    // of 0 by 0 and not loaded, whatever a new ImageDefinition starts with.
    d.default_pixel_size = {0, 0};
    d.loaded = false;
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (take_identity(d, p)) return {};
        switch (p.code) {
        case 1: d.file_name = std::move(p.value); break;
        case 10: set_if(d.size_in_pixels.x, pixel_count(p)); break;
        case 20: set_if(d.size_in_pixels.y, pixel_count(p)); break;
        case 11: set_if(d.default_pixel_size.x, p.as_double()); break;
        case 21: set_if(d.default_pixel_size.y, p.as_double()); break;
        case 280: set_if(d.loaded, switch_value(p)); break;
        case 90: set_if(d.class_version, p.as_i32()); break;
        case 281:
            // The raw number goes through the definition's own mapping; a 281 that is no 16-bit
            // number leaves the unit as it was.
            if (auto v = p.as_i16()) d.resolution_units = ImageDefinition::resolution_units_of(*v);
            break;
        default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return d;
}

DxfResult<ImageDefinitionReactor> read_image_definition_reactor(DxfStreamReader& stream) {
    ImageDefinitionReactor r;
    // No group below changes the version, so a reactor that was read has version 0.
    r.class_version = 0;
    auto read = read_record_pairs(stream, [&](const DxfCodePair& p) -> DxfResult<void> {
        // The result can be dropped: a pair that is neither handle nor owner has no other case in
        // this record.
        take_identity(r, p);
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return r;
}

DxfResult<RasterVariables> read_raster_variables(DxfStreamReader& stream) {
    RasterVariables v;
    auto read = read_record_pairs(stream, [&](const DxfCodePair& p) -> DxfResult<void> {
        if (take_identity(v, p)) return {};
        switch (p.code) {
        case 90: set_if(v.class_version, p.as_i32()); break;
        case 70: set_if(v.image_frame, p.as_i16()); break;
        case 71: set_if(v.image_quality, p.as_i16()); break;
        case 72: set_if(v.units, p.as_i16()); break;
        default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return v;
}

// The meaning of a 40 depends on what came before it: it is the front clip distance or the next
// value of the two matrices. The values are therefore gathered in file order and put into the
// matrices only after the last pair.
DxfResult<SpatialFilter> read_spatial_filter(DxfStreamReader& stream) {
    static constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SpatialFilter f;
    f.display_boundary = true;
    // Both transforms start as the identity, so a record with too few matrix values still ends
    // with whole matrices.
    f.inverse_block_transform.assign(std::begin(kIdentity), std::end(kIdentity));
    f.clip_transform = f.inverse_block_transform;
    std::optional<double> pending_x;
    std::vector<double> values;  // the 40 groups after the front clip distance
    bool front_taken = false;
    auto read = read_record_pairs(stream, [&](const DxfCodePair& p) -> DxfResult<void> {
        if (take_identity(f, p)) return {};
        // Parsed once for the cases that take a double; 71 and 72 read the pair in their own way.
        const std::optional<double> d = p.as_double();
        switch (p.code) {
        case 10:
            // The x waits for its 20. A second 10 before that replaces it.
            if (d) pending_x = *d;
            break;
        case 20:
            // A boundary point needs both halves: 10 with 1 and then 20 with 2 add the point 1, 2,
            // while a 20 without a waiting x adds nothing.
            if (d && pending_x) f.boundary.push_back({*pending_x, *d});
            // The x is used up here; otherwise a second 20 would make another point with it. A 20
            // that is no number leaves it waiting.
            if (d) pending_x.reset();
            break;
        case 11: set_if(f.origin.x, d); break;
        case 21: set_if(f.origin.y, d); break;
        case 31: set_if(f.origin.z, d); break;
        case 210: set_if(f.normal.x, d); break;
        case 220: set_if(f.normal.y, d); break;
        case 230: set_if(f.normal.z, d); break;
        case 71: {
            const auto v = p.as_i16();
            // Only a readable 0 turns the display off; text that is no number counts as on.
            f.display_boundary = !(v && *v == 0);
            break;
        }
        // This must come before the first 40 to have an effect on it, as the case below tests the
        // flag when the 40 is read. An unreadable value turns the flag off.
        case 72: f.front_clip = switch_value(p).value_or(false); break;
        case 40:
            if (!d) break;
            // With front clipping on, the first 40 is the distance and the next 24 fill the
            // matrices; with it off, the first 24 all go to the matrices. The test for no values
            // yet keeps a 72 that follows matrix values from turning a later 40 into the distance,
            // which would shift the rest by one.
            if (f.front_clip && !front_taken && values.empty()) {
                f.front_distance = *d;
                front_taken = true;
            } else if (values.size() < 24) {
                // Two matrices of twelve values are all that is used, so a 40 past the 24th is
                // dropped and the vector stays bounded.
                values.push_back(*d);
            }
            break;
        case 41:
            if (d) {
                f.back_distance = *d;
                // Back clipping has no switch of its own among the groups read here: a readable 41
                // is what turns it on.
                f.back_clip = true;
            }
            break;
        default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    // Twelve values each, stored by rows; the last row stays 0, 0, 0, 1.
    if (values.size() >= 12) std::copy_n(values.begin(), 12, f.inverse_block_transform.begin());
    // The second matrix needs its full twelve values: with 12 to 23 read, only the inverse block
    // transform is replaced and the clip transform stays the identity. Copying to the places 0 to
    // 11 leaves the last row alone.
    if (values.size() >= 24) std::copy_n(values.begin() + 12, 12, f.clip_transform.begin());
    return f;
}

DxfResult<BookColor> read_bookcolor(DxfStreamReader& stream) {
    BookColor c;
    // Held apart until the record ends, so that the choice between them does not depend on whether
    // 62 or 420 comes first.
    std::optional<Color> index_color, true_color;
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (take_identity(c, p)) return {};
        switch (p.code) {
        case 1: c.color_name = std::move(p.value); break;
        case 2: c.book_name = std::move(p.value); break;
        case 430: {
            // A 430 gives both names in one text and replaces what 1 and 2 gave before it; a half
            // that is missing becomes an empty name. A 1 or 2 after it replaces its half again.
            auto [book, name] = split_color_book_name(p.value);
            c.book_name = book.value_or(std::string());
            c.color_name = name.value_or(std::string());
            break;
        }
        case 62:
            // Cleared first, so that a 62 that does not read also drops the colour of an earlier
            // one.
            index_color.reset();
            if (auto v = p.as_i16()) index_color = Color::from_index(*v);
            break;
        case 420: true_color = tables::true_color(p); break;
        default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    // The true colour wins over the index colour; a record with neither gets BYLAYER.
    c.color = true_color ? *true_color : index_color ? *index_color : Color::by_layer();
    return c;
}

DxfResult<Scale> read_scale(DxfStreamReader& stream) {
    // The starting values stand in for groups the record leaves out. The unit flag comes from 290
    // alone and is not worked out from the units in 140 and 141.
    Scale s = Scale::make("1:1", 1.0, 1.0);
    s.is_unit_scale = true;
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (take_identity(s, p)) return {};
        switch (p.code) {
        case 300: s.name = std::move(p.value); break;
        case 140: set_if(s.paper_units, p.as_double()); break;
        case 141: set_if(s.drawing_units, p.as_double()); break;
        case 290: set_if(s.is_unit_scale, p.as_bool()); break;
        default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return s;
}

// The elements are built in file order: a 49 opens one, and the 62 and 6 after it belong to it. So
// 62 with 3, 49 with 0.5, 62 with 1 and 49 with -0.5 give the fill colour 3, a first element of
// colour 1 and a second that stays BYLAYER.
DxfResult<MLineStyle> read_mlinestyle_object(DxfStreamReader& stream) {
    MLineStyle s;
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (take_identity(s, p)) return {};
        switch (p.code) {
        case 2: s.name = std::move(p.value); break;
        case 3: s.description = std::move(p.value); break;
        case 51: set_if(s.start_angle, tables::angle(p)); break;
        case 52: set_if(s.end_angle, tables::angle(p)); break;
        case 70:
            // The cast keeps the bit pattern, so a negative 70 can be tested bit by bit like any
            // other value.
            if (auto v = p.as_i16()) s.flags = mline_style_flags(static_cast<std::uint16_t>(*v));
            break;
        case 49:
            // A new element is BYLAYER in line type and colour until its own 6 and 62 arrive. A 49
            // that is no number opens none, and the groups after it then go to the element before.
            if (auto v = p.as_double()) s.elements.push_back({"BYLAYER", *v, Color::by_layer()});
            break;
        case 62:
            if (auto v = p.as_i16()) (s.elements.empty() ? s.fill_color : s.elements.back().color) = Color::from_index(*v);
            break;
        case 6:
            // A 6 ahead of the first 49 has no element to belong to and is dropped.
            if (!s.elements.empty()) s.elements.back().line_type = std::move(p.value);
            break;
        default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return s;
}

DxfResult<WipeoutVariables> read_wipeout_variables(DxfStreamReader& stream) {
    WipeoutVariables w;
    // A record without a readable 70 shows the frame setting 1.
    w.display_frame = 1;
    auto read = read_record_pairs(stream, [&](const DxfCodePair& p) -> DxfResult<void> {
        if (!take_identity(w, p) && p.code == 70) set_if(w.display_frame, p.as_i16());
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return w;
}

// The schema number is held in a byte, so a 280 outside 0 to 255 is brought to the nearest end:
// 300 is kept as 255.
DxfResult<DictionaryVariable> read_dictionary_variable(DxfStreamReader& stream) {
    DictionaryVariable v;
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (take_identity(v, p)) return {};
        if (p.code == 1) v.value = std::move(p.value);
        else if (p.code == 280)
            if (auto n = p.as_i16()) v.schema = support::saturating_cast<std::uint8_t>(*n);
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return v;
}

// The codes 5 and 330 each have two meanings here, told apart by what was read before them, which
// is why take_identity is not used. The first valid 5 is the table's own handle; later ones are
// sort handles. The version is only stored with the result, as its marker.
DxfResult<SortEntitiesTable> read_sort_entities_table(DxfStreamReader& stream, std::uint8_t version) {
    SortEntitiesTable t;
    PreservedPairs raw;
    bool in_subclass = false;
    bool group_open = false;
    std::optional<Handle> pending;  // the entity of the next sort handle
    // The extended data that ends the record is kept as any object's is,
    // apart from the groups kept as read.
    bool xdata = false;
    auto read = read_record_pairs(stream, [&](const DxfCodePair& p) -> DxfResult<void> {
        // Once the first 1001 is met this stays true, so the remaining pairs of the record reach
        // neither the kept groups nor the switch.
        xdata = xdata || p.code == 1001;
        if (xdata) return {};
        // Each pair up to the extended data is kept, those decoded below included. The text is
        // copied, as the switch still needs it.
        raw.emplace_back(p.code, p.value);
        switch (p.code) {
        // A 100 with any other name leaves the subclass, after which a 330 is no longer taken for
        // the block.
        case 100: in_subclass = trim_white_space(p.value) == "AcDbSortentsTable"; break;
        case 102: {
            const std::string_view text = trim_white_space(p.value);
            // Text such as "{NAME" opens a group, while a lone "}" or an empty text closes it. A
            // 330 inside an open group is then not mistaken for the owner.
            group_open = !text.empty() && text.front() == '{';
            break;
        }
        case 330:
            if (in_subclass) {
                set_if(t.block_handle, record_handle(p));
            } else if (!group_open) {
                // Only the 330 outside every group and subclass is the owner;
                // it closes whatever came before it.
                set_if(t.owner_handle, parse_handle_text(p.value));
                group_open = false;
                in_subclass = false;
            } else {
                in_subclass = false;
            }
            break;
        case 331:
            // Waits for the 5 that follows. A second 331 before that 5 takes the place of the
            // first.
            if (auto h = record_handle(p)) pending = *h;
            break;
        case 5:
            // With 5 as 2F, 331 as A1 and 5 as A3, the table's handle becomes 2F and one entry
            // pairs the entity A1 with the sort handle A3.
            if (t.handle.is_null()) {
                set_if(t.handle, record_handle(p));
            } else {
                if (auto h = record_handle(p); h && pending) t.add_entry(*pending, *h);
                // Cleared even when no entry was made, so that an entity whose sort handle does
                // not read is not paired with the next one's.
                pending.reset();
            }
            break;
        default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    t.preserved_pairs = std::move(raw);
    t.marker = version;
    return t;
}

}  // namespace plotwerk::io::dxf::reader
