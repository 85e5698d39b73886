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

// The handle of the SEQEND the entity keeps, where it keeps one: its
// address among those for_each_sub_record_handle gives.
inline const Handle* kept_seqend_handle(const EntityType& e) {
    const std::optional<Handle>* kept = nullptr;
    if (const Insert* i = e.get_if<Insert>()) kept = &i->seqend_handle;
    else if (const Polyline3D* p = e.get_if<Polyline3D>()) kept = &p->seqend_handle;
    else if (const PolyfaceMesh* m = e.get_if<PolyfaceMesh>()) kept = &m->seqend_handle;
    else if (const Polyline2D* p2 = e.get_if<Polyline2D>()) kept = &p2->seqend_handle;
    else if (const PolygonMesh* g = e.get_if<PolygonMesh>()) kept = &g->seqend_handle;
    return kept && *kept ? &**kept : nullptr;
}

// Calls `f` with each kept sub-record handle of the entity, null ones
// included, in the order the records are written: a `const Handle&` of a
// const entity, a `Handle&` that `f` may change of another.
template <typename E, typename F>
    requires std::is_same_v<std::remove_const_t<E>, EntityType>
void for_each_sub_record_handle(E& e, F&& f) {
    if (auto* i = detail::sub_record_kind<Insert>(e)) {
        for (auto& a : i->attributes) f(a.common.handle);
        if (i->seqend_handle) f(*i->seqend_handle);
    } else if (auto* p = detail::sub_record_kind<Polyline3D>(e)) {
        for (auto& v : p->vertices) f(v.handle);
        if (p->seqend_handle) f(*p->seqend_handle);
    } else if (auto* m = detail::sub_record_kind<PolyfaceMesh>(e)) {
        for (auto& v : m->vertices) f(v.common.handle);
        for (auto& face : m->faces) f(face.common.handle);
        if (m->seqend_handle) f(*m->seqend_handle);
    } else if (auto* p2 = detail::sub_record_kind<Polyline2D>(e)) {
        for (auto& v : p2->vertices) f(v.handle);
        if (p2->seqend_handle) f(*p2->seqend_handle);
    } else if (auto* g = detail::sub_record_kind<PolygonMesh>(e)) {
        for (auto& v : g->vertices) f(v.handle);
        if (g->seqend_handle) f(*g->seqend_handle);
    }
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
        if (i->seqend_handle) f(*i->seqend_handle, i->seqend_xdata);
    } else if (auto* p = detail::sub_record_kind<Polyline3D>(e)) {
        for (auto& v : p->vertices) f(v.handle, v.xdata);
        if (p->seqend_handle) f(*p->seqend_handle, p->seqend_xdata);
    } else if (auto* m = detail::sub_record_kind<PolyfaceMesh>(e)) {
        for (auto& v : m->vertices) f(v.common.handle, v.common.xdata);
        for (auto& face : m->faces) f(face.common.handle, face.common.xdata);
        if (m->seqend_handle) f(*m->seqend_handle, m->seqend_xdata);
    } else if (auto* p2 = detail::sub_record_kind<Polyline2D>(e)) {
        for (auto& v : p2->vertices) f(v.handle, v.xdata);
        if (p2->seqend_handle) f(*p2->seqend_handle, p2->seqend_xdata);
    } else if (auto* g = detail::sub_record_kind<PolygonMesh>(e)) {
        for (auto& v : g->vertices) f(v.handle, v.xdata);
        if (g->seqend_handle) f(*g->seqend_handle, g->seqend_xdata);
    }
}

// Whether the entity is written with a SEQEND whose handle the model does
// not keep (it takes a new one then): an insert's with attributes, a heavy
// polyline's when none was read. A 2D polyline written in the light-weight
// form has none; the caller tells.
inline bool writes_seqend_without_kept_handle(const EntityType& e) {
    if (const Insert* i = e.get_if<Insert>()) return !i->attributes.empty() && !i->seqend_handle;
    if (const Polyline3D* p = e.get_if<Polyline3D>()) return !p->seqend_handle;
    if (const PolyfaceMesh* m = e.get_if<PolyfaceMesh>()) return !m->seqend_handle;
    if (const Polyline2D* p2 = e.get_if<Polyline2D>()) return !p2->seqend_handle;
    if (const PolygonMesh* g = e.get_if<PolygonMesh>()) return !g->seqend_handle;
    return false;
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
