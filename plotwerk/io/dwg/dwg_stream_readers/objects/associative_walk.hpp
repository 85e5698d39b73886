#pragma once
// The parts of the associative network's records that read and write
// alike (actions, dependencies, action parameters and the simpler bodies):
// one walk per part over the two directions of record_walk.hpp. Parts
// whose reading is tolerant in ways of its own (sub-entity ids, edge
// curves, modeler bodies, surfaces, annotations, constraint groups,
// dimension associations) stay with each direction; a walk then covers
// what comes after them.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/typed_fields.hpp"
#include "plotwerk/io/dwg/record_walk.hpp"
#include "plotwerk/objects/associative.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg::associative_walk {

using namespace record_walk;
namespace model = plotwerk::objects;

// Handle reference codes.
inline constexpr std::uint8_t kHardOwner = 3;
inline constexpr std::uint8_t kSoftPointer = 4;
inline constexpr std::uint8_t kHardPointer = 5;

// What follows a value's group code.
enum class EvalSlot : std::uint8_t { None, Handle, Text, Short, Long, Double, Byte };

inline EvalSlot eval_slot(std::int16_t code) {
    auto in = [code](int lo, int hi) { return code >= lo && code <= hi; };
    if (code == 0 || code == 256) return EvalSlot::None;
    if (code < 0 || code == 5 || code == 105 || in(320, 369) || in(390, 399)) return EvalSlot::Handle;
    if (in(1, 9) || in(100, 102) || in(300, 309) || in(410, 419) || in(430, 439) || in(470, 479) || code == 999 ||
        in(1000, 1009))
        return EvalSlot::Text;
    if (code == 1070) return EvalSlot::Short;
    if (code == 1071) return EvalSlot::Long;
    // Points travel elsewhere: nothing follows their codes.
    if (in(10, 37) || in(110, 139) || in(210, 269) || in(1010, 1039) || in(1043, 1069)) return EvalSlot::None;
    if (in(38, 59) || in(140, 149) || in(460, 469) || in(1040, 1042)) return EvalSlot::Double;
    if (in(60, 79) || in(170, 179) || in(270, 279) || in(370, 389) || in(400, 409)) return EvalSlot::Short;
    if (in(80, 99) || in(420, 429) || in(440, 459)) return EvalSlot::Long;
    if (in(280, 289)) return EvalSlot::Byte;
    return EvalSlot::None;
}

// A value after its group code, of the type the code gives (the writer
// writes that type's zero for a value of another).
template <typename Io>
void eval(Io& io, model::AssocEvalValue& value, std::int16_t& code) {
    io.bs(code);
    auto as = [&]<typename T>(T zero) -> T& {
        if (!std::holds_alternative<T>(value)) value = zero;
        return std::get<T>(value);
    };
    switch (eval_slot(code)) {
    case EvalSlot::None: break;
    case EvalSlot::Handle: io.h(as(Handle{}), kHardPointer); break;
    case EvalSlot::Text: io.t(as(std::string())); break;
    case EvalSlot::Short: io.bs(as(std::int16_t{0})); break;
    case EvalSlot::Long: io.bl(as(std::int32_t{0})); break;
    case EvalSlot::Double: io.bd(as(0.0)); break;
    case EvalSlot::Byte: io.rc(as(std::uint8_t{0})); break;
    }
}

// `n` entries of a list; the reader ends the list with the entry during
// which the record's first problem was met, since every later entry would
// only hold zeros.
template <typename Io, typename T, typename F>
void entries(Io& io, std::vector<T>& list, std::int32_t n, F&& item) {
    if constexpr (Io::kReads) {
        list.clear();
        for (std::int32_t i = 0; i < n; ++i) {
            item(list.emplace_back());
            if (io.r.has_error()) break;
        }
    } else {
        for (T& e : list) item(e);
    }
}

// A list after its bit long count.
template <typename Io, typename T, typename F>
void listed(Io& io, std::vector<T>& list, F&& item) {
    auto n = support::saturating_cast<std::int32_t>(list.size());
    io.count(n);
    entries(io, list, n, item);
}

template <typename Io>
void handle_list(Io& io, std::vector<Handle>& list, std::uint8_t code) {
    listed(io, list, [&](Handle& h) { io.h(h, code); });
}

