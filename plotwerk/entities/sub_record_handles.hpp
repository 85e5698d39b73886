#pragma once
// The handles of the records an entity is written with besides its own:
// an insert's attributes and its SEQEND, the vertices and the SEQEND of
// every heavy polyline kind, a polyface mesh's faces; and the extended
// data those records keep. The model keeps these as read (a record read
// without one takes a new one when written), so every count of the
// handles in use must take them in.

#include <type_traits>

#include "plotwerk/entities/entity.hpp"

namespace plotwerk {

namespace detail {

template <typename R, typename E>
auto* sub_record_kind(E& e) {
    if constexpr (std::is_const_v<E>) return e.template get_if<R>();
    else return e.template get_if_mut<R>();
}

}  // namespace detail

// The SEQEND record of an entity written with one (an insert, a heavy
// polyline kind); null for another kind.
template <typename E>
    requires std::is_same_v<std::remove_const_t<E>, EntityType>
auto* seqend_record(E& e) {
    using R = std::conditional_t<std::is_const_v<E>, const SeqendRecord, SeqendRecord>;
    R* out = nullptr;
    if (auto* i = detail::sub_record_kind<Insert>(e)) out = &i->seqend;
    else if (auto* p = detail::sub_record_kind<Polyline3D>(e)) out = &p->seqend;
    else if (auto* m = detail::sub_record_kind<PolyfaceMesh>(e)) out = &m->seqend;
    else if (auto* p2 = detail::sub_record_kind<Polyline2D>(e)) out = &p2->seqend;
    else if (auto* g = detail::sub_record_kind<PolygonMesh>(e)) out = &g->seqend;
    return out;
}

// The handle of the SEQEND the entity keeps, where it keeps one: its
// address among those for_each_sub_record_handle gives.
inline const Handle* kept_seqend_handle(const EntityType& e) {
    const SeqendRecord* s = seqend_record(e);
    return s && s->handle ? &*s->handle : nullptr;
}

// Calls `f` with each kept sub-record handle of the entity, null ones
// included, in the order the records are written: a `const Handle&` of a
// const entity, a `Handle&` that `f` may change of another.
template <typename E, typename F>
    requires std::is_same_v<std::remove_const_t<E>, EntityType>
void for_each_sub_record_handle(E& e, F&& f) {
    if (auto* i = detail::sub_record_kind<Insert>(e)) {
        for (auto& a : i->attributes) f(a.common.handle);
    } else if (auto* p = detail::sub_record_kind<Polyline3D>(e)) {
        for (auto& v : p->vertices) f(v.record.handle);
    } else if (auto* m = detail::sub_record_kind<PolyfaceMesh>(e)) {
        for (auto& v : m->vertices) f(v.common.handle);
        for (auto& face : m->faces) f(face.common.handle);
    } else if (auto* p2 = detail::sub_record_kind<Polyline2D>(e)) {
        for (auto& v : p2->vertices) f(v.record.handle);
    } else if (auto* g = detail::sub_record_kind<PolygonMesh>(e)) {
        for (auto& v : g->vertices) f(v.record.handle);
    }
    if (auto* s = seqend_record(e); s && s->handle) f(*s->handle);
}

// Calls `f` with the handle and the extended data of each record the
// entity is written with that keeps extended data of its own (an insert's
// attributes, the vertices of every heavy polyline kind, a polyface mesh's
// faces, the SEQEND whose handle the model keeps), in the order the records
// are written.
template <typename E, typename F>
    requires std::is_same_v<std::remove_const_t<E>, EntityType>
void for_each_sub_record_xdata(E& e, F&& f) {
    if (auto* i = detail::sub_record_kind<Insert>(e)) {
        for (auto& a : i->attributes) f(a.common.handle, a.common.xdata);
    } else if (auto* p = detail::sub_record_kind<Polyline3D>(e)) {
        for (auto& v : p->vertices) f(v.record.handle, v.record.xdata);
    } else if (auto* m = detail::sub_record_kind<PolyfaceMesh>(e)) {
        for (auto& v : m->vertices) f(v.common.handle, v.common.xdata);
        for (auto& face : m->faces) f(face.common.handle, face.common.xdata);
    } else if (auto* p2 = detail::sub_record_kind<Polyline2D>(e)) {
        for (auto& v : p2->vertices) f(v.record.handle, v.record.xdata);
    } else if (auto* g = detail::sub_record_kind<PolygonMesh>(e)) {
        for (auto& v : g->vertices) f(v.record.handle, v.record.xdata);
    }
    if (auto* s = seqend_record(e); s && s->handle) f(*s->handle, s->xdata);
}

// Whether the entity is written with a SEQEND whose handle the model does
// not keep (it takes a new one then): an insert's with attributes, a heavy
// polyline's when none was read. A 2D polyline written in the light-weight
// form has none; the caller tells.
inline bool writes_seqend_without_kept_handle(const EntityType& e) {
    const SeqendRecord* s = seqend_record(e);
    if (const Insert* i = e.get_if<Insert>(); i && i->attributes.empty()) return false;
    return s && !s->handle;
}

// Gives the entity a new handle: the record it was read with goes (it
// holds the old one), and the records written with it that name it as
// their owner (an insert's attributes, a polyface mesh's vertices and
// faces) name it again.
inline void renumber_entity(EntityType& e, Handle fresh) {
    const Handle old = e.handle();
    EntityCommon& common = e.common_mut();
    common.handle = fresh;
    common.raw_record.reset();
    auto member = [&](EntityCommon& c) {
        if (c.owner_handle == old) c.owner_handle = fresh;
    };
    if (Insert* insert = e.get_if_mut<Insert>())
        for (AttributeEntity& a : insert->attributes) member(a.common);
    if (PolyfaceMesh* mesh = e.get_if_mut<PolyfaceMesh>()) {
        for (PolyfaceVertex& v : mesh->vertices) member(v.common);
        for (PolyfaceFace& f : mesh->faces) member(f.common);
    }
}

}  // namespace plotwerk
