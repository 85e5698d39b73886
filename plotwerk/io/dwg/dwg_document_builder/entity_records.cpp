// Pass 2, entity records: the common part of every entity, and the mapping
// of each decoded kind onto its entity, parked for its owner (vertices,
// attributes, polylines, sequence ends) or committed to the chunk (the
// annotation and geometry kinds with more to map are in entity_mapping).
// Kinds without a mapping yet stay unknown entities that keep their record
// for writing back.

#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "plotwerk/entities/vertex_records.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/record_dispatch.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/record_helpers.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/curves.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/polylines.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/text.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_walks.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

namespace ent = object_reader::entities;
namespace tc = type_code;
using support::saturating_cast;

using entity_kinds::vec;

// Turns the decoded common data into the model's common part. Layer and line type are looked up as
// names through ctx.names, while their handles are kept beside the names, so a failed lookup loses
// the name but not the reference. process_entity_record calls this once, before it knows which
// mapping will claim the record, and that mapping then moves the result into its entity.
EntityCommon make_common(const DecodeContext& ctx, Handle h, const EntityCommonData& d, const DwgMergedReader& r) {
    EntityCommon c = EntityCommon::make();
    c.handle = h;
    // The mode decides before the stored owner does: 2 gives the model space handle and 1 the
    // paper space handle of the context, and d.owner is read for the other modes, such as 0.
    c.owner_handle = d.entity_mode == 2 ? ctx.model_space : d.entity_mode == 1 ? ctx.paper_space : d.owner;
    const std::string* layer = HandleMaps::find(ctx.names->layers, d.layer);
    // A layer handle the map does not know, or a null one, puts the entity on layer "0".
    c.layer = InternedName(layer ? std::string_view(*layer) : std::string_view("0"));
    // Flags outside 1 to 3 keep the line type that EntityCommon::make set, and so does a 3 whose
    // handle has no name in the map.
    switch (d.line_type_flags) {
    case 1: c.linetype = InternedName("ByBlock"); break;
    case 2: c.linetype = InternedName("Continuous"); break;
    case 3:
        if (const std::string* lt = HandleMaps::find(ctx.names->line_types, d.line_type)) c.linetype = InternedName(*lt);
        break;
    default: break;
    }
    c.linetype_scale = d.line_type_scale;
    c.line_weight = LineWeight::from_dxf(tables::line_weight_from_index(d.line_weight));
    c.color = d.color;
    c.transparency = d.transparency.value_or(Transparency::by_layer());
    c.invisible = d.invisible;
    c.acis_in_data_section = d.has_ds_binary_data;
    c.material_flags = d.material_flags;
    c.shadow_flags = d.shadow_flags;
    c.plot_style_flags = d.plot_style_flags;
    c.paper_space = d.entity_mode;
    if (ctx.entity_records) c.raw_record = r.main().data();
    if (!d.layer.is_null()) c.layer_handle = d.layer;
    // The rarely set fields are allocated only when the record has one.
    const bool rare = !d.line_type.is_null() || !d.reactors.empty() || d.graphics ||
                      d.xdictionary || d.color_handle || d.material || d.plot_style || d.full_visual_style ||
                      d.face_visual_style || d.edge_visual_style;
    if (rare) {
        EntityCommonRare& x = c.rare_fields_mut();
        // Kept whatever line_type_flags says, so a line type handle that gave no name above is
        // still on the entity.
        if (!d.line_type.is_null()) x.linetype_handle = d.line_type;
        x.reactors = d.reactors;
        if (d.graphics) {
            // The block is sized first and then filled by copy, so the entity does not depend on
            // the decoded data's buffer.
            x.proxy_graphics.emplace(d.graphics->size());
            std::memcpy(x.proxy_graphics->data(), d.graphics->data(), d.graphics->size());
        }
        x.xdictionary_handle = d.xdictionary;
        x.book_color_handle = d.color_handle;
        x.material_handle = d.material;
        x.plot_style_handle = d.plot_style;
        x.full_visual_style_handle = d.full_visual_style;
        x.face_visual_style_handle = d.face_visual_style;
        x.edge_visual_style_handle = d.edge_visual_style;
    }
    return c;
}

