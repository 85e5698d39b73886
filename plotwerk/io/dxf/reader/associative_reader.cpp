// The associative objects of a DXF file: collecting an object's pairs,
// the dispatch by name, and the readers of actions, networks, variables,
// values, dependencies, sub-entity managers, action parameters, action
// bodies and arrays.

#include "plotwerk/io/dxf/reader/associative_reader.hpp"
#include "plotwerk/io/dxf/reader/object_groups.hpp"
#include "plotwerk/objects/associative_layout.hpp"

#include <utility>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/entities/acis.hpp"

namespace plotwerk::io::dxf::reader::associative {
namespace {

using model::AssociativeData;
using model::AssociativeKind;

// Turns the pairs of one associative object into typed data. The object reader collects the pairs
// into a record, finds the layout for the object's name, and read_entry runs that layout's reader
// and tags the result with its kind. Readers get fields in two ways: through a cursor, where the
// calls must follow the file's order, or by marker, code and index, where they need not. Objects
// built on a common part call that part's reader on the same record, and it looks under its own
// markers. Among the layouts only the constraint group can return an error.
constexpr std::string_view kAction = "AcDbAssocAction";
constexpr std::string_view kActionBody = "AcDbAssocActionBody";
constexpr std::string_view kActionParam = "AcDbAssocActionParam";
constexpr std::string_view kSingleDependency = "AcDbAssocSingleDependencyActionParam";
constexpr std::string_view kObjectParam = "AcDbAssocObjectActionParam";

// Both ends belong to the range.
bool in(std::int32_t code, std::int32_t lo, std::int32_t hi) noexcept { return code >= lo && code <= hi; }

std::vector<Handle> read_handle_list(AssocCursor& c, std::size_t n, std::int32_t code) {
    std::vector<Handle> out;
    for_entries(c, n, [&] { out.push_back(c.handle(code)); });
    return out;
}

// References whose handle is written as 330 (soft) or 360 (owned).
std::vector<model::AssocReference> read_references(AssocCursor& c, std::size_t n) {
    std::vector<model::AssocReference> out;
    for_entries(c, n, [&] {
        model::AssocReference ref;
        // An entry without a pair is still added, with a default reference. Otherwise the code of
        // the pair, and not its value, decides ownership.
        if (const AssocPair* p = c.next_either(330, 360)) {
            ref.handle = parse_dxf_handle(p->value);
            ref.owned = p->code == 360;
        }
        out.push_back(ref);
    });
    return out;
}

std::vector<model::AssocValueParam> read_value_params(AssocCursor& c, std::size_t n) {
    std::vector<model::AssocValueParam> out;
    for_entries(c, n, [&] { out.push_back(read_value_param(c)); });
    return out;
}

// skip_action steps over these same fields without storing them. A change to the order or the
// conditions here has to be made there as well, or a constraint group without its own marker
// starts reading at the wrong pair.
model::AssocAction read_action_from(AssocCursor& c) {
    model::AssocAction a;
    a.version = c.i16(90);
    a.value_a = c.i32(90);
    a.owner_ref = c.handle(330);
    a.owned_body = c.handle(360);
    a.value_b = c.i32(90);
    a.value_c = c.i32(90);
    a.references = read_references(c, c.count(90));
    // Versions above 1 add two lists, the owned handles and the value parameters. Each has a 90
    // ahead of its count that is read only to get past it.
    if (a.version > 1) {
        (void)c.i32(90);
        a.owned_handles = read_handle_list(c, c.count(90), 360);
        (void)c.i32(90);
        a.value_params = read_value_params(c, c.count(90));
    }
    return a;
}

model::AssocNetwork read_network(const AssocDxfRecord& rec) {
    model::AssocNetwork n;
    n.action = read_action(rec);
    AssocCursor c(rec, "AcDbAssocNetwork");
    n.version = c.i16(90);
    n.value_a = c.i32(90);
    // The first list accepts 330 and 360 and remembers which it was; the second holds 330 handles
    // only.
    n.references = read_references(c, c.count(90));
    n.handles = read_handle_list(c, c.count(90), 330);
    return n;
}

model::AssocVariable read_variable(const AssocDxfRecord& rec) {
    model::AssocVariable v;
    v.action = read_action(rec);
    AssocCursor c(rec, "AcDbAssocVariable");
    v.value_a = c.i32(90);
    for (std::string* t : {&v.text_a, &v.text_b, &v.text_c, &v.text_d}) *t = c.text();
    // Outside a value parameter, read_eval takes a 330 as an ordinary handle value and has no use
    // for the budget, hence the 0.
    v.value = read_eval(c, false, 0);
    v.flag_a = c.flag(290);
    // The fifth text is there only when the flag before it is set; reading it regardless would
    // take a text that isn't its own.
    if (v.flag_a) v.text_e = c.text();
    v.flag_b = c.flag(290);
    for_entries(c, c.count(90), [&] {
        model::AssocHandleValue p;
        p.handle = c.handle(360);
        p.value = c.i32(90);
        v.pairs.push_back(p);
    });
    return v;
}

// ---- dependencies and sub-entity managers ----

model::AssocDependency read_dependency(const AssocDxfRecord& rec) {
    AssocCursor c(rec, "AcDbAssocDependency");
    model::AssocDependency d;
    d.version = c.i16(90);
    d.value_a = c.i32(90);
    for (bool* f : {&d.flag_a, &d.flag_b, &d.flag_c, &d.flag_d}) *f = c.flag(290);
    d.value_b = c.i32(90);
    d.handle_a = c.handle(330);
    // This 290 is not stored. It only says whether a name follows.
    if (c.flag(290)) d.name = c.text();
    // handle_a, handle_b and handle_c all use code 330 and differ only by their order, so these
    // reads can't be rearranged.
    d.handle_b = c.handle(330);
    d.handle_c = c.handle(330);
    d.handle_d = c.handle(360);
    d.value_c = c.i32(90);
    return d;
}

model::AssocValueDependency read_value_dependency(const AssocDxfRecord& rec) {
    model::AssocValueDependency d;
    d.dependency = read_dependency(rec);
    AssocCursor c(rec, "AcDbAssocValueDependency");
    d.value_a = c.i32(90);
    d.text = c.text();
    d.value = read_eval(c, false, 0);
    return d;
}

// The sub-entity id sits under its own marker when the file has one, else
// in the geometry dependency's part; its values are the 90 run right
// behind the class name.
model::AssocPersistentSubentId read_subent_id(const AssocDxfRecord& rec) {
    constexpr std::string_view kSubent = "AcDbAssocPersSubentId";
    const std::span<const AssocPair> list =
        rec.pairs(rec.has_marker(kSubent) ? kSubent : std::string_view("AcDbAssocGeomDependency"));
    model::AssocPersistentSubentId id;
    std::size_t i = 0;
    while (i < list.size() && list[i].code != 1) ++i;
    // Without a class name there is nothing to anchor the values to, so a default id is returned.
    if (i == list.size()) return id;
    id.class_name = list[i].value;
    // A class name that has no known code keeps its text and gets code 0.
    id.code = model::AssocPersistentSubentId::code_for_class_name(id.class_name).value_or(0);
    // The run ends at the first pair that isn't a 90. For a 1, two 90s and a 290 this gives two
    // values, and the loop below then finds the flag.
    for (++i; i < list.size() && list[i].code == 90; ++i)
        id.values.push_back(parse_integer_or_zero<std::int32_t>(list[i].value));
    // Unlike the values, the flag need not be adjacent: the first 290 behind the run counts,
    // whatever stands between.
    for (; i < list.size(); ++i)
        if (list[i].code == 290) {
            // Compared as text, so anything but a lone 0 after trimming sets the flag.
            id.flag_a = trim_white_space(list[i].value) != "0";
            break;
        }
    return id;
}

model::AssocGeomDependency read_geom_dependency(const AssocDxfRecord& rec) {
    model::AssocGeomDependency d;
    d.dependency = read_dependency(rec);
    d.subent_id = read_subent_id(rec);
    d.version = static_cast<std::int16_t>(rec.i32("AcDbAssocGeomDependency", 90, 0));
    d.flag_a = rec.i32("AcDbAssocGeomDependency", 290, 0) != 0;
    return d;
}

BlockParameterDependencyBody read_dim_dependency_body(const AssocDxfRecord& rec) {
    BlockParameterDependencyBody b;
    // The three numbers are each the first 90 of a different marker, so index 0 is right for all
    // of them.
    b.first_short = static_cast<std::int16_t>(rec.i32("AcDbAssocDependencyBody", 90, 0));
    b.second_short = static_cast<std::int16_t>(rec.i32("AcDbImpAssocDimDependencyBodyBase", 90, 0));
    b.text = rec.text();
    b.third_short = static_cast<std::int16_t>(rec.i32("AcDbAssocDimDependencyBody", 90, 0));
    return b;
}

model::AssocPersSubentManager read_assoc_pers_subent_manager(const AssocDxfRecord& rec) {
    constexpr std::string_view kMarker = "AcDbAssocPersSubentManager";
    const std::vector<std::string_view> values = rec.values(kMarker, 90);
    model::AssocPersSubentManager m;
    std::int32_t* heads[] = {&m.value_a, &m.value_b, &m.value_c, &m.value_d};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::int32_t v = parse_integer_or_zero<std::int32_t>(values[i]);
        // The first four numbers fill the named fields and the rest go to the list: seven 90s
        // leave three in values. With fewer than four, the remaining fields keep their defaults.
        if (i < std::size(heads)) *heads[i] = v;
        else m.values.push_back(v);
    }
    m.flag_a = rec.i32(kMarker, 290, 0) != 0;
    return m;
}

model::PersSubentManager read_static_pers_subent_manager_dxf(const AssocDxfRecord& rec) {
    AssocCursor c(rec, "AcDbPersSubentManager");
    model::PersSubentManager m;
    for (std::int32_t* v : {&m.value_a, &m.value_b, &m.value_c, &m.value_d, &m.value_e}) *v = c.i32(90);
    while (c.at_code(90)) m.values.push_back(c.i32(90));
    return m;
}

// ---- action parameters ----

model::AssocActionParam read_action_param(const AssocDxfRecord& rec) {
    AssocCursor c(rec, kActionParam);
    model::AssocActionParam p;
    p.version = c.i16(90);
    // The second 90 may be missing. Testing the position first leaves value_a at its default in
    // that case and the cursor in front of the name.
    if (c.at_code(90)) p.value_a = c.i32(90);
    p.name = c.text();
    return p;
}

// The part every single-dependency parameter shares; `marker` is the one
// whose first 90 is the part's last value.
model::AssocSingleDependencyActionParam read_single_dependency(const AssocDxfRecord& rec, std::string_view marker) {
    model::AssocSingleDependencyActionParam p;
    p.param = read_action_param(rec);
    p.value_a = rec.i32(kSingleDependency, 90, 0);
    p.dependency = rec.handle(kSingleDependency, 330, 0);
    // This uses up the marker's first 90. A caller that passes its own marker and has further 90s
    // must therefore start at index 1, as the face and edge parameters do.
    p.value_b = rec.i32(marker, 90, 0);
    return p;
}

model::AssocCompoundActionParam read_compound(const AssocDxfRecord& rec) {
    AssocCursor c(rec, "AcDbAssocCompoundActionParam");
    model::AssocCompoundActionParam p;
    p.version_a = c.i16(90);
    p.version_b = c.i16(90);
    p.handles = read_handle_list(c, c.count(90), 360);
    // The child part is there when pairs are left behind the handles.
    if (!c.at_end()) {
        model::AssocChildParameter child;
        child.version = c.i16(90);
        child.value_a = c.i32(90);
        child.handle_a = c.handle(330);
        // Only a nonzero value_a is followed by the other two handles and the number between them.
        if (child.value_a != 0) {
            child.handle_b = c.handle(330);
            child.value_b = c.i32(90);
            child.handle_c = c.handle(330);
        }
        p.child = child;
    }
    // The base part has its own marker and cursor, so it can be read last without affecting c.
    p.param = read_action_param(rec);
    return p;
}

// The values of an edge's curve: whatever stands behind the part's first
// two 90 pairs, a point for each 10 (with the 20 and 30 right behind it),
// a real for each 40, a flag for each 70 and a number for each 90.
std::vector<model::AssocCurveValue> read_edge_curve(const AssocDxfRecord& rec) {
    const std::span<const AssocPair> list = rec.pairs("AcDbAssocEdgeActionParam");
    std::vector<model::AssocCurveValue> out;
    std::size_t i = 0;
    for (int seen = 0; i < list.size(); ++i)
        if (list[i].code == 90 && ++seen == 2) break;
    // With fewer than two 90s there is no curve part, and the list stays empty.
    if (i >= list.size()) return out;
    for (++i; i < list.size();) {
        const AssocPair& p = list[i];
        switch (p.code) {
        case 10: {
            model::AssocPoint v;
            v.x = parse_double_or_zero(p.value);
            const bool y = i + 1 < list.size() && list[i + 1].code == 20;
            const bool z = i + 2 < list.size() && list[i + 2].code == 30;
            if (y) v.y = parse_double_or_zero(list[i + 1].value);
            if (z) v.z = parse_double_or_zero(list[i + 2].value);
            out.emplace_back(v);
            // Moves past the 10 and the coordinates taken with it: three pairs for 10, 20, 30 and
            // one for a 10 alone. The continue passes over the ++i at the end of the loop, which
            // would otherwise skip a pair.
            i += 1 + std::size_t{y} + std::size_t{z};
            continue;
        }
        case 40: out.emplace_back(parse_double_or_zero(p.value)); break;
        case 70: {
            // Parsed as a real, so both 0 and 0.0 mean false, as does a text that isn't a number.
            const std::optional<double> v = parse_decimal_double(p.value);
            out.emplace_back(v.has_value() && *v != 0.0);
            break;
        }
        case 90: out.emplace_back(parse_integer_or_zero<std::int32_t>(p.value)); break;
        default: break;
        }
        ++i;
    }
    return out;
}

model::AssocEdgeActionParam read_edge_param(const AssocDxfRecord& rec) {
    constexpr std::string_view kMarker = "AcDbAssocEdgeActionParam";
    model::AssocEdgeActionParam p;
    p.param = read_single_dependency(rec, kMarker);
    p.handle = rec.handle(kMarker, 330, 0);
    p.flag = rec.i32(kMarker, 290, 0) != 0;
    // Index 1, because read_single_dependency has taken this marker's first 90 as value_b.
    // read_edge_curve starts behind this same second 90.
    p.curve_code = rec.i32(kMarker, 90, 1);
    p.curve_kind = model::edge_curve_kind(p.curve_code);
    p.curve = read_edge_curve(rec);
    return p;
}

// The modeler body carries only its SAT text in DXF: 1 pairs start lines,
// 3 pairs continue the line before them.
model::AssocAsmBodyActionParam read_asm_body_param(const AssocDxfRecord& rec) {
    constexpr std::string_view kModeler = "AcDbModelerGeometry";
    model::AssocAsmBodyActionParam p;
    p.param = read_single_dependency(rec, "AcDbAssocAsmbodyActionParam");
    std::string sat;
    bool first = true;
    for (const AssocPair& pair : rec.pairs(kModeler)) {
        if (pair.code != 1 && pair.code != 3) continue;
        // The line break goes in front of every 1 pair but the first, so none is left at the end.
        // The pairs 1 "a", 3 "b", 1 "c" give the lines "ab" and "c".
        if (pair.code == 1 && !first) sat += '\n';
        sat += pair.value;
        first = false;
    }
    // A first 70 of 1 marks the text as encoded. Decoding comes before the terminator is stripped,
    // so that the terminator is looked for in the decoded text.
    if (static_cast<std::int16_t>(rec.i32(kModeler, 70, 0)) == 1 && !sat.empty()) sat = AcisData::decode_sat_impl(sat);
    sat = AcisData::strip_sat_terminator(sat);
    // With no text left, acis stays unset, so a caller can tell a missing body from one that was
    // read.
    if (!sat.empty()) {
        AcisData acis;
        acis.sat = std::move(sat);
        p.acis.emplace(std::move(acis));
    }
    return p;
}

model::AssocViewObjectActionParam read_view_object_param(const AssocDxfRecord& rec, std::string_view marker,
                                                         std::uint8_t kind) {
    model::AssocViewObjectActionParam p;
    p.param = read_single_dependency(rec, kObjectParam);
    p.value_a = static_cast<std::int16_t>(rec.i32(marker, 70, 0));
    // The kind comes from the layout table and not from the file; it records which of the classes
    // sharing this reader the object is.
    p.kind = kind;
    return p;
}

model::AssocViewLabelActionParam read_view_label_param(const AssocDxfRecord& rec) {
    constexpr std::string_view kMarker = "AcDbAssocViewLabelActionParam";
    model::AssocViewLabelActionParam p;
    p.param = read_single_dependency(rec, kObjectParam);
    p.value_a = static_cast<std::int16_t>(rec.i32(kMarker, 70, 0));
    // Both shorts use code 70 and are told apart by index alone.
    p.value_b = static_cast<std::int16_t>(rec.i32(kMarker, 70, 1));
    p.point = {rec.f64(kMarker, 210, 0), rec.f64(kMarker, 220, 0)};
    p.value_c = static_cast<std::uint8_t>(rec.i32(kMarker, 280, 0));
    return p;
}

model::AssocViewRepHatchActionParam read_view_hatch_param(const AssocDxfRecord& rec) {
    constexpr std::string_view kMarker = "AcDbAssocViewRepHatchActionParam";
    model::AssocViewRepHatchActionParam p;
    p.param = read_single_dependency(rec, kObjectParam);
    p.value_a = static_cast<std::int16_t>(rec.i32(kMarker, 70, 0));
    p.point = rec.point(kMarker, 210);
    // Index 0 is free here: the shared part was read with kObjectParam, so its last value didn't
    // come from this marker's 90s.
    p.value_b = rec.i32(kMarker, 90, 0);
    p.value_c = rec.i32(kMarker, 90, 1);
    return p;
}

model::AssocViewRepHatchManager read_view_hatch_manager(const AssocDxfRecord& rec) {
    model::AssocViewRepHatchManager m;
    m.compound = read_compound(rec);
    AssocCursor c(rec, "AcDbAssocViewRepHatchManager");
    m.value_a = c.i16(70);
    for_entries(c, c.count(90), [&] {
        model::AssocViewRepHatchEntry e;
        // Read as signed and stored as unsigned. The conversion keeps the bit pattern, so -1
        // becomes the largest 64-bit value.
        e.value_a = static_cast<std::uint64_t>(c.i64());
        e.value_b = static_cast<std::uint64_t>(c.i64());
        e.value_c = c.i32(90);
        e.handle = c.handle(330);
        m.entries.push_back(e);
    });
    return m;
}

// ---- action bodies ----

model::AssocParamBasedActionBody read_parameter_body(const AssocDxfRecord& rec) {
    AssocCursor c(rec, "AcDbAssocParamBasedActionBody");
    model::AssocParamBasedActionBody b;
    b.value_a = c.i32(90);
    b.value_b = c.i32(90);
    b.handles = read_handle_list(c, c.count(90), 360);
    b.value_c = c.i32(90);
    const std::int32_t m = c.i32(90);
    // m both counts and selects. At 0 or below, one number and one handle follow; at 2, two value
    // parameters follow instead, and value_d and handle keep their defaults.
    if (m <= 0) {
        b.value_d = c.i32(90);
        b.handle = c.handle(330);
    } else {
        b.value_params = read_value_params(c, clamp_count(m));
    }
    return b;
}

// All fields but the parameter body are looked up by marker and index, so the order of these lines
// is free. own is the marker of the concrete class, and kind picks the extra fields that class
// adds.
model::AssocSurfaceActionBody read_surface_body(const AssocDxfRecord& rec, std::string_view own, std::uint8_t kind) {
    constexpr std::string_view kSurface = "AcDbAssocSurfaceActionBody";
    model::AssocSurfaceActionBody b;
    b.kind = kind;
    b.value_a = rec.i32(kActionBody, 90, 0);
    b.parameter_body = read_parameter_body(rec);
    b.surface.value_a = rec.i32(kSurface, 90, 0);
    b.surface.value_b = rec.i32(kSurface, 90, 1);
    b.surface.handle = rec.handle(kSurface, 330, 0);
    b.surface.flag_a = rec.i32(kSurface, 290, 0) != 0;
    b.surface.flag_b = rec.i32(kSurface, 290, 1) != 0;
    b.surface.value_c = static_cast<std::int16_t>(rec.i32(kSurface, 70, 0));
    b.value_c = rec.i32("AcDbAssocPathBasedSurfaceActionBody", 90, 0);
    b.value_b = rec.i32(own, 90, 0);
    // The index is needed because some kinds repeat a 290. Kind 7 has two of them, while kind 8
    // uses the codes 290 to 294 once each.
    auto flag = [&](std::int32_t code, std::size_t index) { return rec.i32(own, code, index) != 0; };
    auto short_of = [&](std::int32_t code) { return static_cast<std::int16_t>(rec.i32(own, code, 0)); };
    switch (kind) {
    case 1: b.byte_a = static_cast<std::uint8_t>(rec.i32(own, 280, 0)); break;
    case 5: b.flag_c = flag(290, 0); break;
    case 7:
        b.flag_c = flag(290, 0);
        b.flag_d = flag(290, 1);
        b.real_a = rec.f64(own, 40, 0);
        break;
    case 8:
        b.flag_c = flag(290, 0);
        b.flag_d = flag(291, 0);
        b.flag_e = flag(292, 0);
        b.flag_f = flag(293, 0);
        b.flag_g = flag(294, 0);
        b.short_a = short_of(72);
        b.short_b = short_of(73);
        break;
    case 10:
        b.short_a = short_of(70);
        // Two 2D points stored flat as x, y, x, y. The index picks the point and the code the
        // coordinate.
        b.reals = {rec.f64(own, 10, 0), rec.f64(own, 20, 0), rec.f64(own, 10, 1), rec.f64(own, 20, 1)};
        break;
    // The remaining kinds have nothing beyond value_b under their own marker.
    default: break;
    }
    return b;
}

model::AssocAnnotationActionBody read_annotation_body(const AssocDxfRecord& rec, std::string_view own,
                                                      std::uint8_t kind) {
    model::AssocAnnotationActionBody b;
    b.kind = kind;
    b.value_b = rec.i32(own, 90, 0);
    // Kind 0 has just these two further fields. It returns here, so the body version and body
    // handle stay at their defaults.
    if (kind == 0) {
        b.value_a = rec.i32(kActionBody, 90, 0);
        b.handle_a = rec.handle(own, 330, 0);
        return b;
    }
    b.body_value = rec.i32(kActionBody, 90, 0);
    b.body_version = static_cast<std::int16_t>(rec.i32(kActionBody, 90, 1));
    b.body_handle = rec.handle(kActionBody, 330, 0);
    if (kind == 1) {
        // The second 90 counts the entries; each takes the 90 two places
        // further on and the 330 of its own place.
        const std::vector<std::string_view> values = rec.values(own, 90);
        const std::vector<std::string_view> handles = rec.values(own, 330);
        // values[0] is the value_b read above and values[1] the count. With the 90s 7, 2, 5, 6 and
        // two 330s, the entries are 5 with the first handle and 6 with the second. Without a
        // second 90 there are no entries.
        const std::size_t n =
            values.size() > 1 ? clamp_count(parse_integer_or_zero<std::int32_t>(values[1])) : 0;
        for (std::size_t i = 0; i < n; ++i) {
            const bool has_value = i + 2 < values.size();
            const bool has_handle = i < handles.size();
            // An entry may have a value, a handle or both, and a missing half keeps its default.
            // may_add_entry is told when both are missing and can end the loop before n is
            // reached.
            if (!rec.may_add_entry(!has_value && !has_handle)) break;
            model::AssocHandleValue e;
            if (has_value) e.value = parse_integer_or_zero<std::int32_t>(values[i + 2]);
            if (has_handle) e.handle = parse_dxf_handle(handles[i]);
            b.entries.push_back(e);
        }
        return b;
    }
    // The other kinds have three 330 handles, distinguished by index.
    b.handle_b = rec.handle(own, 330, 0);
    b.handle_c = rec.handle(own, 330, 1);
    b.handle_d = rec.handle(own, 330, 2);
    return b;
}

model::AssocSmartCenterActionBody read_smart_center_body(const AssocDxfRecord& rec) {
    model::AssocSmartCenterActionBody b;
    b.value_a = rec.i32(kActionBody, 90, 0);
    b.parameter_body = read_parameter_body(rec);
    b.value_b = rec.i32("AcDbSmartCenterActionBody", 90, 0);
    return b;
}

model::AssocViewRepActionBody read_view_rep_body(const AssocDxfRecord& rec) {
    constexpr std::string_view kMarker = "AcDbAssocViewRepActionBody";
    model::AssocViewRepActionBody b;
    b.value_a = rec.i32(kActionBody, 90, 0);
    b.value_b = static_cast<std::int16_t>(rec.i32(kMarker, 70, 0));
    b.handle = rec.handle(kMarker, 360, 0);
    b.value_c = rec.i32(kMarker, 90, 0);
    b.real = rec.f64(kMarker, 40, 0);
    return b;
}

// ---- arrays ----

model::AssocMatrix read_matrix(AssocCursor& c) {
    model::AssocMatrix t{};
    // The matrix has no count in the file; the size of AssocMatrix fixes how many 40s are taken.
    for (double& v : t) v = c.f64(40);
    return t;
}

model::AssocArrayItem read_array_item(AssocCursor& c) {
    model::AssocArrayItem it;
    // The flags come last of the five numbers and control the second matrix and the handles below.
    for (std::int32_t* v : {&it.value_a, &it.value_b, &it.value_c, &it.value_d, &it.flags}) *v = c.i32(90);
    // An item is placed either by a point or by a full matrix, and uses_point records which of the
    // two was filled.
    if (c.at_code(11)) {
        it.point.x = c.f64(11);
        it.point.y = c.f64(21);
        it.point.z = c.f64(31);
        it.uses_point = true;
    } else {
        it.transform = read_matrix(c);
    }
    // The second matrix follows the point or the first matrix directly. If it weren't taken when
    // the bit is set, its 40s would be read as part of a later matrix.
    if (it.flags & 2) it.relative_transform = read_matrix(c);
    // With a second handle to come, the first one needs a run of two.
    const bool second = (it.flags & 16) != 0;
    // Looks ahead without consuming, and stops at two because no more than two handles belong to
    // an item.
    std::size_t run = 0;
    while (run <= 1 && c.peek(run) && c.peek(run)->code == 330) ++run;
    // If bit 16 is set and a single 330 follows, handle_a stays null and the handle goes to
    // handle_b; with two, both are filled. If the bit is clear, one 330 is enough for handle_a.
    if (run > (second ? 1u : 0u)) it.handle_a = c.handle(330);
    if (second) it.handle_b = c.handle(330);
    return it;
}

std::vector<model::AssocArrayItem> read_array_items(AssocCursor& c, std::size_t n) {
    std::vector<model::AssocArrayItem> out;
    for_entries(c, n, [&] { out.push_back(read_array_item(c)); });
    return out;
}

model::AssocArrayParameters read_array_parameters(const AssocDxfRecord& rec) {
    AssocCursor c(rec, "AcDbAssocArrayCommonParameters");
    model::AssocArrayParameters p;
    p.value_a = c.i32(90);
    // The count stands ahead of the text and the items behind it, so it is kept until the text has
    // been read.
    const std::size_t n = c.count(90);
    p.text = c.text();
    p.items = read_array_items(c, n);
    p.value_b = c.i32(90);
    p.value_c = c.i32(90);
    p.value_d = c.i32(90);
    return p;
}

model::AssocArrayActionBody read_array_action_body(const AssocDxfRecord& rec) {
    model::AssocArrayActionBody b;
    b.value_a = rec.i32(kActionBody, 90, 0);
    b.parameter_body = read_parameter_body(rec);
    AssocCursor a(rec, "AcDbAssocArrayActionBody");
    b.value_b = a.i32(90);
    b.text_a = a.text();
    // Stays 0 when the part with the count is missing. Then no items are read and the matrix below
    // comes from the body's own pairs.
    std::size_t n = 0;
    if (a.at_code(90)) {
        b.value_c = a.i32(90);
        n = a.count(90);
        b.text_b = a.text();
    }
    // Every item opens the item marker again, so one cursor walks them all.
    AssocCursor items(rec, "AcDbAssocArrayItem");
    b.items = read_array_items(items, n);
    // The closing matrix follows the last item, under the item marker, so the cursor that has just
    // passed the items must go on reading. Without items it stands in the body's own part.
    b.transform = read_matrix(n > 0 ? items : a);
    return b;
}

model::AssocArrayModifyActionBody read_array_modify_body(const AssocDxfRecord& rec) {
    model::AssocArrayModifyActionBody b;
    // The plain array body is read in full from its own markers; only the entries are particular
    // to this class.
    b.body = read_array_action_body(rec);
    AssocCursor c(rec, "AcDbAssocArrayModifyActionBody");
    b.value_a = c.i16(70);
    for_entries(c, c.count(90), [&] {
        // Each entry is three 90s in a row, and the count gives the entries, not the numbers: a
        // count of 2 means six numbers.
        std::array<std::int32_t, 3> e{};
        for (std::int32_t& v : e) v = c.i32(90);
        b.entries.push_back(e);
    });
    return b;
}

// ---- dispatch ----

using Entry = model::AssociativeLayoutEntry;
using Reader = model::AssociativeLayout;

// The kind is given explicitly because the value's type doesn't settle it: compound and point
// reference parameters are both read by read_compound and differ only in K.
template <AssociativeKind K, typename T>
AssociativeData as(T&& value) { return model::associative_as<K>(std::forward<T>(value)); }

// Each case pairs a layout with its reader and kind. Layouts that serve several classes also pass
// on the entry's marker and kind number, so those come from the table and not from the record.
DxfResult<AssociativeData> read_entry(const AssocDxfRecord& rec, const Entry& e, DxfVersion version) {
    using K = AssociativeKind;
    switch (e.layout) {
    case Reader::Action: return as<K::Action>(read_action(rec));
    case Reader::Network: return as<K::Network>(read_network(rec));
    case Reader::Variable: return as<K::Variable>(read_variable(rec));
    case Reader::ConstraintGroup: {
        auto group = read_constraint_group_dxf(rec, version);
        // The group's error is passed on as it is, so one unsupported node class makes the whole
        // object fail.
        if (!group) return std::unexpected(std::move(group.error()));
        return as<K::ConstraintGroup>(std::move(*group));
    }
    case Reader::Dependency: return as<K::Dependency>(read_dependency(rec));
    case Reader::ValueDependency: return as<K::ValueDependency>(read_value_dependency(rec));
    case Reader::GeomDependency: return as<K::GeomDependency>(read_geom_dependency(rec));
    case Reader::DimDependencyBody: return as<K::DimDependencyBody>(read_dim_dependency_body(rec));
    case Reader::AssocSubentManager: return as<K::AssocPersSubentManager>(read_assoc_pers_subent_manager(rec));
    case Reader::StaticSubentManager: return as<K::PersSubentManager>(read_static_pers_subent_manager_dxf(rec));
    case Reader::ActionParam: return as<K::ActionParam>(read_action_param(rec));
    case Reader::Compound: return as<K::CompoundActionParam>(read_compound(rec));
    case Reader::PointRef: return as<K::PointRefActionParam>(read_compound(rec));
    case Reader::OsnapPointRef: {
        // This marker is written in capitals.
        constexpr std::string_view kMarker = "ACDBASSOCOSNAPPOINTREFACTIONPARAM";
        model::AssocOsnapPointRefActionParam p;
        p.compound = read_compound(rec);
        p.value_a = static_cast<std::int16_t>(rec.i32(kMarker, 90, 0));
        p.value_b = static_cast<std::uint8_t>(rec.i32(kMarker, 90, 1));
        p.value_c = rec.f64(kMarker, 40, 0);
        return as<K::OsnapPointRefActionParam>(std::move(p));
    }
    case Reader::Path: {
        model::AssocPathActionParam p;
        p.compound = read_compound(rec);
        p.value_a = rec.i32("AcDbAssocPathActionParam", 90, 0);
        return as<K::PathActionParam>(std::move(p));
    }
    case Reader::Object: return as<K::ObjectActionParam>(read_single_dependency(rec, kObjectParam));
    case Reader::Vertex: {
        constexpr std::string_view kMarker = "AcDbAssocVertexActionParam";
        model::AssocVertexActionParam p;
        p.param = read_single_dependency(rec, kMarker);
        p.point = rec.point(kMarker, 10);
        return as<K::VertexActionParam>(std::move(p));
    }
    case Reader::Face: {
        constexpr std::string_view kMarker = "AcDbAssocFaceActionParam";
        model::AssocFaceActionParam p;
        p.param = read_single_dependency(rec, kMarker);
        // Index 1, since the shared part above has already used this marker's first 90.
        p.value_a = rec.i32(kMarker, 90, 1);
        return as<K::FaceActionParam>(std::move(p));
    }
    case Reader::Edge: return as<K::EdgeActionParam>(read_edge_param(rec));
    case Reader::AsmBody: return as<K::AsmBodyActionParam>(read_asm_body_param(rec));
    case Reader::ViewObject: return as<K::ViewObjectActionParam>(read_view_object_param(rec, e.dxf_marker, e.kind));
    case Reader::ViewLabel: return as<K::ViewLabelActionParam>(read_view_label_param(rec));
    case Reader::ViewHatchParam: return as<K::ViewRepHatchActionParam>(read_view_hatch_param(rec));
    case Reader::ViewHatchManager: return as<K::ViewRepHatchManager>(read_view_hatch_manager(rec));
    case Reader::Surface: return as<K::SurfaceActionBody>(read_surface_body(rec, e.dxf_marker, e.kind));
    case Reader::Annotation: return as<K::AnnotationActionBody>(read_annotation_body(rec, e.dxf_marker, e.kind));
    case Reader::SmartCenter: return as<K::SmartCenterActionBody>(read_smart_center_body(rec));
    case Reader::ViewRepBody: return as<K::ViewRepActionBody>(read_view_rep_body(rec));
    case Reader::ArrayBody: return as<K::ArrayActionBody>(read_array_action_body(rec));
    case Reader::ArrayModifyBody: return as<K::ArrayModifyActionBody>(read_array_modify_body(rec));
    case Reader::ArrayParameters: return as<K::ArrayParameters>(read_array_parameters(rec));
    case Reader::DimensionAssociation: return as<K::DimensionAssociation>(read_dimension_association_dxf(rec));
    }
    // A layout without a case ends here with empty data, not with an error.
    return AssociativeData{};
}

}  // namespace

