#pragma once
// The records a polyline or an insert is written with besides its own: a
// VERTEX (the vertex's handle, layer, fields and extended data, one shape
// for every polyline kind) and a SEQEND (its handle and extended data, one
// shape for every polyline kind and the insert); and their common data as
// written, made from the owner's where the record keeps none of its own.
// The readers, both writers and the passes share these, so that what a
// record keeps is what is written again.

#include <memory>
#include <optional>
#include <string_view>

#include "plotwerk/entities/common.hpp"

namespace plotwerk {

// The common fields of a VERTEX record besides its handle, layer and
// extended data.
struct VertexFields {
    InternedName linetype{};  // empty: by layer
    double linetype_scale = 1.0;
    Color color = Color::by_layer();
    LineWeight line_weight = LineWeight::by_layer();
    Transparency transparency = Transparency::by_layer();
    bool invisible = false;
    friend bool operator==(const VertexFields&, const VertexFields&) = default;
};

// A vertex's fields where it has some of its own. Held in a block
// allocated only then: the many vertices that stand as their polyline does
// cost a pointer.
class OwnVertexFields {
public:
    OwnVertexFields() = default;
    explicit OwnVertexFields(const VertexFields& f) : p_(std::make_unique<VertexFields>(f)) {}
    OwnVertexFields(const OwnVertexFields& o) : p_(o.p_ ? std::make_unique<VertexFields>(*o.p_) : nullptr) {}
    OwnVertexFields(OwnVertexFields&&) noexcept = default;
    OwnVertexFields& operator=(const OwnVertexFields& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<VertexFields>(*o.p_) : nullptr;
        return *this;
    }
    OwnVertexFields& operator=(OwnVertexFields&&) noexcept = default;
    ~OwnVertexFields() = default;

    // The vertex's own fields; none where it has none.
    const VertexFields* get() const noexcept { return p_.get(); }
    friend bool operator==(const OwnVertexFields& a, const OwnVertexFields& b) {
        return a.p_ == b.p_ || (a.p_ && b.p_ && *a.p_ == *b.p_);
    }

private:
    std::unique_ptr<VertexFields> p_;
};

// What a VERTEX record keeps of its own, for every polyline kind whose
// vertices are records (2D, 3D, polygon mesh).
struct VertexRecord {
    Handle handle{};       // 0 takes a new one when written
    InternedName layer{};  // empty: the polyline's
    OwnVertexFields own;   // none: those the polyline gives its vertices
    EntityExtendedData xdata;
    friend bool operator==(const VertexRecord&, const VertexRecord&) = default;
};

// What the closing SEQEND record of a polyline or an insert keeps.
struct SeqendRecord {
    std::optional<Handle> handle;  // as read; none takes a new one when written
    EntityExtendedData xdata;
    friend bool operator==(const SeqendRecord&, const SeqendRecord&) = default;
};

// The common data of a record that keeps none of its own: its handle, the
// owner, the owner's layer and colour, line type by layer, the rest as a
// new entity's.
EntityCommon owned_record_common(const EntityCommon& owner, Handle handle);

// A record's VertexFields as its common data holds them (a line type by
// layer, however spelt, as none).
VertexFields vertex_fields_of(const EntityCommon& c);

// The record a vertex read with these keeps: its layer and fields only
// where they are not those its polyline gives its vertices (the polyline's
// layer and colour, the rest by layer, scale 1, visible).
VertexRecord vertex_record_of(Handle handle, const InternedName& layer, const VertexFields& fields,
                              EntityExtendedData xdata, const EntityCommon& polyline);
// The same of a record read whole.
VertexRecord vertex_record_of(EntityCommon&& read, const EntityCommon& polyline);

// The layer a vertex stands on.
inline std::string_view vertex_layer(const VertexRecord& v, const EntityCommon& polyline) noexcept {
    return v.layer.empty() ? std::string_view(polyline.layer) : std::string_view(v.layer);
}

// A vertex's common data as written, on `handle`: the polyline as owner,
// the vertex's layer, its own fields (else those the polyline gives) and
// its extended data; those the polyline gives for a vertex that keeps no
// record (null).
EntityCommon vertex_record_common(const EntityCommon& polyline, Handle handle, const VertexRecord* vertex);

}  // namespace plotwerk
