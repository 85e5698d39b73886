/*
 * Flattens an object graph into saved metadata: fields with parameter ids, identifiers, parameter
 * sets and family slots. The projection starts at object 0, chooses field tables by its class name
 * and follows pointers through helpers that tell a null or missing pointer, which is skipped, from
 * a broken one, which is an error. The first error ends the projection and no partial result is
 * returned. Two separate functions handle IFC identifiers: one derives a default from a UniqueId,
 * the other chooses between such a default and a parameter stored in the collected sets.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/native_metadata.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "rvt/research/native_index.hpp"
#include "rvt/research/native_metadata_graph.hpp"
#include "support/ifc_guid.hpp"

namespace rvt::research::native_metadata {

using rvt::error::Error;

namespace {

std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// The returned std::unexpected converts to each std::expected type used here, so functions with
// different results can share it.
std::unexpected<Error> fail(std::string_view message) { return std::unexpected(Error::invalid_input(std::string(message))); }

// The graph must hold at least one object; project checks that before calling.
const Fv& root_value(const native_parameters::ObjectGraph& graph) { return graph.objects.front().value; }

// The storage check of a promoted value; the value to keep, or an error.
std::expected<Fv, Error> checked_value(const Fv& value, std::string_view storage) {
    // Ids are unwrapped from their nested form to a plain number, while the other storages keep
    // the value as it was read.
    if (storage == "ElementId") {
        auto id = identifier(value);
        if (!id) return std::unexpected(id.error());
        return detail::id_value(*id);
    }
    bool ok = false;
    // Whole numbers pass as Double too. A storage name outside the four handled here leaves ok
    // false and ends in the mismatch error.
    if (storage == "Double") ok = value.as_u64() || value.as_i64() || value.as_double();
    else if (storage == "String") ok = value.as_str() != nullptr;
    else if (storage == "Integer") ok = value.as_i64() || (value.as_u64() && *value.as_u64() < (std::uint64_t{1} << 63));
    if (!ok) return fail("native field storage shape mismatch");
    return value;
}

// The texts follow the order of the checks: offset, edge, target range, target class. Each kind of
// pointer has its own set, so a message tells which pointer failed.
constexpr detail::PointerErrors kMaterial{"material pointer offset absent", "material edge absent", "material outside graph",
                                          "material target class mismatch"};
constexpr detail::PointerErrors kPipeManager{"pipe property pointer offset absent", "pipe property manager edge absent",
                                             "pipe property manager outside graph", "pipe property manager class mismatch"};
constexpr detail::PointerErrors kAssetSet{"asset parameter pointer offset absent", "asset parameter set edge absent",
                                          "asset parameter set outside graph", "asset parameter container class mismatch"};
constexpr detail::PointerErrors kContainer{"parameter pointer offset absent", "owner parameter edge absent",
                                           "parameter edge target outside graph", "owner parameter set class mismatch"};
constexpr detail::PointerErrors kSymbolInfo{"symbol information pointer offset absent", "symbol information edge absent",
                                            "symbol information outside graph", "symbol information class mismatch"};

// A row does not require its member: append_fields skips one that the object lacks, but fails on
// one whose value does not fit the storage.
constexpr std::array<FieldRow, 5> kPipeRows{{
    {"m_dWidthOrDiameter", -1140225, "Double"},
    {"m_assocLevelId", -1114000, "ElementId"},
    {"m_idType", -1002000, "ElementId"},
    {"m_dOffsetStart", -1114002, "Double"},
    {"m_dOffsetEnd", -1114003, "Double"},
}};

constexpr std::array<FieldRow, 13> kPipeManagerRows{{
    {"m_dFlow", -1140213, "Double"},
    {"m_dFriction", -1140206, "Double"},
    {"m_dFrictionFactor", -1140208, "Double"},
    {"m_dInnerDiameter", -1140212, "Double"},
    {"m_dOuterDiameter", -1140238, "Double"},
    {"m_dPressureDrop", -1140205, "Double"},
    {"m_dReynoldsNumber", -1140211, "Double"},
    {"m_dVelocity", -1140207, "Double"},
    {"m_dVelocityPressure", -1140285, "Double"},
    {"m_idSystemType", -1140334, "ElementId"},
    {"m_kFlowState", -1140209, "Integer"},
    {"m_sOverallSize", -1150434, "String"},
    {"m_sCalculatedSize", -1114240, "String"},
}};

// Carries no storage, so the user of the pair sets it: project writes "ElementId", read_material
// writes "Integer".
struct DirectField {
    std::string_view member;
    std::int64_t parameter_id;
};

std::vector<DirectField> direct_fields(std::string_view cls) {
    std::vector<DirectField> out;
    if (cls == "SWall" || cls == "RbsPipeCurve" || cls == "FamilyInstance")
        out = {{"m_createdPhaseId", -1012100}, {"m_demolishedPhaseId", -1012101}};
    // Extends the two phase fields set above. One member may serve several parameters:
    // "m_masterSymbolId" yields four raw fields and "m_assocLevelId" two, each with its own id.
    if (cls == "FamilyInstance")
        out.insert(out.end(), {{"m_masterSymbolId", -1002052},
                               {"m_masterSymbolId", -1002051},
                               {"m_masterSymbolId", -1002050},
                               {"m_masterSymbolId", -1002000},
                               {"m_assocLevelId", -1002062},
                               {"m_assocLevelId", -1001352},
                               {field_names::hostId, -1002108},
                               {"m_designOptionId", -1013201}});
    if (cls == "MaterialElem") out = {{"m_designOptionId", -1013201}};
    return out;
}

// Names the member that holds the pointer, the class its target must have, and the storage label
// given to each parameter in the set.
struct Container {
    std::string_view member;
    std::string_view cls;
    std::string_view storage;
};

constexpr std::array<Container, 4> kRootContainers{{
    {"m_pParamValueSetDouble", "ParamValueSetDouble", "Double"},
    {"m_pParamValueSetInt", "ParamValueSetInt", "Integer"},
    {"m_pParamValueSetAString", "ParamValueSetAString", "String"},
    {"m_pParamValueSetElementId", "ParamValueSetElementId", "ElementId"},
}};
// Same target classes and storages as the root table, under the member names used by the
// "ParamSet" object.
constexpr std::array<Container, 4> kAssetContainers{{
    {"m_pDoubleParams", "ParamValueSetDouble", "Double"},
    {"m_pIntParams", "ParamValueSetInt", "Integer"},
    {"m_pAStringParams", "ParamValueSetAString", "String"},
    {"m_pElementIdParams", "ParamValueSetElementId", "ElementId"},
}};

bool checks_type_name(std::string_view cls) {
    for (std::string_view c : {"RbsPipeType", "FamilySymbol", "BasicWallType", "RoofAttributes", "LevelAttributes",
                               "FloorAttributes", "CompoundCeilingType", "RbsPipingSystemType"})
        if (c == cls) return true;
    return false;
}

// Appends at most one parameter set. A missing or null pointer adds nothing, whereas a set with an
// empty pair list is still recorded, with no parameters.
std::expected<void, Error> read_container(SavedMetadata& m, const native_parameters::ObjectGraph& graph,
                                          std::uint64_t holder, std::string_view prefix, const Container& c) {
    auto target = detail::member_target(graph, holder, c.member, c.cls, kContainer);
    if (!target) return std::unexpected(target.error());
    if (!*target) return {};
    const Fv& set = graph.objects[**target].value;
    const auto* pairs = set["m_paramSet"].as_list();
    if (!pairs) return fail("parameter pairs absent");
    SavedParameterSet out;
    // The prefix shows the path from the root: "m_oParamSet." and "m_pIntParams" give
    // "m_oParamSet.m_pIntParams".
    out.name = std::string(prefix) + std::string(c.member);
    out.object_index = **target;
    for (const auto& pair : *pairs) {
        const Fv* value = pair.as_obj() ? pair.get("m_value") : nullptr;
        if (!value) return fail("parameter value absent");
        auto id = identifier(pair["m_paramId"]);
        if (!id) return std::unexpected(id.error());
        Parameter p{std::string(c.storage), *value, *id};
        // Id values are reduced to a plain number, as in checked_value; values of other storages
        // are copied as they are.
        if (c.storage == "ElementId") {
            auto v = identifier(*value);
            if (!v) return std::unexpected(v.error());
            p.value = detail::id_value(*v);
        }
        out.parameters.push_back(std::move(p));
    }
    m.parameter_sets.push_back(std::move(out));
    return {};
}

// A material without a "m_pMaterial" target is no error and adds nothing. Otherwise three members
// are copied directly and two fractions are converted to percent.
std::expected<void, Error> read_material(SavedMetadata& m, const native_parameters::ObjectGraph& graph) {
    auto material = detail::member_target(graph, 0, "m_pMaterial", "Material", kMaterial);
    if (!material) return std::unexpected(material.error());
    if (!*material) return {};
    constexpr std::array<FieldRow, 3> rows{{{field_names::name, -1140355, "String"},
                                            {field_names::color, -1002550, "Integer"},
                                            {"m_shininess", -1002554, "Integer"}}};
    if (auto r = append_fields(m, graph, **material, "m_pMaterial.", rows); !r) return r;
    const Fv& value = graph.objects[**material].value;
    for (const auto& [member, id] :
         {DirectField{field_names::transparency, -1002551}, DirectField{"m_smoothness", -1002553}}) {
        const Fv* v = value.get(member);
        if (!v) continue;
        const auto fraction = v->as_f64();
        if (!fraction) return fail("material normalized surface property is not numeric");
        // Must come before the conversion below, since casting NaN or a negative number to an
        // unsigned integer is undefined. Both ends are allowed, so the percentage lies between 0
        // and 100.
        if (!std::isfinite(*fraction) || *fraction < 0.0 || *fraction > 1.0)
            return fail("material normalized surface property outside range");
        RawFieldParameter raw;
        raw.name = "m_pMaterial." + std::string(member);
        raw.storage = "Integer";
        // std::round takes halves away from zero: 0.125 becomes 12.5 and is stored as 13.
        raw.value = Fv::u64(static_cast<std::uint64_t>(std::round(*fraction * 100.0)));
        // Marks the value as computed, in contrast to the "direct_saved_field" entries.
        raw.provenance = "normalized_fraction_to_nearest_integer_percent";
        raw.parameter_id = id;
        raw.object_index = **material;
        m.raw_fields.push_back(std::move(raw));
    }
    return {};
}

// Looks at every object of the graph by class name instead of following pointers from the root, so
// each slot records the index of its owner. A slot that lacks one of the members read here fails
// the whole projection.
std::expected<void, Error> read_family_slots(SavedMetadata& m, const native_parameters::ObjectGraph& graph) {
    for (std::uint64_t k = 0; k < graph.objects.size(); ++k) {
        if (graph.objects[k].class_name != "FamilyParams") continue;
        const auto* params = graph.objects[k].value["m_params"].as_list();
        if (!params) return fail("family parameter array absent");
        for (const auto& p : *params) {
            FamilyParameterSlots slot;
            slot.owner_object = k;
            auto id = identifier(p["m_paramId"]);
            if (!id) return std::unexpected(id.error());
            slot.parameter_id = *id;
            const auto* instance = p["m_instance"].as_bool();
            if (!instance) return fail("instance flag absent");
            const auto* reporting = p["m_reporting"].as_bool();
            if (!reporting) return fail("reporting flag absent");
            slot.instance = *instance;
            slot.reporting = *reporting;
            // The pointers refer to the local slot, so the three values have to be copied before
            // the slot is moved into the list.
            for (auto [member, into] : {std::pair<std::string_view, Fv*>{"m_value", &slot.value},
                                        {"m_int", &slot.integer_value},
                                        {"m_str", &slot.text_value}}) {
                const Fv* v = p.as_obj() ? p.get(member) : nullptr;
                if (!v) return fail(fmt::format("family slot {} absent", member));
                *into = *v;
            }
            auto elem = identifier(p["m_elemId"]);
            if (!elem) return std::unexpected(elem.error());
            slot.elem_id = *elem;
            const Fv* expression = p.as_obj() ? p.get("m_oExpression") : nullptr;
            if (!expression) return fail("family slot m_oExpression absent");
            slot.expression = *expression;
            m.family_slots.push_back(std::move(slot));
        }
    }
    return {};
}

}  // namespace

// Expects a 36-character GUID, a dash and 8 to 16 hex digits. The digits are XORed into the end of
// the GUID, and the resulting 16 bytes are compressed to the IFC form.
std::expected<std::string, Error> derive_default_ifc_guid(std::string_view unique_id) {
    // Searches from the end because the GUID part contains dashes of its own.
    const auto dash = unique_id.rfind('-');
    if (dash == std::string_view::npos) return std::unexpected(Error::invalid_input("native UniqueId suffix absent"));
    const auto prefix = unique_id.substr(0, dash);
    const auto suffix = unique_id.substr(dash + 1);
    if (prefix.size() != 36) return std::unexpected(Error::invalid_input("invalid UniqueId episode GUID"));
    // Gives a non-ASCII character this error before the separator and digit checks could report it
    // under another text.
    for (char c : prefix)
        if (static_cast<unsigned char>(c) > 0x7F) return std::unexpected(Error::invalid_input("invalid UniqueId episode GUID"));
    for (std::size_t at : {8u, 13u, 18u, 23u})
        if (prefix[at] != '-') return std::unexpected(Error::invalid_input("invalid UniqueId GUID separator"));
    std::array<std::uint8_t, 16> bytes{};
    std::size_t digits = 0;
    for (char c : prefix) {
        if (c == '-') continue;
        auto d = hex_digit(c);
        if (!d || digits >= 32) return std::unexpected(Error::invalid_input("invalid UniqueId GUID digits"));
        // Two digits make a byte, high half first: 'a' leaves 0x0A, and a following '3' turns it
        // into 0xA3.
        bytes[digits / 2] = static_cast<std::uint8_t>(bytes[digits / 2] << 4 | *d);
        ++digits;
    }
    // Reached with fewer digits when the GUID part has extra dashes: 36 characters less the four
    // separators leave exactly 32, and each further dash takes one away.
    if (digits != 32) return std::unexpected(Error::invalid_input("invalid UniqueId GUID digits"));
    // Sixteen hex digits fill 64 bits exactly, so the shifts below lose nothing.
    if (suffix.size() < 8 || suffix.size() > 16)
        return std::unexpected(Error::invalid_input("invalid UniqueId identifier suffix"));
    std::uint64_t id = 0;
    for (char c : suffix) {
        auto d = hex_digit(c);
        if (!d) return std::unexpected(Error::invalid_input("invalid UniqueId identifier suffix"));
        id = id << 4 | *d;
    }
    // The low byte of the id meets the last byte of the GUID. For suffix "0001e240", byte 15 is
    // XORed with 0x40, byte 14 with 0xE2 and byte 13 with 0x01; XOR with zero leaves bytes 8 to 12
    // as they were. Bytes 0 to 7 are never touched.
    for (int k = 0; k < 8; ++k) bytes[15 - k] ^= static_cast<std::uint8_t>(id >> (8 * k));
    return support::ifc_guid::compress_ifc_guid(bytes);
}

namespace detail {

// A linear scan that returns the first match. The result points into the graph's own edge list, so
// it is valid only while that list stays unchanged.
const native_parameters::Edge* edge_from(const native_parameters::ObjectGraph& graph, std::uint64_t source,
                                         std::uint64_t offset) {
    for (const auto& e : graph.edges)
        if (e.source == source && e.offset == offset) return &e;
    return nullptr;
}

// Has three outcomes: an error, an empty optional for a null pointer, or the index of an object in
// the graph. The edge is looked up by the holding object together with the offset, so holder must
// be the object that the pointer was read from.
std::expected<std::optional<std::uint64_t>, Error> pointer_target(const native_parameters::ObjectGraph& graph,
                                                                 std::uint64_t holder, const Fv& pointer,
                                                                 const PointerErrors& errors) {
    // Token zero means null and is tested first, so a null pointer needs neither an offset nor an
    // edge.
    if (const auto* token = pointer["pointer_token"].as_u64(); token && *token == 0) return std::nullopt;
    const auto* offset = pointer["offset"].as_u64();
    if (!offset) return fail(errors.offset_absent);
    const auto* edge = edge_from(graph, holder, *offset);
    if (!edge) return fail(errors.edge_absent);
    // Lets callers index graph.objects with the result without a check of their own.
    if (edge->target >= graph.objects.size()) return fail(errors.outside);
    return edge->target;
}

// Adds the member lookup and the class check to pointer_target. A missing member gives the same
// empty optional as a null pointer, so callers test for an error first and for a target second.
// The holder index is used unchecked and must be in range.
std::expected<std::optional<std::uint64_t>, Error> member_target(const native_parameters::ObjectGraph& graph,
                                                                std::uint64_t holder, std::string_view member,
                                                                std::string_view expected, const PointerErrors& errors) {
    const Fv* pointer = graph.objects[holder].value.get(member);
    if (!pointer) return std::nullopt;
    auto target = pointer_target(graph, holder, *pointer, errors);
    // Passes on both the error and the null case, as neither has an object whose class could be
    // compared.
    if (!target || !*target) return target;
    if (graph.objects[**target].class_name != expected) return fail(errors.class_mismatch);
    return target;
}

// Gives an id one form however it was saved: 5 becomes unsigned whether it was read as signed or
// unsigned, and only negative ids stay signed.
Fv id_value(std::int64_t id) { return id >= 0 ? Fv::u64(static_cast<std::uint64_t>(id)) : Fv::i64(id); }

// Takes a list of exactly 16 unsigned numbers, one per byte. The caller supplies the error texts,
// and a null argument is reported as absent.
std::expected<std::string, Error> guid_of_bytes(const Fv* bytes, const GuidErrors& errors) {
    const auto* list = bytes ? bytes->as_list() : nullptr;
    if (!list) return fail(errors.absent);
    if (list->size() != 16) return fail(errors.width);
    std::array<std::uint8_t, 16> b{};
    for (std::size_t k = 0; k < 16; ++k) {
        const auto* u = (*list)[k].as_u64();
        if (!u) return fail(errors.invalid);
        // Checked before the narrowing, which would turn 256 into 0.
        if (*u > 255) return fail(errors.too_large);
        b[k] = static_cast<std::uint8_t>(*u);
    }
    return native_index::guid_text(std::span<const std::uint8_t, 16>(b));
}

}  // namespace detail

// Unwraps nested objects until a number appears: {m_id: {m_id64: 42}} takes two steps down and
// gives 42. Negative ids are accepted, and a failure is an error rather than an empty result.
std::expected<std::int64_t, Error> identifier(const Fv& value) {
    const Fv* v = &value;
    // Ids nest a few levels at most ({m_id: {m_id64: n}}); the bound keeps
    // a damaged graph from looping.
    for (int depth = 0; depth < 64; ++depth) {
        if (const auto* i = v->as_i64()) return *i;
        if (const auto* u = v->as_u64()) {
            // An unsigned value of 2^63 or more is refused, not wrapped to a negative id.
            if (*u < (std::uint64_t{1} << 63)) return static_cast<std::int64_t>(*u);
            break;
        }
        if (!v->as_obj()) break;
        const Fv* next = v->get("m_id");
        if (!next) next = v->get("m_id64");
        if (!next) break;
        v = next;
    }
    return fail("unsupported saved identifier shape");
}

// Copies the listed members of one object into raw_fields, in row order. The index must be in
// range. Fields appended before a failing row stay in metadata, so a caller has to drop it on
// error, as project does.
std::expected<void, Error> append_fields(SavedMetadata& metadata, const native_parameters::ObjectGraph& graph,
                                         std::uint64_t index, std::string_view prefix, std::span<const FieldRow> rows) {
    const Fv& value = graph.objects[index].value;
    // A value that is not an object has no members to offer and counts as nothing to add, not as
    // an error.
    if (!value.as_obj()) return {};
    for (const auto& row : rows) {
        const Fv* member = value.get(row.member);
        if (!member) continue;
        auto checked = checked_value(*member, row.storage);
        if (!checked) return std::unexpected(checked.error());
        RawFieldParameter raw;
        raw.name = std::string(prefix) + std::string(row.member);
        raw.storage = std::string(row.storage);
        raw.value = std::move(*checked);
        raw.provenance = "direct_saved_field";
        raw.parameter_id = row.parameter_id;
        raw.object_index = index;
        metadata.raw_fields.push_back(std::move(raw));
    }
    return {};
}

// The steps append to one SavedMetadata in a fixed order; the type name check depends on the
// parameter sets having been read before it.
std::expected<SavedMetadata, Error> project(const native_parameters::ObjectGraph& graph) {
    if (graph.objects.empty()) return fail("empty native graph");
    const auto& cls = graph.objects.front().class_name;
    const Fv& root = root_value(graph);
    SavedMetadata m;
    // An absent member is skipped, but one that is present and holds no readable id fails the
    // projection.
    for (const auto& [member, parameter_id] : direct_fields(cls)) {
        const Fv* v = root.as_obj() ? root.get(member) : nullptr;
        if (!v) continue;
        auto id = identifier(*v);
        if (!id) return std::unexpected(id.error());
        RawFieldParameter raw;
        raw.name = std::string(member);
        raw.storage = "ElementId";
        raw.value = detail::id_value(*id);
        raw.provenance = "direct_saved_field";
        raw.parameter_id = parameter_id;
        m.raw_fields.push_back(std::move(raw));
    }
    if (cls == "MaterialElem")
        if (auto r = read_material(m, graph); !r) return std::unexpected(r.error());
    if (cls == "RbsPipeCurve") {
        if (auto r = append_fields(m, graph, 0, "", kPipeRows); !r) return std::unexpected(r.error());
        auto manager = detail::member_target(graph, 0, "m_pDesignPropManager", "PipeDomainDesignPropertyManager", kPipeManager);
        if (!manager) return std::unexpected(manager.error());
        if (*manager)
            if (auto r = append_fields(m, graph, **manager, "m_pDesignPropManager.", kPipeManagerRows); !r)
                return std::unexpected(r.error());
    }
    // Unlike the direct fields, these are looked up for every class and stored once under the
    // member name, without a parameter id.
    for (std::string_view member : {"m_masterSymbolId", "m_familyId", "m_assocLevelId", field_names::hostId,
                                    "m_createdPhaseId", "m_demolishedPhaseId", "m_designOptionId"}) {
        const Fv* v = root.as_obj() ? root.get(member) : nullptr;
        if (!v) continue;
        auto id = identifier(*v);
        if (!id) return std::unexpected(id.error());
        m.saved_identifiers.emplace(std::string(member), *id);
    }
    for (const auto& c : kRootContainers)
        if (auto r = read_container(m, graph, 0, "", c); !r) return std::unexpected(r.error());
    if (cls == "PropertySetElement") {
        auto asset = detail::member_target(graph, 0, "m_oParamSet", "ParamSet", kAssetSet);
        if (!asset) return std::unexpected(asset.error());
        if (*asset)
            for (const auto& c : kAssetContainers)
                if (auto r = read_container(m, graph, **asset, "m_oParamSet.", c); !r) return std::unexpected(r.error());
    }
    // Compares the name in "SymbolInfo" with parameter -1002001 in the sets read above. With no
    // such parameter, the name is added as a raw field. With one String parameter of equal value,
    // nothing is added, since the name is already stored. Several parameters, another storage or a
    // different value are an error.
    if (checks_type_name(cls)) {
        auto info = detail::member_target(graph, 0, "m_symbolInfo", "SymbolInfo", kSymbolInfo);
        if (!info) return std::unexpected(info.error());
        if (*info) {
            // Holds pointers into m.parameter_sets, which must not grow while they are in use; the
            // branch below appends to raw_fields only.
            std::vector<const Parameter*> named;
            for (const auto& set : m.parameter_sets)
                for (const auto& p : set.parameters)
                    if (p.parameter_id == -1002001) named.push_back(&p);
            if (named.empty()) {
                constexpr std::array<FieldRow, 1> rows{{{field_names::name, -1002001, "String"}}};
                if (auto r = append_fields(m, graph, **info, "m_symbolInfo.", rows); !r) return std::unexpected(r.error());
            } else if (named.size() != 1 || named.front()->storage != "String" ||
                       !(named.front()->value == graph.objects[**info].value["m_name"])) {
                return fail("typed name and symbol information disagree");
            }
        }
    }
    if (auto r = read_family_slots(m, graph); !r) return std::unexpected(r.error());
    return m;
}

namespace {

struct IfcParameterClass {
    std::string_view cls;
    std::int64_t parameter_id;
};

// Elements such as "Level" and "Floor" use -1019000, while type classes such as "FamilySymbol" use
// -1019001. A class without a row has no IFC identifier parameter.
constexpr std::array<IfcParameterClass, 12> kIfcParameterClasses{{
    {"Level", -1019000},         {"SWall", -1019000},         {"Floor", -1019000},
    {"MaterialElem", -1019000},  {"RbsPipeCurve", -1019000},  {"FamilyInstance", -1019000},
    {"RbsPipingSystem", -1019000}, {"RbsPipeType", -1019001}, {"FamilySymbol", -1019001},
    {"BasicWallType", -1019001}, {"LevelAttributes", -1019001}, {"FloorAttributes", -1019001},
}};

}  // namespace

// Returns an empty optional when the question does not apply, otherwise a value with its source:
// the stored parameter if the sets hold one, else the derived default.
std::expected<std::optional<EffectiveIfcParameter>, Error> effective_ifc_parameter(std::string_view class_name,
                                                                                  std::span<const SavedParameterSet> sets,
                                                                                  std::string_view derived,
                                                                                  bool registry_from_document) {
    // Decided before the sets are searched, so without a registry from the document even a stored
    // identifier is not reported.
    if (!registry_from_document) return std::nullopt;
    const IfcParameterClass* row = nullptr;
    for (const auto& r : kIfcParameterClasses)
        if (r.cls == class_name) row = &r;
    if (!row) return std::nullopt;
    const SavedParameterSet* found_set = nullptr;
    const Parameter* found = nullptr;
    for (const auto& set : sets)
        for (const auto& p : set.parameters) {
            if (p.parameter_id != row->parameter_id) continue;
            // The search covers all the sets, and a second match is an error even if both hold the
            // same text.
            if (found) return fail("ambiguous stored IFC identifier parameters");
            found = &p;
            found_set = &set;
        }
    EffectiveIfcParameter out;
    out.parameter_id = row->parameter_id;
    // The set name and set object keep their defaults here, as no stored parameter stands behind
    // the value.
    if (!found) {
        out.value = std::string(derived);
        out.source = "derived_default_parameter_value";
        return out;
    }
    // Once a parameter is found there is no return to the default: a wrong storage or a value that
    // is not text is an error, and an empty stored string still overrides the derived one.
    if (found->storage != "String") return fail("IFC identifier parameter storage is not String");
    const auto* text = found->value.as_str();
    if (!text) return fail("IFC identifier string absent");
    out.set_object = found_set->object_index;
    out.value = *text;
    out.set_name = found_set->name;
    out.source = "stored_parameter_override";
    return out;
}

}  // namespace rvt::research::native_metadata
