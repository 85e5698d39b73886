// The entity dispatcher and the encoders of the simple entity kinds.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entity_encoders.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities_architecture.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities_extended.hpp"
#include "plotwerk/io/dwg/entity_walk.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace ent = object_reader::entities;

// Picks how an entity becomes a record. write_entity tries the routes in a fixed order: a stored
// architectural body, a raw record that can be reused, the extra and extended encoders, and last
// the chain of simple kinds. In that chain the common data comes first, the body follows into the
// same streams, and register_object closes the record. has_entity_encoder tells beforehand whether
// an encoder exists for a kind, so a kind added to the chain belongs in both.
bool DwgObjectWriter::has_entity_encoder(const EntityType& e) {
    return e.get_if<Point>() || e.get_if<Line>() || e.get_if<Circle>() || e.get_if<Arc>() || e.get_if<Ellipse>() ||
           e.get_if<Solid>() || e.get_if<Face3D>() || e.get_if<Ray>() || e.get_if<XLine>() || e.get_if<Shape>() ||
           e.get_if<Seqend>() || e.get_if<RasterImage>() || e.get_if<Wipeout>() || e.get_if<Underlay>() ||
           e.get_if<Ole2Frame>() || e.get_if<Viewport>() || e.get_if<SectionSymbol>() || e.get_if<ViewBorder>() ||
           e.get_if<MultiLeader>() || has_extra_entity_encoder(e) ||
           (e.get_if<ExtendedEntity>() && has_extended_entity_encoder(*e.get_if<ExtendedEntity>()));
}

// A result without an error does not prove that a record was written: an entity already written,
// an unknown one without reusable bytes and a kind without an encoder all return the same.
DxfResult<void> DwgObjectWriter::write_entity(const EntityType& entity) {
    // An entity that is reached twice keeps its first record.
    if (written_handles.contains(entity.handle())) return {};
    // An architectural body goes behind the entity's current common data.
    if (const auto arch = architecture_entity_record(entity);
        arch && arch->record && source_version_matches(arch->record->version)) {
        write_architecture_entity(*this, entity.common(), *arch);
        return {};
    }
    if (const auto raw = reusable_raw_record(entity)) {
        // The stored bytes already contain the common data, so nothing is encoded and the streams
        // in `merged` are not used here.
        register_raw_object(entity.handle(), raw->bytes, raw->handle_stream_bits);
        return {};
    }
    // Comes after the raw route on purpose: stored bytes are the only form in which an unknown
    // entity can be written.
    if (entity.get_if<UnknownEntity>()) return {};
    // An empty optional means the kind is not one of these and the search goes on; a result,
    // failed or not, ends it.
    if (auto written = write_extra_entity(*this, entity)) return *written;
    if (const ExtendedEntity* x = entity.get_if<ExtendedEntity>()) return write_extended_entity(*this, *x);
    const EntityCommon& c = entity.common();
    // Has to run before the body, which continues in the streams where the common data ends.
    auto start = [&](std::int16_t type) { write_common_entity_data(type, c); };
    // The kinds whose body is one walk shared with the reader.
    auto walked = [&](auto d) {
        entity_walk::Writing io{merged, version, dxf_version};
        entity_walk::walk(io, d);
    };
    if (const Line* l = entity.get_if<Line>()) {
        start(tc::kLine);
        walked(ent::LineData{p3(l->start), p3(l->end), l->thickness, p3(l->normal)});
    } else if (const Point* p = entity.get_if<Point>()) {
        start(tc::kPoint);
        walked(ent::PointData{p3(p->location), p->thickness, p3(p->normal), p->x_axis_angle});
    } else if (const Circle* ci = entity.get_if<Circle>()) {
        start(tc::kCircle);
        walked(ent::CircleData{p3(ci->center), ci->radius, ci->thickness, p3(ci->normal)});
    } else if (const Arc* a = entity.get_if<Arc>()) {
        start(tc::kArc);
        walked(ent::ArcData{p3(a->center), a->radius, a->thickness, p3(a->normal), a->start_angle, a->end_angle});
    } else if (const Ellipse* el = entity.get_if<Ellipse>()) {
        start(tc::kEllipse);
        walked(ent::EllipseData{p3(el->center), p3(el->major_axis), p3(el->normal), el->minor_axis_ratio,
                                el->start_parameter, el->end_parameter});
    } else if (const Ray* r = entity.get_if<Ray>()) {
        start(tc::kRay);
        walked(ent::RayData{p3(r->base_point), p3(r->direction)});
    } else if (const XLine* x = entity.get_if<XLine>()) {
        start(tc::kXLine);
        // Shares the body of a ray, a point and a direction; only the type code tells the two
        // apart.
        walked(ent::RayData{p3(x->base_point), p3(x->direction)});
    } else if (const Solid* s = entity.get_if<Solid>()) {
        start(s->is_trace ? tc::kTrace : tc::kSolid);
        // The corners are stored flat with one elevation, taken from the first corner; the z of
        // the other three is not written.
        ent::SolidData d{{}, s->thickness, s->first_corner.z, p3(s->normal)};
        const Vector3* corners[] = {&s->first_corner, &s->second_corner, &s->third_corner, &s->fourth_corner};
        for (std::size_t i = 0; i < 4; ++i) d.corners[i] = {corners[i]->x, corners[i]->y};
        walked(d);
    } else if (const Face3D* f = entity.get_if<Face3D>()) {
        start(tc::kFace3d);
        walked(ent::Face3dData{{p3(f->first_corner), p3(f->second_corner), p3(f->third_corner), p3(f->fourth_corner)},
                               f->invisible_edges});
    } else if (const Shape* sh = entity.get_if<Shape>()) {
        start(tc::kShape);
        // A shape without a style passes a null handle, so the walk always has one to write.
        walked(ent::ShapeData{p3(sh->insertion_point), sh->size, sh->rotation, sh->relative_x_scale,
                              sh->oblique_angle, sh->thickness, sh->shape_number, p3(sh->normal),
                              sh->style_handle.value_or(Handle{})});
    } else if (entity.get_if<Seqend>()) {
        // Has no body: the common data is the whole record.
        start(tc::kSeqend);
    } else if (const RasterImage* im = entity.get_if<RasterImage>()) {
        // From here on `start` is not called. The writers of these kinds begin the record
        // themselves, and only the register_object at the end is shared.
        write_raster_image(*im);
    } else if (const Wipeout* w = entity.get_if<Wipeout>()) {
        write_wipeout(*w);
    } else if (const Underlay* u = entity.get_if<Underlay>()) {
        write_underlay(*u);
    } else if (const Ole2Frame* ole = entity.get_if<Ole2Frame>()) {
        write_ole2frame(*ole);
    } else if (const Viewport* vp = entity.get_if<Viewport>()) {
        write_viewport_entity(*vp);
    } else if (const SectionSymbol* ss = entity.get_if<SectionSymbol>()) {
        write_section_symbol(*ss);
    } else if (const ViewBorder* vb = entity.get_if<ViewBorder>()) {
        write_view_border(*vb);
    } else if (const MultiLeader* ml = entity.get_if<MultiLeader>()) {
        write_multileader(*ml);
    } else {
        // No record has been begun here, so register_object must not be reached.
        return {};
    }
    // Shared end of the chain, whose error, if any, goes back to the caller.
    return register_object(entity.handle());
}

}  // namespace plotwerk::io::dwg