template <typename Io>
void matrix(Io& io, model::AssocMatrix& m) {
    for (double& v : m) io.bd(v);
}

// A bit long long, which only these records carry.
template <typename Io>
void bll(Io& io, std::uint64_t& v) {
    if constexpr (Io::kReads) v = io.r.main().read_bit_long_long();
    else io.w.main().write_bit_long_long(v);
}

// The numbers both sub-entity managers end with: the reader takes a BL
// whenever at least two bits are left.
template <typename Io>
void open_values(Io& io, std::vector<std::int32_t>& values) {
    if constexpr (Io::kReads) {
        values.clear();
        while (!io.r.has_error() && io.room(2)) io.bl(values.emplace_back());
    } else {
        for (std::int32_t& v : values) io.bl(v);
    }
}

template <typename Io>
void value_params(Io& io, std::vector<model::AssocValueParam>& params, std::int32_t n) {
    entries(io, params, n, [&](model::AssocValueParam& p) {
        fields(io, p.value_a, p.name, p.value_b);
        listed(io, p.variables, [&](model::AssocValueParamVariable& v) {
            eval(io, v.value, v.code);
            io.h(v.handle, kSoftPointer);
        });
        io.h(p.handle, kSoftPointer);
    });
}

template <typename Io>
void walk(Io& io, std::vector<model::AssocReference>& references) {
    listed(io, references, [&](model::AssocReference& r) {
        io.b(r.owned);
        io.h(r.handle, r.owned ? kHardOwner : kSoftPointer);
    });
}

// An action; from version 2 on with its owned handles and value
// parameters, each list behind a short the reader passes over.
template <typename Io>
void walk(Io& io, model::AssocAction& a) {
    fields(io, a.version, a.value_a);
    io.h(a.owner_ref, kSoftPointer);
    io.h(a.owned_body, kHardOwner);
    fields(io, a.value_b, a.value_c);
    walk(io, a.references);
    if (a.version < 2) return;
    std::int16_t unused = 0;
    io.bs(unused);
    handle_list(io, a.owned_handles, kHardOwner);
    io.bs(unused);
    auto n = support::saturating_cast<std::int32_t>(a.value_params.size());
    io.count(n);
    value_params(io, a.value_params, n);
}

// Only drawings before AC1027 carry this part.
template <typename Io>
void walk(Io& io, model::AssocParamBasedActionBody& p) {
    if (io.dxf >= DxfVersion::AC1027) return;
    fields(io, p.value_a, p.value_b);
    handle_list(io, p.handles, kSoftPointer);
    field(io, p.value_c);
    auto n = support::saturating_cast<std::int32_t>(p.value_params.size());
    io.count(n);
    if (n == 0) {
        io.bl(p.value_d);
        io.h(p.handle, kHardPointer);
    }
    value_params(io, p.value_params, n);
}

template <typename Io>
void walk(Io& io, model::AssocDependency& d) {
    fields(io, d.version, d.value_a, d.flag_a, d.flag_b, d.flag_c, d.flag_d, d.value_b);
    io.h(d.handle_a, kSoftPointer);
    bool named = d.name.has_value();
    io.b(named);
    if (named) io.t(d.name);
    handles(io, kSoftPointer, d.handle_b, d.handle_c);
    io.h(d.handle_d, kHardOwner);
    io.bl(d.value_c);
}

template <typename Io>
void walk(Io& io, model::AssocNetwork& n) {
    walk(io, n.action);
    fields(io, n.version, n.value_a);
    walk(io, n.references);
    handle_list(io, n.handles, kSoftPointer);
}

// A variable; older records end before their handle and value pairs.
template <typename Io>
void walk(Io& io, model::AssocVariable& v) {
    walk(io, v.action);
    fields(io, v.value_a, v.text_a, v.text_b, v.text_c, v.text_d);
    eval(io, v.value.value, v.value.code);
    io.b(v.flag_a);
    if (v.flag_a) io.t(v.text_e);
    io.b(v.flag_b);
    if (!io.room(2)) return;
    listed(io, v.pairs, [&](model::AssocHandleValue& p) {
        io.h(p.handle, kHardOwner);
        io.bl(p.value);
    });
}

