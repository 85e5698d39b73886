// Raster images with the objects they need: the image dictionary, one image
// definition per distinct source, and one definition reactor per image.

#include <fmt/format.h>

#include "skelvane_dwg/export_convert.hpp"
#include "support/text.hpp"

namespace skelvane_dwg::export_ {

namespace {

using plotwerk::Handle;

// Reserves count handles in one call and returns the first; convert_image relies on the next one
// following it directly.
std::expected<Handle, std::string> take_handles(plotwerk::CadDocument& cad, std::uint64_t count) {
    auto h = cad.allocate_handles(count);
    if (!h) return std::unexpected(fmt::format("cannot add an entity: {}", h.error().to_string()));
    return *h;
}

// Gives null both when no object has the handle and when the object is not a dictionary, so
// callers test the result before adding an entry.
plotwerk::Dictionary* dictionary_at(plotwerk::CadDocument& cad, Handle h) {
    plotwerk::ObjectType* object = cad.get_object_mut(h);
    return object ? object->get_if_mut<plotwerk::Dictionary>() : nullptr;
}

// The source's file name without its extension, as a table name.
std::string entry_stem(std::string_view source) {
    // Both separators are accepted whatever the platform, and only the last extension goes:
    // "pics\wall.v2.png" is cut to "wall.v2" before symbol_name sees it.
    const std::size_t slash = source.find_last_of("/\\");
    std::string_view file = slash == std::string_view::npos ? source : source.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    if (dot != std::string_view::npos) file = file.substr(0, dot);
    return exchange::symbol_name(file);
}

// Creates the image dictionary on first use and links it under the named objects dictionary. The
// handle is kept in images, so the same Images object must serve the whole drawing or a second
// dictionary would appear.
std::expected<Handle, std::string> image_dictionary(plotwerk::CadDocument& cad, Images& images) {
    if (images.dictionary) return *images.dictionary;
    auto d = take_handles(cad, 1);
    if (!d) return d;
    const Handle root = cad.header.named_objects_dictionary;
    plotwerk::Dictionary dict = plotwerk::Dictionary::make(*d, root);
    dict.cloning_flag = 1;
    dict.hard_owner_flag = 0;
    cad.objects.insert_or_assign(*d, std::move(dict));
    if (plotwerk::Dictionary* r = dictionary_at(cad, root)) r->add_entry("ACAD_IMAGE_DICT", *d);
    images.dictionary = *d;
    return *d;
}

// Returns the definition already made for this source, or builds one, stores it in the drawing and
// enters it in the image dictionary. The source is remembered only at the end, so a failed handle
// request leaves no stale entry behind.
std::expected<Handle, std::string> image_definition(plotwerk::CadDocument& cad, Images& images,
                                                    const exchange::Image& image) {
    if (auto it = images.definitions.find(image.source); it != images.definitions.end()) return it->second;
    auto dictionary = image_dictionary(cad, images);
    if (!dictionary) return dictionary;
    auto h = take_handles(cad, 1);
    if (!h) return h;
    plotwerk::ImageDefinition def;
    def.handle = *h;
    def.owner_handle = *dictionary;
    def.class_version = 0;
    def.file_name = image.source;
    def.size_in_pixels = {static_cast<double>(image.pixel_width), static_cast<double>(image.pixel_height)};
    def.default_pixel_size = {1, 1};
    def.resolution_units = 0;
    def.loaded = true;
    cad.objects.insert_or_assign(*h, std::move(def));

    const std::string stem = entry_stem(image.source);
    std::string name = stem;
    // Names are compared in upper case, so stems differing only in case still get distinct
    // entries: after "photo", a stem "Photo" becomes "Photo_2", and the next one "Photo_3".
    for (std::uint64_t n = 2; images.entry_names.contains(support::text::to_upper(name)); ++n)
        name = fmt::format("{}_{}", stem, n);
    images.entry_names.insert(support::text::to_upper(name));
    if (plotwerk::Dictionary* d = dictionary_at(cad, *dictionary)) d->add_entry(std::move(name), *h);
    images.definitions.emplace(image.source, *h);
    return *h;
}

}  // namespace

std::expected<plotwerk::RasterImage, std::string> convert_image(const exchange::Image& image,
                                                                plotwerk::CadDocument& cad, Images& images) {
    auto definition = image_definition(cad, images, image);
    if (!definition) return std::unexpected(definition.error());
    const double w = image.pixel_width, h = image.pixel_height;
    plotwerk::RasterImage out = plotwerk::RasterImage::make(image.source, vec(image.origin), w, h);
    // The source vectors span the whole image while the entity wants the step of one pixel, so
    // each is divided by its pixel count, which must not be zero. A width vector of length 50 over
    // 200 pixels gives 0.25.
    out.u_vector = vec(image.u) / w;
    out.v_vector = vec(image.v) / h;
    out.fade = image.fade;
    out.image_definition_handle = *definition;
    if (!image.clip.empty()) {
        out.clip_vertices.clear();
        // Clip points are fractions of the image with y running the other way, and pixel centres
        // lie on whole numbers, hence the flip and the half-pixel shift. In a 200 by 100 image
        // (0,0) becomes (-0.5, 99.5) and (1,1) becomes (199.5, -0.5).
        for (const auto& c : image.clip) out.clip_vertices.push_back({c[0] * w - 0.5, (1 - c[1]) * h - 0.5});
        out.clip_boundary_type = 2;
        out.clip_inverted = false;
        out.clipping_enabled = true;
    }
    // Image and reactor refer to each other, so both handles are reserved before either is filled
    // in. The image is returned with its handle already set, and whoever adds it to the drawing
    // must keep that handle for the reactor's owner to stay right.
    auto first = take_handles(cad, 2);
    if (!first) return std::unexpected(first.error());
    const Handle reactor(first->value + 1);
    out.common.handle = *first;
    out.definition_reactor_handle = reactor;
    plotwerk::ImageDefinitionReactor r;
    r.handle = reactor;
    r.owner_handle = *first;
    cad.objects.insert_or_assign(reactor, std::move(r));
    return out;
}

}  // namespace skelvane_dwg::export_