// A name missing from the layout table is not an error: the result is default data, and the caller
// still gets the object with its groups.
DxfResult<AssociativeData> read_associative_data_dxf(const AssocDxfRecord& record, std::string_view name,
                                                     DxfVersion version) {
    if (const Entry* e = model::associative_layout(name)) return read_entry(record, *e, version);
    return AssociativeData{};
}

DxfResult<model::AssociativeObject> read_associative_object_dxf(DxfStreamReader& stream, std::string_view name,
                                                                DxfVersion version) {
    model::AssociativeObject object;
    AssocDxfRecord record;
    // One pass over the stream does both jobs: the groups are kept as they are for the object, and
    // the callback files the same pairs under their markers in the record.
    auto groups = collect_kept_groups(stream, object, [&](const std::string& marker, std::int32_t code,
                                                          const std::string& value) {
        record.add(marker, code, value);
    });
    if (!groups) return std::unexpected(std::move(groups.error()));
    object.groups = std::move(*groups);
    // Must wait until collecting is done, because the readers look up markers anywhere in the
    // record.
    auto data = read_associative_data_dxf(record, name, version);
    if (!data) return std::unexpected(std::move(data.error()));
    object.name = std::string(name);
    // A name without a known C++ class falls back to the general AcDbObject.
    object.class_name = std::string(model::associative_cpp_class_name(name).value_or("AcDbObject"));
    object.data = std::move(*data);
    object.dxf_version = 255;
    return object;
}