template <typename Io>
void walk(Io& io, model::AssocValueDependency& d) {
    walk(io, d.dependency);
    fields(io, d.value_a, d.text);
    eval(io, d.value.value, d.value.code);
}

// A geometry dependency up to its sub-entity id.
template <typename Io>
void walk(Io& io, model::AssocGeomDependency& d) {
    walk(io, d.dependency);
    fields(io, d.version, d.flag_a);
}

template <typename Io>
void walk(Io& io, model::AssocPersSubentManager& p) {
    for (std::int32_t* v : {&p.value_a, &p.value_b, &p.value_c, &p.value_d}) io.bl(*v);
    open_values(io, p.values);
    io.b(p.flag_a);
}

template <typename Io>
void walk(Io& io, model::PersSubentManager& p) {
    for (std::int32_t* v : {&p.value_a, &p.value_b, &p.value_c, &p.value_d, &p.value_e}) io.bl(*v);
    open_values(io, p.values);
}

// ---- action parameters ----

template <typename Io>
void walk(Io& io, model::AssocActionParam& p) {
    io.bs(p.version);
    if (io.dxf >= DxfVersion::AC1027) io.bl(p.value_a);
    io.t(p.name);
}

template <typename Io>
void walk(Io& io, model::AssocSingleDependencyActionParam& p) {
    walk(io, p.param);
    field(io, p.value_a);
    io.h(p.dependency, kSoftPointer);
    field(io, p.value_b);
}

// The point-reference kinds carry the child part, the others never do.
template <typename Io>
void walk(Io& io, model::AssocCompoundActionParam& p, bool with_child) {
    walk(io, p.param);
    fields(io, p.version_a, p.version_b);
    handle_list(io, p.handles, kSoftPointer);
    if (!with_child) return;
    if (!p.child) p.child.emplace();
    model::AssocChildParameter& c = *p.child;
    fields(io, c.version, c.value_a);
    io.h(c.handle_a, kHardOwner);
    if (c.value_a == 0) return;
    io.h(c.handle_b, kHardOwner);
    io.bl(c.value_b);
    io.h(c.handle_c, kHardOwner);
}

template <typename Io>
void walk(Io& io, model::AssocOsnapPointRefActionParam& p) {
    walk(io, p.compound, true);
    fields(io, p.value_a, p.value_b, p.value_c);
}

template <typename Io>
void walk(Io& io, model::AssocPathActionParam& p) {
    walk(io, p.compound, false);
    field(io, p.value_a);
}

// The parameters that are a single-dependency parameter with fields of
// their own after it.
template <typename Io, typename... T>
void after_dependency(Io& io, model::AssocSingleDependencyActionParam& param, T&... own) {
    walk(io, param);
    fields(io, own...);
}

template <typename Io>
void walk(Io& io, model::AssocVertexActionParam& p) { after_dependency(io, p.param, p.point); }
template <typename Io>
void walk(Io& io, model::AssocFaceActionParam& p) { after_dependency(io, p.param, p.value_a); }
template <typename Io>
void walk(Io& io, model::AssocViewObjectActionParam& p) { after_dependency(io, p.param, p.value_a); }
template <typename Io>
void walk(Io& io, model::AssocViewLabelActionParam& p) {
    after_dependency(io, p.param, p.value_a, p.value_b, p.point, p.value_c);
}
template <typename Io>
void walk(Io& io, model::AssocViewRepHatchActionParam& p) {
    after_dependency(io, p.param, p.value_a, p.point, p.value_b, p.value_c);
}

template <typename Io>
void walk(Io& io, model::AssocViewRepHatchManager& p) {
    walk(io, p.compound, false);
    io.bs(p.value_a);
    listed(io, p.entries, [&](model::AssocViewRepHatchEntry& e) {
        bll(io, e.value_a);
        bll(io, e.value_b);
        io.bl(e.value_c);
        io.h(e.handle, kSoftPointer);
    });
}

// ---- action bodies and arrays ----

template <typename Io>
void walk(Io& io, model::AssocSmartCenterActionBody& b) {
    field(io, b.value_a);
    walk(io, b.parameter_body);
    field(io, b.value_b);
}

template <typename Io>
void walk(Io& io, model::AssocViewRepActionBody& b) {
    fields(io, b.value_a, b.value_b);
    io.h(b.handle, kHardOwner);
    fields(io, b.value_c, b.real);
}

