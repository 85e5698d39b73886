// The BLOCKS and ENTITIES sections, the entity envelope, the common entity
// groups, the dispatch on the entity kind and the bodies of the basic kinds.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/block_flags.hpp"
#include "plotwerk/io/dxf/writer/acis_bodies.hpp"
#include "plotwerk/io/dxf/writer/entity_group_writer.hpp"
#include "plotwerk/io/dxf/writer/left_out.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/record_tags.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::writer {

namespace eg = entity_groups;

namespace {

// The kinds that place their extended data themselves, ahead of their
// sub-records.
bool writes_own_xdata(const EntityType& e) noexcept {
    // For these kinds write_entity_with_owner stops once the body is written. A kind listed here
    // whose body does not write its extended data would lose that data, and one left out whose
    // body does write it would get it twice.
    return is_kind<Polyline, Polyline2D, Polyline3D, Insert, AttributeEntity, PolyfaceMesh, PolygonMesh,
                   UnknownEntity>(e);
}

}  // namespace

// ---- ENTITIES and BLOCKS ----

DxfResult<void> SectionWriter::write_entities() {
    w_.write_string(0, "SECTION");
    w_.write_string(2, "ENTITIES");
    // write_common_entity_data and write_seqend read this flag to decide on group 67, so it has to
    // be set before the first entity of each space goes out.
    paper_space_ = false;
    // The model space pass runs when the index holds entities or a source is set. The source alone
    // is enough, since listed_entity can fetch from it what the index lacks.
    if (const BlockRecord* model = doc_.block_records.get("*MODEL_SPACE");
        model && (!doc_.entity_index.empty() || model_space_source_))
        if (auto r = write_model_space_entities(*model); !r) return r;
    paper_space_ = true;
    if (const BlockRecord* paper = doc_.block_records.get("*PAPER_SPACE")) {
        // Fills viewport_numbers_ and viewport_order_ before the loop writes the first viewport.
        // When write_blocks has already done so for this record, the same entries are simply
        // assigned again.
        number_paper_space_viewports(*paper);
        for (Handle h : paper->entity_handles) {
            // A handle that finds no entity is passed over. Unlike listed_entity, this loop does
            // not turn to the model space source.
            if (const EntityType* e = entity_at(h)) write_entity_with_owner(*e, paper->handle);
            // The result of the call above is dropped because the writer keeps its failure; it is
            // picked up here before the next entity is started.
            if (w_.failed()) return w_.status();
        }
    }
    paper_space_ = false;
    return w_.write_string(0, "ENDSEC");
}

