// Reads arbitrary bytes as an objects section: the first byte picks the
// drawing version and a few decoder switches, the rest is framed record by
// record from offset 0. Each record that frames has its common data read
// and then its body: entity records through the type-code dispatch (every
// entity decoder), any other record through one of the decoders that other
// records and objects share (table content, multileader context, proxy
// payload, hatch boundary path, history and inline modeler data) or the
// associative network's decoders.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/hatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/multileader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/proxy.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/tables.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/associative.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/dgn_line_styles.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/fields.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/style_objects.hpp"

using namespace plotwerk;
using namespace plotwerk::io::dwg;
using namespace plotwerk::io::dwg::object_reader::entities;

namespace {

// A decoder of embedded entities that accepts every other code, so that
// both outcomes of the surface lists are reached.
const EmbeddedEntityDecoder kEmbedded = [](std::uint32_t code, std::span<const std::uint8_t>, std::int64_t,
                                           DwgVersion, DxfVersion) -> std::optional<EmbeddedEntity> {
    // Only the code decides: 17 is refused and 18 is accepted. The bits of the embedded body are
    // not looked at.
    if (code % 2) return std::nullopt;
    // A default entity stands in for the body, so decoding does not descend into nested records
    // here.
    return std::make_shared<const EntityType>();
};

// Class names of the data, class-backed and DGN line-style objects, one
// picked per record.
constexpr const char* kClassNames[] = {
    "IDBUFFER",         "INDEX",          "LAYER_INDEX",        "BREAKDATA",       "CELLSTYLEMAP",
    "TABLEGEOMETRY",    "SUN",            "SUNSTUDY",           "LIGHTLIST",       "SECTION_MANAGER",
    "SECTION_SETTINGS", "ACDBDETAILVIEWSTYLE", "ACDBSECTIONVIEWSTYLE", "IBL_BACKGROUND", "IMAGE_BACKGROUND",
    "GRADIENT_BACKGROUND", "GROUND_PLANE_BACKGROUND", "SKYLIGHT_BACKGROUND", "SOLID_BACKGROUND",
    "LAYERFILTER",      "PERSUBENTMGR",   "PARTIAL_VIEWING_INDEX", "GEOMAPIMAGE", "MOTIONPATH",
    "CURVEPATH",        "POINTPATH",      "TVDEVICEPROPERTIES", "NAVISWORKSMODELDEF", "ACMESCOPE",
    "RENDERSETTINGS",   "MENTALRAYRENDERSETTINGS", "RAPIDRTRENDERSETTINGS", "RENDERENVIRONMENT", "RENDERENTRY",
    "RENDERGLOBAL",     "ACDBVIEWREP",    "ACDBVIEWREPSOURCEMGR", "ACDBVIEWREPSTANDARD", "ACDBVIEWREPORIENTATION",
    "ACDBVIEWREPSECTIONDEFINITION", "ACDBVIEWREPMODELSPACESOURCE", "ACDBSYMODELSPACEVIEWSELSET",
    "POINTCLOUDDEFEX",  "POINTCLOUDDEF_REACTOR", "POINTCLOUDCOLORMAP", "DATATABLE", "DATALINK",
    "CONTEXTDATAMANAGER", "LSDEFINITION", "LSSYMBOLCOMPONENT", "LSCOMPOUNDCOMPONENT", "LSSTROKEPATTERNCOMPONENT",
    "LSPOINTCOMPONENT", "LSINTERNALCOMPONENT",
};

// Dynamic-block and solid-history class names, one picked per record.
constexpr const char* kDynamicBlockNames[] = {
    "BLOCKREPRESENTATION",      "DYNAMICBLOCKPROXYNODE",   "BLOCKGRIPLOCATIONCOMPONENT", "BLOCKFLIPGRIP",
    "BLOCKLINEARGRIP",          "BLOCKXYGRIP",             "BLOCKALIGNMENTPARAMETER",    "BLOCKBASEPOINTPARAMETER",
    "BLOCKFLIPPARAMETER",       "BLOCKLINEARPARAMETER",    "BLOCKLOOKUPPARAMETER",       "BLOCKPOINTPARAMETER",
    "BLOCKPOLARPARAMETER",      "BLOCKROTATIONPARAMETER",  "BLOCKUSERPARAMETER",         "BLOCKXYPARAMETER",
    "BLOCKANGULARCONSTRAINTPARAMETER", "BLOCKLINEARCONSTRAINTPARAMETER", "BLOCKPARAMDEPENDENCYBODY",
    "BLOCKMOVEACTION",          "BLOCKFLIPACTION",         "BLOCKROTATEACTION",          "BLOCKSCALEACTION",
    "BLOCKARRAYACTION",         "BLOCKLOOKUPACTION",       "BLOCKSTRETCHACTION",         "BLOCKPOLARSTRETCHACTION",
    "BLOCKPROPERTIESTABLE",     "EVALUATION_GRAPH",
};
constexpr const char* kSolidHistoryNames[] = {
    "ACSH_HISTORY_CLASS", "ACSH_BOX_CLASS",   "ACSH_SPHERE_CLASS", "ACSH_CYLINDER_CLASS", "ACSH_PYRAMID_CLASS",
    "ACSH_TORUS_CLASS",   "ACSH_BOOLEAN_CLASS", "ACSH_BREP_CLASS", "ACSH_FILLET_CLASS",   "ACSH_CHAMFER_CLASS",
    "ACSH_SWEEP_CLASS",   "ACSH_EXTRUSION_CLASS", "ACSH_LOFT_CLASS", "ACSH_REVOLVE_CLASS",
};

// Reads the common non-entity data, then lets the record's own type code choose one decoder and,
// where that decoder needs one, a class name. The chosen decoder therefore need not match the kind
// of object the code stands for. Results are dropped, because only the reading itself is
// exercised.
void decode_other(const DwgObjectReader& reader, DwgMergedReader& r, std::uint16_t code) {
    namespace obj = plotwerk::io::dwg::object_reader;
    const DwgVersion dwg = reader.dwg_version();
    const DxfVersion dxf = reader.dxf_version();
    (void)read_common_non_entity_data(reader, r, code);
    // Dividing by 16 keeps the name steady while neighbouring codes change the case below: 496 to
    // 511 all give index 31, RAPIDRTRENDERSETTINGS, but reach 16 different cases. Code 500, for
    // example, goes to case 6 with that name.
    const char* name = kClassNames[(code / 16) % std::size(kClassNames)];
    // Only case 18 uses this table. It takes the first member of the picked pair as the class
    // name, and its modulo needs the table to have at least one entry.
    const auto assoc = plotwerk::objects::associative_classes();
    switch (code % 19) {
    case 0: (void)read_table_content(r, dwg); break;
    case 1: (void)read_multileader_annotation_context(r, dwg, true); break;
    case 2: (void)read_proxy_payload(r, r.own_handle); break;
    // Bit 1 of the code sets the flag, so both settings occur within this case: code 22 turns it
    // on and code 41 turns it off.
    case 3: (void)read_hatch_boundary_path_contents(r, dwg, code & 2, false); break;
    case 4: (void)read_history_acis_entity(r, dwg, dxf); break;
    // Takes 0 to 7 bits off what is left after the common data, so the body's end can fall inside
    // a byte: code 24 takes off none, code 5 takes off five.
    case 5: (void)read_inline_acis_entity(r, dwg, dxf, r.main_remaining_bits() - (code & 7)); break;
    case 6: (void)obj::data_objects::read_data_object_data(r, name); break;
    case 7:
        // kClassNames mixes both families, so the name decides which decoder runs. Case 6 makes no
        // such split and hands over whatever name was picked.
        if (obj::dgn_linestyle::is_dgn_line_style_name(name))
            (void)obj::dgn_linestyle::read_dgn_line_style_data(r, name);
        else
            (void)obj::class_object::read_class_object_data(r, name, dwg, dxf);
        break;
    case 8: (void)obj::field::read_field_object(r, dwg); break;
    case 9: (void)obj::field::read_field_list(r); break;
    case 10: (void)obj::objects::read_geodata(r); break;
    case 11: (void)obj::objects::read_block_visibility_parameter(r); break;
    case 12: (void)obj::objects::read_table_style(r, dwg); break;
    case 13: (void)obj::objects::read_material(r, dwg); break;
    case 14: (void)obj::objects::read_multileader_style(r, dwg, dxf); break;
    case 15: (void)obj::objects::read_visual_style(r, dwg, dxf); break;
    // The remainder by 19 is used up in reaching this case, so the quotient picks the name: code
    // 548 is 28 * 19 + 16 and gives index 28, EVALUATION_GRAPH.
    case 16:
        (void)obj::dynamic_block::read_dynamic_block_data(
            r, kDynamicBlockNames[(code / 19) % std::size(kDynamicBlockNames)]);
        break;
    // Picks in the same way from 14 names: code 530 is 27 * 19 + 17, and 27 % 14 gives index 13,
    // ACSH_REVOLVE_CLASS.
    case 17:
        (void)obj::dynamic_block::read_solid_history_data(
            r, kSolidHistoryNames[(code / 19) % std::size(kSolidHistoryNames)], dwg, dxf);
        break;
    case 18:
        (void)obj::associative::read_associative_data(r, assoc[(code / 19) % assoc.size()].first, dwg, dxf);
        break;
    default: break;
    }
}

// Decodes one framed record. The common data and the body are read through the same reader, one
// after the other, so the common read must come first to leave the reader where the body starts.
void decode(const DwgObjectReader& reader, FramedRecord& f, std::uint8_t switches) {
    // A reference, not a copy: the caller still asks this reader for its length after decoding to
    // find the next record.
    DwgMergedReader& r = f.reader;
    if (!is_entity_type_code(f.type_code)) {
        decode_other(reader, r, f.type_code);
    } else {
        const auto common = read_common_entity_data(reader, r, f.type_code);
        EntityDecodeOptions options;
        options.photometric = (switches & 1) != 0;
        // The options keep a pointer, which stays valid because kEmbedded lives at namespace
        // scope. With the bit clear, the option keeps its default.
        if (switches & 2) options.embedded = &kEmbedded;
        (void)decode_entity_body(reader, r, f.type_code, common, options);
    }
    (void)r.check_error();
}

}  // namespace