// A surface action body of the kind the reader was given (the writer
// writes the one it holds). The surface part is missing from short
// records, which is no error; the kinds 4, 9, 12 and 13 end after it.
template <typename Io>
void walk(Io& io, model::AssocSurfaceActionBody& b) {
    field(io, b.value_a);
    walk(io, b.parameter_body);
    bool surface = true;
    if constexpr (Io::kReads) surface = !io.r.has_error() && io.room(8) && io.r.handle_remaining_bits() >= 8;
    if (surface) {
        field(io, b.surface.value_a);
        io.h(b.surface.handle, kHardPointer);
        fields(io, b.surface.flag_a, b.surface.value_b, b.surface.flag_b, b.surface.value_c, b.value_c);
    }
    if (b.kind == 4 || b.kind == 9 || b.kind == 12 || b.kind == 13) return;
    if (surface) field(io, b.value_b);
    switch (b.kind) {
    case 1: field(io, b.byte_a); break;
    case 5: field(io, b.flag_c); break;
    case 7: fields(io, b.flag_c, b.flag_d, b.real_a); break;
    case 8: fields(io, b.flag_c, b.flag_d, b.flag_e, b.short_a, b.flag_f, b.flag_g, b.short_b); break;
    case 10:
        field(io, b.short_a);
        for (double& v : b.reals) io.rd(v);
        break;
    default: break;
    }
}

// An annotation action body of the kind the reader was given: kind 0
// restores an entity's state; the others carry the parameter-based body
// (before AC1024) or a version and handle, then a value (a BS for kinds 3
// and 5) and the handles of their kind.
template <typename Io>
void walk(Io& io, model::AssocAnnotationActionBody& a) {
    if (a.kind == 0) {
        fields(io, a.value_a, a.value_b);
        io.h(a.handle_a, kHardPointer);
        return;
    }
    if (io.version < DwgVersion::AC24) {
        field(io, a.body_value);
        walk(io, a.parameter_body);
    } else {
        field(io, a.body_version);
        io.h(a.body_handle, kHardPointer);
    }
    if (a.kind == 3 || a.kind == 5) {
        auto v = static_cast<std::int16_t>(a.value_b);
        io.bs(v);
        a.value_b = v;
    } else {
        field(io, a.value_b);
    }
    switch (a.kind) {
    case 1:
        listed(io, a.entries, [&](model::AssocHandleValue& e) {
            field(io, e.value);
            io.h(e.handle, kHardPointer);
        });
        break;
    case 2: handles(io, kSoftPointer, a.handle_b, a.handle_c); break;
    case 3:
        handles(io, kSoftPointer, a.handle_b, a.handle_c);
        io.h(a.handle_d, kHardPointer);
        break;
    default: handles(io, kHardPointer, a.handle_b, a.handle_c); break;
    }
}

// The relative transform (flag 2) an item may carry.
template <typename Io>
void relative_transform(Io& io, model::AssocArrayItem& it) {
    if (!(it.flags & 2)) return;
    if (!it.relative_transform) it.relative_transform.emplace();
    matrix(io, *it.relative_transform);
}

// An item of the array parameters: always its transform; its flags say
// whether a relative transform (2) and a second handle (16) follow.
template <typename Io>
void parameter_item(Io& io, model::AssocArrayItem& it) {
    for (std::int32_t* v : {&it.value_a, &it.value_b, &it.value_c, &it.value_d, &it.flags}) io.bl(*v);
    matrix(io, it.transform);
    relative_transform(io, it);
    if (it.flags & 16) io.h(it.handle_b, kSoftPointer);
}

// An item of an array action body: a transform (flag 4) or a point, then
// its first handle always.
template <typename Io>
void body_item(Io& io, model::AssocArrayItem& it) {
    for (std::int32_t* v : {&it.value_a, &it.value_b, &it.value_c, &it.value_d, &it.flags}) io.bl(*v);
    if (it.flags & 4) {
        matrix(io, it.transform);
    } else {
        io.bd3(it.point);
        if constexpr (Io::kReads) it.uses_point = true;
    }
    relative_transform(io, it);
    io.h(it.handle_a, kSoftPointer);
    if (it.flags & 16) io.h(it.handle_b, kSoftPointer);
}

