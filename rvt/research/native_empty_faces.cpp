/*
 * Recognises faces that are stored without any trimming: plane faces with no loops, regions or
 * fillings that no connected edge names. build_index goes through the graph's edges and loops
 * once, and qualified_empty_face then tests single faces against that index, which must come from
 * the same graph. Links that can't be resolved are kept as failures and count against a face,
 * never for it.
 */
#include "rvt/research/native_empty_faces.hpp"

#include <cmath>
#include <set>

#include "rvt/research/native_metadata.hpp"

namespace rvt::research::native_empty_faces {

namespace {

bool is_u64(const Fv& v, std::uint64_t n) {
    const auto* p = v.as_u64();
    return p && *p == n;
}

// The entries of a link field: a list's entries, or the value itself.
template <class F>
void for_each_entry(const Fv& value, F&& f) {
    if (const auto* l = value.as_list()) {
        for (const auto& e : *l) f(e);
    } else {
        f(value);
    }
}

// Two entries, both pointer objects with the unsigned token 0.
bool two_null_links(const Fv* value) {
    // A missing field is not a pair of null links, so an edge without it doesn't count as
    // isolated.
    const auto* l = value ? value->as_list() : nullptr;
    if (!l || l->size() != 2) return false;
    for (const auto& e : *l)
        if (!e.as_obj() || !is_u64(e["pointer_token"], 0)) return false;
    return true;
}

}  // namespace

// The id must be stored as -1; a missing or unreadable one gives false.
bool is_minus_one_id(const Fv* value) {
    if (!value) return false;
    const auto id = native_metadata::identifier(*value);
    return id && *id == -1;
}

bool is_null_pointer(const Fv* value) {
    if (!value || !value->as_obj()) return false;
    const Fv* token = value->get("pointer_token");
    return token && is_u64(*token, 0);
}

// Both sides must have a positive length: corners (0,0) and (2,1) pass, while (0,0) and (0,1) fail
// for want of width.
bool ordered_finite_envelope(const Fv& value) {
    if (!value.as_obj()) return false;
    const Fv* envelope = value.get("m_Envelope");
    if (!envelope || !envelope->as_obj()) return false;
    const Fv* corners = envelope->get("m_corners");
    const auto* l = corners ? corners->as_list() : nullptr;
    if (!l || l->size() != 2) return false;
    double c[2][2];
    for (int i = 0; i < 2; ++i) {
        const auto* corner = (*l)[i].as_list();
        if (!corner || corner->size() != 2) return false;
        const auto values = graph_value::collect_f64(*corner);
        if (!values) return false;
        for (int j = 0; j < 2; ++j) {
            if (!std::isfinite((*values)[j])) return false;
            c[i][j] = (*values)[j];
        }
    }
    return c[1][0] > c[0][0] && c[1][1] > c[0][1];
}

EmptyTrimIndex build_index(const ObjectGraph& graph, native_saved_mesh::PointerIndex pointers) {
    EmptyTrimIndex index;
    // Indexes of the objects that some edge or loop links to. The first loop must finish before
    // the second reads them, because a later object can link to an earlier edge.
    std::set<std::uint64_t> linked;
    for (std::size_t i = 0; i < graph.objects.size(); ++i) {
        const auto& o = graph.objects[i];
        if ((o.class_name != "Edge" && o.class_name != "EdgeLoop" && o.class_name != "EdgeLoopWithChainEnvelopes") ||
            !o.value.as_obj())
            continue;
        for (const char* field : {"m_next", "m_prev"}) {
            const Fv* links = o.value.get(field);
            if (!links) continue;
            for_each_entry(*links, [&](const Fv& link) {
                // No result is a failure, an empty one is a null link, and otherwise it holds the
                // target's index.
                const auto t = pointers.resolve(i, link);
                if (!t)
                    index.loop_link_failure = true;
                else if (*t)
                    linked.insert(**t);
            });
        }
    }
    for (std::size_t i = 0; i < graph.objects.size(); ++i) {
        const auto& o = graph.objects[i];
        if (o.class_name != "Edge" || !o.value.as_obj()) continue;
        const Fv* faces = o.value.get("m_pFace");
        if (!faces) continue;
        const auto* l = faces->as_list();
        if (!l || l->size() != 2) {
            // Without a list of two it is unknown which faces this edge names, so the failure is
            // held against the whole graph.
            index.edge_face_failure = true;
            continue;
        }
        // An edge is isolated when it links to nothing and nothing links to it.
        const bool isolated = two_null_links(o.value.get("m_next")) && two_null_links(o.value.get("m_prev")) &&
                              !linked.contains(i);
        for (const auto& f : *l) {
            const auto t = pointers.resolve(i, f);
            if (!t) {
                index.edge_face_failure = true;
                continue;
            }
            if (!*t) continue;
            // The entry is created as false even for an isolated edge, which records that the face
            // was named. One connected edge makes it true, and it never goes back.
            auto& named = index.faces[**t];
            if (!isolated) named = true;
        }
    }
    return index;
}

bool qualified_empty_face(const ObjectGraph& graph, native_saved_mesh::PointerIndex pointers, const EmptyTrimIndex& index,
                          std::uint64_t face) {
    if (face >= graph.objects.size()) return false;
    const auto& o = graph.objects[face];
    if (o.class_name != "Face" || !o.value.as_obj()) return false;
    const Fv& v = o.value;
    // Both flag values are compared whole, so a single differing bit rules the face out.
    if (!is_u64(v["m_GInfo"]["m_flags"], 33284) || !is_u64(v["m_faceFlags_v9"], 6)) return false;
    const auto* regions = v["m_faceRegions"].as_list();
    if (!regions || !regions->empty()) return false;
    if (!is_minus_one_id(v.get("m_renderStyleId"))) return false;
    if (!is_null_pointer(v.get("m_pFirstLoop")) || !is_null_pointer(v.get("m_pGFilling")) ||
        !is_null_pointer(v.get("m_oBackgroundFilling")))
        return false;
    if (index.edge_face_failure) return false;
    // A face no edge names passes even after a link failure. One named by isolated edges alone
    // passes only without such a failure, since an unresolved link might have led to one of those
    // edges. One named by a connected edge fails.
    if (const auto it = index.faces.find(face); it != index.faces.end() && (index.loop_link_failure || it->second))
        return false;
    const auto surface = pointers.resolve(face, v["m_pSurf"]);
    // A null surface pointer fails just as an unresolved one does.
    if (!surface || !*surface) return false;
    const auto& s = graph.objects[**surface];
    return s.class_name == "Plane" && ordered_finite_envelope(s.value);
}

}  // namespace rvt::research::native_empty_faces