// A text keeps the alignment point its record stores, a left-aligned one
// too; an aligned text keeps its point in any case.
bool keeps_alignment_point(const ent::TextData& d) {
    // The raw alignments are tested here, before the clamps below. A horizontal value of 9
    // therefore keeps its point, although the entity's own alignment becomes 0.
    return d.has_alignment_point || d.horizontal_alignment != 0 || d.vertical_alignment != 0;
}

// Out of range means 0, not the nearest bound: 5 stays 5, while 6 and -1 both give 0.
std::uint8_t clamp_text_horizontal(std::int16_t v) { return v >= 0 && v <= 5 ? static_cast<std::uint8_t>(v) : 0; }
// Same rule with the range 1 to 3, so 4 gives 0 and not 3.
std::uint8_t clamp_text_vertical(std::int16_t v) { return v >= 1 && v <= 3 ? static_cast<std::uint8_t>(v) : 0; }

// Takes the decoded text by value so that its string can be moved into the entity. The numbers and
// handles read afterwards are not affected by that move.
Text map_text(ent::TextData d, EntityCommon common, const HandleMaps& names) {
    Text t = Text::make();
    t.common = std::move(common);
    t.value = std::move(d.text);
    t.style = names.style_name(d.style);
    entity_kinds::text_pairs(t, d, entity_kinds::ToModel{});
    if (keeps_alignment_point(d)) t.alignment_point = vec(d.alignment_point);
    t.thickness = d.thickness;
    t.horizontal_alignment = clamp_text_horizontal(d.horizontal_alignment);
    t.vertical_alignment = clamp_text_vertical(d.vertical_alignment);
    return t;
}

// Counts the separators and adds one: "a\Pb\Pc" gives 3, and an empty text gives 1. The search
// goes on two characters past each match, and a count too large for 16 bits is held at the largest
// value.
std::uint16_t paragraph_count(std::string_view text) {
    std::uint32_t n = 1;
    for (std::size_t at = text.find("\\P"); at != std::string_view::npos; at = text.find("\\P", at + 2)) ++n;
    return saturating_cast<std::uint16_t>(n);
}

// Fills the fields that attributes and attribute definitions share. The caller has already moved
// the tag and the text string out of d into the entity, so nothing here may read d.text.text; the
// remaining fields of d are still intact.
void map_attribute_fields(AttributeFields& a, ent::AttributeData& d, EntityCommon common, const HandleMaps& names) {
    a.common = std::move(common);
    a.style = InternedName(names.style_name(d.text.style));
    entity_kinds::text_pairs(a, d.text, entity_kinds::ToModel{});
    if (keeps_alignment_point(d.text)) a.alignment_point = vec(d.text.alignment_point);
    a.horizontal_alignment = clamp_text_horizontal(d.text.horizontal_alignment);
    a.vertical_alignment = clamp_text_vertical(d.text.vertical_alignment);
    a.flags = AttributeFlags::from_bits(d.flags);
    a.field_length = static_cast<std::uint16_t>(d.field_length);
    a.lock_position = d.lock_position ? 1 : 0;
    // Types other than 2 and 4 are stored as 0, while the multiline flag below is set for each
    // type from 2 up. Type 1 gives 0 and false, type 4 gives 4 and true.
    a.mtext_flag = d.attribute_type == 2 || d.attribute_type == 4 ? d.attribute_type : 0;
    a.is_multiline = d.attribute_type >= 2;
    // Counted on a.value because the decoded string was moved away before this function was
    // called.
    a.line_count = paragraph_count(a.value);
    // The multiline text is built with an empty common part, since the attribute itself carries
    // the record's common data.
    if (d.mtext) a.mtext.mut() = attribute_mtext_of(mtext_from_data(*d.mtext, {}, names));
}

// Keeps a scale from being zero, so later division by it or inversion of the insert's transform
// stays possible. 0 becomes 1e-12, and so does -1e-13, which loses its sign; an ordinary mirrored
// scale such as -1 passes unchanged.
double insert_scale(double v) { return std::fabs(v) < 1e-12 ? 1e-12 : v; }