// Walks the section with one reader: try to frame a record at the offset, decode it, then move
// past it. Decoding errors do not stop the walk, so later records are still reached after a bad
// one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The low three bits give an enumerator value from 2 to 9, and the high four bits become the
    // switches. A first byte of 0x35 gives value 7 and switches 3, which turns on both photometric
    // and embedded decoding.
    const auto version = static_cast<DxfVersion>(2 + data[0] % 8);
    const std::uint8_t switches = data[0] >> 4;
    std::vector<std::byte> bytes(reinterpret_cast<const std::byte*>(data) + 1,
                                 reinterpret_cast<const std::byte*>(data) + size);
    auto reader = DwgObjectReader::create(std::move(bytes), version, {});
    if (!reader) return 0;
    // Has to be set before the loop, since every record is read through this reader.
    reader->set_mesh_face_budget({1000, 4000});
    // The bytes were moved into the reader, so the length is asked of it. An input of one byte
    // leaves an empty section, and the loop does not run.
    const std::uint64_t len = reader->data().size();
    std::uint64_t offset = 0;
    // The count limits attempts, failed ones included: if nothing frames, the walk ends at offset
    // 4096 even in a longer section. A framed record moves the offset by at least 3.
    for (int i = 0; i < 4096 && offset < len; ++i) {
        (void)reader->type_code_at(offset);
        auto f = reader->read_record_at(offset);
        if (!f) {
            // Nothing framed here, so the next byte is tried as a start. This lets the walk find
            // records behind stray bytes.
            ++offset;
            continue;
        }
        decode(*reader, *f, switches);
        // The next record follows this one's bytes; step at least one byte.
        offset += 2 + std::max<std::uint64_t>(1, f->reader.main().length());
    }
    return 0;
}