DxfResult<void> SectionWriter::write_blocks() {
    StickyWriter& w = w_;
    w.write_string(0, "SECTION");
    w.write_string(2, "BLOCKS");
    for (const BlockRecord& b : doc_.block_records) {
        const bool paper = b.is_paper_space();
        const bool model = b.is_model_space();
        if (paper) number_paper_space_viewports(b);
        // A "*" name outside the layout blocks marks an anonymous block too.
        const bool anonymous = b.anonymous || (!b.name.empty() && b.name[0] == '*' && !model && !paper);
        EntityCommon common;
        // The begin handle may find nothing, or an entity that is not a Block. Either way block
        // stays null and the record itself supplies what is written below.
        const EntityType* begin = entity_at(b.block_entity_handle);
        const Block* block = begin ? begin->get_if<Block>() : nullptr;
        if (block) {
            common = block->common;
        } else {
            // Only the handle is known here, so the layer and the other common values are the
            // defaults of EntityCommon.
            common.handle = b.block_entity_handle;
        }
        // The block begin's own layer is the one its common data writes, with
        // a paper-space record's 67 before it.
        w.write_string(0, "BLOCK");
        // The flag is switched just for the common data, where group 67 is decided, and put back
        // at once; the entities of the block switch it again for themselves further down.
        const bool outside = paper_space_;
        paper_space_ = paper;
        write_common_entity_data(common, b.handle);
        paper_space_ = outside;
        w.write_string(100, "AcDbBlockBegin");
        w.write_string(2, b.name);
        const bool definitions = marks_attribute_definitions(
            b, [&](std::size_t i) {
                // Answers for the entity at place i of the record's handle list. The test for an
                // empty set spares a look-up per entity in drawings without attribute definitions.
                return !attribute_definitions_.empty() && attribute_definitions_.contains(b.entity_handles[i]);
            });
        // The bits are joined with OR: a named overlay reference that holds attribute definitions
        // gives 2 + 4 + 8 = 14, to which standard_flags adds its own bits.
        w.write_i16(70, static_cast<std::int16_t>((anonymous ? 1 : 0) | (definitions ? 2 : 0) | (b.is_xref ? 4 : 0) |
                                                  (b.is_overlay ? 8 : 0) | standard_flags(b)));
        // Without a BLOCK entity the record's own base point, as the other
        // writers write it.
        w.write_point3d(10, block ? block->base_point : b.base_point);
        w.write_string(3, b.name);
        // The path whatever the flags say: a bound reference keeps it, and
        // only the reference flag makes a block a reference.
        w.write_string(1, b.xref_path);
        // The description is written only when there is one, whereas the path in group 1 goes out
        // even when empty.
        if (!b.description.empty()) w.write_string(4, b.description);
        write_xdata(w, common.extended_data().records());

        if (writes_block_entities(b)) {
            bool saved = paper_space_;
            paper_space_ = paper;
            auto written = write_block_entities(b);
            // Put back before the result is looked at, so that the early return on an error leaves
            // the flag as it was found.
            paper_space_ = saved;
            if (!written) return written;
        }

        // The block end is built from the record alone: its handle and owner come from b, and its
        // layer is fixed at "0". No BlockEnd entity is consulted.
        w.write_string(0, "ENDBLK");
        w.write_handle(5, b.block_end_handle);
        w.write_handle(330, b.handle);
        w.write_string(100, "AcDbEntity");
        if (paper) w.write_i16(67, 1);
        w.write_string(8, "0");
        w.write_string(100, "AcDbBlockEnd");
        // Leaves the loop at the first write failure and lets the closing call below hand the kept
        // failure to the caller.
        if (w.failed()) break;
    }
    return w.write_string(0, "ENDSEC");
}

// Failures come from two places. One from fetching an entity is unknown to the writer and is
// returned directly; one from writing is kept by the writer and comes back through status().
DxfResult<void> SectionWriter::write_block_entities(const BlockRecord& record) {
    for (Handle h : record.entity_handles) {
        auto e = listed_entity(h, record.handle);
        if (!e) return std::unexpected(std::move(e.error()));
        if (*e) write_entity_with_owner(**e, record.handle);
        if (w_.failed()) break;
    }
    return w_.status();
}

// Has three outcomes: an entity, an error from the source, or a null pointer when there is no
// source to ask. Callers must check for the null pointer even on success; write_block_entities
// skips such a handle.
DxfResult<const EntityType*> SectionWriter::listed_entity(Handle h, Handle owner) const {
    if (const EntityType* e = entity_at(h)) return e;
    if (model_space_source_) return model_space_source_.entity(h, owner);
    return nullptr;
}