// Serves both single and multiple inserts; the caller adds rows and columns for the latter. The
// block is referred to by name, with its record handle kept beside it when the record has one.
Insert map_insert(const ent::InsertData& d, EntityCommon common, const HandleMaps& names) {
    Insert i = Insert::make(names.block_name(d.block_header), vec(d.insertion_point));
    i.common = std::move(common);
    i.x_scale = insert_scale(d.scale_x);
    i.y_scale = insert_scale(d.scale_y);
    i.z_scale = insert_scale(d.scale_z);
    i.rotation = d.rotation;
    i.normal = vec(d.extrusion);
    if (!d.block_header.is_null()) i.block_record_handle = d.block_header;
    return i;
}

// Passes the three curve type codes 5, 6 and 8 and turns everything else into 0, so 7 gives 0.
std::uint8_t curve_type(std::int16_t v) { return v == 5 || v == 6 || v == 8 ? static_cast<std::uint8_t>(v) : 0; }

// A record kept as read: the class records that no kind claims.
UnknownEntity unknown_entity(const DecodeContext& ctx, const RecordInput& rec, std::string name, EntityCommon common,
                             const DwgMergedReader& r) {
    UnknownEntity u = UnknownEntity::make(std::move(name));
    u.common = std::move(common);
    const auto bytes = r.main().bytes();
    u.raw_record.emplace(bytes.size());
    std::memcpy(u.raw_record->data(), bytes.data(), bytes.size());
    // A negative size is raised to 0 before the cast; -1 would otherwise become
    // 18446744073709551615 bits.
    u.raw_record_bits = static_cast<std::uint64_t>(std::max<std::int64_t>(r.handle_stream_size, 0));
    u.class_number = rec.type;
    u.dwg_version = static_cast<std::uint8_t>(ctx.version);
    return u;
}

// An architectural entity: its record whole, with the outlines and
// dimensions decoded from it.
ExtendedEntity architecture_entity(const DecodeContext& ctx, const RecordInput& rec, std::string name,
                                   const std::string* class_name, EntityCommon common, const DwgMergedReader& r) {
    ExtendedEntity x;
    x.common = std::move(common);
    x.data.variant = ExtendedEntityData::Variant::Named;
    // Bound after common was moved into x, so it refers to the entity's own graphics and not to
    // the moved-from parameter.
    const auto& graphics = x.common.rare_fields().proxy_graphics;
    classes::arch::ArchEntityData& d = x.data.arch.mut();
    d = classes::arch::ArchEntityData::from_parts(
        name, class_name ? *class_name : std::string(),
        graphics ? std::optional<std::span<const std::uint8_t>>(*graphics) : std::nullopt);
    const auto bytes = r.main().bytes();
    // Set after from_parts, whose result is assigned over the whole of d and would wipe out a
    // record copied earlier.
    d.native_record.emplace(bytes.size());
    std::memcpy(d.native_record->data(), bytes.data(), bytes.size());
    d.handle_stream_bits = static_cast<std::uint64_t>(std::max<std::int64_t>(r.handle_stream_size, 0));
    d.object_type = static_cast<std::uint16_t>(rec.raw_type);
    d.native_version = static_cast<std::uint8_t>(ctx.version);
    // Takes no arguments, so the record bytes, handle stream size, type and version have to be on
    // d before this call. The profiles are copied out after it for the same reason: they belong to
    // what is decoded.
    d.decode_fields();
    x.data.arch_point_lists = d.profiles;
    // The name is moved last because from_parts above still needed it.
    x.data.class_name = std::move(name);
    return x;
}

