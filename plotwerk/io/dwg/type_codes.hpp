#pragma once
// The DWG type codes of the record kinds, by name, for the reader's
// dispatchers and the writer's records. A kind with a fixed code has it
// from the file format; a class-numbered kind is written under its class
// number and read under the code its DXF class name maps to, counted down
// from 0xFFFF for entities. Codes are held as the signed 16-bit values the
// records carry, so that 0xFFFE is -2.

#include <cstdint>

namespace plotwerk::io::dwg::type_code {

// Entities with a fixed code.
inline constexpr std::int16_t kText = 1;
inline constexpr std::int16_t kAttrib = 2;
inline constexpr std::int16_t kAttdef = 3;
inline constexpr std::int16_t kBlock = 4;
inline constexpr std::int16_t kEndblk = 5;
inline constexpr std::int16_t kSeqend = 6;
inline constexpr std::int16_t kInsert = 7;
inline constexpr std::int16_t kMInsert = 8;
inline constexpr std::int16_t kVertex2d = 10;
inline constexpr std::int16_t kVertex3d = 11;
inline constexpr std::int16_t kVertexMesh = 12;
inline constexpr std::int16_t kVertexPface = 13;
inline constexpr std::int16_t kVertexPfaceFace = 14;
inline constexpr std::int16_t kPolyline2d = 15;
inline constexpr std::int16_t kPolyline3d = 16;
inline constexpr std::int16_t kArc = 17;
inline constexpr std::int16_t kCircle = 18;
inline constexpr std::int16_t kLine = 19;
inline constexpr std::int16_t kDimensionOrdinate = 20;
inline constexpr std::int16_t kDimensionLinear = 21;
inline constexpr std::int16_t kDimensionAligned = 22;
inline constexpr std::int16_t kDimensionAngular3Pt = 23;
inline constexpr std::int16_t kDimensionAngular2Ln = 24;
inline constexpr std::int16_t kDimensionRadius = 25;
inline constexpr std::int16_t kDimensionDiameter = 26;
inline constexpr std::int16_t kPoint = 27;
inline constexpr std::int16_t kFace3d = 28;
inline constexpr std::int16_t kPolylinePface = 29;
inline constexpr std::int16_t kPolylineMesh = 30;
inline constexpr std::int16_t kSolid = 31;
inline constexpr std::int16_t kTrace = 32;
inline constexpr std::int16_t kShape = 33;
inline constexpr std::int16_t kViewport = 34;
inline constexpr std::int16_t kEllipse = 35;
inline constexpr std::int16_t kSpline = 36;
inline constexpr std::int16_t kRegion = 37;
inline constexpr std::int16_t kSolid3d = 38;
inline constexpr std::int16_t kBody = 39;
inline constexpr std::int16_t kRay = 40;
inline constexpr std::int16_t kXLine = 41;
inline constexpr std::int16_t kOleFrame = 43;
inline constexpr std::int16_t kMText = 44;
inline constexpr std::int16_t kLeader = 45;
inline constexpr std::int16_t kTolerance = 46;
inline constexpr std::int16_t kMLine = 47;
inline constexpr std::int16_t kOle2Frame = 74;
inline constexpr std::int16_t kLwPolyline = 77;
inline constexpr std::int16_t kHatch = 78;
inline constexpr std::int16_t kProxyEntity = 498;

// Objects with a fixed code.
inline constexpr std::int16_t kDictionary = 42;
inline constexpr std::int16_t kBlockHeader = 49;
inline constexpr std::int16_t kLayer = 51;
inline constexpr std::int16_t kStyle = 53;
inline constexpr std::int16_t kLType = 57;
inline constexpr std::int16_t kView = 61;
inline constexpr std::int16_t kUcs = 63;
inline constexpr std::int16_t kVPort = 65;
inline constexpr std::int16_t kAppId = 67;
inline constexpr std::int16_t kDimStyle = 69;
inline constexpr std::int16_t kVxTableRecord = 71;
inline constexpr std::int16_t kGroup = 72;
inline constexpr std::int16_t kMLineStyle = 73;
inline constexpr std::int16_t kLongTransaction = 76;
inline constexpr std::int16_t kXRecord = 79;
inline constexpr std::int16_t kPlaceholder = 80;
inline constexpr std::int16_t kLayout = 82;
inline constexpr std::int16_t kProxyObject = 499;

// The table control objects, and the fixed object kinds the reader keeps
// without a body of their own.
inline constexpr std::int16_t kBlockControl = 48;
inline constexpr std::int16_t kLayerControl = 50;
inline constexpr std::int16_t kStyleControl = 52;
inline constexpr std::int16_t kLTypeControl = 56;
inline constexpr std::int16_t kViewControl = 60;
inline constexpr std::int16_t kUcsControl = 62;
inline constexpr std::int16_t kVPortControl = 64;
inline constexpr std::int16_t kAppIdControl = 66;
inline constexpr std::int16_t kDimStyleControl = 68;
inline constexpr std::int16_t kVxControl = 70;
inline constexpr std::int16_t kDummy = 75;
inline constexpr std::int16_t kVbaProject = 81;

// Class-numbered objects, under the codes their DXF names map to.
inline constexpr std::int16_t kTableContent = 105;
inline constexpr std::int16_t kTableStyle = 106;
inline constexpr std::int16_t kDictionaryWithDefault = 120;
inline constexpr std::int16_t kDictionaryVar = 121;
inline constexpr std::int16_t kPlotSettings = 122;
inline constexpr std::int16_t kMLeaderStyle = 123;
inline constexpr std::int16_t kImageDef = 124;
inline constexpr std::int16_t kImageDefReactor = 125;
inline constexpr std::int16_t kScale = 126;
inline constexpr std::int16_t kSortEntsTable = 127;
inline constexpr std::int16_t kRasterVariables = 128;
inline constexpr std::int16_t kDbColor = 129;
inline constexpr std::int16_t kWipeoutVariables = 130;
inline constexpr std::int16_t kGeoData = 131;
inline constexpr std::int16_t kBlockVisibilityParameter = 132;
inline constexpr std::int16_t kBlockRepresentation = 133;
inline constexpr std::int16_t kSpatialFilter = 134;
inline constexpr std::int16_t kPdfDefinition = 135;
inline constexpr std::int16_t kDwfDefinition = 136;
inline constexpr std::int16_t kDgnDefinition = 137;
inline constexpr std::int16_t kField = 138;
inline constexpr std::int16_t kFieldList = 139;
inline constexpr std::int16_t kVisualStyle = 140;
inline constexpr std::int16_t kMaterial = 141;
inline constexpr std::int16_t kObjectPtr = 142;

// Class-numbered entities, under the codes their DXF names map to.
inline constexpr std::int16_t kMPolygon = -28;              // 0xFFE4
inline constexpr std::int16_t kPointCloudEx = -27;          // 0xFFE5
inline constexpr std::int16_t kPointCloud = -26;            // 0xFFE6
inline constexpr std::int16_t kCoordinationModel = -25;     // 0xFFE7
inline constexpr std::int16_t kGeoPositionMarker = -24;     // 0xFFE8
inline constexpr std::int16_t kRText = -23;                 // 0xFFE9
inline constexpr std::int16_t kArcAlignedText = -22;        // 0xFFEA
inline constexpr std::int16_t kSectionObject = -21;         // 0xFFEB
inline constexpr std::int16_t kCamera = -20;                // 0xFFEC
inline constexpr std::int16_t kLargeRadialDimension = -19;  // 0xFFED
inline constexpr std::int16_t kArcDimension = -18;          // 0xFFEE
inline constexpr std::int16_t kLight = -17;                 // 0xFFEF
inline constexpr std::int16_t kTable = -16;                 // 0xFFF0
inline constexpr std::int16_t kHelix = -15;                 // 0xFFF1
inline constexpr std::int16_t kDgnUnderlay = -14;           // 0xFFF2
inline constexpr std::int16_t kDwfUnderlay = -13;           // 0xFFF3
inline constexpr std::int16_t kPdfUnderlay = -12;           // 0xFFF4
inline constexpr std::int16_t kNurbSurface = -11;           // 0xFFF5
inline constexpr std::int16_t kSweptSurface = -10;          // 0xFFF6
inline constexpr std::int16_t kRevolvedSurface = -9;        // 0xFFF7
inline constexpr std::int16_t kLoftedSurface = -8;          // 0xFFF8
inline constexpr std::int16_t kExtrudedSurface = -7;        // 0xFFF9
inline constexpr std::int16_t kPlaneSurface = -6;           // 0xFFFA
inline constexpr std::int16_t kSurface = -5;                // 0xFFFB
inline constexpr std::int16_t kWipeout = -4;                // 0xFFFC
inline constexpr std::int16_t kMultiLeader = -3;            // 0xFFFD
inline constexpr std::int16_t kMesh = -2;                   // 0xFFFE
inline constexpr std::int16_t kImage = -1;                  // 0xFFFF

// Whether a code is an entity's: the fixed entity codes and the codes the
// class-numbered entities are read under. Class numbers themselves (500 and
// up) are the drawing's to declare.
constexpr bool is_entity_code(std::int16_t type) noexcept {
    return (type >= kText && type <= kXLine) || (type >= kOleFrame && type <= kMLine) || type == kOle2Frame ||
           type == kLwPolyline || type == kHatch || type == kProxyEntity || (type >= kMPolygon && type <= kImage);
}

// Whether a code is a symbol table's: the control objects and table records
// lie from BLOCK_CONTROL to VX_TABLE_RECORD.
constexpr bool is_table_code(std::int16_t type) noexcept {
    return type >= kBlockControl && type <= kVxTableRecord;
}

}  // namespace plotwerk::io::dwg::type_code
