// Extended entities, registered-class entities and the name tests of the
// entity dispatch.

#include <array>

#include "plotwerk/entities/extended_fields.hpp"
#include "plotwerk/group_code_value.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/geometry_readers.hpp"
#include "plotwerk/objects/host.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace sp = objects::semantic_property;

namespace {

// The class name a type name reads as: the name in upper case (ASCII
// letters only), or the class name of the kind that the name is an alias
// of.
std::string class_name_for(std::string_view type_name) {
    // The right-hand names are returned as spelled here and the caller compares them exactly, so
    // Format has to keep its mixed case; the left-hand names are matched against upper-case text
    // and must be upper case.
    static constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
        {"NAVISWORKSMODEL", "COORDINATION_MODEL"}, {"FORMAT", "Format"},
        {"POINTCLOUD", "ACDBPOINTCLOUD"},          {"POINTCLOUDEX", "ACDBPOINTCLOUDEX"},
        {"GEOPOSITIONMARKER", "POSITIONMARKER"},
    };
    std::string upper = support::text::to_ascii_upper(type_name);
    for (const auto& [alias, name] : kAliases)
        if (upper == alias) return std::string(name);
    return upper;
}

// The variant (and sub-kind) of an extended entity whose class name is the
// type name read as a class name; Named with the type name as given for a
// name no variant carries.
ExtendedEntityData extended_data_for(std::string_view type_name) {
    using V = ExtendedEntityData::Variant;
    const std::string name = class_name_for(type_name);
    ExtendedEntity probe;
    // Finds the variant by asking a probe for its class name, so no second table of names is
    // needed. The walk relies on the enumerators from Camera up to Named being consecutive, with
    // Named itself left out as the fallback; the first match wins.
    for (auto v = static_cast<std::uint8_t>(V::Camera); v < static_cast<std::uint8_t>(V::Named); ++v) {
        probe.data.variant = static_cast<V>(v);
        // Variants with sub-kinds are probed once for each: 0 to 3 for RepeatControl and 0 to 14
        // for DynamicBlockEntity. A sub-kind past these bounds would not be found.
        const std::uint8_t subs = probe.data.variant == V::RepeatControl        ? 4
                                  : probe.data.variant == V::DynamicBlockEntity ? 15
                                                                                : 1;
        for (std::uint8_t sub = 0; sub < subs; ++sub) {
            probe.data.sub_kind = sub;
            if (probe.class_name() == name) return probe.data;
        }
    }
    ExtendedEntityData named;
    named.variant = V::Named;
    // The caller's spelling is kept here, not the upper-cased name used for the search.
    named.class_name = std::string(type_name);
    return named;
}

// A proxy whose entity data holds this library's envelope is the
// registered-class entity the envelope carries; proxy graphics data the
// record collected become the entity's graphics.
void take_registered_class(ExtendedEntity& e) {
    // The decoded fields are a value of their own, so proxy points into them and not into e, and
    // stays valid when e.data is replaced below. Both early returns leave e as the proxy it was.
    const ExtendedFields fields = extended_fields_from_pairs(e);
    const auto* proxy = std::get_if<ProxyEntityData>(&fields);
    if (!proxy) return;
    auto envelope = sp::decode_registered_class_envelope(proxy->data);
    if (!envelope) return;
    if (!proxy->graphics.records.empty()) e.common.rare_fields_mut().proxy_graphics = proxy->graphics.data();
    e.data = registered_class_entity_data(std::move(*envelope));
    // Has to follow the assignment above, which replaces the whole of e.data and would drop the
    // references.
    e.data.references = proxy->references;
}

}  // namespace

bool is_architecture_name(std::string_view name) noexcept {
    return classes::arch::host::is_architecture_class_name(name);
}

// Matches without regard to case; a name that is not in the table gives AcDbObject. The result
// views a string literal, so it may outlive both the argument and the local upper-case copy.
std::string_view registered_class_cpp_name(std::string_view dxf_name) noexcept {
    static constexpr std::pair<std::string_view, std::string_view> kKnown[] = {
        {"WALL", "PtDbWall"},
        {"MCSDBOBJECT", "mcsDbObject"},
        {"NOTEPOSITION", "mcsDbObjectNotePosition"},
        {"SPDSLEVELMARK", "mcsDbObjectLevelMark"},
        {"SPDSRELATIONMARK", "mcsDbObjectRelationMark"},
        {"LSDEFINITION", "AcDbLSDefinition"},
        {"LSPOINTCOMPONENT", "AcDbLSPointComponent"},
        {"LSSYMBOLCOMPONENT", "AcDbLSSymbolComponent"},
        {"LSINTERNALCOMPONENT", "AcDbLSInternalComponent"},
        {"LSCOMPOUNDCOMPONENT", "AcDbLSCompoundComponent"},
        {"LSSTROKEPATTERNCOMPONENT", "AcDbLSStrokePatternComponent"},
        {"NPOCOLLECTION", "AcDbImpNonPersistentObjectsCollection"},
        {"MCDBCONTAINER2", "McDbContainer2"},
        {"XREFPANELOBJECT", "ExAcXREFPanelObject"},
        {"EXACXREFPANELOBJECT", "ExAcXREFPanelObject"},
        {"ACAD_PROXY_ENTITY_WRAPPER", "AcDbProxyEntityWrapper"},
        {"ACAD_PROXY_OBJECT_WRAPPER", "AcDbProxyObjectWrapper"},
        {"AEC_REFEDIT_STATUS_TRACKER", "AecDbRefEditStatusTracker"},
    };
    const std::string upper = support::text::to_upper(dxf_name);
    for (const auto& [name, cpp] : kKnown)
        if (upper == name) return cpp;
    return "AcDbObject";
}