// Class records without a kind of their own.
void class_entity_fallback(const DecodeContext& ctx, const RecordInput& rec, EntityCommon common, DwgMergedReader& r,
                           Pass2Chunk& chunk) {
    // The tests run from the most specific to the most general: two classes handled here, then
    // those process_named_class_entity knows, then architectural names, and last the unknown
    // entity. cls is null for a number without a class, which skips the tests by class name but
    // not the one by DXF name.
    const std::string* cls = ctx.classes->class_name(rec.raw_type);
    if (cls && *cls == "AcDbViewBorder") {
        ViewBorder v = entity_walk::read_walked<ViewBorder>(r, ctx.reader->dwg_version());
        v.common = std::move(common);
        chunk.out.add_entity(std::move(v));
        return;
    }
    if (cls && *cls == "AcDbSectionSymbol") {
        // A symbol that does not decode becomes a default one with the record's common data, so
        // its handle, layer and owner still reach the model.
        SectionSymbol s = decode_section_symbol(r).value_or(SectionSymbol::make());
        s.common = std::move(common);
        chunk.out.add_entity(std::move(s));
        return;
    }
    // common is passed without a move, and the branches below use it when this returns false. The
    // callee may therefore take it only when it claims the record.
    if (cls && process_named_class_entity(ctx, rec, *cls, r, common, chunk)) return;
    const std::string* dxf = ctx.classes->dxf_name(rec.raw_type);
    // A class without a DXF name gets one made from its number: 512 gives "DWG_TYPE_512".
    std::string name = dxf && !dxf->empty() ? *dxf : fmt::format("DWG_TYPE_{}", rec.raw_type);
    if (is_architecture_name(name)) {
        chunk.out.add_entity(architecture_entity(ctx, rec, std::move(name), cls, std::move(common), r));
        return;
    }
    chunk.out.add_entity(unknown_entity(ctx, rec, std::move(name), std::move(common), r));
}

// The body of a record of a kind mapped here, read by the entity
// dispatcher that the record tests and the fuzz target also run.
struct DecodedBody {
    // Reading is put off until get is called, so a mapping that does not claim the record leaves
    // the stream where the common data ended.
    const DwgObjectReader& reader;
    DwgMergedReader& r;
    std::int16_t type;
    const EntityCommonData& common;
    template <typename T>
    T get() const {
        // Each call decodes from r anew and moves it on, so a record's body is to be asked for
        // once, and before any of its trailing handles are read. T must be the body type that
        // belongs to the record's code: std::get throws on any other.
        auto body = ent::decode_entity_body(reader, r, static_cast<std::uint16_t>(type), common);
        return std::get<T>(std::move(*body));
    }
};

// The vertices waiting for a polyline, a list made on the first one at the
// count the polyline lists (it comes before its vertices): grown vertex by
// vertex, the lists of short polylines left a third of their room unused.
// A damaged count is not taken at its word: past a bound the list grows as
// its vertices come.
std::vector<PendingVertex>& pending_vertices(Pass2Chunk& chunk, Handle owner) {
    // A listed count of 10 reserves 10 places; one of 1,000,000 reserves 4096, and the rest come
    // by ordinary growth.
    constexpr std::size_t kMostReserved = 4096;
    // The index operator makes an empty list for an owner seen for the first time. Without an
    // entry in owned_vertices nothing is reserved, and the list simply grows.
    std::vector<PendingVertex>& list = chunk.pending.vertices[owner];
    if (list.capacity() == 0)
        if (auto it = chunk.pending.owned_vertices.find(owner); it != chunk.pending.owned_vertices.end())
            list.reserve(std::min(it->second.size(), kMostReserved));
    return list;
}

// A heavy polyline on its common data, waiting for its vertices with the
// handles of those it lists.
template <typename P>
void park_polyline(DwgMergedReader& r, Handle h, std::int32_t owned_count, EntityCommon& common, P e,
                   Pass2Chunk& chunk) {
    // Common to the four heavy polyline kinds. The handles are read from r here, so the caller
    // must have decoded the body first. A second record with the same handle replaces the listed
    // handles, while the polyline itself is appended.
    e.common = std::move(common);
    chunk.pending.owned_vertices.insert_or_assign(h, read_owned_vertex_handles(r, owned_count));
    chunk.pending.polylines.emplace_back(h, std::move(e));
}