// ---- shared building blocks ----

model::AssocAction read_action(const AssocDxfRecord& record) {
    AssocCursor c(record, kAction);
    return read_action_from(c);
}

// Follows read_action_from field by field, for a group whose own fields sit behind the action's
// under the same marker. On return the cursor stands at the first of them.
void skip_action(AssocCursor& c) {
    const auto version = c.i16(90);
    (void)c.i32(90);
    // The 360 is looked for only when the 330 before it was found.
    if (c.next(330)) (void)c.next(360);
    (void)c.i32(90);
    (void)c.i32(90);
    for_entries(c, c.count(90), [&] {
        // A reference may have either code, so the code at the position decides which one to step
        // over.
        if (c.at_code(360)) (void)c.next(360);
        else (void)c.next(330);
    });
    // As in read_action_from, the two extra lists exist only above version 1.
    if (version <= 1) return;
    (void)c.i32(90);
    for_entries(c, c.count(90), [&] { (void)c.next(360); });
    (void)c.i32(90);
    // A value parameter has no fixed length, so it has to be read in full to find where it ends;
    // the result is dropped.
    for_entries(c, c.count(90), [&] { (void)read_value_param(c); });
}

model::AssocValueParam read_value_param(AssocCursor& c) {
    model::AssocValueParam p;
    p.value_a = c.i32(90);
    p.name = c.text();
    p.value_b = c.i32(90);
    const std::size_t n = c.count(90);
    // The handles of the window up to the next parameter (a 90 followed by
    // a 1) less one per value and one for the parameter: those values are
    // handles themselves. More than n can never be used, so counting stops
    // there.
    std::size_t handles = 0;
    // Only peeks, so the values can still be read afterwards. The limit of 2n + 1 stands for n
    // handle values, n handles beside them and the parameter's own.
    for (std::size_t i = 0; handles < 2 * n + 1; ++i) {
        const AssocPair* q = c.peek(i);
        if (!q) break;
        if (q->code == 90 && c.peek(i + 1) && c.peek(i + 1)->code == 1) break;
        if (in(q->code, 330, 369)) ++handles;
    }
    // For n = 2, five handles give a budget of 2, so both values are handles; three give 0, so
    // neither is. The comparison also keeps the unsigned subtraction from wrapping when there are
    // fewer than n + 1.
    std::size_t budget = handles > n + 1 ? handles - (n + 1) : 0;
    for_entries(c, n, [&] {
        model::AssocCodedValue v = read_eval(c, true, budget);
        const bool handle_value = std::holds_alternative<Handle>(v.value) && in(v.code, 330, 369);
        p.variables.push_back({std::move(v.value), v.code, c.handle(330)});
        // Each value that turns out to be a handle uses up one unit. At 0, read_eval leaves every
        // further 330 to the c.handle call above.
        if (handle_value && budget != 0) --budget;
    });
    p.handle = c.handle(330);
    return p;
}

