// What a user sees of each real file of the corpus in a viewer: every
// product on a storey, products named by family, type and id where the file
// names both, the common property sets carrying the values read from the
// file, and doors and windows inside their host walls. Prints, per file, the
// products, storeys and property sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <numbers>
#include <set>

#include <fmt/format.h>

#include "rvt/ifc/export_pipeline.hpp"
#include "rvt/ifc/mapping/field_readers.hpp"
#include "rvt/ifc/mapping/type_records.hpp"
#include "rvt/ifc/psets/element_assembly.hpp"
#include "rvt/ifc/psets/element_sets.hpp"
#include "rvt/ifc/tests/step_checker.hpp"
#include "rvt/research/element_walk.hpp"
#include "rvt/walker.hpp"

using namespace rvt::ifc;
using entities::Element;
using entities::ElementPropertySet;
using entities::Property;
using entities::PropertySet;
using entities::PropertyValue;
namespace mp = rvt::ifc::mapping;
namespace ec = rvt::ifc::export_content;

namespace {

// Products that stand on no storey yet. The little house holds a family
// instance of the wall category whose record names no Level and whose
// references give none.
const std::map<std::string, std::size_t> kOffStoreyAllowed = {
    {"little-house-2019.rvt", 1},
};

// The names and object types of the products and types that the authoring
// application's own exporter gives the same models, as written here.
const std::map<std::string, std::vector<std::string>> kReferenceNames = {
    {"wall-level1-to-level2-2014.rvt",
     {"'Basic Wall:Generic - 8\":129148',$,'Basic Wall:Generic - 8\"'", "IFCWALLTYPE('", "'Basic Wall:Generic - 8\"'"}},
    {"wall-profile-square-opening-2014.rvt",
     {"'Basic Wall:Generic - 8\":129148',$,'Basic Wall:Generic - 8\"'", "IFCWALLTYPE('"}},
    {"ceiling-2014.rvt",
     {"'Compound Ceiling:2'' x 4'' ACT System:129200',$,'Compound Ceiling:2'' x 4'' ACT System'", "IFCCOVERINGTYPE('"}},
};

std::vector<std::filesystem::path> corpus_files() {
    std::vector<std::filesystem::path> out;
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) return out;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/rvt")) out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

const Property* property(const PropertySet& set, std::string_view name) {
    for (const auto& p : set.properties)
        if (p.name == name) return &p;
    return nullptr;
}

const std::string* text(const std::optional<PropertySet>& set, std::string_view name) {
    if (!set) return nullptr;
    const auto* p = property(*set, name);
    return p && p->value.kind == PropertyValue::Kind::Text ? &p->value.text : nullptr;
}

// The sets attached to each entity, by name.
std::map<entities::EntityIndex, std::map<std::string, const PropertySet*>> attached_sets(const IfcModel& model) {
    std::map<entities::EntityIndex, std::map<std::string, const PropertySet*>> out;
    for (const auto& entity : model.entities)
        if (const auto* ps = entity.as<ElementPropertySet>()) out[ps->element].emplace(ps->set.name, &ps->set);
    return out;
}

// The plan corners of a box body, in model coordinates.
std::vector<std::pair<double, double>> corners(const Element& e) {
    const double a = e.rotation.value_or(0.0);
    const double c = std::cos(a), s = std::sin(a);
    std::vector<std::pair<double, double>> out;
    for (const double u : {-0.5, 0.5})
        for (const double v : {-0.5, 0.5}) {
            const double x = u * e.profile->length, y = v * e.profile->width;
            out.emplace_back(e.location->x + c * x - s * y, e.location->y + s * x + c * y);
        }
    return out;
}

// Whether a box filler lies within its box host's thickness: across the
// host's thin direction, every corner of the filler is between the host's
// faces.
bool inside_host(const Element& filler, const Element& host) {
    const double a = host.rotation.value_or(0.0) + (host.profile->width <= host.profile->length ? std::numbers::pi / 2 : 0.0);
    const double nx = std::cos(a), ny = std::sin(a);
    const double half = std::min(host.profile->length, host.profile->width) / 2;
    const double mid = nx * host.location->x + ny * host.location->y;
    for (const auto& [x, y] : corners(filler)) {
        const double d = nx * x + ny * y - mid;
        if (std::abs(d) > half + 1e-6) return false;
    }
    return true;
}

void expect_value(const std::map<std::string, const PropertySet*>& sets, std::string_view set_name, std::string_view name,
                  bool value, const std::string& product) {
    const auto it = sets.find(std::string(set_name));
    ASSERT_NE(it, sets.end()) << product << " has no " << set_name;
    const auto* p = property(*it->second, name);
    ASSERT_TRUE(p && p->value.kind == PropertyValue::Kind::Boolean) << product << " " << set_name << "." << name;
    EXPECT_EQ(p->value.flag, value) << product << " " << set_name << "." << name;
}

// The products named by family, type and id, and labelled in the Revit
// parameter sets.
struct NameCounts {
    std::size_t typed = 0, family_typed = 0, phased = 0;
};

// A product's name and its labels in the Revit parameter sets.
void check_names(const Element& p, const std::map<std::string, const PropertySet*>& mine, const rvt::DecodedElement& e,
                 std::uint32_t id, NameCounts& counts) {
    const mp::Fields fields = mp::fields_of(e);
    // Named by family, type and id where the file names both, and
    // the writer's ObjectType reads the same pair.
    if (mp::text_field(fields, "m_type_name")) ++counts.typed;
    const auto ft = mp::family_and_type(fields);
    if (ft) ++counts.family_typed;
    if (ft && !mp::text_field(fields, "m_element_name") && e.class_name != "ElectricalEquipment") {
        EXPECT_EQ(p.name, fmt::format("{}:{}:{}", ft->first, ft->second, id));
        const std::string* family = text(p.property_set, "FamilyName");
        const std::string* type = text(p.property_set, "TypeName");
        EXPECT_TRUE(family && *family == ft->first && type && *type == ft->second) << p.name;
    }

    // The Revit parameter sets name the type, its family and the
    // phase the element was created in.
    const auto label = [&](std::string_view set_name, std::string_view name) -> std::optional<std::string> {
        const auto it = mine.find(std::string(set_name));
        const auto* q = it == mine.end() ? nullptr : property(*it->second, name);
        if (!q) return std::nullopt;
        return q->value.text;
    };
    if (const auto type = mp::text_field(fields, "m_type_name")) {
        EXPECT_EQ(label("Other", "Type"), std::string(*type)) << p.name;
        if (const auto family = mp::text_field(fields, "m_family_name")) {
            EXPECT_EQ(label("Other", "Family"), std::string(*family)) << p.name;
        }
    }
    if (const auto phase = mp::text_field(fields, "m_phase_created")) {
        EXPECT_EQ(label("Phasing", "Phase Created"), std::string(*phase)) << p.name;
        ++counts.phased;
    }
}

// A door's or window's filler size, a product's type materials and a
// layered wall's IsExternal.
void check_sizes_and_materials(const IfcModel& model, std::size_t i, const Element& p, const rvt::DecodedElement& e) {
    const mp::Fields fields = mp::fields_of(e);
    // A door or window whose cut loop the file holds carries its
    // width and height (the writer's OverallWidth and OverallHeight).
    if (p.class_name == "IFCDOOR" || p.class_name == "IFCWINDOW")
        if (const auto w = mp::float_field(fields, "m_cut_loop_width"), h = mp::float_field(fields, "m_cut_loop_height");
            w && h && *w > 0 && *h > 0) {
            const auto size = model.filler_sizes.find(i);
            ASSERT_NE(size, model.filler_sizes.end()) << p.name << " has no filler size";
            EXPECT_EQ(size->second.width, *w) << p.name;
            EXPECT_EQ(size->second.height, *h) << p.name;
        }

    // A product without a layer set carries its type's materials.
    std::set<std::string> type_materials;
    for (const auto& [n, v] : e.fields)
        if (n == "m_type_material" && v.kind == rvt::InstanceField::Kind::Text) type_materials.insert(v.text);
    if (!type_materials.empty() && !p.layer_set && !p.material && !p.profile_set) {
        std::set<std::string> carried;
        for (const auto& set : model.material_constituent_sets)
            if (std::find(set.elements.begin(), set.elements.end(), i) != set.elements.end())
                for (const auto k : set.materials) carried.insert(model.materials.at(k).name);
        EXPECT_EQ(carried, type_materials) << p.name;
    }
    // From 2015 the native walk gives every layered wall its type
    // function, so its IsExternal (an in-place wall family has none).
    if (e.class_name == "Wall" && model.release_year.value_or(0) >= 2015 && mp::has_field(fields, "m_wall_layers")) {
        EXPECT_TRUE(mp::bool_field(fields, "m_is_external")) << p.name;
    }
}

// The common set names the type and carries the values that the recovery
// read from the file.
void check_common_set(const Element& p, const std::map<std::string, const PropertySet*>& mine,
                      const rvt::DecodedElement& e) {
    const mp::Fields fields = mp::fields_of(e);
    const auto common = mp::is_external_set(p.class_name);
    if (!common) return;
    std::optional<std::string_view> predefined;
    if (p.predefined_type) predefined = *p.predefined_type;
    const auto kinds = ec::reference_set_kinds(p.class_name, predefined);
    const bool referenced = std::any_of(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == *common; });
    const bool door_or_window = e.class_name == "Door" || e.class_name == "Window";
    const bool void_type = door_or_window && mp::bool_field(fields, "m_type_without_geometry") == true;
    if (const auto reference_text = ec::reference_text(e, void_type); reference_text && referenced) {
        const auto it = mine.find(std::string(*common));
        ASSERT_NE(it, mine.end()) << p.name << " has no " << *common;
        const auto* reference = property(*it->second, "Reference");
        ASSERT_TRUE(reference) << p.name;
        EXPECT_EQ(reference->value.text, *reference_text) << p.name;
    }
    if (void_type) return;
    if (*common != "Pset_SpaceCommon")
        if (const auto v = ec::is_external_value(fields, *common)) expect_value(mine, *common, "IsExternal", *v, p.name);
    if (const auto* row = rvt::ifc::standard_property_sets::standard_set(*common);
        row && row->property_tokens.find("LoadBearing:") != std::string_view::npos)
        if (const auto v = mp::bool_field(fields, "m_load_bearing")) expect_value(mine, *common, "LoadBearing", *v, p.name);
    if (p.class_name == "IFCWALL")
        if (const auto v = mp::bool_field(fields, "m_wall_top_joined"))
            expect_value(mine, *common, "ExtendToStructure", *v, p.name);
    if (p.class_name == "IFCCOVERING")
        if (const auto finish = mp::text_field(fields, "m_covering_finish")) {
            const auto it = mine.find(std::string(*common));
            ASSERT_NE(it, mine.end()) << p.name;
            const auto* f = property(*it->second, "Finish");
            ASSERT_TRUE(f) << p.name;
            EXPECT_EQ(f->value.text, *finish) << p.name;
        }
}

