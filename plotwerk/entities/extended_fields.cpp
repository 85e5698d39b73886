// The values of the extended entity kinds from the DXF groups their
// entities keep: each kind's codes, subclass gates and value rules as the
// DXF reader applies them to the record.

#include "plotwerk/entities/extended_fields.hpp"

#include <algorithm>
#include <span>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/entities/solids.hpp"
#include "plotwerk/objects/proxy_fields.hpp"
#include "support/text.hpp"

namespace plotwerk {
namespace {

using V = ExtendedEntityData::Variant;
using Pairs = std::span<const CodeTextPair>;
namespace sp = objects::semantic_property;

std::string_view trimmed(const CodeTextPair& p) { return support::text::trim(p.value); }

// Each value read as its group's type, as the DXF reader reads it; one
// that does not read, or does not fit, is 0.
DxfGroupView view(const CodeTextPair& p) { return {p.code, p.value}; }
// Keeps "did not read" apart from 0, for callers whose fallback is something else: a point's
// missing coordinate, or a width factor of 1.0.
std::optional<double> real_of(const CodeTextPair& p) { return view(p).as_double(); }
double real(const CodeTextPair& p) { return real_of(p).value_or(0.0); }
std::int16_t short_of(const CodeTextPair& p) { return view(p).as_i16().value_or(0); }
std::int32_t long_of(const CodeTextPair& p) { return view(p).as_i32().value_or(0); }
std::int64_t long_long_of(const CodeTextPair& p) { return view(p).as_i64().value_or(0); }
bool flag(const CodeTextPair& p) { return short_of(p) != 0; }
Handle handle(const CodeTextPair& p) { return parse_dxf_handle(p.value); }

// A point of base code c from the groups c, c+10 and c+20: set when X and
// Y were both given (Z 0 when it was not).
struct PointGroups {
    std::optional<double> x, y, z;
    // True means the code belongs to this point, even if its value did not read; the coordinate
    // then keeps what it had. With base 210 the codes are 210, 220 and 230.
    bool take(const CodeTextPair& p, std::int32_t base) {
        if (p.code != base && p.code != base + 10 && p.code != base + 20) return false;
        if (const auto v = real_of(p)) (p.code == base ? x : p.code == base + 10 ? y : z) = *v;
        return true;
    }
    bool given() const { return x && y; }
    // X = 1 and Y = 2 alone give (1, 2, 0); X alone gives the default, never a half-filled point.
    Vector3 or_default(Vector3 d) const { return given() ? Vector3{*x, *y, z.value_or(0.0)} : d; }
};

// A list of points of codes base, base+10, base+20: a vertex is complete at
// its Z, or when its next X arrives; a last vertex without Z still counts.
struct VertexGroups {
    // Vertices go straight into the caller's vector, so it must outlive this reader.
    std::vector<Vector3>& out;
    PointGroups pending{};
    // The groups 11, 21, 11, 21, 31 with base 11 give two vertices: the second 11 flushes the
    // first with Z 0, and 31 closes the second. A Z group ends its vertex even when X or Y did not
    // read, and the vertex is then stored as the origin.
    bool take(const CodeTextPair& p, std::int32_t base) {
        if (p.code == base) {
            if (pending.given()) flush();
            pending.x = real_of(p);
        } else if (p.code == base + 10) {
            pending.y = real_of(p);
        } else if (p.code == base + 20) {
            pending.z = real_of(p);
            out.push_back(pending.or_default({}));
            pending = {};
        } else {
            return false;
        }
        return true;
    }
    void flush() {
        out.push_back(pending.or_default({}));
        pending = {};
    }
    // To be called once after the last group; without it a final vertex that has no Z would be
    // lost.
    void finish() {
        if (pending.given()) flush();
    }
};

// The extents and UCS of a point cloud from their groups: the extents and
// the UCS origin under three codes in a row from `first_code`, the axes
// under 210, 211 and 212.
struct CloudPlacement {
    // 10 gives the extents 10 and 11 and the UCS origin 12; 11 moves them to 11, 12 and 13, which
    // leaves 10 free for a cloud's own origin.
    std::int32_t first_code;
    PointGroups minimum{}, maximum{}, origin{}, x_axis{}, y_axis{}, z_axis{};

