/*
 * Maps the names of associative classes, and the numeric codes stored with some of them, to class
 * names, payload layouts and variant indexes. A name is first brought to one canonical spelling,
 * and that spelling is then searched for in constant tables, so the table keys must be written
 * exactly as the canonical form comes out. Constraint node and sub-entity class names skip that
 * step and are matched only without regard to letter case. The tables are the only shared data and
 * never change, so views and pointers into them stay valid for the whole run.
 */
#include "plotwerk/objects/associative.hpp"
#include "plotwerk/objects/associative_layout.hpp"

#include <utility>

#include "support/text.hpp"

namespace plotwerk::objects {
namespace {

// Canonical name and class name of every class the DWG decoder reads.
constexpr std::pair<std::string_view, std::string_view> kClasses[] = {
    {"DIMASSOC", "AcDbDimAssoc"},
    {"ASSOCACTION", "AcDbAssocAction"},
    {"ASSOCNETWORK", "AcDbAssocNetwork"},
    {"PERSUBENTMGR", "AcDbPersSubentManager"},
    {"ASSOCVARIABLE", "AcDbAssocVariable"},
    {"ASSOCDEPENDENCY", "AcDbAssocDependency"},
    {"ASSOCACTIONPARAM", "AcDbAssocActionParam"},
    {"ASSOCGEOMDEPENDENCY", "AcDbAssocGeomDependency"},
    {"ASSOCVALUEDEPENDENCY", "AcDbAssocValueDependency"},
    {"ASSOCEDGEACTIONPARAM", "AcDbAssocEdgeActionParam"},
    {"ASSOCPATHACTIONPARAM", "AcDbAssocPathActionParam"},
    {"ASSOCFACEACTIONPARAM", "AcDbAssocFaceActionParam"},
    {"ASSOCARRAYACTIONBODY", "AcDbAssocArrayActionBody"},
    {"ASSOCMLEADERACTIONBODY", "AcDbAssocMLeaderActionBody"},
    {"ASSOCPERSSUBENTMANAGER", "AcDbAssocPersSubentManager"},
    {"ASSOC2DCONSTRAINTGROUP", "AcDbAssoc2dConstraintGroup"},
    {"ASSOCOBJECTACTIONPARAM", "AcDbAssocObjectActionParam"},
    {"ASSOCDIMDEPENDENCYBODY", "AcDbAssocDimDependencyBody"},
    {"ASSOCVERTEXACTIONPARAM", "AcDbAssocVertexActionParam"},
    {"ASSOCVIEWREPACTIONBODY", "AcDbAssocViewRepActionBody"},
    {"ASSOCASMBODYACTIONPARAM", "AcDbAssocAsmbodyActionParam"},
    {"ASSOCVIEWREPACTIONPARAM", "AcDbAssocViewRepActionParam"},
    {"ASSOCCOMPOUNDACTIONPARAM", "AcDbAssocCompoundActionParam"},
    {"ASSOCPOINTREFACTIONPARAM", "AcDbAssocPointRefActionParam"},
    {"ASSOCARRAYPATHPARAMETERS", "AcDbAssocArrayPathParameters"},
    {"ASSOCVIEWREPHATCHMANAGER", "AcDbAssocViewRepHatchManager"},
    {"ACDBCENTERMARKACTIONBODY", "AcDbCenterMarkActionBody"},
    {"ACDBCENTERLINEACTIONBODY", "AcDbCenterLineActionBody"},
    {"ASSOCEDGEFILLETACTIONBODY", "AcDbAssocEdgeFilletActionBody"},
    {"ASSOCALIGNEDDIMACTIONBODY", "AcDbAssocAlignedDimActionBody"},
    {"ASSOCROTATEDDIMACTIONBODY", "AcDbAssocRotatedDimActionBody"},
    {"ASSOCARRAYPOLARPARAMETERS", "AcDbAssocArrayPolarParameters"},
    {"ASSOCVIEWSTYLEACTIONPARAM", "AcDbAssocViewStyleActionParam"},
    {"ASSOCVIEWLABELACTIONPARAM", "AcDbAssocViewLabelActionParam"},
    {"ASSOCTRIMSURFACEACTIONBODY", "AcDbAssocTrimSurfaceActionBody"},
    {"ASSOCEDGECHAMFERACTIONBODY", "AcDbAssocEdgeChamferActionBody"},
    {"ASSOCORDINATEDIMACTIONBODY", "AcDbAssocOrdinateDimActionBody"},
    {"ASSOCARRAYMODIFYPARAMETERS", "AcDbAssocArrayModifyParameters"},
    {"ASSOCARRAYMODIFYACTIONBODY", "AcDbAssocArrayModifyActionBody"},
    {"ASSOCVIEWBORDERACTIONPARAM", "AcDbAssocViewBorderActionParam"},
    {"ASSOCVIEWSYMBOLACTIONPARAM", "AcDbAssocViewSymbolActionParam"},
    {"ASSOCPLANESURFACEACTIONBODY", "AcDbAssocPlaneSurfaceActionBody"},
    {"ASSOCBLENDSURFACEACTIONBODY", "AcDbAssocBlendSurfaceActionBody"},
    {"ASSOCPATCHSURFACEACTIONBODY", "AcDbAssocPatchSurfaceActionBody"},
    {"ASSOCSWEPTSURFACEACTIONBODY", "AcDbAssocSweptSurfaceActionBody"},
    {"ASSOCEXTENDSURFACEACTIONBODY", "AcDbAssocExtendSurfaceActionBody"},
    {"ASSOCLOFTEDSURFACEACTIONBODY", "AcDbAssocLoftedSurfaceActionBody"},
    {"ASSOCOFFSETSURFACEACTIONBODY", "AcDbAssocOffsetSurfaceActionBody"},
    {"ASSOCFILLETSURFACEACTIONBODY", "AcDbAssocFilletSurfaceActionBody"},
    {"ASSOCVIEWREPHATCHACTIONPARAM", "AcDbAssocViewRepHatchActionParam"},
    {"ASSOCNETWORKSURFACEACTIONBODY", "AcDbAssocNetworkSurfaceActionBody"},
    {"ASSOCOSNAPPOINTREFACTIONPARAM", "AcDbAssocOsnapPointRefActionParam"},
    {"ASSOCEXTRUDEDSURFACEACTIONBODY", "AcDbAssocExtrudedSurfaceActionBody"},
    {"ASSOCREVOLVEDSURFACEACTIONBODY", "AcDbAssocRevolvedSurfaceActionBody"},
    {"ASSOC3POINTANGULARDIMACTIONBODY", "AcDbAssoc3PointAngularDimActionBody"},
    {"ASSOCARRAYRECTANGULARPARAMETERS", "AcDbAssocArrayRectangularParameters"},
    {"ASSOCRESTOREENTITYSTATEACTIONBODY", "AcDbAssocRestoreEntityStateActionBody"},
};
// Guards the count only. A class added here also needs a row in kLayouts, and both asserted
// numbers must change together.
static_assert(std::size(kClasses) == 57);

// Chooses the payload layout for each canonical name. Where several classes share one layout and
// carry a number, that number tells them apart and matches the kind field of the payload struct:
// ASSOCVIEWSYMBOLACTIONPARAM has 2, which AssocViewObjectActionParam lists as symbol. The strings
// in the last column are not always the kClasses spelling: four of the annotation rows differ from
// it, so they cannot be filled in from that table.
constexpr AssociativeLayoutEntry kLayouts[] = {
    {"ASSOCACTION", AssociativeLayout::Action},
    {"ASSOCNETWORK", AssociativeLayout::Network},
    {"ASSOCVARIABLE", AssociativeLayout::Variable},
    {"ASSOC2DCONSTRAINTGROUP", AssociativeLayout::ConstraintGroup},
    {"ASSOCDEPENDENCY", AssociativeLayout::Dependency},
    {"ASSOCVALUEDEPENDENCY", AssociativeLayout::ValueDependency},
    {"ASSOCGEOMDEPENDENCY", AssociativeLayout::GeomDependency},
    {"ASSOCDIMDEPENDENCYBODY", AssociativeLayout::DimDependencyBody},
    {"ASSOCPERSSUBENTMANAGER", AssociativeLayout::AssocSubentManager},
    {"PERSUBENTMGR", AssociativeLayout::StaticSubentManager},
    {"ASSOCACTIONPARAM", AssociativeLayout::ActionParam},
    {"ASSOCCOMPOUNDACTIONPARAM", AssociativeLayout::Compound},
    {"ASSOCPOINTREFACTIONPARAM", AssociativeLayout::PointRef},
    {"ASSOCOSNAPPOINTREFACTIONPARAM", AssociativeLayout::OsnapPointRef},
    {"ASSOCPATHACTIONPARAM", AssociativeLayout::Path},
    {"ASSOCOBJECTACTIONPARAM", AssociativeLayout::Object},
    {"ASSOCVERTEXACTIONPARAM", AssociativeLayout::Vertex},
    {"ASSOCFACEACTIONPARAM", AssociativeLayout::Face},
    {"ASSOCEDGEACTIONPARAM", AssociativeLayout::Edge},
    {"ASSOCASMBODYACTIONPARAM", AssociativeLayout::AsmBody},
    {"ASSOCVIEWBORDERACTIONPARAM", AssociativeLayout::ViewObject, 0, "AcDbAssocViewBorderActionParam"},
    {"ASSOCVIEWREPACTIONPARAM", AssociativeLayout::ViewObject, 1, "AcDbAssocViewRepActionParam"},
    {"ASSOCVIEWSYMBOLACTIONPARAM", AssociativeLayout::ViewObject, 2, "AcDbAssocViewSymbolActionParam"},
    {"ASSOCVIEWSTYLEACTIONPARAM", AssociativeLayout::ViewObject, 3, "AcDbAssocViewStyleActionParam"},
    {"ASSOCVIEWLABELACTIONPARAM", AssociativeLayout::ViewLabel},
    {"ASSOCVIEWREPHATCHACTIONPARAM", AssociativeLayout::ViewHatchParam},
    {"ASSOCVIEWREPHATCHMANAGER", AssociativeLayout::ViewHatchManager},
    {"ASSOCPLANESURFACEACTIONBODY", AssociativeLayout::Surface, 0, "AcDbAssocPlaneSurfaceActionBody"},
    {"ASSOCEXTENDSURFACEACTIONBODY", AssociativeLayout::Surface, 1, "AcDbAssocExtendSurfaceActionBody"},
    {"ASSOCEXTRUDEDSURFACEACTIONBODY", AssociativeLayout::Surface, 2, "AcDbAssocExtrudedSurfaceActionBody"},
    {"ASSOCLOFTEDSURFACEACTIONBODY", AssociativeLayout::Surface, 3, "AcDbAssocLoftedSurfaceActionBody"},
    {"ASSOCNETWORKSURFACEACTIONBODY", AssociativeLayout::Surface, 4, "AcDbAssocNetworkSurfaceActionBody"},
    {"ASSOCOFFSETSURFACEACTIONBODY", AssociativeLayout::Surface, 5, "AcDbAssocOffsetSurfaceActionBody"},
    {"ASSOCREVOLVEDSURFACEACTIONBODY", AssociativeLayout::Surface, 6, "AcDbAssocRevolvedSurfaceActionBody"},
    {"ASSOCTRIMSURFACEACTIONBODY", AssociativeLayout::Surface, 7, "AcDbAssocTrimSurfaceActionBody"},
    {"ASSOCBLENDSURFACEACTIONBODY", AssociativeLayout::Surface, 8, "AcDbAssocBlendSurfaceActionBody"},
    {"ASSOCPATCHSURFACEACTIONBODY", AssociativeLayout::Surface, 9, "AcDbAssocPatchSurfaceActionBody"},
    {"ASSOCFILLETSURFACEACTIONBODY", AssociativeLayout::Surface, 10, "AcDbAssocFilletSurfaceActionBody"},
    {"ASSOCSWEPTSURFACEACTIONBODY", AssociativeLayout::Surface, 11, "AcDbAssocSweptSurfaceActionBody"},
    {"ASSOCEDGECHAMFERACTIONBODY", AssociativeLayout::Surface, 12, "AcDbAssocEdgeChamferActionBody"},
    {"ASSOCEDGEFILLETACTIONBODY", AssociativeLayout::Surface, 13, "AcDbAssocEdgeFilletActionBody"},
    {"ASSOCRESTOREENTITYSTATEACTIONBODY", AssociativeLayout::Annotation, 0, "AcDbAssocRestoreEntityStateActionBody"},
    {"ASSOCMLEADERACTIONBODY", AssociativeLayout::Annotation, 1, "AcDbAssocMLeaderActionBody"},
    {"ASSOCALIGNEDDIMACTIONBODY", AssociativeLayout::Annotation, 2, "ACDBASSOCALIGNEDDIMACTIONBODY"},
    {"ASSOC3POINTANGULARDIMACTIONBODY", AssociativeLayout::Annotation, 3, "Assoc3PointAngularDimActionBody"},
    {"ASSOCORDINATEDIMACTIONBODY", AssociativeLayout::Annotation, 4, "AssocOrdinatedDimActionBody"},
    {"ASSOCROTATEDDIMACTIONBODY", AssociativeLayout::Annotation, 5, "AssocRotatedDimActionBody"},
    {"ACDBCENTERMARKACTIONBODY", AssociativeLayout::SmartCenter},
    {"ACDBCENTERLINEACTIONBODY", AssociativeLayout::SmartCenter},
    {"ASSOCVIEWREPACTIONBODY", AssociativeLayout::ViewRepBody},
    {"ASSOCARRAYACTIONBODY", AssociativeLayout::ArrayBody},
    {"ASSOCARRAYMODIFYACTIONBODY", AssociativeLayout::ArrayModifyBody},
    {"ASSOCARRAYPATHPARAMETERS", AssociativeLayout::ArrayParameters},
    {"ASSOCARRAYPOLARPARAMETERS", AssociativeLayout::ArrayParameters},
    {"ASSOCARRAYRECTANGULARPARAMETERS", AssociativeLayout::ArrayParameters},
    {"ASSOCARRAYMODIFYPARAMETERS", AssociativeLayout::ArrayParameters},
    {"DIMASSOC", AssociativeLayout::DimensionAssociation},
};
// Equal counts do not prove equal names. A key spelt differently in the two tables would still
// compile, and that class would then have a class name but no layout.
static_assert(std::size(kLayouts) == 57);

// One row serves three lookups: name to code, code to name, and code to value count. Codes must
// stay unique, because a search by code stops at the first match.
struct SubentClass {
    std::string_view name;
    std::uint32_t code;
    std::size_t values;
};
// Only the edge class, code 3, carries values in its coded form; the other two are known classes
// with a count of 0.
constexpr SubentClass kSubentClasses[] = {
    {"AcDbAssocSingleEdgePersSubentId", 1, 0},
    {"AcDbAssocEdgePersSubentId", 3, 3},
    {"AcDbAssocAsmBasedEntityPersSubentId", 5, 0},
};

// The payload of each constraint node class, by its alternative in
// AssocConstraintNodeData.
constexpr std::pair<std::string_view, std::size_t> kNodeClasses[] = {
    {"ACFIXEDCONSTRAINT", 1},
    {"ACNORMALCONSTRAINT", 1},
    {"ACTANGENTCONSTRAINT", 1},
    {"ACCOLINEARCONSTRAINT", 1},
    {"ACMIDPOINTCONSTRAINT", 1},
    {"ACSYMMETRICCONSTRAINT", 1},
    {"ACCONCENTRICCONSTRAINT", 1},
    {"ACPOINTCURVECONSTRAINT", 1},
    {"ACCENTERPOINTCONSTRAINT", 1},
    {"ACEQUALLENGTHCONSTRAINT", 1},
    {"ACEQUALRADIUSCONSTRAINT", 1},
    {"ACEQUALDISTANCECONSTRAINT", 1},
    {"ACPERPENDICULARCONSTRAINT", 1},
    {"ACEQUALCURVATURECONSTRAINT", 1},
    {"ACPOINTCOINCIDENCECONSTRAINT", 1},
    {"ACEQUALHELPPARAMETERCONSTRAINT", 1},
    {"ACG2SMOOTHCONSTRAINT", 2},
    {"ACHELPPARAMETER", 3},
    {"ACANGLECONSTRAINT", 4},
    {"AC3POINTANGLECONSTRAINT", 4},
    {"ACPARALLELCONSTRAINT", 5},
    {"ACVERTICALCONSTRAINT", 5},
    {"ACHORIZONTALCONSTRAINT", 5},
    {"ACDISTANCECONSTRAINT", 6},
    {"ACRADIUSDIAMETERCONSTRAINT", 7},
    {"ACCONSTRAINEDIMPLICITPOINT", 8},
    {"ACCONSTRAINEDPOINT", 9},
    {"ACCONSTRAINEDRIGIDSET", 10},
    {"ACCONSTRAINEDLINE", 11},
    {"ACCONSTRAINEDDATUMLINE", 11},
    {"ACCONSTRAINEDCONSTRUCTIONLINE", 11},
    {"ACCONSTRAINED2POINTSCONSTRUCTIONLINE", 11},
    {"ACCONSTRAINEDBOUNDEDLINE", 12},
    {"ACCONSTRAINEDCIRCLE", 13},
    {"ACCONSTRAINEDARC", 14},
    {"ACCONSTRAINEDELLIPSE", 15},
    {"ACCONSTRAINEDBOUNDEDELLIPSE", 16},
    {"ACCONSTRAINEDSPLINE", 17},
};

}  // namespace

// The result is used as an index into AssocConstraintNodeData, so the numbers in kNodeClasses must
// follow the order of its alternatives. "AcDistanceConstraint" gives 6, which is Distance.
// Inserting an alternative in the middle of the variant means renumbering every row behind it.
std::size_t constraint_node_kind(std::string_view class_name) {
    // The table keys are upper case, so the name is converted once here and then compared exactly.
    const std::string upper = support::text::to_ascii_upper(class_name);
    for (const auto& [name, kind] : kNodeClasses)
        if (name == upper) return kind;
    // The root node, whose class name is empty, also ends here and gets Unsupported.
    return 0;
}

// The kinds do not follow the numeric order of the codes (42 gives 5 but 27 gives 6), so they
// cannot be computed from a code's rank.
std::uint8_t edge_curve_kind(std::int32_t curve_code) noexcept {
    switch (curve_code) {
    case 11: return 1;
    case 17: return 2;
    case 19: return 3;
    case 23: return 4;
    case 42: return 5;
    case 27: return 6;
    // Known codes start at kind 1, which leaves 0 free to mean a code without a kind of its own.
    default: return 0;
    }
}

// An unknown name gives no value rather than 0, so a caller can tell it from a real code.
std::optional<std::uint32_t> AssocPersistentSubentId::code_for_class_name(std::string_view name) noexcept {
    for (const SubentClass& c : kSubentClasses)
        if (support::text::equals_ignore_ascii_case(c.name, name)) return c.code;
    return std::nullopt;
}

// The view points at a string literal in the table, so the caller may keep it. The spelling is the
// table's mixed case, whatever case the record used.
std::string_view AssocPersistentSubentId::resolved_class_name(std::uint32_t code) noexcept {
    for (const SubentClass& c : kSubentClasses)
        if (c.code == code) return c.name;
    return {};
}

std::size_t AssocPersistentSubentId::value_count(std::uint32_t code) noexcept {
    for (const SubentClass& c : kSubentClasses)
        if (c.code == code) return c.values;
    // An unknown code gives the same 0 as codes 1 and 5. To learn whether a code is known, test
    // resolved_class_name for an empty result.
    return 0;
}

// Brings the "AcDb" class name and the DXF name of a class to one key. A name it does not know
// comes back in upper case, not empty, so the result alone does not show that the class exists.
// Applying it to its own result changes nothing.
std::string associative_canonical_name(std::string_view name) {
    std::string upper = support::text::to_ascii_upper(name);
    // Drops only the "ACDB" part: "AcDbAssocAction" becomes "ASSOCACTION". The two center classes
    // do not start with "ACDBASSOC", so they keep their prefix, and their table keys are written
    // with it.
    if (upper.size() > 8 && upper.starts_with("ACDBASSOC")) upper.erase(0, 4);
    if (upper == "ACDBDIMASSOC") return "DIMASSOC";
    // Not the same class as "ACDBASSOCPERSSUBENTMANAGER", which the prefix rule has already turned
    // into "ASSOCPERSSUBENTMANAGER".
    if (upper == "ACDBPERSSUBENTMANAGER") return "PERSUBENTMGR";
    // Tested after the prefix is removed, so the misspelling is caught with or without a leading
    // "AcDb".
    if (upper == "ASSOCALIGNEDIMACTIONBODY") return "ASSOCALIGNEDDIMACTIONBODY";
    return upper;
}

// Accepts either form of a name: "DIMASSOC" and "AcDbDimAssoc" both give "AcDbDimAssoc".
std::optional<std::string_view> associative_cpp_class_name(std::string_view name) {
    const std::string canonical = associative_canonical_name(name);
    // The view returned is the table's own text and not part of the local canonical string, so it
    // outlives this call.
    for (const auto& [n, cls] : kClasses)
        if (n == canonical) return cls;
    return std::nullopt;
}

// The span covers the constant table itself, in table order, and nothing is copied.
std::span<const std::pair<std::string_view, std::string_view>> associative_classes() noexcept { return kClasses; }

// A name is known exactly when kClasses has a row for its canonical form; kLayouts is not
// consulted.
bool is_associative_object_name(std::string_view name) { return associative_cpp_class_name(name).has_value(); }

// Returns a pointer into the constant table, which the caller must not free. Both tables now hold
// the same names, so the result is null exactly when is_associative_object_name is false.
const AssociativeLayoutEntry* associative_layout(std::string_view name) {
    const std::string canonical = associative_canonical_name(name);
    // A linear search that stops at the first match, so a second row with the same name would
    // never be reached.
    for (const AssociativeLayoutEntry& e : kLayouts)
        if (e.name == canonical) return &e;
    return nullptr;
}

}  // namespace plotwerk::objects