// Gives each viewport whose id is 0 the lowest number no other viewport of the record holds. With
// ids 2, 0, 0, 5 the set is {2, 5}, so the first 0 gets 1 and the second skips 2 and gets 3. The
// results are kept by entity handle; the entities are not changed.
void SectionWriter::number_paper_space_viewports(const BlockRecord& record) {
    const std::span<const Handle> handles = record.entity_handles;
    HandleSet used;
    // The whole list is scanned first, so that a number held by a later viewport is not handed to
    // an earlier one. The handle set serves as a set of plain numbers here.
    for (Handle h : handles)
        if (const EntityType* e = entity_at(h))
            if (const Viewport* v = e->get_if<Viewport>(); v && v->viewport_id >= 1) used.insert(Handle(static_cast<std::uint64_t>(v->viewport_id)));
    std::int32_t next = 1;
    for (Handle h : handles) {
        const EntityType* e = entity_at(h);
        const Viewport* v = e ? e->get_if<Viewport>() : nullptr;
        // A viewport with an id other than 0, negative ones included, gets no entry in
        // viewport_numbers_.
        if (!v || v->viewport_id != 0) continue;
        while (next <= 32767 && used.contains(Handle(static_cast<std::uint64_t>(next)))) ++next;
        // Stays 0 once the numbers up to 32767, the largest a 16-bit value holds, are used up;
        // next then stays at 32768, so the remaining viewports get 0 too.
        std::int16_t number = 0;
        if (next <= 32767) number = static_cast<std::int16_t>(next++);
        viewport_numbers_.insert_or_assign(h, number);
    }
    // Has to come last, as the ordering reads the numbers just assigned.
    order_paper_space_viewports(record);
}

// Gives the viewports their places with the layout's last active one first and the rest by rising
// number. If the active one has number 5 and the others 2 and 3, the places are 5 first, 2 second,
// 3 third. Without a layout or an active viewport no place is assigned.
void SectionWriter::order_paper_space_viewports(const BlockRecord& record) {
    const ObjectType* object = doc_.get_object(record.layout_handle);
    const Layout* layout = object ? object->get_if<Layout>() : nullptr;
    if (!layout || layout->last_active_viewport.is_null()) return;
    // The viewports whose status is their place in the stack: on, not off
    // the sheet, and holding no status of their own.
    struct Stacked {
        Handle handle;
        // A sort key rather than a number to write. Being 32 bits wide, it leaves room for
        // extremes that no assigned viewport number reaches.
        std::int32_t number;
    };
    std::vector<Stacked> stacked;
    bool active_found = false;
    for (Handle h : record.entity_handles) {
        const EntityType* e = entity_at(h);
        const Viewport* v = e ? e->get_if<Viewport>() : nullptr;
        if (!v || v->has_stored_status || !v->status_flags.is_on || v->status_flags.is_off || v->is_off_screen)
            continue;
        std::int32_t number = v->viewport_id;
        // The number found may itself be 0, when the numbering ran out; the viewport then sorts
        // with the unnumbered ones.
        if (number == 0)
            if (auto it = viewport_numbers_.find(h); it != viewport_numbers_.end()) number = it->second;
        // A viewport without a number follows the numbered ones.
        if (number <= 0) number = std::numeric_limits<std::int32_t>::max();
        // Done after the number is settled, so the active viewport sorts ahead whatever its number
        // is, or if it has none.
        if (h == layout->last_active_viewport) {
            active_found = true;
            number = std::numeric_limits<std::int32_t>::min();
        }
        stacked.push_back({h, number});
    }
    // An active viewport that is missing from the record or was filtered out above leaves the
    // whole record without places.
    if (!active_found) return;
    // Stability matters for equal keys: the viewports without a number all share the largest key
    // and keep the order of the record.
    std::ranges::stable_sort(stacked, {}, &Stacked::number);
    // Places count from 1, which falls to the active viewport. A viewport beyond the bound from
    // bs_list_size gets no entry.
    for (std::size_t i = 0; i < bs_list_size(stacked.size()); ++i)
        viewport_order_.insert_or_assign(stacked[i].handle, static_cast<std::int16_t>(i + 1));
}

// ---- envelope and common groups ----

