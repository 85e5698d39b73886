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

EntityCommon owned_record_common(const EntityCommon& owner, Handle handle, std::string_view layer) {
    EntityCommon c = owned_record_common(owner, handle);
    // Most vertices stand on their owner's layer: that name is interned already.
    if (c.layer != layer) c.layer = InternedName(layer);
    return c;
}

VertexFields vertex_fields_of(const EntityCommon& c) {
    const std::string_view linetype = c.linetype;
    const bool by_layer = support::text::equals_ignore_ascii_case(linetype, "ByLayer");
    return {by_layer ? InternedName{} : c.linetype, c.linetype_scale, c.color, c.line_weight, c.transparency,
            c.invisible};
}

OwnVertexFields own_vertex_fields(const VertexFields& read, const EntityCommon& polyline) {
    VertexFields given;
    given.color = polyline.color;
    return read == given ? OwnVertexFields{} : OwnVertexFields(read);
}

EntityCommon vertex_record_common(const EntityCommon& polyline, Handle handle, std::string_view layer,
                                  const OwnVertexFields& own, const EntityExtendedData* xdata) {
    EntityCommon c = owned_record_common(polyline, handle, layer);
    if (const VertexFields* f = own.get()) {
        if (!f->linetype.empty()) c.linetype = f->linetype;
        c.linetype_scale = f->linetype_scale;
        c.color = f->color;
        c.line_weight = f->line_weight;
        c.transparency = f->transparency;
        c.invisible = f->invisible;
    }
    if (xdata) c.xdata.share(*xdata);
    return c;
}

}  // namespace plotwerk
