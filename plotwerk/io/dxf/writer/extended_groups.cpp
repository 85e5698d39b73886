// The groups of each extended entity kind in the order the DXF writer
// writes them after the common data.

#include "plotwerk/io/dxf/writer/extended_groups.hpp"

#include <algorithm>

#include "plotwerk/io/dxf/writer/group_list_writer.hpp"
#include "plotwerk/io/dxf/writer/helpers.hpp"
#include "plotwerk/io/dxf/writer/sticky_writer.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using support::saturating_cast;
namespace sp = objects::semantic_property;

std::int32_t count_of(std::size_t n) { return saturating_cast<std::int32_t>(n); }

// Visitor for the variant in ExtendedFields: std::visit picks the overload for the value held, and
// an alternative that no overload accepts does not compile. All overloads write through the one
// StickyWriter held by reference. The order of the calls is the order of the groups, and it
// matters: several kinds use one code for different values, so moving a line changes what a value
// means to a reader.
struct KindGroups {
    StickyWriter& w;
    DxfVersion version;

    void operator()(const std::monostate&) const {}
    void operator()(const CameraData& d) const {
        w.write_string(100, "AcDbCamera");
        w.write_handle(340, d.view_handle);
    }
    void operator()(const SectionObjectData& d) const {
        w.write_string(100, "AcDbSection");
        w.write_i32(90, d.state);
        w.write_i32(91, d.flags);
        w.write_string(1, d.name);
        w.write_point3d(10, d.vertical_direction);
        w.write_double(40, d.top_height);
        w.write_double(41, d.bottom_height);
        w.write_i16(70, d.indicator_transparency);
        w.write_color(62, d.indicator_color);
        // Each list is led by its own count and has its own point code. Two vertices and no back
        // line give 92 = 2, two 11 points, then 93 = 0 and no 12 point.
        w.write_i32(92, count_of(d.vertices.size()));
        for (const Vector3& v : d.vertices) w.write_point3d(11, v);
        w.write_i32(93, count_of(d.back_line_vertices.size()));
        for (const Vector3& v : d.back_line_vertices) w.write_point3d(12, v);
        w.write_handle(360, d.geometry_settings_handle);
    }
    void operator()(const ArcAlignedTextData& d) const {
        w.write_string(100, "AcDbArcAlignedText");
        w.write_string(1, d.text);
        w.write_string(2, d.font_name);
        w.write_string(3, d.big_font_name);
        w.write_string(7, d.style_name);
        w.write_point3d(10, d.center);
        w.write_double(40, d.radius);
        w.write_double(41, d.width_factor);
        w.write_double(42, d.text_height);
        w.write_double(43, d.character_spacing);
        w.write_double(44, d.offset_from_arc);
        w.write_double(45, d.right_offset);
        w.write_double(46, d.left_offset);
        // The angles are converted here because the groups hold degrees; the lengths and factors
        // above go out as stored.
        w.write_double(50, degrees(d.start_angle));
        w.write_double(51, degrees(d.end_angle));
        w.write_i16(70, d.reversed_character_order);
        w.write_i16(71, d.direction);
        w.write_i16(72, d.alignment);
        w.write_i16(73, d.side);
        w.write_i16(74, d.bold);
        w.write_i16(75, d.italic);
        w.write_i16(76, d.underline);
        w.write_i16(77, d.character_set);
        w.write_i16(78, d.pitch_and_family);
        w.write_i16(79, d.font_type);
        w.write_i32(90, d.color_value);
        w.write_point3d(210, d.normal);
        // Any nonzero flag becomes 1, so a stored 2 is not kept as 2.
        w.write_bool(280, d.wizard_flag != 0);
        w.write_handle(330, d.arc_handle);
    }
    void operator()(const RemoteTextData& d) const {
        w.write_string(100, "RText");
        w.write_point3d(10, d.insertion_point);
        w.write_point3d(210, d.normal);
        w.write_double(50, d.rotation);
        w.write_double(40, d.height);
        w.write_string(7, d.style_name);
        w.write_i16(70, d.flags);
        w.write_string(1, d.contents);
    }
    void operator()(const GeoPositionMarkerData& d) const {
        w.write_string(100, "AcDbGeoPositionMarker");
        w.write_i32(90, d.marker_type);
        w.write_point3d(10, d.position);
        w.write_double(40, d.radius);
        w.write_string(1, d.notes);
        // Second use of 40 in this kind: the first is the radius, this one the landing gap. The
        // two 290 flags likewise differ by position alone.
        w.write_double(40, d.landing_gap);
        w.write_bool(290, d.enable_frame_text);
        w.write_i16(280, d.text_alignment);
        w.write_bool(290, d.has_text);
        // Without an embedded text the groups end here. With one, a second 100 marker follows, and
        // it must come first: the text uses 10, 40 and 1 again with its own meanings, and the
        // marker sets them apart from those of the position marker above.
        if (!d.text_mtext) return;
        const AttributeMText& t = *d.text_mtext;
        w.write_string(100, "AcDbMTextObjectEmbedded");
        w.write_point3d(10, t.insertion_point);
        w.write_point3d(210, t.normal);
        w.write_double(40, t.height);
        w.write_double(41, t.rectangle_width);
        w.write_string(1, t.value);
        w.write_string(7, t.style);
    }
    void operator()(const CoordinationModelData& d) const {
        w.write_string(100, "AcDbNavisworksModel");
        w.write_i16(70, d.class_version);
        w.write_handle(340, d.definition_handle);
        for (double v : d.transform) w.write_double(40, v);
        // The unit scale shares code 40 with the transform and is known only by coming last, after
        // all the matrix values.
        w.write_double(40, d.unit_scale);
    }
    void operator()(const PointCloudData& d) const {
        w.write_string(100, "AcDbPointCloud");
        w.write_i16(70, d.class_version);
        w.write_point3d(10, d.origin);
        w.write_string(1, d.saved_file_name);
        w.write_i32(90, count_of(d.source_files.size()));
        // Source files take the place of everything below. With two files the groups end after 90
        // = 2 and two group 2 names; the extents, axes, handles and intensity values are written
        // only when the list is empty and 90 is 0.
        if (!d.source_files.empty()) {
            for (const std::string& f : d.source_files) w.write_string(2, f);
            return;
        }
        w.write_point3d(11, d.extents_minimum);
        w.write_point3d(12, d.extents_maximum);
        w.write_i64(92, saturating_cast<std::int64_t>(d.point_count));
        w.write_string(3, d.ucs_name);
        w.write_point3d(13, d.ucs_origin);
        w.write_point3d(210, d.ucs_x_axis);
        w.write_point3d(211, d.ucs_y_axis);
        w.write_point3d(212, d.ucs_z_axis);
        w.write_handle(330, d.definition_handle);
        w.write_handle(360, d.reactor_handle);
        w.write_bool(290, d.show_intensity);
        w.write_i16(71, d.intensity_scheme);
        // Each limit has its own code, counted up from 40 by its index: the first is 40, the third
        // 42. Reordering the array therefore changes the codes of the values.
        for (std::size_t i = 0; i < d.intensity_limits.size(); ++i)
            w.write_double(40 + static_cast<std::int32_t>(i), d.intensity_limits[i]);
    }
    void operator()(const PointCloudExData& d) const {
        w.write_string(100, "AcDbPointCloudEx");
        w.write_i16(70, d.class_version);
        w.write_point3d(10, d.extents_minimum);
        w.write_point3d(11, d.extents_maximum);
        w.write_point3d(12, d.ucs_origin);
        w.write_point3d(210, d.ucs_x_axis);
        w.write_point3d(211, d.ucs_y_axis);
        w.write_point3d(212, d.ucs_z_axis);
        w.write_bool(290, d.is_locked);
        w.write_handle(340, d.definition_handle);
        w.write_handle(360, d.reactor_handle);
        w.write_string(1, d.name);
        w.write_bool(291, d.option_flag_1);
        w.write_i16(71, d.mode_1);
        // Three more texts under code 1, after the name, which has it too. They are written even
        // when empty, since leaving one out would shift the later ones into its place.
        for (const std::string* t : {&d.text_1, &d.text_2, &d.text_3}) w.write_string(1, *t);
        w.write_double(40, d.range_minimum);
        w.write_double(41, d.range_maximum);
        w.write_i32(90, d.range_low);
        w.write_i32(91, d.range_high);
        // The second 71 of this kind; mode_1 is the first, so the range values have to stay
        // between them.
        w.write_i16(71, d.mode_2);
        w.write_i16(72, d.mode_3);
        w.write_bool(292, d.option_flag_2);
        w.write_bool(293, d.option_flag_3);
        w.write_bool(294, d.option_flag_4);
        w.write_bool(295, d.option_flag_5);
        w.write_i32(92, count_of(d.crops.size()));
        for (const PointCloudExCrop& c : d.crops) {
            w.write_i16(280, c.crop_type);
            w.write_bool(290, c.inside);
            w.write_bool(290, c.inverted);
            w.write_point3d(13, c.plane_origin);
            w.write_point3d(213, c.x_direction);
            w.write_point3d(213, c.y_direction);
            // Counts only the points after it, not the plane origin, which has code 13 as well. A
            // crop of four points holds five 13 groups and 93 = 4. The two 290 flags and the two
            // 213 directions of a crop are also told apart by order.
            w.write_i32(93, count_of(c.points.size()));
            for (const Vector3& p : c.points) w.write_point3d(13, p);
        }
        w.write_i32(93, count_of(d.source_names.size()));
        for (const std::string& n : d.source_names) w.write_string(1, n);
        // The values have the same code as their count, so the first 93 is the count and the rest
        // are entries: 5 and 7 are written as 93 = 2, 93 = 5, 93 = 7.
        w.write_i32(93, count_of(d.source_values.size()));
        for (const std::int32_t v : d.source_values) w.write_i32(93, v);
    }
    // The proxy's own graphics stay in the common data, which writes them.
    void operator()(const ProxyEntityData& d) const {
        const bool wide = version >= DxfVersion::AC1024;
        w.write_string(100, "AcDbProxyEntity");
        w.write_i32(90, 498);
        w.write_i32(91, static_cast<std::int32_t>(d.class_id));
        if (version >= DxfVersion::AC1032) {
            w.write_i32(71, static_cast<std::int32_t>(d.version));
            w.write_i32(97, static_cast<std::int32_t>(d.maintenance_version));
        } else {
            // The maintenance version goes in the upper 16 bits and the version in the lower.
            // Maintenance 3 and version 27 give 3 * 65536 + 27 = 196635. The mask keeps a larger
            // version from spilling into the upper half.
            w.write_i32(95, static_cast<std::int32_t>((d.maintenance_version << 16) + (d.version & 0xFFFF)));
        }
        w.write_bool(70, d.data_is_dxf);
        // Writes a size in bits: from AC1024 as a 64-bit group under the wide code, before that as
        // a 32-bit group under the narrow one. The narrow group is signed, so a count of
        // 3000000000 is held at 2147483647 instead of turning negative.
        auto bits = [&](std::int32_t narrow, std::int32_t wide_code, std::uint32_t n) {
            if (wide) w.write_i64(wide_code, n);
            else w.write_i32(narrow, static_cast<std::int32_t>(std::min<std::uint32_t>(n, INT32_MAX)));
        };
        // The string count appears only when there are string bits and precedes the data count,
        // although the string bytes follow the data bytes below. The data count is written even
        // when it is 0.
        if (d.string_data.bit_count > 0) bits(96, 162, d.string_data.bit_count);
        bits(93, 161, d.data.bit_count);
        std::vector<std::uint8_t> bytes = d.data.data();
        const std::vector<std::uint8_t> strings = d.string_data.data();
        // Both parts go out as one run of bytes, with the strings starting on a byte of their own
        // behind the data.
        bytes.insert(bytes.end(), strings.begin(), strings.end());
        write_binary_chunks(w, 310, bytes);
        for (const ProxyObjectReference& r : d.references) w.write_handle(reference_group_of_kind(r.kind), r.handle);
        // Ends the reference list, which has no count of its own; written also when there are no
        // references.
        w.write_i32(94, 0);
    }
    void operator()(const OleFrameData& d) const {
        w.write_string(100, "AcDbOleFrame");
        w.write_i16(70, d.ole_flags);
        w.write_i16(71, d.ole_mode);
        // Encoded once, so that the size in 90 and the chunks in 310 come from the same bytes. The
        // size is that of the whole encoded payload, not of one chunk.
        const std::vector<std::uint8_t> bytes = d.payload.encode();
        w.write_i32(90, count_of(bytes.size()));
        write_binary_chunks(w, 310, bytes);
    }
    void operator()(const LayoutPrintConfigData& d) const {
        w.write_string(100, "CAcLayoutPrintConfig");
        w.write_i16(93, d.print_config_value);
    }
};

}  // namespace

// Runs the visitor over a writer that stores pairs in memory, then moves the pairs out. The list
// is declared before the StickyWriter that wraps it and is taken only after the visit. No status
// is read, since every write of GroupListWriter returns success.
std::vector<CodeTextPair> extended_kind_groups(const ExtendedFields& fields, DxfVersion version) {
    GroupListWriter list;
    StickyWriter w(list);
    std::visit(KindGroups{w, version}, fields);
    return list.take();
}

}  // namespace plotwerk::io::dxf::writer
