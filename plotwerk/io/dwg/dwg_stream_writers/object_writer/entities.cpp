// The entity dispatcher and the encoders of the simple entity kinds.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entity_encoders.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities_architecture.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities_extended.hpp"
#include "plotwerk/io/dwg/entity_walk.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace ent = object_reader::entities;

bool DwgObjectWriter::has_entity_encoder(const EntityType& e) {
    return e.get_if<Point>() || e.get_if<Line>() || e.get_if<Circle>() || e.get_if<Arc>() || e.get_if<Ellipse>() ||
           e.get_if<Solid>() || e.get_if<Face3D>() || e.get_if<Ray>() || e.get_if<XLine>() || e.get_if<Shape>() ||
           e.get_if<Seqend>() || e.get_if<RasterImage>() || e.get_if<Wipeout>() || e.get_if<Underlay>() ||
           e.get_if<Ole2Frame>() || e.get_if<Viewport>() || e.get_if<SectionSymbol>() || e.get_if<ViewBorder>() ||
           e.get_if<MultiLeader>() || has_extra_entity_encoder(e) ||
           (e.get_if<ExtendedEntity>() && has_extended_entity_encoder(*e.get_if<ExtendedEntity>()));
}

DxfResult<void> DwgObjectWriter::write_entity(const EntityType& entity) {
    if (written_handles.contains(entity.handle())) return {};
    // An architectural body goes behind the entity's current common data.
    if (const auto arch = architecture_entity_record(entity);
        arch && arch->record && source_version_matches(arch->record->version)) {
        write_architecture_entity(*this, entity.common(), *arch);
        return {};
    }
    if (const auto raw = reusable_raw_record(entity)) {
        register_raw_object(entity.handle(), raw->bytes, raw->handle_stream_bits);
        return {};
    }
    if (entity.get_if<UnknownEntity>()) return {};
    if (auto written = write_extra_entity(*this, entity)) return *written;
    if (const ExtendedEntity* x = entity.get_if<ExtendedEntity>()) return write_extended_entity(*this, *x);
    DwgBitWriter& m = merged.main();
    const EntityCommon& c = entity.common();
    auto start = [&](std::int16_t type) { write_common_entity_data(type, c); };
    // The kinds whose body is one walk shared with the reader.
    auto walked = [&](auto d) {
        entity_walk::Writing io{m, version};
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
        m.write_3bit_double(p3(el->center));
        m.write_3bit_double(p3(el->major_axis));
        m.write_3bit_double(p3(el->normal));
        m.write_bit_double(el->minor_axis_ratio);
        m.write_bit_double(el->start_parameter);
        m.write_bit_double(el->end_parameter);
    } else if (const Ray* r = entity.get_if<Ray>()) {
        start(tc::kRay);
        m.write_3bit_double(p3(r->base_point));
        m.write_3bit_double(p3(r->direction));
    } else if (const XLine* x = entity.get_if<XLine>()) {
        start(tc::kXLine);
        m.write_3bit_double(p3(x->base_point));
        m.write_3bit_double(p3(x->direction));
    } else if (const Solid* s = entity.get_if<Solid>()) {
        start(s->is_trace ? tc::kTrace : tc::kSolid);
        m.write_bit_thickness(s->thickness);
        m.write_bit_double(s->first_corner.z);
        for (const Vector3* v : {&s->first_corner, &s->second_corner, &s->third_corner, &s->fourth_corner})
            m.write_2raw_double(v->x, v->y);
        m.write_bit_extrusion(p3(s->normal));
    } else if (const Face3D* f = entity.get_if<Face3D>()) {
        start(tc::kFace3d);
        const Vector3* corners[] = {&f->first_corner, &f->second_corner, &f->third_corner, &f->fourth_corner};
        if (version <= DwgVersion::AC12) {
            for (const Vector3* v : corners) m.write_3bit_double(p3(*v));
            m.write_bit_short(f->invisible_edges);
        } else {
            m.write_bit(f->invisible_edges == 0);
            bool flat = true;
            for (const Vector3* v : corners) flat = flat && v->z == 0.0;
            m.write_bit(flat);
            m.write_raw_double(f->first_corner.x);
            m.write_raw_double(f->first_corner.y);
            if (!flat) m.write_raw_double(f->first_corner.z);
            for (int i = 1; i < 4; ++i) {
                m.write_bit_double_with_default(corners[i]->x, corners[i - 1]->x);
                m.write_bit_double_with_default(corners[i]->y, corners[i - 1]->y);
                m.write_bit_double_with_default(corners[i]->z, corners[i - 1]->z);
            }
            if (f->invisible_edges != 0) m.write_bit_short(f->invisible_edges);
        }
    } else if (const Shape* sh = entity.get_if<Shape>()) {
        start(tc::kShape);
        m.write_3bit_double(p3(sh->insertion_point));
        m.write_bit_double(sh->size);
        m.write_bit_double(sh->rotation);
        m.write_bit_double(sh->relative_x_scale);
        m.write_bit_double(sh->oblique_angle);
        m.write_bit_double(sh->thickness);
        m.write_bit_short(sh->shape_number);
        m.write_3bit_double(p3(sh->normal));
        merged.handles().write_handle(5, sh->style_handle.value_or(Handle{}).value);
    } else if (entity.get_if<Seqend>()) {
        start(tc::kSeqend);
    } else if (const RasterImage* im = entity.get_if<RasterImage>()) {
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
        return {};
    }
    return register_object(entity.handle());
}

}  // namespace plotwerk::io::dwg