    bool take(const CodeTextPair& p) {
        return minimum.take(p, first_code) || maximum.take(p, first_code + 1) || origin.take(p, first_code + 2) ||
               x_axis.take(p, 210) || y_axis.take(p, 211) || z_axis.take(p, 212);
    }
    // A template because both point cloud records use the same member names for these values. Axes
    // that were not given fall back to the world axes.
    template <typename Cloud>
    void give(Cloud& d) const {
        d.extents_minimum = minimum.or_default({});
        d.extents_maximum = maximum.or_default({});
        d.ucs_origin = origin.or_default({});
        d.ucs_x_axis = x_axis.or_default({1, 0, 0});
        d.ucs_y_axis = y_axis.or_default({0, 1, 0});
        d.ucs_z_axis = z_axis.or_default({0, 0, 1});
    }
};

// Text of fewer than two characters cannot hold a whole hex byte and is passed over.
void append_bytes(std::vector<std::uint8_t>& out, const CodeTextPair& p) {
    const std::string_view t = trimmed(p);
    if (t.size() >= 2) append_hex_bytes(out, t);
}

// The two vertex lists are taken under any subclass marker, everything else only under
// AcDbSection, so equal codes in other subclasses do not overwrite the section's values. The
// marker is a view into the pairs, which stay in place throughout the loop.
SectionObjectData section_object(Pairs pairs) {
    SectionObjectData d;
    PointGroups vertical;
    VertexGroups vertices{d.vertices};
    VertexGroups back{d.back_line_vertices};
    std::string_view marker;
    for (const CodeTextPair& p : pairs) {
        if (p.code == 100) {
            marker = p.value;
            continue;
        }
        if (vertices.take(p, 11) || back.take(p, 12)) continue;
        if (marker != "AcDbSection") continue;
        if (vertical.take(p, 10)) continue;
        switch (p.code) {
        case 1: d.name = p.value; break;
        case 40: d.top_height = real(p); break;
        case 41: d.bottom_height = real(p); break;
        case 62: {
            // Read without short_of, whose 0 for an unreadable value would become color index 0
            // instead of ByLayer.
            const auto v = view(p).as_i16();
            d.indicator_color = v ? Color::from_index(*v) : Color::by_layer();
            break;
        }
        case 70: d.indicator_transparency = short_of(p); break;
        case 90: d.state = long_of(p); break;
        case 91: d.flags = long_of(p); break;
        case 360: d.geometry_settings_handle = handle(p); break;
        default: break;
        }
    }
    vertices.finish();
    back.finish();
    d.vertical_direction = vertical.or_default({0, 0, 1});
    return d;
}

// No subclass gate here: a code counts wherever it stands in the record, and the last one given
// wins. Center and normal are tried first and applied after the loop, once all their coordinates
// are in.
ArcAlignedTextData arc_aligned_text(Pairs pairs) {
    constexpr double kDegToRad = 0.017453292519943295;
    ArcAlignedTextData d;
    PointGroups center, normal;
    for (const CodeTextPair& p : pairs) {
        if (center.take(p, 10) || normal.take(p, 210)) continue;
        switch (p.code) {
        case 1: d.text = p.value; break;
        case 2: d.font_name = p.value; break;
        case 3: d.big_font_name = p.value; break;
        case 7: d.style_name = p.value; break;
        case 40: d.radius = real(p); break;
        // An unreadable factor becomes 1.0, the same as an absent one, because 0 would give the
        // text no width.
        case 41: d.width_factor = real_of(p).value_or(1.0); break;
        case 42: d.text_height = real(p); break;
        case 43: d.character_spacing = real(p); break;
        case 44: d.offset_from_arc = real(p); break;
        case 45: d.right_offset = real(p); break;
        case 46: d.left_offset = real(p); break;
        // The groups hold degrees and the fields radians: 180 is stored as about 3.14159.
        case 50: d.start_angle = real(p) * kDegToRad; break;
        case 51: d.end_angle = real(p) * kDegToRad; break;
        // The flag fields are bytes, but flag() reduces any nonzero value to 1, so a group value
        // of 2 is stored as 1.
        case 70: d.reversed_character_order = flag(p); break;
        case 71: d.direction = short_of(p); break;
        case 72: d.alignment = short_of(p); break;
        case 73: d.side = short_of(p); break;
        case 74: d.bold = flag(p); break;
        case 75: d.italic = flag(p); break;
        case 76: d.underline = flag(p); break;
        case 77: d.character_set = short_of(p); break;
        case 78: d.pitch_and_family = short_of(p); break;
        case 79: d.font_type = flag(p); break;
        case 90: d.color_value = long_of(p); break;
        case 280: d.wizard_flag = flag(p); break;
        case 330: d.arc_handle = handle(p); break;
        default: break;
        }
    }
    d.center = center.or_default({});
    d.normal = normal.or_default({0, 0, 1});
    return d;
}

// Only the style's name is taken from the groups; style_handle stays 0, which leaves the style to
// be found by that name.
RemoteTextData remote_text(Pairs pairs) {
    RemoteTextData d;
    PointGroups insertion, normal;
    for (const CodeTextPair& p : pairs) {
        if (insertion.take(p, 10) || normal.take(p, 210)) continue;
        switch (p.code) {
        case 1: d.contents = p.value; break;
        case 7: d.style_name = p.value; break;
        case 40: d.height = real(p); break;
        case 50: d.rotation = real(p); break;  // kept as the file gives it
        case 70: d.flags = short_of(p); break;
        default: break;
        }
    }
    d.insertion_point = insertion.or_default({});
    d.normal = normal.or_default({0, 0, 1});
    return d;
}

// The marker and its embedded text share the codes 1, 10 and 40, so the current subclass marker
// decides which of the two a group fills. Groups under any other marker are ignored.
GeoPositionMarkerData position_marker(Pairs pairs) {
    GeoPositionMarkerData d;
    PointGroups position, text_insertion, text_normal;
    AttributeMText text;
    bool embedded = false, second_real = false, second_flag = false, has_text_flag = false;
    std::string_view marker;
    for (const CodeTextPair& p : pairs) {
        if (p.code == 100) {
            marker = p.value;
            // Stays true once seen, so an embedded section counts as a text even when none of its
            // groups follow.
            embedded = embedded || marker == "AcDbMTextObjectEmbedded";
            continue;
        }
        if (marker == "AcDbGeoPositionMarker") {
            if (position.take(p, 10)) continue;
            switch (p.code) {
            case 1: d.notes = p.value; break;
            // The first 40 is the radius, a later one the landing gap. The switch is set after the
            // assignment, so the first group still sees it as false.
            case 40: (second_real ? d.landing_gap : d.radius) = real(p), second_real = true; break;
            case 90: d.marker_type = long_of(p); break;
            case 280: d.text_alignment = static_cast<std::uint8_t>(short_of(p) & 0xFF); break;
            // Same scheme as group 40: the first 290 enables the frame, a later one tells whether
            // there is text.
            case 290: (second_flag ? has_text_flag : d.enable_frame_text) = flag(p), second_flag = true; break;
            default: break;
            }
        } else if (marker == "AcDbMTextObjectEmbedded") {
            if (text_insertion.take(p, 10) || text_normal.take(p, 210)) continue;
            switch (p.code) {
            case 1: text.value = p.value; break;
            case 7: text.style = p.value; break;
            case 40: text.height = real(p); break;
            case 41: text.rectangle_width = real(p); break;
            default: break;
            }
        }
    }
    // Set before the embedded text, which takes this position as its insertion point when it has
    // none of its own.
    d.position = position.or_default({});
    if (embedded) {
        text.insertion_point = text_insertion.or_default(d.position);
        text.normal = text_normal.or_default({0, 0, 1});
        d.text_mtext = std::move(text);
    }
    // An embedded text outweighs a has-text flag of 0.
    d.has_text = has_text_flag || embedded;
    return d;
}

// The meaning of a 40 group is its place in the sequence: the first 16 fill the transform, the
// 17th is the unit scale, later ones are ignored. With 16 or fewer the scale stays 1.0.
CoordinationModelData coordination_model(Pairs pairs) {
    CoordinationModelData d;
    std::size_t reals = 0;
    for (const CodeTextPair& p : pairs) {
        switch (p.code) {
        case 40:
            if (reals < d.transform.size()) d.transform[reals] = real(p);
            else if (reals == d.transform.size()) d.unit_scale = real(p);
            // Counted even when the value did not read, so one bad number becomes 0 without
            // shifting those after it.
            ++reals;
            break;
        case 70: d.class_version = short_of(p); break;
        case 340: d.definition_handle = handle(p); break;
        default: break;
        }
    }
    return d;
}

// The binary groups are pieces of a single stream, so they are joined in record order and decoded
// once at the end.
OleFrameData ole_frame(Pairs pairs) {
    OleFrameData d;
    std::vector<std::uint8_t> bytes;
    for (const CodeTextPair& p : pairs) {
        if (p.code == 70) d.ole_flags = short_of(p);
        else if (p.code == 71) d.ole_mode = short_of(p);
        else if (p.code >= 310 && p.code <= 319) append_bytes(bytes, p);
    }
    d.payload = compound::StructuredStoragePayload::decode(bytes);
    return d;
}

LayoutPrintConfigData layout_print_config(Pairs pairs) {
    LayoutPrintConfigData d;
    for (const CodeTextPair& p : pairs)
        if (p.code == 93) d.print_config_value = short_of(p);
    return d;
}

// The groups pass three stages: placement, then codes accepted under any marker, then those that
// need AcDbPointCloud. In the first switch, continue moves on to the next group, while break lets
// the group through to the marker test.
PointCloudData point_cloud(Pairs pairs) {
    PointCloudData d;
    PointGroups origin;
    CloudPlacement placement{11};
    std::string_view marker;
    for (const CodeTextPair& p : pairs) {
        if (p.code == 100) {
            marker = p.value;
            continue;
        }
        if (placement.take(p)) continue;
        switch (p.code) {
        case 71: d.intensity_scheme = short_of(p); continue;
        case 92: d.point_count = static_cast<std::uint64_t>(long_long_of(p)); continue;
        case 290: d.show_intensity = flag(p); continue;
        case 40:
        case 41:
        case 42:
        case 43:
            // The code gives the index: 40 fills element 0 and 43 element 3, so a limit lands in
            // its own place whatever the order.
            d.intensity_limits[static_cast<std::size_t>(p.code - 40)] = real(p);
            continue;
        default: break;
        }
        if (marker != "AcDbPointCloud" || origin.take(p, 10)) continue;
        switch (p.code) {
        case 1: d.saved_file_name = p.value; break;
        case 2: d.source_files.push_back(p.value); break;
        case 3: d.ucs_name = p.value; break;
        case 70: d.class_version = short_of(p); break;
        case 330: d.definition_handle = handle(p); break;
        case 360: d.reactor_handle = handle(p); break;
        default: break;
        }
    }
    d.origin = origin.or_default({});
    placement.give(d);
    return d;
}

// A crop record of an extended point cloud while its groups arrive: opened
// by a 280 group, finished by the next 280, by its last vertex or by a
// vertex count of 0.
struct OpenCrop {
    PointCloudExCrop crop;
    bool second_flag = false;
    PointGroups origin, first_axis, second_axis, vertex;
    bool on_second_axis = false;  // the last 213 group went to the second vector
    // Empty until the crop's 93 group arrives. Its presence also turns the 13, 23 and 33 groups
    // from the plane origin into vertices.
    std::optional<std::int32_t> vertex_count;

