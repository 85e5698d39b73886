/*
 * Reduces a vertex's common data to the small record its polyline keeps, and expands that record
 * into full common data for writing. Both directions rest on one baseline: the polyline's layer
 * and colour, the rest by default. vertex_record_of drops what matches it, and
 * vertex_record_common fills it in again, so a change to the baseline on one side needs the same
 * change on the other.
 */
#include "plotwerk/entities/vertex_records.hpp"

#include "support/text.hpp"

namespace plotwerk {

EntityCommon owned_record_common(const EntityCommon& owner, Handle handle) {
    EntityCommon c;
    c.handle = handle;
    c.owner_handle = owner.handle;
    c.layer = owner.layer;
    c.color = owner.color;
    // Once: a writer makes one for every vertex.
    static const InternedName by_layer("ByLayer");
    c.linetype = by_layer;
    return c;
}

VertexFields vertex_fields_of(const EntityCommon& c) {
    const std::string_view linetype = c.linetype;
    // BYLAYER and bylayer both become the empty name, which is what the default VertexFields holds
    // and is compared with.
    const bool by_layer = support::text::equals_ignore_ascii_case(linetype, "ByLayer");
    return {by_layer ? InternedName{} : c.linetype, c.linetype_scale, c.color, c.line_weight, c.transparency,
            c.invisible};
}

VertexRecord vertex_record_of(Handle handle, const InternedName& layer, const VertexFields& fields,
                              EntityExtendedData xdata, const EntityCommon& polyline) {
    VertexRecord v;
    v.handle = handle;
    if (layer != polyline.layer) v.layer = layer;
    // On a red polyline a red vertex with defaults elsewhere matches this and allocates nothing. A
    // by-layer vertex there differs, so all six fields are stored, not the colour alone.
    VertexFields given;
    given.color = polyline.color;
    if (fields != given) v.own = OwnVertexFields(fields);
    v.xdata = std::move(xdata);
    return v;
}

VertexRecord vertex_record_of(EntityCommon&& read, const EntityCommon& polyline) {
    return vertex_record_of(read.handle, read.layer, vertex_fields_of(read), std::move(read.xdata), polyline);
}

EntityCommon vertex_record_common(const EntityCommon& polyline, Handle handle, const VertexRecord* vertex) {
    EntityCommon c = owned_record_common(polyline, handle);
    if (!vertex) return c;
    // Most vertices stand on their owner's layer: that name is interned already.
    if (!vertex->layer.empty()) c.layer = vertex->layer;
    if (const VertexFields* f = vertex->own.get()) {
        if (!f->linetype.empty()) c.linetype = f->linetype;
        c.linetype_scale = f->linetype_scale;
        c.color = f->color;
        c.line_weight = f->line_weight;
        c.transparency = f->transparency;
        c.invisible = f->invisible;
    }
    c.xdata.share(vertex->xdata);
    return c;
}

}  // namespace plotwerk