// Doors and windows stay inside the walls that host them; gives back the
// number of box fillers in box hosts.
std::size_t check_fillers_inside_hosts(const IfcModel& model) {
    std::size_t fillers = 0;
    for (const auto& entity : model.entities) {
        const auto* f = entity.as<Element>();
        if (!f || !f->host || !f->location || !f->profile || f->profile->profile || f->solid) continue;
        const auto* host = model.entities.at(*f->host).as<Element>();
        if (!host || !host->location || !host->profile || host->profile->profile || host->solid) continue;
        const double thickness = std::min(host->profile->length, host->profile->width);
        if (!(thickness <= 3.0 && thickness < std::max(host->profile->length, host->profile->width) / 2)) continue;
        ++fillers;
        EXPECT_TRUE(inside_host(*f, *host)) << f->name << " sticks out of " << host->name;
    }
    return fillers;
}

TEST(RealFiles, WhatAViewerShows) {
    const auto files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const auto& path : files) {
        const std::string file_name = path.filename().string();
        SCOPED_TRACE(file_name);
        auto file = rvt::RevitFile::open_with_limits(path, rvt::OpenLimits{});
        ASSERT_TRUE(file) << file.error().text();
        auto run = run_export_with_limits(*file, ExportOptions{}, ExportLimits{});
        ASSERT_TRUE(run) << run.error().text();
        const IfcModel& model = run->model;
        EXPECT_EQ(rvt::ifc::testing::check_step(rvt::ifc::testing::write_model(model)), std::vector<std::string>{});

        // The decoded elements behind the products, by element id.
        auto walked = rvt::research::element_walk::walk_shared(*file, 80, ExportLimits{}.walk_limits(), {});
        ASSERT_TRUE(walked) << walked.error().text();
        std::map<std::uint32_t, const rvt::DecodedElement*> decoded;
        if (*walked)
            for (const auto& e : **walked)
                if (e.id) decoded.emplace(*e.id, &e);

        const auto sets = attached_sets(model);
        std::map<std::string, std::size_t> classes, set_counts;
        std::size_t products = 0, off_storey = 0;
        NameCounts counts;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < model.entities.size(); ++i) {
            const auto* p = model.entities[i].as<Element>();
            if (!p || !p->tag) continue;
            ++products;
            ++classes[p->class_name];
            names.push_back(fmt::format("{} {}", p->class_name, p->name));
            if (!p->storey && !p->host) ++off_storey;
            const auto own = sets.find(i);
            static const std::map<std::string, const PropertySet*> kNone;
            const auto& mine = own == sets.end() ? kNone : own->second;
            for (const auto& [name, set] : mine) ++set_counts[name];

            const auto id = static_cast<std::uint32_t>(std::stoul(*p->tag));
            const auto d = decoded.find(id);
            if (d == decoded.end()) continue;
            const rvt::DecodedElement& e = *d->second;
            check_names(*p, mine, e, id, counts);
            check_sizes_and_materials(model, i, *p, e);
            check_common_set(*p, mine, e);
        }

        // Doors and windows stay inside the walls that host them.
        const std::size_t fillers = check_fillers_inside_hosts(model);

        // Every type the file names belongs to a family: the instance's own
        // family or the system family of its class and layers.
        EXPECT_EQ(counts.family_typed, counts.typed);
        if (const auto named = kReferenceNames.find(file_name); named != kReferenceNames.end()) {
            const std::string text = rvt::ifc::testing::write_model(model);
            for (const auto& line : named->second) EXPECT_NE(text.find(line), std::string::npos) << line;
        }

        const auto allowed = kOffStoreyAllowed.find(file_name);
        EXPECT_LE(off_storey, allowed == kOffStoreyAllowed.end() ? 0u : allowed->second);

        std::cout << fmt::format(
            "{}: release {}, {} products ({} typed, {} with family and type, {} with their phase), {} off storey, {} fillers\n",
            file_name, model.release_year.value_or(0), products, counts.typed, counts.family_typed, counts.phased, off_storey,
            fillers);
        for (const auto& s : model.storeys) std::cout << fmt::format("  storey {} at {:.4} ft\n", s.name, s.elevation);
        for (const auto& [c, n] : classes) std::cout << fmt::format("  {} x{}\n", c, n);
        for (const auto& n : names) std::cout << "  product " << n << "\n";
        for (const auto& [s, n] : set_counts) std::cout << fmt::format("  set {} x{}\n", s, n);
    }
}

}  // namespace
