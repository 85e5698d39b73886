/*
 * Supplies the names of entity kinds and the access to the common data of whichever record an
 * entity holds. Most names come from a table indexed by the variant tag; inserts, underlays and
 * dimensions are asked first because theirs depend on their data. record_kind_name goes one step
 * further for extended entities and reports their class name.
 */
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/entities/record_kind_name.hpp"

namespace plotwerk {

namespace {

// The fixed names of the kinds whose name does not depend on their data.
constexpr std::string_view kFixedNames[kEntityKindCount] = {
    "POINT",     "LINE",      "CIRCLE",     "ARC",         "ELLIPSE",      "POLYLINE",   "POLYLINE",
    "POLYLINE",  "LWPOLYLINE", "TEXT",      "MTEXT",       "SPLINE",       "HELIX",      "DIMENSION",
    "HATCH",     "SOLID",     "3DFACE",     "INSERT",      "BLOCK",        "ENDBLK",     "RAY",
    "XLINE",     "VIEWPORT",  "ATTDEF",     "ATTRIB",      "LEADER",       "MULTILEADER", "MLINE",
    "MESH",      "IMAGE",     "3DSOLID",    "REGION",      "BODY",         "SURFACE",    "ACAD_TABLE",
    "TOLERANCE", "POLYLINE",  "WIPEOUT",    "SHAPE",       "PDFUNDERLAY",  "SEQEND",     "OLE2FRAME",
    "POLYLINE",  "LIGHT",     "SECTIONLINE", "DRAWINGVIEW", "EXTENDED_ENTITY", "UNKNOWN",
};

}  // namespace

std::string_view entity_type_name(const Insert& r) noexcept { return r.is_minsert() ? "MINSERT" : "INSERT"; }

std::string_view entity_type_name(const Underlay& r) noexcept {
    switch (r.kind) {
    case UnderlayKind::Pdf: return "PDFUNDERLAY";
    case UnderlayKind::Dwf: return "DWFUNDERLAY";
    case UnderlayKind::Dgn: return "DGNUNDERLAY";
    }
    // Reached only when kind holds a value outside the enumerators.
    return "PDFUNDERLAY";
}

std::string_view entity_type_name(const Dimension& r) noexcept { return r.entity_type(); }

// The special members and the comparison, which each instantiate every
// kind's, are in entity_copy.cpp, entity_move.cpp and entity_compare.cpp.

const EntityCommon& EntityType::common() const noexcept {
    // The explicit reference return type matters: a plain auto lambda would return a copy.
    // Overload resolution sends a Dimension to its base and other records to their common member.
    return visit([](const auto& r) -> const EntityCommon& { return record_common(r); });
}
EntityCommon& EntityType::common_mut() noexcept {
    return visit([](auto& r) -> EntityCommon& { return record_common(r); });
}

std::string_view EntityType::entity_type() const noexcept {
    if (auto* i = get_if<Insert>()) return entity_type_name(*i);
    if (auto* u = get_if<Underlay>()) return entity_type_name(*u);
    if (auto* d = get_if<Dimension>()) return entity_type_name(*d);
    // The table must follow the tag order of EntityVariant. Its entries for the three kinds
    // handled above are not reached from here.
    return kFixedNames[tag()];
}

std::string_view record_kind_name(const EntityType& e) noexcept {
    // entity_type would give the fixed EXTENDED_ENTITY for such a record.
    if (const ExtendedEntity* x = e.get_if<ExtendedEntity>()) return x->class_name();
    return e.entity_type();
}

std::string_view Dimension::entity_type() const noexcept {
    static constexpr std::string_view names[] = {
        "DIMENSION_ALIGNED",      "DIMENSION_LINEAR",         "DIMENSION_RADIUS",
        "DIMENSION_DIAMETER",     "DIMENSION_ANGULAR_2LINE",  "DIMENSION_ANGULAR_3POINT",
        "DIMENSION_ORDINATE",     "ARC_DIMENSION",            "LARGE_RADIAL_DIMENSION",
    };
    // Indexed by the order of Dimension::Kind, not by kind_code: an arc dimension has index 7 and
    // code 8. The array takes its size from the list, so a forgotten name is no compile error.
    return names[kind.index()];
}

}  // namespace plotwerk
