// Completes an element's saved metadata from the document's parameter
// definitions: the drivers of its cell list, its category through its type
// and family, the definitions of what it carries, the family slots a
// definition lets it read, and the custom parameters it declares.

#include <fmt/format.h>

#include <set>

#include "rvt/research/native_metadata.hpp"
#include "rvt/research/native_metadata_graph.hpp"

namespace rvt::research::native_metadata {

using rvt::error::Error;
namespace defs = native_parameter_definitions;

namespace {

std::unexpected<Error> fail(std::string_view message) { return std::unexpected(Error::invalid_input(std::string(message))); }

constexpr detail::PointerErrors kCellList{"owner cell-list pointer offset absent", "owner cell-list edge absent",
                                          "owner cell list outside graph", "owner cell-list class mismatch"};
// The class message is empty because pointer_target takes no expected class; read_drivers tests
// the class of each cell itself.
constexpr detail::PointerErrors kCell{"cell pointer offset absent", "owner cell edge absent", "owner cell outside graph",
                                      ""};

// Collects the drivers from the cell list of the root, object 0. An absent or null list gives no
// drivers, but a list that is present must have its cell array, and each driver entry must be
// complete, or the projection fails.
std::expected<void, Error> read_drivers(SavedMetadata& m, const native_parameters::ObjectGraph& graph) {
    auto list = detail::member_target(graph, 0, "m_cellList", "CellList", kCellList);
    if (!list) return std::unexpected(list.error());
    if (!*list) return {};
    const auto* cells = graph.objects[**list].value["m_cells"].as_list();
    if (!cells) return fail("owner cell array absent");
    for (const auto& pointer : *cells) {
        auto cell = detail::pointer_target(graph, **list, pointer, kCell);
        if (!cell) return std::unexpected(cell.error());
        // A null cell pointer or a cell of another class is passed over without an error.
        if (!*cell || graph.objects[**cell].class_name != "ProjectParametrizedElemParamsCell") continue;
        const auto* entries = graph.objects[**cell].value["m_paramDrivenData"].as_list();
        if (!entries) return fail("project parameter driver array absent");
        for (const auto& e : *entries) {
            ParameterDriver d;
            d.cell_object = **cell;
            // An unreadable member refuses the entry, so the default geom_tag of -1 can never
            // stand in for a saved one. That matters because declare_custom accepts only -1 when
            // it verifies a driver.
            auto prop = identifier(e["m_elemPropId"]);
            if (!prop) return std::unexpected(prop.error());
            auto fam = identifier(e["m_famParamId"]);
            if (!fam) return std::unexpected(fam.error());
            const auto* symbol = e["m_bIsSymbol"].as_bool();
            if (!symbol) return fail("parameter driver symbol flag absent");
            auto tag = identifier(e["m_geomTag"]);
            if (!tag) return std::unexpected(tag.error());
            d.elem_prop_id = *prop;
            d.fam_param_id = *fam;
            d.geom_tag = *tag;
            d.is_symbol = *symbol;
            m.parameter_drivers.push_back(d);
        }
    }
    return {};
}

// The family of a family type or instance, through the symbol's family link
// for an instance. `required` makes an absent member an error.
std::expected<std::optional<std::int64_t>, Error> family_of(const std::string& cls, const Fv& root,
                                                            const defs::Registry& registry, bool required) {
    // A type names its family directly, an instance only its symbol. For example, an instance with
    // m_masterSymbolId 500 and a symbol_families entry 500 to 300 yields 300, while a type with
    // m_familyId 300 yields 300 with no lookup. A symbol the registry does not list gives none,
    // even when the member is required.
    const bool instance = cls == "FamilyInstance";
    const Fv* member = root.as_obj() ? root.get(instance ? "m_masterSymbolId" : "m_familyId") : nullptr;
    if (!member && !required) return std::nullopt;
    auto id = identifier(member ? *member : Fv::null());
    if (!id) return std::unexpected(id.error());
    if (!instance) return *id;
    const auto it = registry.symbol_families.find(*id);
    if (it == registry.symbol_families.end()) return std::nullopt;
    return it->second;
}

// Takes the result of family_of as it is, so a gap at either step of the chain ends as no category
// and not as an error.
std::optional<std::int64_t> category_of(std::optional<std::int64_t> family, const defs::Registry& registry) {
    if (!family) return std::nullopt;
    const auto it = registry.family_categories.find(*family);
    if (it == registry.family_categories.end()) return std::nullopt;
    return it->second;
}

// Turns raw family slots into typed values, with the definition's storage deciding which field of
// the slot is read. Roots of other classes, or a root whose pointer has no offset or edge, leave
// the result empty without an error.
void resolve_slots(SavedMetadata& m, const native_parameters::ObjectGraph& graph, const defs::Registry& registry) {
    const auto& cls = graph.objects.front().class_name;
    const char* member = cls == "Family"           ? "m_familyParams"
                         : cls == "FamilySymbol"   ? "m_pParams"
                         : cls == "FamilyInstance" ? "m_pInstParams"
                                                   : nullptr;
    if (!member) return;
    const Fv* pointer = graph.objects.front().value.get(member);
    const auto* offset = pointer ? (*pointer)["offset"].as_u64() : nullptr;
    const auto* edge = offset ? detail::edge_from(graph, 0, *offset) : nullptr;
    if (!edge) return;
    for (const auto& slot : m.family_slots) {
        // Only slots owned by the object that the root's own member points to belong to this
        // element; slots of other objects in the graph are skipped.
        if (slot.owner_object != edge->target) continue;
        std::optional<std::string> storage;
        // The sign of the id picks the table: -5 is looked up among the builtin definitions, 42
        // among the document's. A slot with no definition, or one without storage, is dropped.
        if (slot.parameter_id < 0) {
            const auto it = registry.builtin_definitions.find(slot.parameter_id);
            if (it != registry.builtin_definitions.end()) storage = it->second.storage;
        } else if (const auto it = registry.definitions.find(slot.parameter_id); it != registry.definitions.end()) {
            storage = it->second.storage;
        }
        if (!storage) continue;
        Fv value;
        // A slot has a separate field for each kind of value, so the storage must be known first.
        // With "Integer", integer_value is taken and the other fields are ignored; elem_id is a
        // bare integer and has to be wrapped as a decoded value.
        if (*storage == "Double") value = slot.value;
        else if (*storage == "String") value = slot.text_value;
        else if (*storage == "Integer") value = slot.integer_value;
        else if (*storage == "ElementId") value = detail::id_value(slot.elem_id);
        else continue;
        defs::ResolvedFamilyParameter r;
        r.storage = *storage;
        r.value = std::move(value);
        r.owner_object = edge->target;
        r.parameter_id = r.definition_id = slot.parameter_id;
        r.instance = slot.instance;
        r.reporting = slot.reporting;
        m.resolved_family_parameters.push_back(std::move(r));
    }
}

// Merges three sources into one entry per parameter id: typed sets, resolved family slots and
// category bindings. Values the owner holds go in first, so that bindings only add to them, and
// drivers come last because they override the saved read-only flag. The map also fixes the output
// order, ascending by id.
std::expected<void, Error> declare_custom(SavedMetadata& m, const native_parameters::ObjectGraph& graph,
                                          const defs::Registry& registry) {
    const auto& cls = graph.objects.front().class_name;
    std::map<std::int64_t, DeclaredCustomParameter> declared;
    for (const auto& set : m.parameter_sets)
        for (const auto& p : set.parameters) {
            if (p.parameter_id < 1 || !registry.definitions.contains(p.parameter_id)) continue;
            DeclaredCustomParameter d;
            d.source_object = set.object_index;
            d.storage = p.storage;
            d.provenance = "validated_present_owner_typed_parameter";
            d.parameter_id = p.parameter_id;
            d.owner_value_present = true;
            // When two sets carry the same id, the later set replaces the earlier one.
            declared[p.parameter_id] = std::move(d);
        }
    for (const auto& r : m.resolved_family_parameters) {
        if (r.parameter_id < 1) continue;
        if (declared.contains(r.parameter_id)) return fail("custom parameter present in both owner typed set and family slots");
        DeclaredCustomParameter d;
        d.source_object = r.owner_object;
        d.storage = r.storage;
        d.provenance = "validated_present_family_parameter_slot";
        d.parameter_id = r.parameter_id;
        d.owner_value_present = true;
        declared.emplace(r.parameter_id, std::move(d));
    }
    // The member is required here, although project_with_definitions tolerates its absence when it
    // reads the category.
    auto family = family_of(cls, graph.objects.front().value, registry, true);
    if (!family) return std::unexpected(family.error());
    if (const auto category = category_of(*family, registry)) {
        auto bindings = defs::matching_bindings(registry, *category, cls == "FamilyInstance" ? 1 : 2);
        if (!bindings) return std::unexpected(bindings.error());
        for (const auto* b : *bindings) {
            const auto def = registry.definitions.find(b->parameter_id);
            if (def == registry.definitions.end())
                return fail(fmt::format("binding {} names a parameter without definition", b->binding_id));
            if (!def->second.storage) continue;
            // An entry made from an owner value is kept and gains only the binding ids. A fresh
            // entry leaves source_object empty and owner_value_present false: the parameter is
            // declared, but the element stores no value for it.
            auto [it, fresh] = declared.try_emplace(b->parameter_id);
            if (fresh) {
                it->second.storage = *def->second.storage;
                it->second.provenance = "matched_category_binding_absent_owner_value";
                it->second.parameter_id = b->parameter_id;
            }
            // A filled binding_id marks a parameter that a binding has already matched, so a
            // second match fails instead of replacing the first.
            if (it->second.binding_id) return fail("ambiguous matching custom parameter bindings");
            it->second.binding_id = b->binding_id;
            it->second.binding_category_id = b->category_id;
        }
    }
    for (auto& [id, d] : declared) {
        // The lookup cannot throw, because each id in the map was found in registry.definitions on
        // its way in: typed sets and bindings check it directly, and slots with positive ids took
        // their storage from there. A further source must keep this rule.
        const auto& definition = registry.definitions.at(id);
        if (const auto* flag = definition.value["m_readOnly"].as_bool(); flag && definition.value.as_obj()) {
            d.read_only = *flag;
            d.association = "saved_definition_flag_and_owner_global_associations";
        }
        for (const auto& driver : m.parameter_drivers) {
            if (driver.elem_prop_id != id) continue;
            const auto global = registry.definitions.find(driver.fam_param_id);
            // The symbol flag must agree with the root's class: on a FamilyInstance, a driver with
            // geom_tag -1, is_symbol false and a fam_param_id defined by a ParamElemGlobal is
            // verified. The same driver with geom_tag 3 or is_symbol true is not.
            const bool verified = driver.geom_tag == -1 && driver.is_symbol == (cls == "FamilySymbol") &&
                                  global != registry.definitions.end() && global->second.owner_class == "ParamElemGlobal";
            if (verified) {
                if (d.global_driver) return fail("multiple global parameter drivers for owner parameter");
                d.global_driver = driver.fam_param_id;
                d.read_only = true;
                d.association = "verified_owner_global_parameter_association";
            } else {
                // With an unverified driver the saved flag no longer settles the matter, so
                // read_only becomes unknown, which is different from false.
                d.read_only.reset();
                d.association = "unresolved_project_parameter_driver";
            }
        }
        m.declared_custom_parameters.push_back(d);
    }
    // Rebuilds the definitions so that parameters declared only through a binding get theirs too.
    // The set removes duplicates and keeps ascending id order.
    std::set<std::int64_t> ids;
    for (const auto& d : m.definitions) ids.insert(d.id);
    for (const auto& d : m.declared_custom_parameters) ids.insert(d.parameter_id);
    m.definitions.clear();
    for (auto id : ids)
        if (const auto it = registry.definitions.find(id); it != registry.definitions.end()) m.definitions.push_back(it->second);
    return {};
}

}  // namespace

// The order of steps matters: drivers and resolved slots must exist before declare_custom reads
// them, and project must have filled the sets and slots before their ids are gathered. A failure
// in any step discards the whole result.
std::expected<SavedMetadata, Error> project_with_definitions(const native_parameters::ObjectGraph& graph,
                                                             const defs::Registry& registry) {
    auto projected = project(graph);
    if (!projected) return projected;
    SavedMetadata& m = *projected;
    const auto& cls = graph.objects.front().class_name;
    const Fv& root = graph.objects.front().value;
    if (auto r = read_drivers(m, graph); !r) return std::unexpected(r.error());
    if (cls == "FamilyInstance" || cls == "FamilySymbol") {
        auto family = family_of(cls, root, registry, false);
        if (!family) return std::unexpected(family.error());
        // Both rows carry the same category and name the family as their source. They are added
        // before the ids are gathered, so that their builtin definitions are picked up as well.
        if (const auto category = category_of(*family, registry))
            for (std::int64_t parameter_id : {-1140362, -1140363}) {
                RawFieldParameter raw;
                raw.source_element = *family;
                raw.name = "m_categoryId";
                raw.storage = "ElementId";
                raw.value = detail::id_value(*category);
                raw.provenance = "owner_symbol_family_category_reference_chain";
                raw.parameter_id = parameter_id;
                m.raw_fields.push_back(std::move(raw));
            }
    }
    std::set<std::int64_t> ids;
    for (const auto& set : m.parameter_sets)
        for (const auto& p : set.parameters) ids.insert(p.parameter_id);
    for (const auto& r : m.raw_fields) ids.insert(r.parameter_id);
    for (const auto& s : m.family_slots) ids.insert(s.parameter_id);
    for (auto id : ids)
        if (const auto it = registry.builtin_definitions.find(id); it != registry.builtin_definitions.end())
            m.builtin_definitions.push_back(it->second);
    for (auto id : ids)
        if (const auto it = registry.definitions.find(id); it != registry.definitions.end()) m.definitions.push_back(it->second);
    resolve_slots(m, graph, registry);
    if (cls == "FamilyInstance" || cls == "FamilySymbol")
        if (auto r = declare_custom(m, graph, registry); !r) return std::unexpected(r.error());
    return projected;
}

}  // namespace rvt::research::native_metadata