model::AssocCodedValue read_eval(AssocCursor& c, bool value_param_context, std::size_t handle_budget) {
    model::AssocCodedValue out;
    const AssocPair* at = c.peek();
    // At the end of the pairs the default value is returned.
    if (!at) return out;
    std::int32_t code = at->code;
    if (code == 70) {
        // A 70 whose value is the code of the pair behind it names that
        // pair's kind; otherwise it is the value.
        const std::optional<std::int16_t> v = parse_decimal_integer<std::int16_t>(at->value);
        const AssocPair* behind = c.peek(1);
        // A 70 with value 40 in front of a 40 with value 2.5 gives code 40 and 2.5. A 70 with
        // value 3 in front of a 90 is itself the value, 3 with code 70.
        if (v && behind && behind->code == *v) {
            (void)c.next(70);
            code = *v;
        }
    }
    if (value_param_context && code == 330) {
        const AssocPair* behind = c.peek(1);
        // Within a value parameter a 330 may be the handle that belongs beside a missing value. It
        // counts as the value only with budget left and a second 330 right behind it. Otherwise
        // nothing is consumed, and the caller reads this 330 as the variable's handle.
        if (handle_budget == 0 || !behind || behind->code != 330) return out;
        out.code = 330;
        out.value = c.handle(330);
        return out;
    }
    // From here the code alone picks the stored type, not the look of the text. A code outside all
    // the ranges below, such as 10, is still recorded, but the value keeps its default and the
    // cursor doesn't move.
    out.code = static_cast<std::int16_t>(code);
    if (code < 0 || code == 5 || code == 105 || in(code, 320, 369) || in(code, 390, 399)) {
        out.value = c.handle(code);
    } else if (in(code, 0, 9) || in(code, 100, 102) || in(code, 300, 309) || in(code, 410, 419) ||
               in(code, 430, 439) || in(code, 470, 479) || in(code, 999, 1009)) {
        const AssocPair* p = c.next(code);
        out.value = p ? p->value : std::string();
    } else if (in(code, 38, 59) || in(code, 140, 149) || in(code, 460, 469) || in(code, 1040, 1042)) {
        out.value = c.f64(code);
    } else if (in(code, 60, 79) || in(code, 170, 179) || in(code, 270, 279) || in(code, 370, 389) ||
               in(code, 400, 409) || code == 1070) {
        out.value = c.i16(code);
    } else if (in(code, 280, 289)) {
        out.value = c.byte(code);
    } else if (in(code, 80, 99) || in(code, 420, 429) || in(code, 440, 459) || code == 1071) {
        out.value = c.i32(code);
    }
    return out;
}

}  // namespace plotwerk::io::dxf::reader::associative