DxfResult<void> SectionWriter::write_entity_with_owner(const EntityType& entity, Handle owner) {
    // The extended data must follow the body, so a failed body ends the work here, and so does a
    // kind that has already written its own.
    if (!write_entity_body(entity, owner) || writes_own_xdata(entity)) return w_.status();
    const EntityCommon& common = entity.common();
    if (const Surface* s = entity.get_if<Surface>()) {
        if (const LoftedSurfaceData* loft = std::get_if<LoftedSurfaceData>(&s->surface_data)) {
            // The entity is const and stays as it is; the record is rebuilt on a copy.
            ExtendedData copy = common.extended_data();
            // Removed before the test below, so that a stored record neither stands beside the new
            // one nor survives when the loft no longer refers to anything.
            copy.remove_record("VORMALEX_LOFT_REFERENCES");
            if (!loft->cross_section_handles.empty() || !loft->guide_handles.empty() || !loft->path_handle.is_null()) {
                ExtendedDataRecord rec("VORMALEX_LOFT_REFERENCES");
                // The cap keeps the narrowing to 32 bits from turning a huge count negative.
                auto count = [](std::size_t n) { return XDataValue::integer32(static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX))); };
                // The counts stand ahead of the handles so that the flat list can be split again.
                // Two cross sections, no guide and a path give 1, 2, 0, 1, then the two section
                // handles and the path handle; the order of the pushes below has to match.
                rec.values = {XDataValue::integer16(1), count(loft->cross_section_handles.size()),
                              count(loft->guide_handles.size()), XDataValue::integer32(loft->path_handle.is_null() ? 0 : 1)};
                for (Handle h : loft->cross_section_handles) rec.values.push_back(XDataValue::database_handle(h));
                for (Handle h : loft->guide_handles) rec.values.push_back(XDataValue::database_handle(h));
                if (!loft->path_handle.is_null()) rec.values.push_back(XDataValue::database_handle(loft->path_handle));
                copy.add_record(std::move(rec));
            }
            return write_xdata(w_, copy.records());
        }
    }
    return write_xdata(w_, common.extended_data().records());
}

DxfResult<void> SectionWriter::write_common_entity_data(const EntityCommon& c, Handle owner) {
    StickyWriter& w = w_;
    // An owner that is not written gives way to model space. Model space
    // itself, the owner of most entities, needs no look-up, nor does the
    // owner last found written (an insert, for its attributes and end).
    Handle settled = owner;
    // The owner is written as given when it is null, when written_ is empty, or when there is no
    // model space handle to fall back on.
    if (owner != model_space_ && owner != written_owner_ && !owner.is_null() && !written_.empty() &&
        !model_space_.is_null()) {
        // Only an owner that was found is remembered; a missing one is looked up again for each
        // entity that names it.
        if (written_.contains(owner)) written_owner_ = owner;
        else settled = model_space_;
    }
    w.write_handle(5, c.handle);
    w.write_handle(330, settled);
    const EntityCommonRare& rare = c.rare_fields();
    // A reference to a dictionary that is not written would point at nothing in the output, so the
    // whole group is left out then.
    if (rare.xdictionary_handle && !rare.xdictionary_handle->is_null() && is_written(*rare.xdictionary_handle)) {
        w.write_string(102, "{ACAD_XDICTIONARY");
        w.write_handle(360, *rare.xdictionary_handle);
        w.write_string(102, "}");
    }
    // A first pass finds out whether at least one reactor will be written, so that no empty group
    // is opened.
    bool any_reactor = false;
    for (Handle h : rare.reactors)
        if (is_written(h)) any_reactor = true;
    if (any_reactor) {
        w.write_string(102, "{ACAD_REACTORS");
        for (Handle h : rare.reactors)
            if (is_written(h)) w.write_handle(330, h);
        w.write_string(102, "}");
    }
    w.write_string(100, "AcDbEntity");
    if (paper_space_) w.write_i16(67, 1);
    w.write_string(8, c.layer);
    if (rare.proxy_graphics) {
        const std::vector<std::uint8_t>& g = *rare.proxy_graphics;
        // The length goes ahead of the bytes: 64 bits wide under 160 from AC1024 on, under 92
        // before that, where it is capped to fit 32 bits.
        if (at_least(DxfVersion::AC1024)) w.write_i64(160, static_cast<std::int64_t>(g.size()));
        else w.write_i32(92, static_cast<std::int32_t>(std::min<std::size_t>(g.size(), INT32_MAX)));
        write_binary_chunks(w, 310, g);
    }
    write_display_groups(c, ColorForm::Entity);
    if (at_least(DxfVersion::AC1024)) {
        // All three handles share code 348 and go out in the order full, face, edge; an unset,
        // null or unwritten one is skipped.
        for (const std::optional<Handle>* vs :
             {&rare.full_visual_style_handle, &rare.face_visual_style_handle, &rare.edge_visual_style_handle})
            if (*vs && !(*vs)->is_null() && is_written(**vs)) w.write_handle(348, **vs);
    }
    return w.status();
}