// The attribute handles an insert lists (from R2004 on; before, their
// next-entity chain orders them), which give its attributes their order.
void keep_owned_attributes(DwgMergedReader& r, Handle h, std::int32_t owned_count, Pass2Chunk& chunk) {
    // With a count of zero or less no entry is made and nothing is read from r.
    if (owned_count > 0) chunk.pending.owned_attributes.insert_or_assign(h, read_owned_vertex_handles(r, owned_count));
}

// One entity record on its way to the model: what the mappings of its kind
// need. The common data is moved out only by the mapping that takes it.
struct EntityRecord {
    // Apart from body, the members are references to what process_entity_record holds, so this is
    // valid during that call alone. common can be moved from even though the struct is passed as
    // const, because constness does not reach through a reference member.
    const DecodeContext& ctx;
    const RecordInput& rec;
    DwgMergedReader& r;
    const EntityCommonData& d;
    EntityCommon& common;
    Pass2Chunk& chunk;
    DecodedBody body;
};

// Texts, attributes, blocks, inserts and the heavy polylines with the
// records they own; false for any other kind.
bool map_owning_kinds(const EntityRecord& in) {
    // The bound names stand for the members of in, so std::move(common) below empties the caller's
    // common data. That is why each case that does so returns true, which stops the later mappings
    // from being tried.
    [[maybe_unused]] const auto& [ctx, rec, r, d, common, chunk, body] = in;
    const HandleMaps& names = *ctx.names;
    Pass2Output& out = chunk.out;
    const Handle h = rec.handle;
    switch (rec.type) {
    case tc::kText: out.add_entity(map_text(body.get<ent::TextData>(), std::move(common), names)); return true;
    case tc::kAttrib: {
        ent::AttributeData a = body.get<ent::AttributeData>();
        // Tag and text leave a here; map_attribute_fields then works with the text the entity
        // holds.
        AttributeEntity e = AttributeEntity::make(std::move(a.tag), std::move(a.text.text));
        map_attribute_fields(e, a, std::move(common), names);
        // Parked under the handle of its owner, not added to the output, because an attribute is
        // part of the insert that owns it. The definition in the next case stands by itself and is
        // added directly.
        chunk.attributes[d.owner].push_back(std::move(e));
        return true;
    }
    case tc::kAttdef: {
        ent::AttributeData a = body.get<ent::AttributeData>();
        AttributeDefinition e = AttributeDefinition::make(std::move(a.tag), std::move(a.prompt), std::move(a.text.text));
        map_attribute_fields(e, a, std::move(common), names);
        out.add_entity(std::move(e));
        return true;
    }
    case tc::kBlock: {
        Block b = Block::make(body.get<ent::BlockData>().name);
        b.common = std::move(common);
        out.add_entity(std::move(b));
        return true;
    }
    case tc::kEndblk: {
        BlockEnd b = BlockEnd::make();
        b.common = std::move(common);
        out.add_entity(std::move(b));
        return true;
    }
    // The sequence end is kept as a handle filed under its owner, with no entity made and the
    // common data left unused. A second one for the same owner replaces the first.
    case tc::kSeqend: chunk.pending.seqends.insert_or_assign(d.owner, h); return true;
    case tc::kInsert: {
        const ent::InsertData data = body.get<ent::InsertData>();
        Insert i = map_insert(data, std::move(common), names);
        // Both class names of a view-representation insert carry its handle.
        if (const std::string* n = ctx.classes->dxf_name(rec.raw_type);
            n && (support::text::equals_ignore_ascii_case(*n, "ACIDBLOCKREFERENCE") ||
                  support::text::equals_ignore_ascii_case(*n, "ACDBVIEWREPBLOCKREFERENCE")))
            if (const Handle extra(r.read_handle()); !extra.is_null()) i.view_rep_handle = extra;
        // Comes after the view handle is read: both take handles from the same stream, so swapping
        // them would give each the other's.
        keep_owned_attributes(r, h, data.owned_count, chunk);
        out.add_entity(std::move(i));
        return true;
    }
    case tc::kMInsert: {
        const ent::MInsertData m = body.get<ent::MInsertData>();
        Insert i = map_insert(m.insert, std::move(common), names);
        // Counts beyond 16 bits are held at the limit: 70000 columns become 65535 instead of
        // wrapping round to 4464.
        i.column_count = saturating_cast<std::uint16_t>(m.column_count);
        i.row_count = saturating_cast<std::uint16_t>(m.row_count);
        i.column_spacing = m.column_spacing;
        i.row_spacing = m.row_spacing;
        i.is_multiple = true;
        keep_owned_attributes(r, h, m.insert.owned_count, chunk);
        out.add_entity(std::move(i));
        return true;
    }
    case tc::kVertex2d: {
        // A 2D vertex waits with its layer and a small set of fields in place of the whole common
        // part, and that set stays empty when it equals the default, which keeps long vertex lists
        // small.
        const VertexFields fields = vertex_fields_of(common);
        pending_vertices(chunk, d.owner)
            .push_back(PendingVertex2D{body.get<ent::Vertex2dData>(), h, common.layer,
                                       fields == VertexFields{} ? OwnVertexFields{} : OwnVertexFields(fields)});
        return true;
    }
    case tc::kVertex3d:
    case tc::kVertexMesh:
    case tc::kVertexPface: {
        // The three kinds have the same body and wait in the same form; which of them it was is
        // not recorded here.
        const ent::Vertex3dData v = body.get<ent::Vertex3dData>();
        pending_vertices(chunk, d.owner).push_back(PendingVertex3D{std::move(common), h, vec(v.point), v.flags});
        return true;
    }
    case tc::kVertexPfaceFace:
        // Faces go into the same list as the mesh's vertices, so the list keeps the order in which
        // both came.
        pending_vertices(chunk, d.owner).push_back(
            PendingFace{std::move(common), h, body.get<ent::PfaceFaceData>().indices});
        return true;
    case tc::kPolyline2d: {
        const ent::Polyline2dData p = body.get<ent::Polyline2dData>();
        Polyline2D e = Polyline2D::make();
        entity_kinds::polyline2d_pairs(e, p, entity_kinds::ToModel{});
        e.smooth_surface_type = curve_type(p.curve_type);
        park_polyline(r, h, p.owned_count, common, std::move(e), chunk);
        return true;
    }
    case tc::kPolyline3d: {
        const ent::Polyline3dData p = body.get<ent::Polyline3dData>();
        Polyline3D e = Polyline3D::make();
        // Bit 0 alone decides: 1 and 3 are closed, 2 is not.
        e.flags.closed = p.closed_flags & 1;
        // The record's small code is turned into the curve type numbers used by the other
        // polylines: 1 gives 5 and 2 gives 6. A 3 gives 0, yet still counts as spline-fit in the
        // next line.
        e.smooth_surface_type = p.spline_flags == 1 ? 5 : p.spline_flags == 2 ? 6 : 0;
        e.flags.spline_fit = p.spline_flags != 0;
        park_polyline(r, h, p.owned_count, common, std::move(e), chunk);
        return true;
    }
    case tc::kPolylinePface: {
        // Just the owned count is used, but decoding the body also brings r to the handles that
        // park_polyline reads.
        const ent::PolyfaceMeshData p = body.get<ent::PolyfaceMeshData>();
        park_polyline(r, h, p.owned_count, common, PolyfaceMesh::make(), chunk);
        return true;
    }
    case tc::kPolylineMesh: {
        const ent::PolygonMeshData p = body.get<ent::PolygonMeshData>();
        PolygonMesh e = PolygonMesh::make();
        // The mask clears the bits worth 8 and 64 and all above 128. Flags of 73 (64 + 8 + 1)
        // become 1.
        e.flags = static_cast<std::uint16_t>(p.flags) & 0xB7;
        e.smooth_surface_type = curve_type(p.curve_type);
        e.m_vertex_count = static_cast<std::uint16_t>(p.m_vertex_count);
        e.n_vertex_count = static_cast<std::uint16_t>(p.n_vertex_count);
        e.m_density = static_cast<std::uint16_t>(p.m_density);
        e.n_density = static_cast<std::uint16_t>(p.n_density);
        park_polyline(r, h, p.owned_count, common, std::move(e), chunk);
        return true;
    }
    default: return false;
    }
}

