// The image, underlay, clip and colour-book objects: IMAGEDEF and its
// reactor, RASTERVARIABLES, WIPEOUTVARIABLES, the PDF, DWF and DGN
// underlay definitions, SPATIAL_FILTER and DBCOLOR records.

#include <algorithm>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/object_walk.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "plotwerk/objects/small_objects.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace objects = object_reader::objects;

void DwgObjectWriter::write_image_definition(const ImageDefinition& d) {
    // The drawing's own number for the class goes first and the fixed code stands in when it has
    // none, so an image definition is written even without an IMAGEDEF class. The common data must
    // precede the body, and registration comes after the last field.
    write_common_non_entity_data(class_number_or("IMAGEDEF", tc::kImageDef), d.handle, d.owner_handle, d.reactors,
                                 d.xdictionary_handle);
    objects::ImageDefinitionData record{d.file_name,  {d.size_in_pixels.x, d.size_in_pixels.y},
                                        {d.default_pixel_size.x, d.default_pixel_size.y},
                                        d.class_version, d.resolution_units, d.loaded};
    object_walk::write_body(merged, version, dxf_version, record);
    (void)register_object(d.handle);
}

void DwgObjectWriter::write_image_definition_reactor(Handle handle, Handle owner) {
    write_common_non_entity_data(class_number_or("IMAGEDEF_REACTOR", tc::kImageDefReactor), handle, owner,
                                 {}, std::nullopt);
    // The body is this single long, written as 0 whatever the reactor holds; the caller passes
    // just the handle and the owner.
    merged.main().write_bit_long(0);
    (void)register_object(handle);
}

void DwgObjectWriter::write_raster_variables(const RasterVariables& v) {
    write_common_non_entity_data(class_number_or("RASTERVARIABLES", tc::kRasterVariables), v.handle, v.owner_handle,
                                 v.reactors, v.xdictionary_handle);
    // The values are matched by position, so their order here must stay that of the members of
    // RasterVariablesData.
    objects::RasterVariablesData d{v.class_version, v.image_frame, v.image_quality, v.units};
    object_walk::write_body(merged, version, dxf_version, d);
    (void)register_object(v.handle);
}

void DwgObjectWriter::write_wipeout_variables(const WipeoutVariables& v) {
    write_common_non_entity_data(class_number_or("WIPEOUTVARIABLES", tc::kWipeoutVariables), v.handle,
                                 v.owner_handle, v.reactors, v.xdictionary_handle);
    // One short makes up the whole body, so it goes straight into the main stream without a walk.
    merged.main().write_bit_short(v.display_frame);
    (void)register_object(v.handle);
}

void DwgObjectWriter::write_underlay_definition(const UnderlayDefinition& d) {
    static constexpr std::string_view kClasses[] = {"PDFDEFINITION", "DWFDEFINITION", "DGNDEFINITION"};
    // A kind above 2 is treated as 2, which keeps the index inside kClasses. The same number is
    // added to the fallback code, so the three type codes must follow one another in the order of
    // the names: kind 1 gives DWFDEFINITION and kPdfDefinition + 1.
    const std::size_t kind = std::min<std::size_t>(d.kind, 2);
    NonEntityOptions options;
    // A definition whose file is not loaded says so in the ACAD extended
    // data; without that application nothing is added.
    if (d.not_loaded) {
        // The block has to be in the options before the common data is written, since that call
        // takes them along.
        ExtendedDataRecord noload("ACAD");
        noload.values.push_back(XDataValue::string("NOLOAD"));
        if (std::optional<EedBlock> block = encode_xdata_record(noload)) options.extra_blocks.push_back(std::move(*block));
    }
    // The model keeps no owner: the dictionary that lists the definition.
    const Handle owner = plotwerk::objects::listing_dictionary(document->objects, d.handle);
    write_common_non_entity_data(class_number_or(kClasses[kind], static_cast<std::int16_t>(tc::kPdfDefinition + kind)), d.handle,
                                 owner, d.reactors, std::nullopt, options);
    objects::UnderlayDefinitionData record{d.file_path, d.item_name};
    object_walk::write_body(merged, version, dxf_version, record);
    (void)register_object(d.handle);
}

void DwgObjectWriter::write_spatial_filter(const SpatialFilter& f) {
    write_common_non_entity_data(class_number_or("SPATIAL_FILTER", tc::kSpatialFilter), f.handle, f.owner_handle,
                                 f.reactors, f.xdictionary_handle);
    objects::SpatialFilterData d;
    // Boundary points beyond what bs_list_size allows are left out, and note_list_cut is given
    // both counts so that the cut does not pass silently.
    const std::size_t points = bs_list_size(f.boundary.size());
    note_list_cut("points", f.boundary.size(), points);
    for (std::size_t i = 0; i < points; ++i)
        d.boundary.push_back({f.boundary[i].x, f.boundary[i].y});
    d.extrusion = {f.normal.x, f.normal.y, f.normal.z};
    d.clip_origin = {f.origin.x, f.origin.y, f.origin.z};
    d.display_boundary = f.display_boundary;
    // A distance is carried over just when its clip is switched on; one stored beside a cleared
    // flag does not reach the record.
    if (f.front_clip) d.front_clip = f.front_distance;
    if (f.back_clip) d.back_clip = f.back_distance;
    // Three rows of each 4 x 4 matrix; the fourth is always 0, 0, 0, 1. A
    // shorter stored matrix is filled with the identity's values.
    for (std::size_t i = 0; i < 12; ++i) {
        // In rows of four, the diagonal of the three rows lies at 0, 5 and 10, the multiples of 5
        // below 12. A matrix of five stored values thus keeps 0 to 4 and gets 1 at 5 and 10 and 0
        // at 6 to 9 and 11.
        auto at = [&](const std::vector<double>& m) { return i < m.size() ? m[i] : (i % 5 == 0 ? 1.0 : 0.0); };
        d.inverse_block_transform[i] = at(f.inverse_block_transform);
        d.clip_transform[i] = at(f.clip_transform);
    }
    object_walk::write_body(merged, version, dxf_version, d);
    (void)register_object(f.handle);
}

void DwgObjectWriter::write_book_color(const BookColor& c) {
    write_common_non_entity_data(class_number_or("DBCOLOR", tc::kDbColor), c.handle, c.owner_handle, {}, std::nullopt);
    // Colour, colour name and book name go by position; swapping the two names would still
    // compile.
    objects::BookColorData d{c.color, c.color_name, c.book_name};
    object_walk::write_body(merged, version, dxf_version, d);
    (void)register_object(c.handle);
}

}  // namespace plotwerk::io::dwg