// Values equal to their defaults are left out, so an entity with everything by layer, scale 1 and
// visible adds no group here. The form changes only how the colour is written.
DxfResult<void> SectionWriter::write_display_groups(const EntityCommon& c, ColorForm form) {
    StickyWriter& w = w_;
    std::string_view linetype = c.linetype;
    if (!linetype.empty() && linetype != "ByLayer") w.write_string(6, linetype);
    if (form == ColorForm::Face) {
        // A face record's true colour goes alone.
        if (c.color.kind() == Color::Kind::Rgb) w.write_i32(420, static_cast<std::int32_t>(c.color.rgb_value()));
        else if (c.color.kind() != Color::Kind::ByLayer) write_color_i16(w, 62, c.color);
    } else {
        // Unlike a face, an entity with a true colour gets group 62 as well, and from AC1018 on
        // the exact value in 420 after it.
        if (c.color.kind() != Color::Kind::ByLayer) w.write_color(62, c.color);
        if (at_least(DxfVersion::AC1018)) {
            if (c.color.kind() == Color::Kind::Rgb) w.write_i32(420, static_cast<std::int32_t>(c.color.rgb_value()));
            if (const auto& name = c.rare_fields().color_name) w.write_string(430, *name);
        }
    }
    // The tolerance lets a scale that differs from 1 by rounding alone count as the default.
    if (std::fabs(c.linetype_scale - 1.0) > 1e-12) w.write_double(48, c.linetype_scale);
    if (c.line_weight.kind() != LineWeight::Kind::ByLayer) w.write_i16(370, c.line_weight.to_dxf());
    if (c.invisible) w.write_i16(60, 1);
    if (at_least(DxfVersion::AC1018) && c.transparency.kind() != Transparency::Kind::ByLayer) {
        // The low byte holds opacity, the reverse of the level: level 0 gives 0x20000FF and level
        // 127 gives 0x2000080. ByBlock has its own value without a level.
        std::int32_t v = c.transparency.kind() == Transparency::Kind::ByBlock
                             ? 0x1000000
                             : 0x2000000 + (255 - c.transparency.level());
        w.write_i32(440, v);
    }
    return w.status();
}

// Returns the writer so that a caller can go on with the body or, as for ENDBLK, ask for the
// status directly.
StickyWriter& SectionWriter::write_entity_head(std::string_view name, const EntityCommon& common, Handle owner,
                                              std::string_view marker) {
    w_.write_string(0, name);
    write_common_entity_data(common, owner);
    w_.write_string(100, marker);
    return w_;
}