// A kind of the walked-kind table: its model record made from its body.
template <typename T>
bool map_kind(const EntityRecord& in) {
    using K = entity_kinds::Kind<T>;
    // Checked before the body is decoded or common is moved, so a false return leaves the record
    // untouched for the next kind.
    if (in.rec.type != K::code) return false;
    T e = K::model(in.body.get<typename K::Body>());
    e.common = std::move(in.common);
    in.chunk.out.add_entity(std::move(e));
    return true;
}

// The second parameter has no name because its value is not used: it is there to deduce the list
// of kinds.
template <typename... T>
bool map_walked_kinds(const EntityRecord& in, entity_kinds::Kinds<T...>) {
    // The fold tries the kinds from left to right and stops at the first that claims the record,
    // so at most one body is decoded.
    return (map_kind<T>(in) || ...);
}

// SOLID and TRACE: one model record for two codes.
bool map_solid(const EntityRecord& in) {
    [[maybe_unused]] const auto& [ctx, rec, r, d, common, chunk, body] = in;
    if (rec.type != tc::kSolid && rec.type != tc::kTrace) return false;
    const ent::SolidData s = body.get<ent::SolidData>();
    // Corners are stored flat, with one elevation for all four: a corner (1, 2) at elevation 5
    // becomes (1, 2, 5).
    auto corner = [&](int i) {
        const auto& c = s.corners[static_cast<std::size_t>(i)];
        return Vector3{c[0], c[1], s.elevation};
    };
    Solid e = Solid::make(corner(0), corner(1), corner(2), corner(3));
    e.common = std::move(common);
    e.thickness = s.thickness;
    e.normal = vec(s.extrusion);
    // What remains of the record's code in the model, which lets a writer tell the two kinds apart
    // again.
    e.is_trace = rec.type == tc::kTrace;
    chunk.out.add_entity(std::move(e));
    return true;
}

