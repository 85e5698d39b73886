/*
 * Keeps the classes of a drawing findable by name, by number and by position, and supplies a
 * built-in table of default class records. The classes stand in one vector; index_ leads from a
 * folded name and numbered_ from a class number to a position in it, while largest_ follows the
 * highest number stored. add_or_update holds one class per folded name, add_as_read may store a
 * further one under another number, and update_defaults adds the table rows the collection lacks.
 * retain_legacy_dwg_classes shrinks the vector and rebuilds both maps, so pointers, positions and
 * numbers taken before it no longer hold.
 */
#include "plotwerk/classes.hpp"

#include <algorithm>
#include <array>

#include "plotwerk/table_key.hpp"
#include "support/text.hpp"

namespace plotwerk {

namespace {

// One row of the built-in table. It holds plain pointers to string literals and numbers, so the
// whole table can be constexpr and nothing is allocated until from_row turns a row into a
// DxfClass. A row has no class number: a number depends on what the collection already holds and
// is settled when the class is added.
struct DefaultClassRow {
    // The name the collection looks a class up by, after table_key has folded it. Two rows that
    // fold to one key would still give only one class in a collection, but two entries in the list
    // from default_classes.
    const char* dxf_name;
    // Not unique across the rows: PDFREFERENCE and PDFUNDERLAY both name AcDbPdfReference, for
    // instance. It therefore cannot stand in for dxf_name as a key.
    const char* object_class_name;
    // Copied into the class as it stands, with any bars and description text inside it.
    const char* application_name;
    // A 16-bit value that from_row passes on unchanged; nothing here reads or combines its bits.
    std::uint16_t proxy_flags;
    // Decides two fields of the finished class at once, the entity flag and item_class_id; see
    // from_row.
    bool is_entity;
    // Zero in nearly all rows. Where it is set, maintenance_version is set with it, as in the pair
    // 27 and 29 of ACDBASSOCVALUEDEPENDENCY or 27 and 45 of ACDBASSOCNETWORK.
    std::uint32_t dwg_version;
    std::uint32_t maintenance_version;
};

// The order of the rows matters: default_classes lists them in this order, and update_defaults
// adds them in it, so moving a row can change the numbers that newly added classes get. The
// spelling matters too, since mixed-case names such as "Wall" or "spdsLevelMark" go into the class
// as written, although the lookup folds them. The escaped quotes in the CSACDOCUMENTOPTIONS row
// are part of its value.
constexpr DefaultClassRow kDefaultClassRows[] = {
    {"MESH", "AcDbSubDMesh", "AcDbSubDMesh|Description: ACAD subD mesh", 4095, true, 0, 0},
    {"ACAD_TABLE", "AcDbTable", "ObjectDBX Classes", 1025, true, 0, 0},
    {"WIPEOUT", "AcDbWipeout", "WipeOut|AutoCAD Express Tool|expresstools@autodesk.com", 127, true, 0, 0},
    {"IMAGE", "AcDbRasterImage", "ISM", 127, true, 0, 0},
    {"PDFREFERENCE", "AcDbPdfReference", "ObjectDBX Classes", 1, true, 0, 0},
    {"DWFREFERENCE", "AcDbDwfReference", "ObjectDBX Classes", 1, true, 0, 0},
    {"DGNREFERENCE", "AcDbDgnReference", "ObjectDBX Classes", 1, true, 0, 0},
    {"PDFUNDERLAY", "AcDbPdfReference", "ObjectDBX Classes", 1, true, 0, 0},
    {"DWFUNDERLAY", "AcDbDwfReference", "ObjectDBX Classes", 1, true, 0, 0},
    {"DGNUNDERLAY", "AcDbDgnReference", "ObjectDBX Classes", 1, true, 0, 0},
    {"HELIX", "AcDbHelix", "ObjectDBX Classes", 0, true, 0, 0},
    {"LIGHT", "AcDbLight", "SCENEOE", 1153, true, 0, 0},
    {"MULTILEADER", "AcDbMLeader", "ACDB_MLEADER_CLASS", 1025, true, 0, 0},
    {"OLE2FRAME", "AcDbOle2Frame", "ObjectDBX Classes", 1, true, 0, 0},
    {"MLINE", "AcDbMline", "ObjectDBX Classes", 1, true, 0, 0},
    {"ARC_DIMENSION", "AcDbArcDimension", "ObjectDBX Classes", 0, true, 0, 0},
    {"LARGE_RADIAL_DIMENSION", "AcDbRadialDimensionLarge", "ObjectDBX Classes", 0, true, 0, 0},
    {"CAMERA", "AcDbCamera", "ObjectDBX Classes", 0, true, 0, 0},
    {"SECTIONOBJECT", "AcDbSection", "ObjectDBX Classes", 0, true, 0, 0},
    {"ARCALIGNEDTEXT", "AcDbArcAlignedText", "ACAD Express Tools", 127, true, 0, 0},
    {"RTEXT", "AcDbRText", "ACAD Express Tools", 127, true, 0, 0},
    {"POSITIONMARKER", "AcDbGeoPositionMarker", "ObjectDBX Classes", 0, true, 0, 0},
    {"COORDINATION_MODEL", "AcDbNavisworksModel", "ObjectDBX Classes", 0, true, 0, 0},
    {"ACDBPOINTCLOUD", "AcDbPointCloud", "AcDbPointCloudObj", 0, true, 0, 0},
    {"ACDBPOINTCLOUDEX", "AcDbPointCloudEx", "AcDbPointCloudObj", 0, true, 0, 0},
    {"MPOLYGON", "AcDbMPolygon", "ObjectDBX Classes", 127, true, 0, 0},
    {"ALIGNMENTPARAMETERENTITY", "AcDbBlockAlignmentParameterEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"BASEPOINTPARAMETERENTITY", "AcDbBlockBasepointParameterEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"FLIPPARAMETERENTITY", "AcDbBlockFlipParameterEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"LINEARPARAMETERENTITY", "AcDbBlockLinearParameterEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"POINTPARAMETERENTITY", "AcDbBlockPointParameterEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"ROTATIONPARAMETERENTITY", "AcDbBlockRotationParameterEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"VISIBILITYPARAMETERENTITY", "AcDbBlockVisibilityParameterEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"FLIPGRIPENTITY", "AcDbBlockFlipGripEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"LINEARGRIPENTITY", "AcDbBlockLinearGripEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"POLARGRIPENTITY", "AcDbBlockPolarGripEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"ROTATIONGRIPENTITY", "AcDbBlockRotationGripEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"VISIBILITYGRIPENTITY", "AcDbBlockVisibilityGripEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"XYGRIPENTITY", "AcDbBlockXYGripEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"XYPARAMETERENTITY", "AcDbBlockXYParameterEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", "AcDbBlockAngularConstraintParameterEntity", "ObjectDBX Classes", 0, true, 0, 0},
    {"LOFTEDSURFACE", "AcDbLoftedSurface", "ObjectDBX Classes", 0, true, 0, 0},
    {"ACDBASSOCDEPENDENCY", "AcDbAssocDependency", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCVALUEDEPENDENCY", "AcDbAssocValueDependency", "ObjectDBX Classes", 1025, false, 27, 29},
    {"ACDBASSOCGEOMDEPENDENCY", "AcDbAssocGeomDependency", "ObjectDBX Classes", 1025, false, 27, 29},
    {"ACDBASSOCACTION", "AcDbAssocAction", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCNETWORK", "AcDbAssocNetwork", "ObjectDBX Classes", 1025, false, 27, 45},
    {"ACDBASSOC2DCONSTRAINTGROUP", "AcDbAssoc2dConstraintGroup", "ObjectDBX Classes", 1025, false, 27, 45},
    {"ACDBASSOCVARIABLE", "AcDbAssocVariable", "ObjectDBX Classes", 1025, false, 27, 45},
    {"ACDBASSOCPERSSUBENTMANAGER", "AcDbAssocPersSubentManager", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCCOMPOUNDACTIONPARAM", "AcDbAssocCompoundActionParam", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCOSNAPPOINTREFACTIONPARAM", "AcDbAssocOsnapPointRefActionParam", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCOBJECTACTIONPARAM", "AcDbAssocObjectActionParam", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCPATHACTIONPARAM", "AcDbAssocPathActionParam", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCEDGEACTIONPARAM", "AcDbAssocEdgeActionParam", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCFACEACTIONPARAM", "AcDbAssocFaceActionParam", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCVERTEXACTIONPARAM", "AcDbAssocVertexActionParam", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCASMBODYACTIONPARAM", "AcDbAssocAsmbodyActionParam", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCDIMDEPENDENCYBODY", "AcDbAssocDimDependencyBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCPLANESURFACEACTIONBODY", "AcDbAssocPlaneSurfaceActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCEXTENDSURFACEACTIONBODY", "AcDbAssocExtendSurfaceActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCEXTRUDEDSURFACEACTIONBODY", "AcDbAssocExtrudedSurfaceActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCLOFTEDSURFACEACTIONBODY", "AcDbAssocLoftedSurfaceActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCNETWORKSURFACEACTIONBODY", "AcDbAssocNetworkSurfaceActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCOFFSETSURFACEACTIONBODY", "AcDbAssocOffsetSurfaceActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCREVOLVEDSURFACEACTIONBODY", "AcDbAssocRevolvedSurfaceActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCTRIMSURFACEACTIONBODY", "AcDbAssocTrimSurfaceActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCBLENDSURFACEACTIONBODY", "AcDbAssocBlendSurfaceActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCPATCHSURFACEACTIONBODY", "AcDbAssocPatchSurfaceActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCFILLETSURFACEACTIONBODY", "AcDbAssocFilletSurfaceActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCSWEPTSURFACEACTIONBODY", "AcDbAssocSweptSurfaceActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCEDGECHAMFERACTIONBODY", "AcDbAssocEdgeChamferActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCEDGEFILLETACTIONBODY", "AcDbAssocEdgeFilletActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCRESTOREENTITYSTATEACTIONBODY", "AcDbAssocRestoreEntityStateActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCMLEADERACTIONBODY", "AcDbAssocMLeaderActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCALIGNEDDIMACTIONBODY", "AcDbAssocAlignedDimActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOC3POINTANGULARDIMACTIONBODY", "AcDbAssoc3PointAngularDimActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCORDINATEDIMACTIONBODY", "AcDbAssocOrdinateDimActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCROTATEDDIMACTIONBODY", "AcDbAssocRotatedDimActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCARRAYMODIFYPARAMETERS", "AcDbAssocArrayModifyParameters", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCARRAYPATHPARAMETERS", "AcDbAssocArrayPathParameters", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCARRAYPOLARPARAMETERS", "AcDbAssocArrayPolarParameters", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCARRAYRECTANGULARPARAMETERS", "AcDbAssocArrayRectangularParameters", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCARRAYACTIONBODY", "AcDbAssocArrayActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBASSOCARRAYMODIFYACTIONBODY", "AcDbAssocArrayModifyActionBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"PERSUBENTMGR", "AcDbPersSubentManager", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_BOOLEAN_CLASS", "AcDbShBoolean", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_BOX_CLASS", "AcDbShBox", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_BREP_CLASS", "AcDbShBrep", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_CHAMFER_CLASS", "AcDbShChamfer", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_CONE_CLASS", "AcDbShCone", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_CYLINDER_CLASS", "AcDbShCylinder", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_EXTRUSION_CLASS", "AcDbShExtrusion", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_FILLET_CLASS", "AcDbShFillet", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_HISTORY_CLASS", "AcDbShHistory", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_LOFT_CLASS", "AcDbShLoft", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_PYRAMID_CLASS", "AcDbShPyramid", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_REVOLVE_CLASS", "AcDbShRevolve", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_SPHERE_CLASS", "AcDbShSphere", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_SWEEP_CLASS", "AcDbShSweep", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_TORUS_CLASS", "AcDbShTorus", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACSH_WEDGE_CLASS", "AcDbShWedge", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_BLOCKREPRESENTATION_DATA", "AcDbBlockRepresentationData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", "AcDbDynamicBlockPurgePreventer", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_DYNAMICBLOCKPROXYNODE", "AcDbDynamicBlockProxyNode", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACAD_EVALUATION_GRAPH", "AcDbEvalGraph", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKGRIPLOCATIONCOMPONENT", "AcDbBlockGripExpr", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKALIGNMENTPARAMETER", "AcDbBlockAlignmentParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKALIGNMENTGRIP", "AcDbBlockAlignmentGrip", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKBASEPOINTPARAMETER", "AcDbBlockBasepointParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKFLIPACTION", "AcDbBlockFlipAction", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKFLIPPARAMETER", "AcDbBlockFlipParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKFLIPGRIP", "AcDbBlockFlipGrip", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKLINEARGRIP", "AcDbBlockLinearGrip", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKLOOKUPGRIP", "AcDbBlockLookupGrip", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKROTATIONGRIP", "AcDbBlockRotationGrip", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKMOVEACTION", "AcDbBlockMoveAction", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKROTATEACTION", "AcDbBlockRotationAction", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKSCALEACTION", "AcDbBlockScaleAction", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKVISIBILITYGRIP", "AcDbBlockVisibilityGrip", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKLINEARPARAMETER", "AcDbBlockLinearParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKROTATIONPARAMETER", "AcDbBlockRotationParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKXYPARAMETER", "AcDbBlockXYParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKVISIBILITYPARAMETER", "AcDbBlockVisibilityParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKPOLARPARAMETER", "AcDbBlockPolarParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKPOLARGRIP", "AcDbBlockPolarGrip", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBBLOCKPARAMDEPENDENCYBODY", "AcDbBlockParameterDependencyBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKPARAMDEPENDENCYBODY", "AcDbBlockParameterDependencyBody", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACMECOMMANDHISTORY", "AcMeCommandHistory", "AcMeServices", 0, false, 0, 0},
    {"ACMESCOPE", "AcMeScope", "AcMeServices", 0, false, 0, 0},
    {"ACMESTATEMGR", "AcMeStateMgr", "AcMeServices", 0, false, 0, 0},
    {"CSACDOCUMENTOPTIONS", "CDocDataContainer", "\"DERU003_CSAPP\"", 4095, false, 0, 0},
    {"BLOCKALIGNEDCONSTRAINTPARAMETER", "AcDbBlockAlignedConstraintParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKANGULARCONSTRAINTPARAMETER", "AcDbBlockAngularConstraintParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKARRAYACTION", "AcDbBlockArrayAction", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKDIAMETRICCONSTRAINTPARAMETER", "AcDbBlockDiametricConstraintParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKHORIZONTALCONSTRAINTPARAMETER", "AcDbBlockHorizontalConstraintParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKLINEARCONSTRAINTPARAMETER", "AcDbBlockLinearConstraintParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKRADIALCONSTRAINTPARAMETER", "AcDbBlockRadialConstraintParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKVERTICALCONSTRAINTPARAMETER", "AcDbBlockVerticalConstraintParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKLOOKUPACTION", "AcDbBlockLookupAction", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKLOOKUPPARAMETER", "AcDbBlockLookupParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKPOINTPARAMETER", "AcDbBlockPointParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKPOLARSTRETCHACTION", "AcDbBlockPolarStretchAction", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKSTRETCHACTION", "AcDbBlockStretchAction", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKUSERPARAMETER", "AcDbBlockUserParameter", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKXYGRIP", "AcDbBlockXYGrip", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKPROPERTIESTABLE", "AcDbBlockPropertiesTable", "ObjectDBX Classes", 0, false, 0, 0},
    {"BLOCKPROPERTIESTABLEGRIP", "AcDbBlockPropertiesTableGrip", "ObjectDBX Classes", 0, false, 0, 0},
    {"SPATIAL_INDEX", "AcDbSpatialIndex", "ObjectDBX Classes", 0, false, 0, 0},
    {"LAYERFILTER", "AcDbLayerFilter", "ObjectDBX Classes", 0, false, 0, 0},
    {"PARTIAL_VIEWING_INDEX", "OdDbPartialViewingIndex", "ObjectDBX Classes", 0, false, 0, 0},
    {"VBA_PROJECT", "AcDbVbaProject", "ObjectDBX Classes", 0, false, 0, 0},
    {"SECTION_MANAGER", "AcDbSectionManager", "ObjectDBX Classes", 0, false, 0, 0},
    {"SECTION_SETTINGS", "AcDbSectionSettings", "ObjectDBX Classes", 0, false, 0, 0},
    {"LIGHTLIST", "AcDbLightList", "SCENEOE", 0, false, 0, 0},
    {"SUN", "AcDbSun", "SCENEOE", 0, false, 0, 0},
    {"SUNSTUDY", "AcDbSunStudy", "SCENEOE", 0, false, 0, 0},
    {"RENDERSETTINGS", "AcDbRenderSettings", "SCENEOE", 0, false, 0, 0},
    {"MENTALRAYRENDERSETTINGS", "AcDbMentalRayRenderSettings", "SCENEOE", 0, false, 0, 0},
    {"RAPIDRTRENDERSETTINGS", "AcDbRapidRTRenderSettings", "ObjectDBX Classes", 0, false, 0, 0},
    {"RENDERENVIRONMENT", "AcDbRenderEnvironment", "SCENEOE", 0, false, 0, 0},
    {"RENDERGLOBAL", "AcDbRenderGlobal", "SCENEOE", 0, false, 0, 0},
    {"RENDERENTRY", "AcDbRenderEntry", "SCENEOE", 0, false, 0, 0},
    {"RAPIDRTRENDERENVIRONMENT", "AcDbIBLBackground", "SCENEOE", 0, false, 0, 0},
    {"SKYLIGHT_BACKGROUND", "AcDbSkyBackground", "SCENEOE", 0, false, 0, 0},
    {"IMAGE_BACKGROUND", "AcDbImageBackground", "SCENEOE", 0, false, 0, 0},
    {"SOLID_BACKGROUND", "AcDbSolidBackground", "SCENEOE", 0, false, 0, 0},
    {"GROUND_PLANE_BACKGROUND", "AcDbGroundPlaneBackground", "SCENEOE", 0, false, 0, 0},
    {"GRADIENT_BACKGROUND", "AcDbGradientBackground", "SCENEOE", 0, false, 0, 0},
    {"ACDBCURVEPATH", "AcDbCurvePath", "SCENEOE", 0, false, 0, 0},
    {"ACDBMOTIONPATH", "AcDbMotionPath", "SCENEOE", 0, false, 0, 0},
    {"ACDBPOINTPATH", "AcDbPointPath", "SCENEOE", 0, false, 0, 0},
    {"TVDEVICEPROPERTIES", "AcDbTvDeviceProperties", "SCENEOE", 0, false, 0, 0},
    {"ACDBPOINTCLOUDDEF", "AcDbPointCloudDef", "AcDbPointCloudObj", 0, false, 0, 0},
    {"ACDBPOINTCLOUDDEF_EX", "AcDbPointCloudDefEx", "AcDbPointCloudObj", 1024, false, 0, 0},
    {"ACDBPOINTCLOUDDEF_REACTOR", "AcDbPointCloudDefReactor", "AcDbPointCloudObj", 0, false, 0, 0},
    {"ACDBPOINTCLOUDDEF_REACTOR_EX", "AcDbPointCloudDefReactorEx", "AcDbPointCloudObj", 1025, false, 0, 0},
    {"ACDBPOINTCLOUDCOLORMAP", "AcDbPointCloudColorMap", "AcDbPointCloudObj", 1025, false, 0, 0},
    {"NAVISWORKSMODELDEF", "AcDbNavisworksModelDef", "ObjectDBX Classes", 0, false, 0, 0},
    {"CONTEXTDATAMANAGER", "AcDbContextDataManager", "ObjectDBX Classes", 0, false, 0, 0},
    {"DATATABLE", "AcDbDataTable", "ObjectDBX Classes", 0, false, 0, 0},
    {"DATALINK", "AcDbDataLink", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBPERSSUBENTMANAGER", "AcDbPersSubentManager", "ObjectDBX Classes", 0, false, 0, 0},
    {"GEOMAPIMAGE", "AcDbGeomapImage", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBDETAILVIEWSTYLE", "AcDbDetailViewStyle", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBSECTIONVIEWSTYLE", "AcDbSectionViewStyle", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACAD_PROXY_ENTITY_WRAPPER", "AcDbProxyEntityWrapper", "ObjectDBX Classes", 0, true, 0, 0},
    {"ACAD_PROXY_OBJECT_WRAPPER", "AcDbProxyObjectWrapper", "ObjectDBX Classes", 0, false, 0, 0},
    {"AEC_REFEDIT_STATUS_TRACKER", "AecDbRefEditStatusTracker", "AecArchBase", 0, false, 0, 0},
    {"EXACXREFPANELOBJECT", "ExAcXREFPanelObject", "EXAC_ESW", 0, false, 0, 0},
    {"XREFPANELOBJECT", "ExAcXREFPanelObject", "EXAC_ESW", 0, false, 0, 0},
    {"NPOCOLLECTION", "AcDbImpNonPersistentObjectsCollection", "ObjectDBX Classes", 0, false, 0, 0},
    {"LSDEFINITION", "AcDbLSDefinition", "DgnLS", 0, false, 0, 0},
    {"LSSYMBOLCOMPONENT", "AcDbLSSymbolComponent", "DgnLS", 0, false, 0, 0},
    {"LSCOMPOUNDCOMPONENT", "AcDbLSCompoundComponent", "DgnLS", 0, false, 0, 0},
    {"LSSTROKEPATTERNCOMPONENT", "AcDbLSStrokePatternComponent", "DgnLS", 0, false, 0, 0},
    {"LSPOINTCOMPONENT", "AcDbLSPointComponent", "DgnLS", 0, false, 0, 0},
    {"LSINTERNALCOMPONENT", "AcDbLSInternalComponent", "DgnLS", 0, false, 0, 0},
    {"McDbContainer2", "McDbContainer2", "NanoSPDS", 0, false, 0, 0},
    {"Wall", "PtDbWall", "NanoSPDS", 0, true, 0, 0},
    {"mcsDbObject", "mcsDbObject", "NanoSPDS", 0, true, 0, 0},
    {"NOTEPOSITION", "mcsDbObjectNotePosition", "NanoSPDS", 0, true, 0, 0},
    {"spdsLevelMark", "mcsDbObjectLevelMark", "NanoSPDS", 0, true, 0, 0},
    {"spdsRelationMark", "mcsDbObjectRelationMark", "NanoSPDS", 0, true, 0, 0},
    {"SECTIONLINE", "AcDbSectionSymbol", "ObjectDBX Classes", 0, true, 0, 0},
    {"DRAWINGVIEW", "AcDbViewBorder", "ObjectDBX Classes", 0, true, 0, 0},
    {"ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS", "AcDbAnnotScaleObjectContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_BLKREFOBJECTCONTEXTDATA_CLASS", "AcDbBlkrefObjectContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", "AcDbTextObjectContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", "AcDbMTextObjectContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", "AcDbAlignedDimensionObjectContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS", "AcDbAngularDimensionObjectContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_DMDIMOBJECTCONTEXTDATA_CLASS", "AcDbDiametricDimensionObjectContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_RADIMOBJECTCONTEXTDATA_CLASS", "AcDbRadialDimensionObjectContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", "AcDbRadialDimensionLargeObjectContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS", "AcDbOrdinateDimensionObjectContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", "AcDbMLeaderObjectContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", "AcDbMTextAttributeObjectContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", "AcDbLeaderObjectContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_FCFOBJECTCONTEXTDATA_CLASS", "AcDbFcfObjectContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_HATCHSCALECONTEXTDATA_CLASS", "AcDbHatchScaleContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDB_HATCHVIEWCONTEXTDATA_CLASS", "AcDbHatchViewContextData", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0, false, 0, 0},
    {"ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", 0, false, 0, 0},
    {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0, false, 0, 0},
    {"DICTIONARYVAR", "AcDbDictionaryVar", "ObjectDBX Classes", 0, false, 0, 0},
    {"TABLESTYLE", "AcDbTableStyle", "ObjectDBX Classes", 1025, false, 0, 0},
    {"MATERIAL", "AcDbMaterial", "ObjectDBX Classes", 1025, false, 0, 0},
    {"VISUALSTYLE", "AcDbVisualStyle", "ObjectDBX Classes", 4095, false, 0, 0},
    {"SCALE", "AcDbScale", "ObjectDBX Classes", 1153, false, 0, 0},
    {"MLEADERSTYLE", "AcDbMLeaderStyle", "ACDB_MLEADERSTYLE_CLASS", 4095, false, 0, 0},
    {"CELLSTYLEMAP", "AcDbCellStyleMap", "ObjectDBX Classes", 1025, false, 0, 0},
    {"ACDSRECORD", "AcDsRecord", "AcDsData", 0, false, 0, 0},
    {"ACDSSCHEMA", "AcDsSchema", "AcDsData", 0, false, 0, 0},
    {"XRECORD", "AcDbXrecord", "ObjectDBX Classes", 0, false, 0, 0},
    {"SORTENTSTABLE", "AcDbSortentsTable", "ObjectDBX Classes", 0, false, 0, 0},
    {"BREAKDATA", "AcDbBreakData", "ObjectDBX Classes", 0, false, 0, 0},
    {"BREAKPOINTREF", "AcDbBreakPointRef", "ObjectDBX Classes", 0, false, 0, 0},
    {"IDBUFFER", "AcDbIdBuffer", "ObjectDBX Classes", 0, false, 0, 0},
    {"INDEX", "AcDbIndex", "ObjectDBX Classes", 0, false, 0, 0},
    {"LAYER_INDEX", "AcDbLayerIndex", "ObjectDBX Classes", 0, false, 0, 0},
    {"PARTIAL_VIEWING_FILTER", "OdDbPartialViewingFilter", "PartialViewingModule|Open Design Alliance|Partial viewing", 0, false, 0, 0},
    {"WIPEOUTVARIABLES", "AcDbWipeoutVariables", "WipeOut|AutoCAD Express Tool|expresstools@autodesk.com", 0, false, 0, 0},
    {"DIMASSOC", "AcDbDimAssoc", "AcDbDimAssoc|Product Desc: AcDim ARX App For Dimension|Company: Autodesk, Inc.|WEB Address: www.autodesk.com", 0, false, 0, 0},
    {"TABLECONTENT", "AcDbTableContent", "ObjectDBX Classes", 1025, false, 0, 0},
    {"TABLEGEOMETRY", "AcDbTableGeometry", "ObjectDBX Classes", 1025, false, 0, 0},
    {"Format", "mcsDbObjectFormat", "NanoSPDS", 0, true, 0, 0},
    {"RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0, false, 0, 0},
    {"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, false, 0, 0},
    {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, false, 0, 0},
    {"DBCOLOR", "AcDbColor", "ObjectDBX Classes", 1025, false, 0, 0},
    {"GEODATA", "AcDbGeoData", "ObjectDBX Classes", 1025, false, 0, 0},
    {"PDFDEFINITION", "AcDbPdfDefinition", "ObjectDBX Classes", 1, false, 0, 0},
    {"DWFDEFINITION", "AcDbDwfDefinition", "ObjectDBX Classes", 1, false, 0, 0},
    {"DGNDEFINITION", "AcDbDgnDefinition", "ObjectDBX Classes", 1, false, 0, 0},
    {"SPATIAL_FILTER", "AcDbSpatialFilter", "ObjectDBX Classes", 1, false, 0, 0},
    {"PLOTSETTINGS", "AcDbPlotSettings", "ObjectDBX Classes", 0, false, 0, 0},
    {"GROUP", "AcDbGroup", "ObjectDBX Classes", 0, false, 0, 0},
    {"MLINESTYLE", "AcDbMlineStyle", "ObjectDBX Classes", 0, false, 0, 0},
};

// The names that retain_legacy_dwg_classes lets stay. They must be written in upper case, because
// a class name is raised to ASCII upper case and then compared exactly; a lower-case entry would
// match nothing. The order has no effect, as the kept classes stay in the order of the collection.
// The size must follow the list: too many names do not compile, while too few leave empty entries
// at the end, which would match a class without a name.
constexpr std::array<std::string_view, 38> kLegacyDwgClasses = {
    "ACDBDICTIONARYWDFLT", "DICTIONARYVAR", "LAYOUT",        "ACDBPLACEHOLDER", "PLOTSETTINGS",
    "SCALE",               "MESH",          "ACAD_TABLE",    "WIPEOUT",         "IMAGE",
    "PDFREFERENCE",        "DWFREFERENCE",  "DGNREFERENCE",  "MULTILEADER",     "OLE2FRAME",
    "MLINE",               "TABLESTYLE",    "MATERIAL",      "VISUALSTYLE",     "MLEADERSTYLE",
    "CELLSTYLEMAP",        "XRECORD",       "SORTENTSTABLE", "WIPEOUTVARIABLES", "DIMASSOC",
    "TABLECONTENT",        "TABLEGEOMETRY", "RASTERVARIABLES", "IMAGEDEF",      "IMAGEDEF_REACTOR",
    "DBCOLOR",             "GEODATA",       "PDFDEFINITION", "DWFDEFINITION",   "DGNDEFINITION",
    "SPATIAL_FILTER",      "GROUP",         "MLINESTYLE",
};

}  // namespace

namespace {

// Starts from DxfClass::make, which takes the two names, and lays the other columns of the row
// over it. The class number is left as make sets it; add_or_update replaces it if it lies below
// kFirstClassNumber.
DxfClass from_row(const DefaultClassRow& row) {
    DxfClass c = DxfClass::make(row.dxf_name, row.object_class_name);
    c.application_name = row.application_name;
    c.proxy_flags = row.proxy_flags;
    // The item class id and the entity flag have to agree, so they are set together. A row for an
    // entity such as MESH gets 498 and true; a row for an object such as LAYOUT keeps both values
    // from make.
    if (row.is_entity) {
        c.item_class_id = 498;
        c.is_an_entity = true;
    }
    c.dwg_version = row.dwg_version;
    c.maintenance_version = row.maintenance_version;
    return c;
}

}  // namespace

// Made when asked rather than held for the program: every drawing takes
// its own copy of the rows, and a list kept beside them would hold 33 KB
// for the whole run.
std::vector<DxfClass> default_classes() {
    // The list is built straight from the rows and passes through no collection, so nothing is
    // numbered and no name is checked against another.
    std::vector<DxfClass> out;
    // The row count is known at compile time, so one allocation is enough and no class is moved
    // again while the list grows.
    out.reserve(std::size(kDefaultClassRows));
    for (const auto& row : kDefaultClassRows) out.push_back(from_row(row));
    return out;
}

// Folds the name with table_key, the same function that made the keys of index_, so both sides
// agree on spelling. If several classes share a key, this finds the one stored first. The result
// is null for an unknown name. The pointer leads into the vector, so a later addition may move the
// storage and leave it dangling.
const DxfClass* DxfClassCollection::get_by_name(std::string_view dxf_name) const {
    auto it = index_.find(table_key(dxf_name));
    return it == index_.end() ? nullptr : &classes_[it->second];
}

// The same lookup, but the class can be changed. The caller must leave dxf_name and class_number
// alone: index_ and numbered_ hold their own copies as keys and do not notice a change, so the
// class would still be found under its old name or number and not under the new one. Fields
// outside the maps, such as instance_count, can be changed freely.
DxfClass* DxfClassCollection::get_by_name_mut(std::string_view dxf_name) {
    auto it = index_.find(table_key(dxf_name));
    return it == index_.end() ? nullptr : &classes_[it->second];
}

// Two stored classes may carry the same number, because a number of at least kFirstClassNumber is
// taken as given. The lookup then returns the one stored first, since index_number does not
// replace an entry. The result is null when no class has the number.
const DxfClass* DxfClassCollection::get_by_number(std::int16_t number) const {
    auto it = numbered_.find(number);
    return it == numbered_.end() ? nullptr : &classes_[it->second];
}

// Gives the number a class would have if the classes were counted through from kFirstClassNumber
// in stored order, which can differ from its class_number. The third class yields
// kFirstClassNumber + 2 even if it was stored with a much higher number. The name is tried first;
// the number decides when the name is empty or matches no class. If neither matches, the result is
// empty.
std::optional<std::int32_t> DxfClassCollection::place_of(std::string_view dxf_name, std::int32_t number) const {
    // Turns a position in the vector, counted from zero, into the number returned.
    auto place = [](std::size_t at) { return kFirstClassNumber + static_cast<std::int32_t>(at); };
    if (!dxf_name.empty()) {
        // The first class of the name's key is the first of the name unless
        // the key joins names that differ beyond ASCII case ("STRASSE" and
        // "straße"); only then are the classes walked.
        if (auto it = index_.find(table_key(dxf_name)); it != index_.end()) {
            // The key alone is not proof of a match, as it may fold more than ASCII case, so the
            // stored name is compared again.
            if (support::text::equals_ignore_ascii_case(classes_[it->second].dxf_name, dxf_name))
                return place(it->second);
            // index_ keeps the first position of each key, so no earlier class can match and the
            // walk begins right after it. Say "STRASSE" stands at position 0 and add_as_read
            // stored "straße" at position 4. Asked for "straße", the index leads to 0, the
            // comparison fails, and the walk stops at 4, giving kFirstClassNumber + 4.
            for (std::size_t i = it->second + 1; i < classes_.size(); ++i)
                if (support::text::equals_ignore_ascii_case(classes_[i].dxf_name, dxf_name)) return place(i);
        }
    }
    // The parameter is wider than the key of numbered_. Without this check the cast would wrap:
    // 66036 would become 66036 - 65536 = 500 and could find a class that has nothing to do with
    // it.
    if (number < INT16_MIN || number > INT16_MAX) return std::nullopt;
    auto it = numbered_.find(static_cast<std::int16_t>(number));
    if (it == numbered_.end()) return std::nullopt;
    return place(it->second);
}

// Enters the class at this position into numbered_ and raises largest_ if needed. It reads the
// number from the stored class, so the class must already be in the vector and its number must be
// final.
void DxfClassCollection::index_number(std::size_t at) {
    const std::int16_t number = classes_[at].class_number;
    // try_emplace leaves an existing entry alone, so the first class of a number keeps it. A later
    // class with the same number stays in the vector and can be reached by name or position, but
    // not by number.
    numbered_.try_emplace(number, at);
    // largest_ never falls here. add_or_update relies on it being at least as high as every stored
    // number, since it takes largest_ + 1 as free.
    largest_ = std::max(largest_, number);
}

// Stores a class whose key is not in index_ yet. The caller passes the key that table_key makes of
// the class's name, and the class number must already be settled.
void DxfClassCollection::append(std::string key, DxfClass c) {
    // This runs before the push_back because the size at this moment is the position the new class
    // is about to take. After it, the entry would point one past the class.
    index_.emplace(std::move(key), classes_.size());
    classes_.push_back(std::move(c));
    index_number(classes_.size() - 1);
}

// Returns true if the class is held afterwards, whether added or already there, and false only
// when no number could be given. For a held name just the instance count is taken over; the
// number, flags and application name of the argument are dropped, so the class keeps the number
// that others may already refer to.
bool DxfClassCollection::add_or_update(DxfClass c) {
    // The key is made first, as the class and its name are moved away further down.
    std::string key = table_key(c.dxf_name);
    if (auto it = index_.find(key); it != index_.end()) {
        classes_[it->second].instance_count = c.instance_count;
        return true;
    }
    // A number of at least kFirstClassNumber is kept, even if another class already has it. A
    // lower one counts as not given, and a number is chosen here.
    if (c.class_number < kFirstClassNumber) {
        // The first choice is the number that matches the position: with three classes held it is
        // kFirstClassNumber + 3. As long as each class gets its number this way, class_number and
        // the result of place_of agree. The sum is made in 64 bits, so it can pass the 16-bit
        // limit and be tested instead of wrapping.
        std::int64_t n = std::int64_t{kFirstClassNumber} + static_cast<std::int64_t>(classes_.size());
        // The limit is tested first, so the cast in the second test sees only values that fit. The
        // number can be taken although nothing stands at its position yet: a single class stored
        // with kFirstClassNumber + 1 already occupies what the second class would get.
        if (n > INT16_MAX || numbered_.contains(static_cast<std::int16_t>(n))) {
            if (largest_ == INT16_MAX) {
                // Every number up to the limit is used: refuse the class
                // rather than give it a number that already exists.
                refused_ += 1;
                // refused_ counts every refusal, while the names stop at kRefusedNamesKept, so a
                // long run of refused classes does not make the list grow without end. Moving the
                // name out is possible because the class is dropped on the next line.
                if (first_refused_.size() < kRefusedNamesKept) first_refused_.push_back(std::move(c.dxf_name));
                return false;
            }
            // No stored number is above largest_, so the next one is free, and the check before
            // has made sure that it still fits in 16 bits. Gaps below largest_ are not looked for.
            // With numbers up to kFirstClassNumber + 9 in use, the new class gets
            // kFirstClassNumber + 10.
            n = largest_ + 1;
        }
        c.class_number = static_cast<std::int16_t>(n);
    }
    append(std::move(key), std::move(c));
    return true;
}

// Differs from add_or_update in one case: the name is held, and the new class brings a valid
// number other than that of the held one. Both are then stored, so either number finds a class. If
// LAYOUT is held under kFirstClassNumber + 3 and comes again with kFirstClassNumber + 10, the
// second number leads to the second class, while the name still leads to the first.
bool DxfClassCollection::add_as_read(DxfClass c) {
    const DxfClass* held = get_by_name(c.dxf_name);
    // add_or_update handles the rest: an unknown name is added, and a held name with the same
    // number, or without a valid one, only passes on its instance count. The null test must come
    // first, because the last test reads through the pointer.
    if (!held || c.class_number < kFirstClassNumber || held->class_number == c.class_number)
        return add_or_update(std::move(c));
    // append is not used here, since index_ already has the key and is to go on naming the first
    // class. From this line on, held may dangle, as the vector can move its storage.
    classes_.push_back(std::move(c));
    index_number(classes_.size() - 1);
    return true;
}

// Goes through the table in order and adds the rows whose name is missing, so a second call finds
// the added names and leaves them alone.
void DxfClassCollection::update_defaults() {
    // The contains test is more than a shortcut: for a held name, add_or_update would overwrite
    // the instance count of the drawing's class with that of the row. The return value is not
    // used, so a row refused for want of a number shows only in refused_ and first_refused_.
    for (const auto& row : kDefaultClassRows)
        if (!contains(row.dxf_name)) add_or_update(from_row(row));
}

// Drops the classes whose names are not in kLegacyDwgClasses and numbers the rest without gaps, in
// the order they had. From LAYOUT, SUN, MESH and Wall, numbered from kFirstClassNumber on, LAYOUT
// keeps its number and MESH moves from kFirstClassNumber + 2 to kFirstClassNumber + 1. Anything
// that noted a class number earlier has to ask for it again.
void DxfClassCollection::retain_legacy_dwg_classes() {
    std::vector<DxfClass> kept;
    for (auto& c : classes_) {
        // The upper-case copy serves the comparison alone. A class stored as "Layout" matches
        // LAYOUT and keeps its own spelling.
        std::string upper = support::text::to_ascii_upper(c.dxf_name);
        if (std::find(kLegacyDwgClasses.begin(), kLegacyDwgClasses.end(), upper) != kLegacyDwgClasses.end())
            kept.push_back(std::move(c));
    }
    // The loop has moved classes out of the old vector and left emptied ones behind, so it is
    // replaced before anything reads it again.
    classes_ = std::move(kept);
    // Both maps hold positions in the old vector, and their entries are never overwritten by
    // emplace or try_emplace. Left uncleared, they would lead to the wrong class or past the end.
    index_.clear();
    numbered_.clear();
    // One below the first number, so that the first class entered raises it to kFirstClassNumber.
    // If no class was kept, it stays there, and the next class added without a number gets
    // kFirstClassNumber from its position.
    largest_ = kFirstClassNumber - 1;
    for (std::size_t i = 0; i < classes_.size(); ++i) {
        // Must come before index_number, which reads the number from the class. From here on,
        // class_number equals what place_of gives for the same class.
        classes_[i].class_number = static_cast<std::int16_t>(kFirstClassNumber + static_cast<int>(i));
        // Two kept classes of one name, as add_as_read can store them, both remain: the name leads
        // to the first again, and each now has a number of its own.
        index_.emplace(table_key(classes_[i].dxf_name), i);
        index_number(i);
    }
}

}  // namespace plotwerk