DxfResult<void> SectionWriter::write_seqend(const SeqendRecord& seqend, const EntityCommon& owner) {
    const Handle kept = seqend.handle.value_or(Handle{});
    // An absent handle and a stored null handle are treated alike: both take a new one.
    const Handle handle = kept.is_null() ? take_handle() : kept;
    w_.write_string(0, "SEQEND");
    w_.write_handle(5, handle);
    // The owner is the entity whose sub-records end here, and its handle is written directly,
    // without the fallback to model space of write_common_entity_data. The layer is taken from it
    // too.
    w_.write_handle(330, owner.handle);
    w_.write_string(100, "AcDbEntity");
    if (paper_space_) w_.write_i16(67, 1);
    w_.write_string(8, owner.layer);
    write_xdata(w_, seqend.xdata.get().records());
    return w_.status();
}

// ---- dispatch and basic bodies ----

DxfResult<void> SectionWriter::write_entity_body(const EntityType& entity, Handle owner) {
    StickyWriter& w = w_;
    // The result of the common data is not passed on; the writer keeps a failure, and the status
    // returned after the body shows it.
    auto start = [&](std::string_view name, const EntityCommon& c) {
        w.write_string(0, name);
        write_common_entity_data(c, owner);
    };
    // A kind whose groups follow its table.
    auto fixed = [&](std::string_view name, const auto& r, const auto& groups) {
        start(name, r.common);
        return write_groups(w, r, groups);
    };
    // Each case matches the tag before it dereferences get_if, so the pointer cannot be null
    // there. A new case must name the same type in both places.
    switch (entity.tag()) {
    case entity_tag<Point>(): return fixed("POINT", *entity.get_if<Point>(), eg::kPoint);
    case entity_tag<Line>(): return fixed("LINE", *entity.get_if<Line>(), eg::kLine);
    case entity_tag<Circle>(): return fixed("CIRCLE", *entity.get_if<Circle>(), eg::kCircle);
    case entity_tag<Arc>(): return fixed("ARC", *entity.get_if<Arc>(), eg::kArc);
    case entity_tag<Ellipse>(): return fixed("ELLIPSE", *entity.get_if<Ellipse>(), eg::kEllipse);
    case entity_tag<Text>(): return fixed("TEXT", *entity.get_if<Text>(), eg::kText);
    case entity_tag<MText>(): {
        const MText& m = *entity.get_if<MText>();
        start("MTEXT", m.common);
        return write_mtext_body(m);
    }
    case entity_tag<Spline>(): {
        const Spline& s = *entity.get_if<Spline>();
        start("SPLINE", s.common);
        return write_spline_body(s, "SPLINE", s.common.handle);
    }
    case entity_tag<Helix>(): {
        const Helix& h = *entity.get_if<Helix>();
        start("HELIX", h.common);
        // The nested spline is written under the helix's own name and handle, and the helix groups
        // have to follow it.
        write_spline_body(h.spline, "HELIX", h.common.handle);
        return write_groups(w, h, eg::kHelix);
    }
    case entity_tag<Solid>(): {
        const Solid& s = *entity.get_if<Solid>();
        return fixed(s.is_trace ? "TRACE" : "SOLID", s, eg::kSolid);
    }
    case entity_tag<Face3D>(): return fixed("3DFACE", *entity.get_if<Face3D>(), eg::kFace3D);
    case entity_tag<Polyline>():
    case entity_tag<Polyline2D>():
    case entity_tag<Polyline3D>():
    case entity_tag<LwPolyline>():
    case entity_tag<MLine>():
    case entity_tag<Mesh>():
    case entity_tag<PolyfaceMesh>():
    // These kinds share one case, and the entity goes on whole because write_polyline_body has to
    // tell them apart itself.
    case entity_tag<PolygonMesh>(): return write_polyline_body(entity, owner);
    case entity_tag<Insert>(): return write_insert_body(*entity.get_if<Insert>(), owner);
    case entity_tag<Viewport>(): return write_viewport_body(*entity.get_if<Viewport>(), owner);
    case entity_tag<Block>(): {
        const Block& b = *entity.get_if<Block>();
        write_entity_head("BLOCK", b.common, owner, "AcDbBlockBegin");
        w.write_string(2, b.name);
        w.write_i16(70, 0);
        w.write_point3d(10, b.base_point);
        w.write_string(3, b.name);
        // The path and the description belong to the block record whose
        // begin this is.
        const BlockRecord* record = doc_.block_records.with_handle(owner);
        // Another Block entity listed under the same owner fails this test and gets neither group,
        // so the record's path and description stay with its one begin.
        if (record && record->block_entity_handle == b.common.handle) {
            if (!record->xref_path.empty()) w.write_string(1, record->xref_path);
            if (!record->description.empty()) w.write_string(4, record->description);
        }
        return w.status();
    }
    case entity_tag<BlockEnd>(): return write_entity_head("ENDBLK", entity.common(), owner, "AcDbBlockEnd").status();
    case entity_tag<Ray>(): return fixed("RAY", *entity.get_if<Ray>(), eg::kRay);
    case entity_tag<XLine>(): return fixed("XLINE", *entity.get_if<XLine>(), eg::kXLine);
    case entity_tag<AttributeEntity>(): return write_attrib(*entity.get_if<AttributeEntity>(), owner);
    case entity_tag<Dimension>(): return write_dimension_body(*entity.get_if<Dimension>(), owner);
    case entity_tag<Hatch>(): return write_hatch(*entity.get_if<Hatch>(), owner);
    case entity_tag<AttributeDefinition>(): return write_attdef_body(*entity.get_if<AttributeDefinition>(), owner);
    case entity_tag<Leader>(): return write_leader_body(*entity.get_if<Leader>(), owner);
    case entity_tag<RasterImage>(): return write_image_body(*entity.get_if<RasterImage>(), owner);
    case entity_tag<Tolerance>(): return write_tolerance_body(*entity.get_if<Tolerance>(), owner);
    case entity_tag<Wipeout>(): return write_wipeout_body(*entity.get_if<Wipeout>(), owner);
    case entity_tag<Underlay>(): return write_underlay_body(*entity.get_if<Underlay>(), owner);
    case entity_tag<Ole2Frame>(): return write_ole_frame_body(*entity.get_if<Ole2Frame>(), owner);
    case entity_tag<MultiLeader>(): return write_multileader_body(*entity.get_if<MultiLeader>(), owner);
    case entity_tag<Light>(): return write_light_body(*entity.get_if<Light>(), owner);
    case entity_tag<SectionSymbol>(): return write_section_symbol_body(*entity.get_if<SectionSymbol>(), owner);
    case entity_tag<ViewBorder>(): return write_view_border_body(*entity.get_if<ViewBorder>(), owner);
    case entity_tag<TableEntity>(): return write_table_body(*entity.get_if<TableEntity>(), owner);
    case entity_tag<ExtendedEntity>(): return write_extended_entity_body(*entity.get_if<ExtendedEntity>(), owner);
    case entity_tag<UnknownEntity>(): return write_unknown_entity_body(*entity.get_if<UnknownEntity>(), owner);
    case entity_tag<Shape>(): return fixed("SHAPE", *entity.get_if<Shape>(), eg::kShape);
    case entity_tag<Seqend>():
        start("SEQEND", entity.common());
        return w.status();
    case entity_tag<Solid3D>():
    case entity_tag<Region>():
    case entity_tag<Body>():
    case entity_tag<Surface>():
        // An empty result means no modeler body was produced for the entity; it then ends in the
        // failure below, like a kind without a case.
        if (auto written = write_modeler_body(*this, entity, owner)) return *written;
        break;
    default: break;
    }
    // An entity that cannot be written makes the writer fail rather than being dropped silently,
    // and the loops above stop on it. The message gives the kind and the handle in hexadecimal.
    return w.fail(DxfError::not_implemented(
        fmt::format("DXF writer for entity {} at handle {:X}", entity.entity_type(), entity.handle().value)));
}

}  // namespace plotwerk::io::dxf::writer