// The kinds with lists and texts to map; false for any other kind.
bool map_curve_kinds(const EntityRecord& in) {
    [[maybe_unused]] const auto& [ctx, rec, r, d, common, chunk, body] = in;
    const DwgObjectReader& reader = *ctx.reader;
    const HandleMaps& names = *ctx.names;
    Pass2Output& out = chunk.out;
    const Handle h = rec.handle;
    switch (rec.type) {
    case tc::kSpline: {
        Spline s = spline_from_data(body.get<ent::SplineData>());
        s.common = std::move(common);
        out.add_entity(std::move(s));
        return true;
    }
    case tc::kMText: out.add_entity(mtext_from_data(body.get<ent::MTextData>(), std::move(common), names)); return true;
    case tc::kLwPolyline: {
        LwPolyline e = lwpolyline_from_data(body.get<ent::LwPolylineData>());
        e.common = std::move(common);
        out.add_entity(std::move(e));
        return true;
    }
    case tc::kMesh: {
        ent::MeshData m = body.get<ent::MeshData>();
        const MeshFaceBudget& budget = reader.mesh_face_budget();
        Mesh e = Mesh::make();
        e.common = std::move(common);
        e.version = m.version, e.blend_crease = m.blend_crease, e.subdivision_level = m.subdivision_level;
        for (const DwgPoint3& p : m.vertices) e.vertices.push_back(vec(p));
        std::uint64_t indices = 0;
        for (auto& f : m.faces) {
            // The size is taken before the next line moves the face's indices away.
            indices += f.size();
            e.faces.push_back(MeshFace{std::move(f)});
        }
        for (std::size_t i = 0; i < m.edges.size(); ++i) {
            // The crease list may be shorter than the edge list: with 3 edges and 2 creases the
            // third edge gets 0.0. Surplus creases are ignored.
            const double crease = i < m.creases.size() ? m.creases[i] : 0.0;
            e.edges.push_back({m.edges[i].first, m.edges[i].second, crease});
        }
        // Reaching the budget does not drop the mesh: it is added with the faces kept, and the
        // notice tells the user how many. The notice must be made before add_entity, since it
        // reads the face count from e, which is moved there.
        if (m.budget_reached)
            out.notices.emplace_back(
                h, fmt::format("MESH {} exceeded the reader face budget ({} faces and {} indices kept; limit {} faces / "
                               "{} indices). Set DwgReadOptions.max_mesh_faces and max_mesh_face_indices to raise or "
                               "remove the limit",
                               hex_handle(h), e.faces.size(), indices, budget.faces, budget.indices));
        out.add_entity(std::move(e));
        return true;
    }
    case tc::kHelix: {
        // This d is the helix body and hides the record's common data of the same name for the
        // rest of the case.
        const ent::HelixData d = body.get<ent::HelixData>();
        Helix e = Helix::make();
        // A helix carries a full spline, mapped by the same function as a spline record; the
        // fields of its own are added after it.
        e.spline = spline_from_data(d.spline);
        e.common = std::move(common);
        entity_kinds::helix_pairs(e, d, entity_kinds::ToModel{});
        // Values other than 1 and 2 are stored as 0, so 3 gives 0.
        e.constraint = d.constraint_type == 1 || d.constraint_type == 2 ? d.constraint_type : 0;
        out.add_entity(std::move(e));
        return true;
    }
    default: return false;
    }
}

}  // namespace

