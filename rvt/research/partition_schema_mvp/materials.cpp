/*
 * Fills in the type materials of decoded elements from several sources: a map by type, the layers
 * of joined walls, the side of a wall on which a column stands, and render styles for curtain
 * panels and mullions. The names are kept as repeated type_material fields, which
 * set_type_materials clears and rewrites. The two column steps act only on columns whose names are
 * all unnamed, so they must follow the step that attaches those names, and a column given real
 * names by one is passed over by the other. An element for which no name is found keeps the type
 * materials it had.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/materials.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "rvt/elem_table.hpp"
#include "rvt/formats.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_curtain_materials.hpp"
#include "rvt/research/partition_data_objects.hpp"
#include "rvt/research/partition_materials.hpp"
#include "support/byte_cursor.hpp"

#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/layers.hpp"
#include "rvt/research/partition_schema_mvp/types.hpp"

namespace rvt::research::partition_schema_mvp::materials {

// Earlier names go first, so the new list replaces them. An empty list leaves the element without
// type materials.
void set_type_materials(DecodedElement& e, const std::vector<std::string>& names) {
    remove_fields(e.fields, {field_names::type_material});
    for (const auto& name : names)
        push(e.fields, field_names::type_material, InstanceField::text_value(name));
}

void attach_type_materials(const TypeMaterialMap& map, std::vector<DecodedElement>& elements) {
    if (map.empty()) return;
    for (auto& e : elements) {
        if (has_field(e.fields, field_names::type_from_native_record)) continue;
        const auto type = first_ref_id(e.fields, field_names::type_id);
        if (!type) continue;
        const auto it = map.find(*type);
        if (it == map.end()) continue;
        // An empty list is not the same as a missing type: the first marks the element as having a
        // type without geometry, the second leaves it untouched.
        if (it->second.empty())
            push(e.fields, field_names::type_without_geometry, InstanceField::boolean(true));
        // Names are added without removing earlier ones, unlike in set_type_materials.
        for (const auto& name : it->second)
            push(e.fields, field_names::type_material, InstanceField::text_value(name));
    }
}

namespace {

// Whether the element has type materials and all of them are unnamed.
bool only_unnamed_materials(const DecodedElement& e) {
    // Tells an element without type materials from one whose materials are all unnamed; the first
    // gives false.
    bool any = false;
    for (const auto& [n, v] : e.fields) {
        if (n != field_names::type_material) continue;
        if (v.kind != InstanceField::Kind::Text || v.text != kUnnamed) return false;
        any = true;
    }
    return any;
}

}  // namespace

void attach_joined_wall_materials(std::vector<DecodedElement>& columns, const std::vector<DecodedElement>& walls) {
    std::map<std::uint32_t, std::set<std::string>> by_wall;
    for (const auto& wall : walls) {
        const auto layers = layers::element_layers_from_fields(wall.fields);
        if (!layers || layers->bands.empty()) continue;
        std::set<std::string> names;
        // One unnamed layer rules out the whole wall. Its absence from by_wall then makes the
        // columns joined to it disagree below, instead of settling them on a partial set of names.
        bool complete = true;
        for (const auto& band : layers->bands) {
            if (!band.name) complete = false;
            else names.insert(*band.name);
        }
        if (complete && wall.id) by_wall[*wall.id] = std::move(names);
    }
    if (by_wall.empty()) return;

    for (auto& column : columns) {
        if (!only_unnamed_materials(column)) continue;
        const std::set<std::string>* common = nullptr;
        bool agree = true;
        for (const auto& [n, v] : column.fields) {
            if (n != field_names::column_joined_wall || v.kind != InstanceField::Kind::Reference) continue;
            const auto it = by_wall.find(v.reference_id());
            // A joined wall without a complete set counts as disagreement, not as one to skip.
            // Sets are compared, so layer order and repeats do not matter: Brick, Plaster agrees
            // with Plaster, Brick, Plaster.
            if (it == by_wall.end() || (common && *common != it->second)) {
                agree = false;
                break;
            }
            common = &it->second;
        }
        // A column without a joined wall arrives here with agree still true, so common has to be
        // tested too.
        if (!agree || !common) continue;
        set_type_materials(column, std::vector<std::string>(common->begin(), common->end()));
    }
}

void attach_first_join_materials(const JoinedWalls* joins, std::vector<DecodedElement>& columns,
                                 const std::vector<DecodedElement>& walls, const WallSidesRead& sides) {
    if (!joins || !sides) return;
    // The first joined wall that the column's own record also names, else
    // the first joined wall.
    std::map<std::uint32_t, std::uint64_t> chosen;
    for (const auto& column : columns) {
        if (!column.id || !only_unnamed_materials(column)) continue;
        const auto it = joins->find(*column.id);
        if (it == joins->end() || it->second.empty()) continue;
        std::set<std::uint64_t> own;
        for (const auto& [n, v] : column.fields)
            if (n == field_names::column_joined_wall && v.kind == InstanceField::Kind::Reference)
                own.insert(v.reference_id());
        // The search keeps the order of the joins: with joins 7, 9 and own {9} it picks 9, with
        // own {4} it falls back to 7.
        const auto named = std::find_if(it->second.begin(), it->second.end(), [&](std::uint64_t w) { return own.contains(w); });
        chosen[*column.id] = named != it->second.end() ? *named : it->second.front();
    }
    std::set<std::uint64_t> wanted;
    for (const auto& [column, wall] : chosen) wanted.insert(wall);

    // Without thickness or axis_start the test for a column that passes both faces is skipped, and
    // the side alone decides.
    struct WallData {
        std::vector<std::optional<std::string>> layers;
        std::optional<double> thickness;
        std::optional<std::array<double, 2>> axis_start;
    };
    std::map<std::uint64_t, WallData> data;
    for (const auto& wall : walls) {
        if (!wall.id || !wanted.contains(*wall.id)) continue;
        const auto field = std::find_if(wall.fields.begin(), wall.fields.end(),
                                        [](const auto& f) { return f.first == field_names::wall_layers; });
        if (field == wall.fields.end()) continue;
        const auto bands = layers::layer_bands_from_field(field->second);
        if (!bands) continue;
        WallData d;
        for (const auto& band : *bands) d.layers.push_back(band.name);
        d.thickness = first_float(wall.fields, field_names::wall_thickness);
        const auto sx = first_float(wall.fields, field_names::wall_axis_start_x),
                   sy = first_float(wall.fields, field_names::wall_axis_start_y);
        if (sx && sy) d.axis_start = std::array{*sx, *sy};
        data[*wall.id] = std::move(d);
    }
    if (data.empty()) return;
    // Sides are read in one call, and only for chosen walls whose layers could be decoded.
    std::set<std::uint64_t> read;
    for (const auto& [id, d] : data) read.insert(id);
    const auto found = sides(read);
    if (!found) return;

    for (auto& column : columns) {
        if (!column.id) continue;
        const auto pick = chosen.find(*column.id);
        if (pick == chosen.end()) continue;
        const auto d = data.find(pick->second);
        const auto side = found->find(pick->second);
        const auto cx = first_float(column.fields, field_names::locationX),
                   cy = first_float(column.fields, field_names::locationY);
        if (d == data.end() || side == found->end() || !cx || !cy) continue;
        // A point and a direction for the wall. The products below are distances only if (vx, vy)
        // has unit length.
        const auto [ox, oy, vx, vy] = side->second;
        const auto width = first_float(column.fields, field_names::bboxWidth),
                   depth = first_float(column.fields, field_names::bboxDepth);
        // Half the bounding box's extent along the direction: a box of 0.6 by 0.4 gives 0.3 for
        // (1, 0) and 0.2 for (0, 1). Without a box it is 0, and the test for both faces cannot
        // hold.
        const double h = width && depth ? 0.5 * (*width * std::abs(vx) + *depth * std::abs(vy)) : 0.0;
        const auto& layers = d->second.layers;
        if (layers.empty()) continue;
        bool first = false;
        if (const auto& start = d->second.axis_start; d->second.thickness && start) {
            const double t = *d->second.thickness;
            // The column's distance from the wall axis, with the faces taken at half the thickness
            // on either side. For t = 0.3 and h = 0.25, along = 0.05 spans -0.2 to 0.3, beyond
            // both -0.15 and 0.15, so the first layer is taken. With along = 0.2 the span starts
            // at -0.05 and the side test decides.
            const double along = (*cx - (*start)[0]) * vx + (*cy - (*start)[1]) * vy;
            first = along - h < -t / 2 && along + h > t / 2;  // past both faces
        }
        // Strictly on the positive side of the point gives the first layer; on the dividing line
        // or behind it gives the last.
        if (!first) first = (*cx - ox) * vx + (*cy - oy) * vy > 0;
        const auto& name = first ? layers.front() : layers.back();
        // An unnamed layer leaves the column's unnamed entry in place.
        if (name) set_type_materials(column, {*name});
    }
}

namespace {

struct StyleClass {
    std::string_view name;
    std::uint64_t material_at;  // from the data object's start
};
constexpr StyleClass kStyleClasses[] = {{"SysMullionFamSym", 135}, {"SysPanelFamSym", 139}};
constexpr std::int64_t kCurtainPanels = -2000170;

bool curtain_member(const DecodedElement& e) {
    return e.class_name == "CurtainWallPanel" || e.class_name == "CurtainWallMullion";
}

// The render styles the data objects of mullion and panel types name
// directly; none when the schema cannot be read.
std::optional<partition_curtain_materials::RenderStyles> data_object_styles(RevitFile& file,
                                                                          const std::set<std::uint32_t>& named) {
    const auto classes = file.memoised_schema_classes();
    if (!classes) return std::nullopt;
    // Class tags are looked up in this file's schema, and a class it lacks is left out. If none is
    // found the result is empty, which the caller treats as success, unlike none.
    std::vector<std::pair<std::uint16_t, std::uint64_t>> tags;
    for (const auto& c : kStyleClasses)
        if (const auto* k = (*classes)->find(c.name)) tags.emplace_back(k->tag, c.material_at);
    partition_curtain_materials::RenderStyles found;
    if (tags.empty()) return found;
    types::each_partition(file, true, [&](const types::PartitionView& p) {
        for (const auto& [start, o] : *p.objects) {
            // The head packs two 16-bit halves: the upper one must be 0xFFFF and the lower one
            // holds the class tag.
            if ((o.head >> 16) != 0xFFFFu) continue;
            for (const auto& [tag, at] : tags) {
                // Keeps the eight-byte read inside the object: for an offset of 135 it must span
                // at least 143 bytes.
                if ((o.head & 0xFFFFu) != tag || start + at + 8 > o.end) continue;
                const auto v = support::read_le_at<std::uint64_t>(p.bytes, start + at);
                // The value counts only if it is the id of a named material. If an object id
                // occurs again, the later value replaces the earlier one.
                if (v && *v <= 0xFFFFFFFFull && named.contains(static_cast<std::uint32_t>(*v)))
                    found[o.id] = static_cast<std::uint32_t>(*v);
            }
        }
    });
    return found;
}

}  // namespace

void attach_curtain_materials(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& elements) {
    if (release < 2015 || release > 2027) return;
    // Spares the file reads when there is no panel or mullion to fill.
    if (std::none_of(elements.begin(), elements.end(), curtain_member)) return;
    const auto records = elem_table::parse_records(file);
    if (!records) return;
    const auto& declared = elem_table::declared_ids(*records);
    const bool wide = release >= 2024;
    const auto names = wide ? partition_materials::scan_material_names(file, release, declared)
                            : partition_materials::scan_materials_32(file, release, declared).names;
    std::set<std::uint32_t> named;
    for (const auto& [id, name] : names) named.insert(id);

    partition_curtain_materials::RenderStyles styles;
    std::optional<std::string> panel_material;
    // Without named materials both styles and panel_material stay empty, and the loop at the end
    // changes nothing.
    if (!named.empty()) {
        if (auto found = partition_curtain_materials::native_render_styles(file, named)) styles = std::move(*found);
        if (wide) {
            const auto direct = data_object_styles(file, named);
            if (!direct) return;
            // try_emplace keeps the native style where both sources name a material for the same
            // type.
            for (const auto& [type, material] : *direct) styles.try_emplace(type, material);
        } else {
            // Panels share the category's material only when every style of
            // the category names the same one.
            const auto entries = partition_curtain_materials::category_material(file, kCurtainPanels, named);
            std::optional<std::uint32_t> common;
            bool agree = !entries.empty();
            for (const auto& entry : entries) {
                // An entry without a material breaks the agreement too: 5, 5 gives 5, while 5, 6
                // and 5, none give nothing.
                if (!entry || (common && *common != *entry)) agree = false;
                if (entry) common = *entry;
            }
            if (agree && common)
                if (const auto it = names.find(*common); it != names.end()) panel_material = it->second;
        }
    }

    for (auto& e : elements) {
        if (!curtain_member(e)) continue;
        // The shared panel material, set only for releases before 2024, goes ahead of the panel's
        // own type style. Mullions go by their type's style.
        if (e.class_name == "CurtainWallPanel" && panel_material) {
            set_type_materials(e, {*panel_material});
            continue;
        }
        const auto type = first_ref_id(e.fields, field_names::type_id);
        if (!type) continue;
        const auto style = styles.find(*type);
        if (style == styles.end()) continue;
        if (const auto name = names.find(style->second); name != names.end()) set_type_materials(e, {name->second});
    }
}

}  // namespace rvt::research::partition_schema_mvp::materials
