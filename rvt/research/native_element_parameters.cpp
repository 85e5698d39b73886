/*
 * Gathers the parameter values of selected elements in one or two walks over the document's
 * records, then joins each element with its type. A walk reads the document's definitions first
 * and then hands records to visit, which files names and parameters in one shared Collected. merge
 * runs only after the last walk, because a type or a material may be read later than the element
 * that refers to it. An empty selection, or a release outside 2015 to 2027, gives an empty result
 * and not an error.
 */
#include "rvt/research/native_element_parameters.hpp"

#include <array>

#include "rvt/reader.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/native_metadata.hpp"
#include "rvt/research/native_metadata_graph.hpp"
#include "rvt/research/native_walk_notes.hpp"

namespace rvt::research::native_element_parameters {

using rvt::error::Error;
using graph_value::Fv;
namespace nd = native_document;
namespace defs = native_parameter_definitions;

namespace {

// Ties an instance class to the member that holds its type's id and to the class of the type's
// record.
struct TypeLink {
    std::string_view instance_class;
    std::string_view type_field;
    std::string_view type_class;
};

// FamilyInstance has no row: visit reads its link from m_masterSymbolId, and FamilySymbol is added
// by hand wherever the type classes are listed. An instance class may stand here once only, since
// visit lets a later row overwrite an earlier one.
constexpr std::array<TypeLink, 7> kTypeLinks{{
    {"SWall", "m_WallAttributesId", "BasicWallType"},
    {"ArcWall", "m_WallAttributesId", "BasicWallType"},
    {"FaceWall", "m_typeId", "BasicWallType"},
    {"Floor", "m_floorAttributesId", "FloorAttributes"},
    {"Ceiling", "m_ceilingAttributesId", "CompoundCeilingType"},
    {"ProfileRoof", "m_roofAttributesId", "RoofAttributes"},
    {"Roof", "m_roofAttributesId", "RoofAttributes"},
}};

bool is_type_class(std::string_view cls) {
    if (cls == "FamilySymbol") return true;
    for (const auto& l : kTypeLinks)
        if (l.type_class == cls) return true;
    return false;
}

// Family and MaterialElem are listed for their names. They are not type classes, so visit drops
// their parameters unless they are selected themselves.
std::set<std::string> type_scope_classes() {
    std::set<std::string> out{"FamilySymbol", "Family", "MaterialElem"};
    for (const auto& l : kTypeLinks) out.insert(std::string(l.type_class));
    return out;
}

// What visit keeps of one record until merge joins elements with types.
struct RecordParameters {
    // Empty when the class has no known type link or the linking member can't be read; merge then
    // uses the element's own values alone.
    std::optional<std::int64_t> type_id;
    std::string class_name;
    std::vector<ElementParameter> parameters;
    // Parameters whose definition says that each instance has its own value; merge doesn't pass
    // the type's value of these on to an element.
    std::set<std::int64_t> instance_parameter_ids;
    std::uint64_t unresolved_slots = 0;
};

// What one call collects across its walks.
struct Collected {
    // A reference to the caller's set, which must outlive this object.
    const std::set<std::uint64_t>& selection;
    std::map<std::int64_t, std::string> material_names;
    std::map<std::int64_t, std::string> family_names;
    // Type id to its family's id, if readable, and the type's name.
    std::map<std::int64_t, std::pair<std::optional<std::int64_t>, std::string>> family_types;
    // By element id; when an id comes up again, the later record replaces the earlier one.
    std::map<std::uint64_t, RecordParameters> records;
};

// The text member of the first graph object of a class.
std::optional<std::string> named(const native_parameters::ObjectGraph& graph, std::string_view cls) {
    // The first object of the class decides. If it has no readable name, later objects of that
    // class are not tried.
    for (const auto& o : graph.objects)
        if (o.class_name == cls) {
            if (!o.value.as_obj()) return std::nullopt;
            if (const auto* text = o.value["m_name"].as_str()) return *text;
            return std::nullopt;
        }
    return std::nullopt;
}

std::optional<std::int64_t> read_id(const Fv& root, std::string_view member) {
    const Fv* v = root.as_obj() ? root.get(member) : nullptr;
    if (!v) return std::nullopt;
    auto id = native_metadata::identifier(*v);
    return id ? std::optional(*id) : std::nullopt;
}

// Builds one entry from a stored value and, where the id is known, its definition. The texts are
// copied, so the entry doesn't depend on the definitions map after the call.
ElementParameter entry_of(std::string_view storage, const Fv& value, std::int64_t id, const std::string& cls,
                          std::uint64_t element, const std::map<std::int64_t, const defs::Definition*>& definitions) {
    ElementParameter p;
    p.storage = std::string(storage);
    p.class_name = cls;
    p.element_id = element;
    p.definition_id = id;
    p.value = value;
    const auto d = definitions.find(id);
    if (d != definitions.end()) {
        p.name = d->second->caption;
        p.spec = d->second->spec_type_id;
        if (d->second->group_type_id && !d->second->group_type_id->empty()) p.group = d->second->group_type_id;
        const auto& owner = d->second->owner_class;
        // The sign is tested first: a negative id is built-in whatever its owner class says.
        p.origin = id < 0                           ? 0
                   : owner == "ParamElemFamily"   ? 1
                   : owner == "ParamElemExternal" ? 2
                   : owner == "ParamElemGlobal"   ? 3
                                                  : 4;
    } else {
        p.origin = id < 0 ? 0 : 5;
    }
    const std::string_view spec = p.spec ? std::string_view(*p.spec) : std::string_view();
    // An unsigned value of 2^63 or more doesn't count as an integer here and stays as stored.
    const bool integral = value.as_i64() || (value.as_u64() && *value.as_u64() < (std::uint64_t{1} << 63));
    // The value itself is replaced: 0 becomes false and another integer true. What follows the
    // hyphen in the data type is not looked at.
    if (integral && spec.size() >= 24 && spec.starts_with("autodesk.spec:spec.bool-"))
        p.value = Fv::boolean(value.as_i64() ? *value.as_i64() != 0 : *value.as_u64() != 0);
    constexpr std::string_view kAec = "autodesk.spec.aec:";
    if (storage == "Double" && spec.starts_with(kAec))
        if (const auto number = value.as_f64()) {
            // "autodesk.spec.aec:length-2.0.0" leaves "length-2.0.0" and then "length". Without a
            // hyphen the whole rest is compared, and a kind not listed below gets no SI number.
            const auto rest = spec.substr(kAec.size());
            const auto kind = rest.substr(0, rest.find('-'));
            // Stored lengths are in feet, so 10 becomes 3.048 m as a length and 0.9290304 m2 as an
            // area. Angles are already in radians. Only si_number is converted; value keeps the
            // stored number.
            constexpr double kFoot = 0.3048;
            if (kind == "length") p.si_number = *number * kFoot, p.si_unit = "m";
            else if (kind == "area") p.si_number = *number * kFoot * kFoot, p.si_unit = "m2";
            else if (kind == "volume") p.si_number = *number * kFoot * kFoot * kFoot, p.si_unit = "m3";
            else if (kind == "angle") p.si_number = *number, p.si_unit = "rad";
        }
    return p;
}

// Takes from one record the names merge will look up and, for a selected element or a type, its
// parameters and type link. Records without a graph or metadata are passed over.
void visit(const nd::Record& record, Collected& c) {
    if (!record.graph || !record.metadata || record.graph->objects.empty()) return;
    // Ids become signed map keys below; from 2^63 on the cast would make them negative.
    if (record.element_id >= (std::uint64_t{1} << 63)) return;
    const auto& graph = *record.graph;
    const auto& meta = *record.metadata;
    const std::string& cls = graph.objects.front().class_name;
    const Fv& root = graph.objects.front().value;
    const auto id = static_cast<std::int64_t>(record.element_id);
    // Names are taken before the selection test, so a family, material or type that isn't selected
    // can still name an element's value.
    if (cls == "Family") {
        if (auto name = named(graph, "Family")) c.family_names[id] = std::move(*name);
    } else if (cls == "MaterialElem") {
        if (auto name = named(graph, "Material")) c.material_names[id] = std::move(*name);
    } else if (cls == "FamilySymbol") {
        if (auto name = named(graph, "SymbolInfo")) c.family_types[id] = {read_id(root, "m_familyId"), std::move(*name)};
    }
    // Types are kept even when not selected, because merge looks them up by id.
    if (!is_type_class(cls) && !c.selection.contains(record.element_id)) return;
    // The pointers lead into this record's metadata and are used only during this call. If an id
    // is defined twice, the last definition counts.
    std::map<std::int64_t, const defs::Definition*> definitions;
    for (const auto& d : meta.definitions) definitions[d.id] = &d;
    RecordParameters out;
    out.class_name = cls;
    std::set<std::int64_t> seen;
    // The first source to give an id wins, so the order of the loops below is a ranking: parameter
    // sets, resolved family parameters, raw fields.
    auto add = [&](std::string_view storage, const Fv& value, std::int64_t pid) {
        if (!seen.insert(pid).second) return;
        out.parameters.push_back(entry_of(storage, value, pid, cls, record.element_id, definitions));
    };
    for (const auto& set : meta.parameter_sets)
        for (const auto& p : set.parameters) add(p.storage, p.value, p.parameter_id);
    for (const auto& r : meta.resolved_family_parameters) {
        if (const auto d = definitions.find(r.parameter_id); d != definitions.end()) {
            // The flag is noted even if add then drops the value as already seen, since merge asks
            // by id and not by source.
            const auto flag = d->second->owner_fields.find("m_instanceParam");
            if (flag != d->second->owner_fields.end() && flag->second.as_bool() && *flag->second.as_bool())
                out.instance_parameter_ids.insert(r.parameter_id);
        }
        add(r.storage, r.value, r.parameter_id);
    }
    for (const auto& r : meta.raw_fields) add(r.storage, r.value, r.parameter_id);
    if (cls == "FamilyInstance") out.type_id = read_id(root, "m_masterSymbolId");
    for (const auto& l : kTypeLinks)
        if (l.instance_class == cls) out.type_id = read_id(root, l.type_field);
    const char* slots_member = cls == "FamilyInstance" ? "m_pInstParams" : cls == "FamilySymbol" ? "m_pParams" : nullptr;
    if (slots_member) {
        const Fv* pointer = root.as_obj() ? root.get(slots_member) : nullptr;
        const auto* offset = pointer && pointer->as_obj() ? (*pointer)["offset"].as_u64() : nullptr;
        // Follows the root object's pointer to the object that owns the family slots, so that
        // slots of other owners aren't counted.
        if (const auto* edge = offset ? native_metadata::detail::edge_from(graph, 0, *offset) : nullptr) {
            std::uint64_t count = 0;
            for (const auto& s : meta.family_slots) count += s.owner_object == edge->target;
            const auto resolved = meta.resolved_family_parameters.size();
            // With 5 slots and 3 resolved parameters, 2 are unresolved. The comparison keeps the
            // unsigned difference from wrapping when more are resolved than counted.
            out.unresolved_slots = count > resolved ? count - resolved : 0;
        }
    }
    c.records[record.element_id] = std::move(out);
}

nd::Options walk_options(const std::set<std::uint64_t>& ids, TypeScope scope) {
    nd::Options o;
    o.ids = ids;
    // The other scopes ask for records by id alone, so they name a material, type or family only
    // if its record was itself asked for.
    if (scope == TypeScope::with_type_classes) o.classes = type_scope_classes();
    o.channels = {102};
    // The same bounds as in readable; change both together.
    o.releases = {2015, 2027};
    o.remember_index = true;
    return o;
}

// The definition pass, then one walk of the wanted records.
std::expected<void, Error> walk(RevitFile& file, const std::set<std::uint64_t>& ids, const NameFilter& name_filter,
                                TypeScope scope, bool prefilter, Collected& c) {
    nd::Options o = walk_options(ids, scope);
    auto pass = nd::definition_pass(file, o, "element_parameters");
    if (!pass) return std::unexpected(pass.error());
    const auto& registry = (*pass)->registry;
    const nd::StartTime start = nd::walk_start();
    std::optional<nd::IdNeedles> needles;
    // The filter narrows what is read, not what is returned: visit doesn't test names, so a record
    // that is read gives its other parameters too.
    if (name_filter) {
        bool any = false;
        std::set<std::uint32_t> wanted;
        // Ids are sought by their low 32 bits, so -5 becomes 4294967291.
        for (const auto& [id, d] : registry.definitions)
            if (name_filter(d.caption)) any = true, wanted.insert(static_cast<std::uint32_t>(id));
        for (const auto& [id, d] : registry.builtin_definitions)
            if (name_filter(d.name)) any = true, wanted.insert(static_cast<std::uint32_t>(id));
        // No definition has a wanted name, so the selected ids are taken out of the walk.
        if (!any) {
            o.ids.clear();
            o.classes = {""};
        } else if (prefilter) {
            needles.emplace(wanted);
        }
    }
    auto summary = nd::extract_records(file, o, registry, needles ? &*needles : nullptr, false,
                                       [&](nd::Record r) { visit(r, c); });
    if (!summary) return std::unexpected(summary.error());
    nd::note_walk("extract", std::source_location::current(), o, *summary, start);
    return {};
}

bool is_id_value(const Fv& v) { return v.as_i64() || (v.as_u64() && *v.as_u64() < (std::uint64_t{1} << 63)); }

// Joins own and inherited values, then resolves element ids to names. Selected elements without a
// kept record are left out of the result.
ElementParameters merge(const Collected& c) {
    ElementParameters out;
    for (auto element : c.selection) {
        if (element >= (std::uint64_t{1} << 63)) continue;
        const auto own = c.records.find(element);
        if (own == c.records.end()) continue;
        auto values = own->second.parameters;
        out.unresolved_family_slots += own->second.unresolved_slots;
        if (own->second.type_id)
            if (const auto type = c.records.find(static_cast<std::uint64_t>(*own->second.type_id));
                *own->second.type_id >= 0 && type != c.records.end()) {
                out.unresolved_family_slots += type->second.unresolved_slots;
                // Filled before any type value is appended, so an element's own value takes
                // precedence over its type's.
                std::set<std::int64_t> held;
                for (const auto& v : values) held.insert(v.definition_id);
                for (const auto& v : type->second.parameters) {
                    if (held.contains(v.definition_id)) continue;
                    // The element has no value of its own here, and the type's would pass for one.
                    // It is counted instead.
                    if (type->second.instance_parameter_ids.contains(v.definition_id)) {
                        ++out.withheld_instance_parameters;
                        continue;
                    }
                    values.push_back(v);
                    values.back().from_type = true;
                }
            }
        // When the selected element is itself a family type, its own values are type values.
        if (own->second.class_name == "FamilySymbol")
            for (auto& v : values) v.from_type = true;
        // Runs after the inherited values are added, so they get their target names too.
        for (auto& v : values) {
            if (v.storage != "ElementId" || !is_id_value(v.value)) continue;
            const std::int64_t target = v.value.as_i64() ? *v.value.as_i64() : static_cast<std::int64_t>(*v.value.as_u64());
            if (const auto m = c.material_names.find(target); m != c.material_names.end()) {
                v.target_name = m->second;
            } else if (const auto t = c.family_types.find(target); t != c.family_types.end()) {
                v.target_name = t->second.second;
                // The family's name needs both a readable family id and a family record that was
                // read; otherwise only the type's name is set.
                if (t->second.first)
                    if (const auto f = c.family_names.find(*t->second.first); f != c.family_names.end())
                        v.target_family = f->second;
            }
        }
        out.by_element[element] = std::move(values);
    }
    return out;
}

// False means there is nothing to read; an error means the release itself could not be found out.
std::expected<bool, Error> readable(RevitFile& file, const std::set<std::uint64_t>& selection) {
    auto release = file.layout_release();
    if (!release) return std::unexpected(release.error());
    return *release >= 2015 && *release <= 2027 && !selection.empty();
}

}  // namespace

std::expected<ElementParameters, Error> read_selected(RevitFile& file, const std::set<std::uint64_t>& selection,
                                                      const NameFilter& name_filter, TypeScope scope, bool prefilter) {
    auto ok = readable(file, selection);
    if (!ok) return std::unexpected(ok.error());
    if (!*ok) return ElementParameters{};
    Collected c{selection, {}, {}, {}, {}};
    if (auto r = walk(file, selection, name_filter, scope, prefilter, c); !r) return std::unexpected(r.error());
    // The types are known only after the first walk, so a second one fetches them. Ten walls of
    // one type add one id, and a type that is itself selected was already asked for.
    if (scope == TypeScope::referenced_types) {
        std::set<std::uint64_t> types;
        for (const auto& [id, r] : c.records)
            if (r.type_id && *r.type_id >= 0 && !selection.contains(static_cast<std::uint64_t>(*r.type_id)))
                types.insert(static_cast<std::uint64_t>(*r.type_id));
        if (!types.empty())
            if (auto r = walk(file, types, name_filter, scope, prefilter, c); !r) return std::unexpected(r.error());
    }
    return merge(c);
}

// Looks at the definitions alone to choose the cheaper read: types are fetched only if some
// caption passes both filters.
std::expected<ElementParameters, Error> read_property_values(RevitFile& file, const std::set<std::uint64_t>& selection,
                                                             const NameFilter& names, const NameFilter& type_values) {
    auto ok = readable(file, selection);
    if (!ok) return std::unexpected(ok.error());
    if (!*ok) return ElementParameters{};
    auto pass = nd::definition_pass(file, walk_options({}, TypeScope::selected_only), "property_values");
    if (!pass) return std::unexpected(pass.error());
    bool type_wanted = false;
    for (const auto& [id, d] : (*pass)->registry.definitions)
        if (names(d.caption) && type_values(d.caption)) type_wanted = true;
    for (const auto& [id, d] : (*pass)->registry.builtin_definitions)
        if (names(d.name) && type_values(d.name)) type_wanted = true;
    // The prefilter is off because an element without a wanted parameter of its own must still be
    // read for its type id.
    if (type_wanted) return read_selected(file, selection, names, TypeScope::referenced_types, false);
    return read_selected(file, selection, names, TypeScope::selected_only, true);
}

}  // namespace rvt::research::native_element_parameters