// Takes one record from its stream to the chunk: the common data is read and checked, what every
// record contributes is stored, and then the mappings are tried in turn until one claims it.
// Failures are reported as errors on the stream, not by a return value.
void process_entity_record(const DecodeContext& ctx, const RecordInput& rec, DwgMergedReader& r, Pass2Chunk& chunk) {
    const DwgObjectReader& reader = *ctx.reader;
    const DwgVersion dwg = reader.dwg_version();
    EntityCommonData d = read_common_entity_data(reader, r, rec.type);
    if (d.common.handle != rec.handle) r.main().set_error("DWG entity handle disagrees with handle map");
    // Leaves before anything is put into the chunk, so a record with a damaged common part or the
    // wrong handle adds nothing to it.
    if (any_stream_error(r)) return;
    const Handle h = rec.handle;
    // Before R2004 entities are chained by a next-entity handle. A record without one is followed
    // by the next handle in number: 0x2A leads to 0x2B.
    if (dwg < DwgVersion::AC18) chunk.out.next_entity.insert_or_assign(h, d.next_entity.value_or(Handle(plus_one(h.value))));
    // Stored as undecoded bytes under the entity's handle, apart from the entity, so this works
    // the same for parked and committed kinds.
    if (!d.common.extended_data.empty()) chunk.out.entity_xdata.add(h, d.common.extended_data);
    EntityCommon common = make_common(ctx, h, d, r);
    // Built from references to the locals d and common, which therefore must not be replaced or
    // moved from before the mappings have run.
    const EntityRecord e{ctx, rec, r, d, common, chunk, DecodedBody{reader, r, rec.type, d}};
    // The mappings test the record's code before they read the body, so a false one leaves r and
    // common as they were for the next. A new mapping in this chain has to keep to that.
    if (map_walked_kinds(e, entity_kinds::kWalked) || map_solid(e) || map_owning_kinds(e) || map_curve_kinds(e))
        return;
    // This and the next two calls get common by reference, without a move. A false return has to
    // leave it whole, because the class fallback below still takes it.
    if (process_mapped_entity(ctx, rec, r, common, chunk)) return;
    if (process_raw_kind_entity(ctx, rec, r, common, chunk)) return;
    if (process_extended_entity(ctx, rec, r, common, chunk)) return;

    // The codes without a branch above (class numbers among them) are
    // known by their class, if at all. Every class-entity code has one: an
    // internal code that reaches here is a fault of this reader, which fails
    // the record.
    if (rec.type > 0) {
        class_entity_fallback(ctx, rec, std::move(common), r, chunk);
        return;
    }
    r.main().set_error("internal error: entered unreachable code");
}

}  // namespace plotwerk::io::dwg::builder