// The group code alone picks the type of the value. A number, flag or handle that does not parse
// still gives a property, holding 0, false, 0.0 or the null handle.
sp::SemanticProperty semantic_property_from_pair(std::string_view name, const DxfCodePair& pair) {
    sp::SemanticProperty out;
    out.name = std::string(name);
    out.group_code = pair.code;
    std::int64_t integer = 0;
    if (const auto i = pair.as_i64()) integer = *i;
    // Narrower integers keep their low bits and are not clamped: 65535 under an Int16 code becomes
    // -1, and 300 under a Byte code becomes 44.
    const auto bits = static_cast<std::uint64_t>(integer);
    switch (GroupCodeValueType::from_raw_code(pair.code)) {
        case GroupCodeValueType::Bool: out.value = pair.as_bool().value_or(false); break;
        case GroupCodeValueType::Byte: out.value = static_cast<std::uint8_t>(bits); break;
        case GroupCodeValueType::Int16: out.value = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits)); break;
        case GroupCodeValueType::Int32: out.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)); break;
        case GroupCodeValueType::Int64: out.value = integer; break;
        case GroupCodeValueType::Double: out.value = pair.as_double().value_or(0.0); break;
        case GroupCodeValueType::Handle: out.value = sp::SemanticHandle{pair.as_handle().value_or(Handle{}).value}; break;
        case GroupCodeValueType::Binary: {
            std::vector<std::uint8_t> bytes;
            append_hex_bytes(bytes, trim_white_space(pair.value));
            out.value = std::move(bytes);
            break;
        }
        default: out.value = pair.value; break;
    }
    return out;
}

DxfResult<ExtendedEntity> read_extended_entity(SectionReader& section, std::string_view type_name) {
    auto kept = read_custom_entity(section, type_name, true);
    if (!kept) return std::unexpected(std::move(kept.error()));
    ExtendedEntity e;
    e.common = std::move(kept->common);
    e.data = extended_data_for(type_name);
    // The pairs must be in place before the proxy step, which derives the proxy's fields from e.
    if (kept->raw_pairs) e.data.pairs = std::move(*kept->raw_pairs);
    if (e.data.variant == ExtendedEntityData::Variant::ProxyEntity) take_registered_class(e);
    return e;
}

// Builds a RegisteredClass entity whose data is a flat list of properties in file order, each
// named by the subclass marker it stood under.
DxfResult<ExtendedEntity> read_registered_class_entity(SectionReader& section, std::string_view type_name) {
    ExtendedEntity e;
    e.data.variant = ExtendedEntityData::Variant::RegisteredClass;
    e.data.dxf_name = std::string(type_name);
    e.data.class_name = std::string(registered_class_cpp_name(type_name));
    std::string marker;
    // Every pair is taken here: the common codes only before the first
    // subclass other than AcDbEntity, the rest kept as properties.
    return read_record(section, std::move(e), [&](ExtendedEntity& x, DxfCodePair& p) -> DxfResult<bool> {
        // These codes are settled before the marker is looked at, so they never become properties.
        // An unreadable colour falls back to by-layer, while an unreadable line weight leaves the
        // present one as it is.
        switch (p.code) {
            case 8: x.common.layer = InternedName(p.value); return true;
            case 100: marker = p.value; return true;
            case 62: {
                auto v = p.as_i16();
                x.common.color = v ? Color::from_index(*v) : Color::by_layer();
                return true;
            }
            case 370:
                if (auto v = p.as_i16()) x.common.line_weight = LineWeight::from_dxf(*v);
                return true;
            default: break;
        }
        if (marker.empty() || marker == "AcDbEntity") {
            // A code the common reader declines falls through and is kept as a property. Under any
            // other marker the common reader is not asked, so the pair stays with the class's own
            // values.
            auto taken = try_read_common_entity_code(section, p, x.common);
            if (!taken) return std::unexpected(std::move(taken.error()));
            if (*taken) return true;
        }
        x.data.properties.push_back(semantic_property_from_pair(marker, p));
        return true;
    });
}

}  // namespace plotwerk::io::dxf::reader