template <typename Io>
void walk(Io& io, model::AssocArrayParameters& p) {
    field(io, p.value_a);
    auto n = support::saturating_cast<std::int32_t>(p.items.size());
    io.count(n);
    field(io, p.text);
    entries(io, p.items, n, [&](model::AssocArrayItem& it) { parameter_item(io, it); });
    fields(io, p.value_b, p.value_c, p.value_d);
}

// Items announced but not stored end the reader's list quietly.
template <typename Io>
void walk(Io& io, model::AssocArrayActionBody& b) {
    field(io, b.value_a);
    walk(io, b.parameter_body);
    fields(io, b.value_b, b.text_a, b.value_c);
    auto n = support::saturating_cast<std::int32_t>(b.items.size());
    io.count(n);
    io.t(b.text_b);
    if constexpr (Io::kReads) {
        b.items.clear();
        for (std::int32_t i = 0; i < n && !io.r.has_error() && io.room(1); ++i) body_item(io, b.items.emplace_back());
    } else {
        for (model::AssocArrayItem& it : b.items) body_item(io, it);
    }
    matrix(io, b.transform);
}

template <typename Io>
void walk(Io& io, model::AssocArrayModifyActionBody& b) {
    walk(io, b.body);
    io.bs(b.value_a);
    listed(io, b.entries, [&](std::array<std::int32_t, 3>& e) {
        for (std::int32_t& v : e) io.bl(v);
    });
}

// ---- dimension associations ----

// A reference of a dimension association: the objects it snaps to (with
// their sub-entity when it snaps at all), the snap point, for an
// intersection the second objects, and whether another reference follows.
template <typename Io>
void walk(Io& io, model::AssocDimensionReference& ref) {
    fields(io, ref.class_name, ref.osnap_type);
    auto n = support::saturating_cast<std::int32_t>(ref.main_objects.size());
    io.count(n);
    items(io, ref.main_objects, static_cast<std::size_t>(std::max(n, 0)), Until::AnyFailure,
          [&](Handle& h) { io.h(h, kSoftPointer); });
    auto text = [&](std::string& t) { io.t(t); };
    if (n >= 1 && ref.osnap_type != 0) {
        fields(io, ref.main_subent_type, ref.main_gs_marker);
        counted(io, ref.main_xrefs, text);
    }
    fields(io, ref.geometry_parameter, ref.osnap_point);
    if (ref.osnap_type == 6 || ref.osnap_type == 11) {
        counted(io, ref.intersection_objects, [&](Handle& h) { io.h(h, kHardPointer); });
        fields(io, ref.intersection_subent_type, ref.intersection_gs_marker);
        counted(io, ref.intersection_xrefs, text);
    }
    field(io, ref.has_last_point_ref);
}

// Dimension associations hold at most this many references together.
inline constexpr std::size_t kMaxDimensionReferences = 6;

// The references of each point whose bit is set, chained by their last
// flag: the reader follows the chain, the writer chains what it holds (a
// point without references gets one empty reference).
template <typename Io>
void walk(Io& io, model::AssocDimensionAssociation& d) {
    auto associativity = static_cast<std::int32_t>(d.associativity);
    io.bl(associativity);
    d.associativity = static_cast<std::uint32_t>(associativity);
    fields(io, d.trans_space, d.rotated_dimension_type);
    io.h(d.dimension, kSoftPointer);
    std::size_t total = 0;
    for (std::size_t bit = 0; bit < 4 && total < kMaxDimensionReferences; ++bit) {
        if ((d.associativity & (1u << bit)) == 0) continue;
        std::vector<model::AssocDimensionReference>& list = d.references[bit];
        if constexpr (Io::kReads) {
            for (bool more = true; more && total < kMaxDimensionReferences; ++total) {
                walk(io, list.emplace_back());
                more = list.back().has_last_point_ref;
            }
        } else {
            if (list.empty()) list.emplace_back();
            const std::size_t n = std::min(list.size(), kMaxDimensionReferences - total);
            for (std::size_t i = 0; i < n; ++i) {
                list[i].has_last_point_ref = i + 1 < n;
                walk(io, list[i]);
            }
            total += n;
        }
    }
}

}  // namespace plotwerk::io::dwg::associative_walk
