/*
 * Turns the compound layers of a slab's type into element fields and reads such fields back.
 * attach_slab_layers drives the writing: it narrows the elements, collects their type ids, scans
 * the file for those types' layers and for materials, then appends fields element by element, with
 * layer_bands_field building the nested list. element_layers_from_fields goes the other way
 * through layer_bands_from_field. Writer and reader share one band layout by position (width,
 * colour, transparency, optional name), so a change to one needs the same change in the other.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/layers.hpp"

#include <cmath>
#include <string_view>

#include "rvt/elem_table.hpp"
#include "rvt/research/partition_compound_structure.hpp"
#include "rvt/research/partition_materials.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/roofs.hpp"
#include "rvt/research/partition_type_records.hpp"

namespace rvt::research::partition_schema_mvp::layers {

namespace {

using K = InstanceField::Kind;

// The first field of that name wins whatever its kind, so callers check the kind themselves. The
// pointer refers into the caller's fields and must not be kept once they change.
const InstanceField* first_named(FieldList fields, std::string_view name) {
    for (const auto& [n, v] : fields)
        if (n == name) return &v;
    return nullptr;
}

}  // namespace

InstanceField layer_bands_field(const std::vector<partition_compound_structure::CompoundLayer>& layers,
                                const std::map<std::uint32_t, partition_materials::MaterialAppearance>& appearances,
                                const std::map<std::uint32_t, std::string>& names) {
    std::vector<InstanceField> bands;
    for (const auto& layer : layers) {
        // Written as a negation so that a NaN width is dropped along with zero and negative ones.
        if (!(layer.width > 0)) continue;
        std::vector<InstanceField> band{InstanceField::floating(layer.width, 8)};
        const auto* look = layer.material ? &*layer.material : nullptr;
        const auto app = look ? appearances.find(*look) : appearances.end();
        if (app != appearances.end()) {
            band.push_back(InstanceField::integer(app->second.colour, 8, true));
            band.push_back(InstanceField::floating(static_cast<double>(app->second.transparency), 8));
        } else {
            // A missing colour is stored as -1, all 64 bits set, which fails the reader's test for
            // values below 2^32 and comes back as no colour. The placeholders keep transparency at
            // index 2.
            band.push_back(InstanceField::integer(static_cast<std::uint64_t>(std::int64_t{-1}), 8, true));
            band.push_back(InstanceField::floating(0.0, 8));
        }
        // The name goes last because it may be absent: a band has three items without it and four
        // with it.
        if (look)
            if (const auto name = names.find(*look); name != names.end()) band.push_back(InstanceField::text_value(name->second));
        bands.push_back(InstanceField::list_of(std::move(band)));
    }
    return InstanceField::list_of(std::move(bands));
}

// One malformed band rejects the whole field, so a caller never gets a partial stack. An empty
// list also gives none.
std::optional<std::vector<LayerBand>> layer_bands_from_field(const InstanceField& field) {
    if (field.kind != K::List || field.list.empty()) return std::nullopt;
    std::vector<LayerBand> bands;
    bands.reserve(field.list.size());
    for (const auto& item : field.list) {
        if (item.kind != K::List || item.list.size() < 3 || item.list[0].kind != K::Float ||
            item.list[1].kind != K::Integer || item.list[2].kind != K::Float)
            return std::nullopt;
        LayerBand b;
        b.width = item.list[0].number;
        if (item.list[1].value < (1ull << 32)) b.colour = static_cast<std::uint32_t>(item.list[1].value);
        b.transparency = item.list[2].number;
        if (item.list.size() == 4 && item.list[3].kind == K::Text) b.name = item.list[3].text;
        bands.push_back(std::move(b));
    }
    return bands;
}

std::optional<ElementLayers> element_layers_from_fields(FieldList fields) {
    // A slab field that is absent or does not read falls through to the wall fields, which need
    // both exterior components as well as the bands.
    if (const auto* slab = first_named(fields, field_names::slab_layers))
        if (auto bands = layer_bands_from_field(*slab)) return ElementLayers{std::move(*bands), 0.0, 0.0, true};
    const auto* ex = first_named(fields, field_names::wall_exterior_x);
    const auto* ey = first_named(fields, field_names::wall_exterior_y);
    const auto* layers = first_named(fields, field_names::wall_layers);
    if (!ex || !ey || !layers || ex->kind != K::Float || ey->kind != K::Float) return std::nullopt;
    auto bands = layer_bands_from_field(*layers);
    if (!bands) return std::nullopt;
    return ElementLayers{std::move(*bands), ex->number, ey->number, false};
}

std::optional<MaterialsAndNames> materials_and_names(RevitFile& file, std::uint32_t release,
                                                     const std::set<std::uint32_t>& declared) {
    if (release >= 2008 && release <= 2023) {
        auto found = partition_materials::scan_materials_32(file, release, declared);
        return MaterialsAndNames{std::move(found.found), std::move(found.names)};
    }
    MaterialsAndNames out;
    // A type scan without a result leaves the ids empty, while the names are still read.
    if (auto types = partition_type_records::scan_type_records(file, release, -2000700, declared))
        for (const auto& t : *types) out.ids.insert(t.element_id);
    out.names = partition_materials::scan_material_names(file, release, declared);
    return out;
}

void attach_slab_layers(RevitFile& file, std::uint32_t release, std::vector<DecodedElement*> elements) {
    using partition_compound_structure::CompoundLayer;
    if (release < 2008 || release > 2027) return;
    // The vector is this function's own copy, so erasing narrows the work without touching the
    // caller's list. Requiring a type reference here is what the unchecked dereferences of the
    // type id below rely on.
    std::erase_if(elements, [](const DecodedElement* e) {
        const auto& c = e->class_name;
        return !(c == "Floor" || c == "Roof" || c == "Ceiling" || c == "BuildingPad") ||
               !first_of(e->fields, field_names::type_id, K::Reference) ||
               !roofs::roof_slopes_from_fields(e->fields).empty();
    });
    if (elements.empty()) return;
    std::set<std::uint32_t> types;
    for (const auto* e : elements) types.insert(*first_ref_id(e->fields, field_names::type_id));
    const auto records = elem_table::parse_records(file);
    if (!records) return;
    const auto& declared = elem_table::declared_ids(*records);
    const auto materials = materials_and_names(file, release, declared);
    if (!materials) return;
    auto scanned = partition_compound_structure::scan_type_layers(file, release, types, materials->ids, declared);
    const auto layers = scanned ? std::move(*scanned) : std::map<std::uint32_t, std::vector<CompoundLayer>>{};
    const auto appearances = partition_materials::scan_material_appearances(file, release, declared);
    std::map<std::string_view, std::uint32_t> category_material;
    constexpr std::pair<std::string_view, std::int64_t> kCategories[] = {{"Floor", -2000032}, {"Roof", -2000035}, {"Ceiling", -2000038}};
    // A category's material counts only when it has a known name. Pads have no entry in the table,
    // so their layers without a material stay that way.
    for (const auto& [cls, category] : kCategories)
        if (const auto m = partition_materials::scan_category_material(file, release, category); m && materials->names.contains(*m))
            category_material.emplace(cls, *m);

    for (auto* e : elements) {
        const auto own = layers.find(*first_ref_id(e->fields, field_names::type_id));
        if (own == layers.end()) continue;
        // Works on a copy because elements of one type share the scanned layers, while the
        // fallback material depends on the element's class.
        std::vector<CompoundLayer> effective = own->second;
        if (const auto cat = category_material.find(e->class_name); cat != category_material.end())
            for (auto& l : effective)
                if (!l.material) l.material = cat->second;
        // Joins the material names of the layers with function 4 or 5, each followed by a
        // semicolon: "A" and "B" give "A;B;". Width plays no part, and one such layer without a
        // known name drops the whole finish.
        if (e->class_name == "Ceiling" && !effective.empty()) {
            std::string finish;
            bool named = false, complete = true;
            for (const auto& l : effective) {
                if (l.function != 4 && l.function != 5) continue;
                const auto name = l.material ? materials->names.find(*l.material) : materials->names.end();
                if (name == materials->names.end()) {
                    complete = false;
                    break;
                }
                finish += name->second + ";";
                named = true;
            }
            if (named && complete)
                push(e->fields, field_names::covering_finish, InstanceField::text_value(std::move(finish)));
        }
        const auto height = first_float(e->fields, field_names::bboxHeight);
        // Negative zero is the exact identity of floating-point addition, so the start value
        // leaves even a sum of negative zeros unchanged.
        double total = -0.0;
        std::uint32_t counted = 0;
        for (const auto& l : effective) {
            total += l.width;
            counted += l.width > 0 ? 1 : 0;
        }
        // Does not depend on the bounding box. Widths 0.5, 0 and 0.25 give a thickness of 0.75 and
        // a count of 2.
        if (e->class_name == "Floor" && total > 0 && std::isfinite(total)) {
            push(e->fields, field_names::slab_type_thickness, float8(total));
            push(e->fields, field_names::slab_type_layer_count, InstanceField::integer(counted, 4, false));
        }
        // Bands are written only when the box is as tall as the layers together. A tilted slab has
        // a taller box and gets none; a NaN total fails the comparison too.
        if (height && std::abs(*height - total) <= 1e-4) {
            auto bands = layer_bands_field(effective, appearances, materials->names);
            if (!bands.list.empty()) push(e->fields, field_names::slab_layers, std::move(bands));
        }
    }
}

}  // namespace rvt::research::partition_schema_mvp::layers