    PointGroups& axis() { return on_second_axis ? second_axis : first_axis; }

    // Moves the crop out, so the object must be replaced or reset afterwards, as the reading loop
    // does.
    PointCloudExCrop finish() {
        crop.plane_origin = origin.or_default({});
        crop.x_direction = first_axis.or_default({1, 0, 0});
        crop.y_direction = second_axis.or_default({0, 1, 0});
        return std::move(crop);
    }
};

// What a group does to an open crop.
enum class CropStep : std::uint8_t { NotTaken, Taken, Finished };

// The crop rules of the groups an open crop takes.
CropStep take_crop_group(OpenCrop& c, const CodeTextPair& p) {
    switch (p.code) {
    // The first 290 sets inside, a later one inverted.
    case 290: (c.second_flag ? c.crop.inverted : c.crop.inside) = flag(p), c.second_flag = true; return CropStep::Taken;
    // A 213 that arrives when the first axis already has its X starts the second axis. The 223 and
    // 233 groups then follow whichever axis the last 213 chose.
    case 213: c.on_second_axis = c.first_axis.x.has_value(); [[fallthrough]];
    case 223:
    case 233: c.axis().take(p, 213); return CropStep::Taken;
    case 93:
        // A second count is not the crop's to take; the caller drops it while the crop is open.
        if (c.vertex_count) return CropStep::NotTaken;
        // A negative count becomes 0 and so finishes the crop at once, with no vertices.
        c.vertex_count = std::max(long_of(p), 0);
        return *c.vertex_count == 0 ? CropStep::Finished : CropStep::Taken;
    case 13:
    case 23:
    case 33:
        if (!c.vertex_count) {
            c.origin.take(p, 13);
            return CropStep::Taken;
        }
        c.vertex.take(p, 13);
        // Unlike VertexGroups, only the Z group completes a vertex here. With a count of 2, the
        // second 33 finishes the crop.
        if (p.code != 33) return CropStep::Taken;
        c.crop.points.push_back(c.vertex.or_default({}));
        c.vertex = {};
        return c.crop.points.size() >= static_cast<std::size_t>(*c.vertex_count) ? CropStep::Finished
                                                                                   : CropStep::Taken;
    default: return CropStep::NotTaken;
    }
}

// An open crop sees each group first, because codes such as 290 and 93 mean something else for the
// cloud itself. What the crop does not take falls through to the placement and the cloud's own
// fields, even while the crop stays open.
PointCloudExData point_cloud_ex(Pairs pairs) {
    PointCloudExData d;
    CloudPlacement placement{10};
    std::string_view marker;
    std::optional<OpenCrop> crop;
    std::vector<std::string> extra_texts;
    bool first_mode = true;
    // The two counted lists after the crops: first the names due, then the
    // values due.
    enum class Counts : std::uint8_t { Opening, Texts, Integers } counts = Counts::Opening;
    // Entries still expected in the current list. The groups 93 = 2, 1 = a, 1 = b, 93 = 2, 93 = 7,
    // 93 = 9 give the names a and b and the values 7 and 9: the first two 93 groups are counts,
    // the later ones values.
    std::int32_t due = 0;
    for (const CodeTextPair& p : pairs) {
        if (p.code == 280) {
            // A crop cut short by the next 280 is kept with the vertices it has.
            if (crop) d.crops.push_back(crop->finish());
            crop.emplace();
            crop->crop.crop_type = static_cast<std::uint8_t>(short_of(p) & 0xFF);
            continue;
        }
        if (crop) {
            const CropStep step = take_crop_group(*crop, p);
            if (step == CropStep::Finished) {
                d.crops.push_back(crop->finish());
                crop.reset();
            }
            if (step != CropStep::NotTaken) continue;
        }
        if (placement.take(p)) continue;
        const bool own_marker = marker == "AcDbPointCloud" || marker == "AcDbPointCloudEx";
        switch (p.code) {
        case 100: marker = p.value; break;
        case 1:
            // Names that are due come first. Otherwise the text becomes the cloud's name while
            // that is empty, and further texts are collected for text_1 to text_3.
            if (counts == Counts::Texts && due > 0) d.source_names.push_back(p.value), --due;
            else if (d.name.empty()) d.name = p.value;
            else extra_texts.push_back(p.value);
            break;
        case 40: d.range_minimum = real(p); break;
        case 41: d.range_maximum = real(p); break;
        case 70: d.class_version = short_of(p); break;
        // The first 71 is mode_1; each later one goes to mode_2.
        case 71: (first_mode ? d.mode_1 : d.mode_2) = short_of(p), first_mode = false; break;
        case 72: d.mode_3 = short_of(p); break;
        case 90: d.range_low = long_of(p); break;
        case 91: d.range_high = long_of(p); break;
        case 93:
            if (crop) break;  // a crop's own, once its vertices are counted
            if (counts == Counts::Integers) {
                if (due > 0) d.source_values.push_back(long_of(p)), --due;
            } else {
                due = std::max(long_of(p), 0);
                // A count of 0 also advances the state, so an empty name list is still followed by
                // the count of the values.
                counts = counts == Counts::Opening ? Counts::Texts : Counts::Integers;
            }
            break;
        case 290: d.is_locked = flag(p); break;
        case 291: d.option_flag_1 = flag(p); break;
        case 292: d.option_flag_2 = flag(p); break;
        case 293: d.option_flag_3 = flag(p); break;
        case 294: d.option_flag_4 = flag(p); break;
        case 295: d.option_flag_5 = flag(p); break;
        case 330:
        case 340:
            // The marker is required because DXF also uses 330 for an entity's owner, which must
            // not be taken for the definition.
            if (own_marker) d.definition_handle = handle(p);
            break;
        case 360:
            if (own_marker) d.reactor_handle = handle(p);
            break;
        default: break;
        }
    }
    // A crop still waiting for its vertices when the record ends is not kept.
    std::string* texts[] = {&d.text_1, &d.text_2, &d.text_3};
    // Extra texts fill the three fields in order; a fourth and later ones are dropped.
    for (std::size_t i = 0; i < extra_texts.size() && i < std::size(texts); ++i) *texts[i] = std::move(extra_texts[i]);
    placement.give(d);
    return d;
}

// The range is tested on the 64-bit value, before narrowing could wrap it: -1 and 4294967296 both
// give 0.
std::uint32_t non_negative(const CodeTextPair& p) {
    const std::int64_t v = long_long_of(p);
    return v >= 0 && v <= UINT32_MAX ? static_cast<std::uint32_t>(v) : 0;
}

// The shared proxy fields get each group first, and this loop handles what they leave. Binary
// groups go to the graphics or to the data, depending on data_mode and on how much of the stated
// graphics size has arrived.
ProxyEntityData proxy_entity(Pairs pairs, const EntityCommon& common) {
    ProxyEntityData d;
    objects::ProxyRecordFields fields;
    std::uint32_t graphics_size = 0;
    bool data_mode = false;
    std::vector<std::uint8_t> graphics, data;
    for (const CodeTextPair& p : pairs) {
        if (fields.take(view(p))) {
            // A bit count starts the data and its references.
            if (p.code == 93 || p.code == 161 || p.code == 96 || p.code == 162) data_mode = true;
            continue;
        }
        switch (p.code) {
        case 92:
        case 160:
            graphics_size = non_negative(p);
            // A graphics size starts the graphics part, so binary groups after it are no longer
            // data.
            data_mode = false;
            break;
        case 330:
        case 340:
        case 350:
        case 360:
            // References count only after a bit count; handles before it belong to the entity
            // itself, not to the proxy's data.
            if (data_mode) {
                const ReferenceKind kind = reference_kind_of_group(p.code).value_or(ReferenceKind::None);
                d.references.push_back({handle(p), kind});
            }
            break;
        default:
            if (p.code >= 310 && p.code <= 319) {
                // The size is compared before each group, so a group is not divided. With a size
                // of 200 and groups of 127 bytes, two go to the graphics and the third to the
                // data; the 254 bytes are cut to 200 after the loop.
                if (data_mode || (graphics_size > 0 && graphics.size() >= graphics_size)) {
                    append_bytes(data, p);
                } else {
                    append_bytes(graphics, p);
                }
            }
            break;
        }
    }
    // The record's class id is the application class the proxy stands
    // for; the proxy class number (90, normally 498) names only the kind.
    d.class_id = static_cast<std::uint32_t>(fields.class_id.value_or(0));
    d.data_is_dxf = fields.data_is_dxf;
    // One number holds both versions, the maintenance version in the upper 16 bits: 327713 gives
    // version 33 and maintenance version 5.
    d.version = fields.format() & 0xFFFF;
    d.maintenance_version = fields.format() >> 16;
    if (graphics.size() > graphics_size) graphics.resize(graphics_size);
    // Falls back to the graphics kept with the common data. This comes after the cut, so the
    // stated size does not shorten them.
    if (graphics.empty() && common.rare_fields().proxy_graphics) graphics = *common.rare_fields().proxy_graphics;
    // Capped before the cast, since the bit count of a very large buffer would otherwise wrap to a
    // small number.
    const auto graphic_bits = static_cast<std::uint32_t>(std::min<std::size_t>(graphics.size() * 8, UINT32_MAX));
    d.graphics = sp::ProxyPayload::from_data(graphics, graphic_bits, false);
    // Divides the joined bytes at string_from: the data before it, the string data from it on. The
    // offset must not exceed data.size(), or first and subspan would reach past the buffer. Each
    // part carries its own bit count, as its last byte may be only partly used.
    const objects::ProxyPayloadSplit split = fields.split(data.size());
    const std::span<const std::uint8_t> all(data);
    d.data = sp::ProxyPayload::from_data(all.first(split.string_from), split.data_bits, true);
    d.string_data = sp::ProxyPayload::from_data(all.subspan(split.string_from), split.string_bits, true);
    return d;
}

}  // namespace

ExtendedFields extended_fields_from_pairs(const ExtendedEntity& x) {
    const Pairs pairs = x.data.pairs;
    // Without this test an entity with no groups would get a record of defaults that looks like
    // real values.
    if (pairs.empty()) return std::monostate{};
    switch (x.data.variant) {
    case V::Camera: {
        CameraData d;
        for (const CodeTextPair& p : pairs)
            if (p.code == 340) d.view_handle = handle(p);
        return d;
    }
    case V::SectionObject: return section_object(pairs);
    case V::ArcAlignedText: return arc_aligned_text(pairs);
    case V::RemoteText: return remote_text(pairs);
    case V::PositionMarker: return position_marker(pairs);
    case V::CoordinationModel: return coordination_model(pairs);
    case V::OleObject: return ole_frame(pairs);
    case V::LayoutPrintConfig: return layout_print_config(pairs);
    case V::PointCloud: return point_cloud(pairs);
    case V::PointCloudEx: return point_cloud_ex(pairs);
    case V::ProxyEntity: return proxy_entity(pairs, x.common);
    default: return std::monostate{};
    }
}

// Takes the envelope by value and moves its parts out, so a caller that passes a temporary avoids
// copying the payload. The variant set here has no case in extended_fields_from_pairs, which
// therefore gives no values for such an entity.
ExtendedEntityData registered_class_entity_data(sp::RegisteredClassEnvelope envelope) {
    ExtendedEntityData d;
    d.variant = V::RegisteredClass;
    d.dxf_name = std::move(envelope.dxf_name);
    d.class_name = std::move(envelope.class_name);
    d.properties = std::move(envelope.properties);
    d.proxy_payload = std::move(envelope.payload);
    return d;
}

}  // namespace plotwerk
