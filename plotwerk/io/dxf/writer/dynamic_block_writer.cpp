// The dynamic-block objects written from their decoded values when they
// hold no groups of their own (read from DWG, or made by the library before
// a write): one writer per layer of the object classes (expression,
// element, grip, parameter, one- and two-point parameter, constraint,
// action, action with base point), each calling the layer below, then the
// groups of each kind; and the stand-alone visibility parameter.

#include "plotwerk/io/dxf/reader/dynamic_block_reader.hpp"
#include "plotwerk/io/dxf/writer/dynamic_block_group_writer.hpp"
#include "plotwerk/io/dxf/writer/extended_groups.hpp"
#include "plotwerk/io/dxf/writer/group_list_writer.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/value_objects.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

using K = DynamicBlockKind;
using support::saturating_cast;

// List lengths meant for 32-bit count groups pass through here, so a length beyond that type is
// clamped to its largest value and does not wrap to a negative count.
std::int32_t count_of(std::size_t n) { return saturating_cast<std::int32_t>(n); }

// The layers, as the shared walks state them.
DxfResult<void> write_dynamic_grip_dxf(StickyWriter& w, const BlockGrip& g) { return write_walked(w, g); }
// This wrapper and the ones below fix the part type of a layer; the group codes and their order
// come from the shared walk, so a layer is changed there and not here.
DxfResult<void> write_one_point(StickyWriter& w, const BlockOnePointParameter& p) { return write_walked(w, p); }
DxfResult<void> write_constraint(StickyWriter& w, const BlockConstraintParameter& p) { return write_walked(w, p); }
DxfResult<void> write_action(StickyWriter& w, const BlockAction& a) { return write_walked(w, a); }
DxfResult<void> write_action_with_base(StickyWriter& w, const BlockActionWithBasePoint& a) {
    return write_walked(w, a);
}

// The ids go out first and the names after them, with rising codes: two connections with i = 92
// and s = 301 give 92, 93, 301, 302. Nothing in the output states the length of the list.
DxfResult<void> write_connections(StickyWriter& w, std::span<const BlockConnection> list, std::int32_t i,
                                  std::int32_t s) {
    DynamicGroupWriter{w}.sequential_connections(i, s, list);
    return w.status();
}

// A template because the angular and the linear constraint parameters both end in these values;
// the shared function reads them from whichever type is passed.
template <typename Constraint>
DxfResult<void> write_constraint_values(StickyWriter& w, const Constraint& p) {
    DynamicGroupWriter io{w};
    dynamic_block_groups::constraint_values(io, p);
    return w.status();
}

// A list of stretch runs: its count at count_code, then per run its key (a
// handle or a code) at key_code, its id count and its ids.
template <typename Entry>
DxfResult<void> write_stretch_runs(StickyWriter& w, const std::vector<Entry>& entries, std::int32_t count_code,
                                   std::int32_t key_code, std::int32_t id_count_code, std::int32_t id_code) {
    // The run count is a 16-bit group, so the list is first cut to what such a count can hold. The
    // count written and the loop both use n, which keeps them equal when runs are dropped.
    const std::size_t n = w.counted_in_record(key_code, entries.size());
    w.write_i16(count_code, static_cast<std::int16_t>(n));
    for (const Entry& e : std::span(entries).first(n)) {
        // The entry type decides what the run is keyed by: a BlockStretchHandle writes its handle,
        // the other entry type its integer code.
        if constexpr (std::is_same_v<Entry, BlockStretchHandle>)
            w.write_handle(key_code, e.handle);
        else
            w.write_i32(key_code, e.code);
        // The ids sit behind a 32-bit count, so they are written in full, unlike the runs
        // themselves.
        w.write_i32(id_count_code, count_of(e.ids.size()));
        for (std::int32_t id : e.ids) w.write_i32(id_code, id);
    }
    return w.status();
}

DxfResult<void> write_properties_field(StickyWriter& w, const BlockPropertiesTableField& f) {
    const std::int32_t c = f.code;
    // The type held by the variant picks the group writer, and the field's own code is used
    // unchanged. An integer alone needs a second choice, since its stored 64-bit form does not say
    // how wide its group is.
    return std::visit(
        [&](const auto& v) -> DxfResult<void> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) return w.write_string(c, v);
            else if constexpr (std::is_same_v<T, bool>) return w.write_bool(c, v);
            else if constexpr (std::is_same_v<T, std::int64_t>) {
                if (c >= 160 && c <= 169) return w.write_i64(c, v);
                // These code ranges hold 16-bit values; integer codes outside them and outside 160
                // to 169 are written as 32-bit. The value is clamped to the width: 70000 at code
                // 90 stays 70000, but at code 70 it becomes 32767.
                const bool narrow = (c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 279) ||
                                    (c >= 370 && c <= 389) || (c >= 400 && c <= 409);
                if (narrow) return w.write_i16(c, saturating_cast<std::int16_t>(v));
                return w.write_i32(c, saturating_cast<std::int32_t>(v));
            } else if constexpr (std::is_same_v<T, double>) return w.write_double(c, v);
            else if constexpr (std::is_same_v<T, Handle>) return w.write_handle(c, v);
            else return w.write_binary(c, v);
        },
        f.value);
}

// An evaluated value: nothing, a real at real_code, a point with its x at
// point_code and its y 10 after, a text, a long, a handle or a short.
DxfResult<void> write_eval_value(StickyWriter& w, const BlockEvalValue& value, std::int32_t real_code,
                                 std::int32_t point_code) {
    // The type the value holds, not a stored value code, selects the group. The real and point
    // codes are parameters because callers differ: the expression layer puts a real at 140, the
    // user parameter at 40.
    return std::visit(
        [&](const auto& v) -> DxfResult<void> {
            using T = std::decay_t<decltype(v)>;
            // An empty value adds no group; the writer's state is still returned, so an earlier
            // failure is passed on.
            if constexpr (std::is_same_v<T, std::monostate>) return w.status();
            else if constexpr (std::is_same_v<T, double>) return w.write_double(real_code, v);
            else if constexpr (std::is_same_v<T, Vector2>) {
                // The y code follows from the x code: 10 gives 20, and 11 gives 21.
                w.write_double(point_code, v.x);
                return w.write_double(point_code + 10, v.y);
            } else if constexpr (std::is_same_v<T, std::string>) return w.write_string(1, v);
            else if constexpr (std::is_same_v<T, std::int32_t>) return w.write_i32(90, v);
            else if constexpr (std::is_same_v<T, Handle>) return w.write_handle(91, v);
            else return w.write_i16(70, v);
        },
        value);
}

// The object and the entity kind share these groups; marker is the kind's
// own subclass marker.
DxfResult<void> write_angular_constraint(StickyWriter& w, const BlockAngularConstraintParameter& v,
                                         std::string_view marker) {
    // Results of the steps before the last are dropped here and throughout this code. It relies on
    // the writer to remember a failure, so that the final call or status() reports it.
    write_constraint(w, v.constraint);
    w.write_string(100, marker);
    return write_constraint_values(w, v);
}

// The kind whose groups belong to an entity record. As an object it gets a header and no body; its
// groups come from angular_constraint_entity_groups.
bool is_entity_side(K k) { return k == K::AngularConstraintParameterEntity; }

// The groups after the header of each payload kind, with the kind's own
// subclass marker.
struct BodyGroups {
    StickyWriter& w;
    const DynamicBlockObject& o;
    // A view, so the text behind it has to outlive the visit.
    std::string_view marker;

    DxfResult<void> mark() { return w.write_string(100, marker); }
    // The stretch points behind their count at `count`, each at 1011.
    void points(std::int32_t count, const std::vector<Vector2>& list) {
        // Cut like the stretch runs: count and loop share n, so the 16-bit count matches the
        // points that follow it.
        const std::size_t n = w.counted_in_record(1011, list.size());
        w.write_i16(count, static_cast<std::int16_t>(n));
        for (const Vector2& p : std::span(list).first(n)) w.write_point2d(1011, p.x, p.y);
    }
    // A kind whose groups the shared walks state.
    template <typename T>
    DxfResult<void> walked(const T& v) {
        // The marker travels as the group writer's kind, so the walk itself decides where
        // kind_marker() puts it among the layers. write_walked leaves the kind empty, which suits
        // shared parts that have no marker of their own.
        DynamicGroupWriter io{w, marker};
        dynamic_block_groups::walk(io, v);
        return w.status();
    }
    // Read from the object because the payload type is not enough: radial, diametric and other
    // constraints share BlockLinearConstraintParameter.
    K kind() const { return o.value.get().kind; }
    // The groups of a shared part, then the kind's marker.
    void head(const BlockOnePointParameter& p) { write_one_point(w, p), mark(); }
    // The marker has to follow the whole action layer, since it opens the subclass section that
    // the kind's own groups belong to.
    void head(const BlockAction& a) { write_action(w, a), mark(); }

    DxfResult<void> operator()(const BlockRepresentationData& v) { return walked(v); }

    DxfResult<void> operator()(const BlockEvalExpression& v) {
        write_dynamic_eval_dxf(w, v);
        return mark();
    }

    DxfResult<void> operator()(const BlockGripExpression& v) { return walked(v); }

    DxfResult<void> operator()(const BlockGrip& v) {
        write_dynamic_grip_dxf(w, v);
        return mark();
    }

    DxfResult<void> operator()(const BlockOrientedGrip& v) { return walked(v); }

    DxfResult<void> operator()(const BlockFlipGrip& v) { return walked(v); }

    DxfResult<void> operator()(const BlockAlignmentParameter& v) { return walked(v); }

    DxfResult<void> operator()(const BlockBasePointParameter& v) { return walked(v); }

    DxfResult<void> operator()(const BlockFlipParameter& v) { return walked(v); }

    DxfResult<void> operator()(const BlockLinearParameter& v) { return walked(v); }

    DxfResult<void> operator()(const BlockLookupParameter& v) { return walked(v); }

    DxfResult<void> operator()(const BlockPointParameter& v) { return walked(v); }

    DxfResult<void> operator()(const BlockPolarParameter& v) { return walked(v); }

    DxfResult<void> operator()(const BlockRotationParameter& v) { return walked(v); }

    DxfResult<void> operator()(const BlockUserParameter& v) {
        head(v.one_point);
        w.write_i16(90, v.first_short);
        w.write_handle(330, v.handle);
        w.write_string(301, v.text);
        // The value code goes out as stored, while the group after it follows from the type held
        // in v.value: a real is written at 40, a point at 10 and 20.
        w.write_i16(70, v.value_code);
        write_eval_value(w, v.value, 40, 10);
        return w.write_i16(170, v.second_short);
    }

    DxfResult<void> operator()(const BlockXYParameter& v) { return walked(v); }

    DxfResult<void> operator()(const BlockAngularConstraintParameter& v) {
        return write_angular_constraint(w, v, marker);
    }

    DxfResult<void> operator()(const BlockLinearConstraintParameter& v) {
        write_constraint(w, v.constraint);
        // Radial and diametric constraints put their own marker straight before the values. The
        // other kinds write the linear marker, the values, and then their own marker with nothing
        // after it.
        if (kind() == K::RadialConstraintParameter || kind() == K::DiametricConstraintParameter) {
            mark();
            return write_constraint_values(w, v);
        }
        w.write_string(100, "AcDbBlockLinearConstraintParameter");
        write_constraint_values(w, v);
        // The test is on the class name, not the kind: a record of this class ends with its values
        // and gets no further marker.
        if (o.data.class_name != "BLOCKLINEARCONSTRAINTPARAMETER") mark();
        return w.status();
    }

    DxfResult<void> operator()(const BlockParameterDependencyBody& v) {
        // The marker is given as a fixed text here, so the one looked up from the class name is
        // not used for this payload.
        return write_dependency_body(w, v, "AcDbBlockParameterDependencyBody");
    }

    DxfResult<void> operator()(const BlockMoveAction& v) { return walked(v); }

    DxfResult<void> operator()(const BlockFlipAction& v) { return walked(v); }

    DxfResult<void> operator()(const BlockBasePointAction& v) {
        write_action_with_base(w, v.action);
        mark();
        // Three connections would take 94, 95, 96 and then 303, 304, 305.
        return write_connections(w, v.connections, 94, 303);
    }

    DxfResult<void> operator()(const BlockArrayAction& v) { return walked(v); }

    DxfResult<void> operator()(const BlockLookupAction& v) {
        head(v.action);
        // The two counts come from their own fields, not from the sizes of the lists below. The
        // cells follow as one flat run of 302 groups, in stored order and without a count of their
        // own.
        w.write_i32(92, v.row_count);
        w.write_i32(93, v.column_count);
        w.write_string(301, "");
        for (const std::string& cell : v.cells) w.write_string(302, cell);
        for (const BlockLookupColumn& c : v.columns) {
            // A 303 group opens each column, which sets the repeated groups of one column apart
            // from the next. The codes do not rise within a column: 282 and 305 form the first
            // flag and text, 281 and 304 the second.
            w.write_string(303, "");
            w.write_i32(94, c.first_long);
            w.write_i32(95, c.second_long);
            w.write_i32(96, c.third_long);
            w.write_bool(282, c.first_flag);
            w.write_string(305, c.first_text);
            w.write_bool(281, c.second_flag);
            w.write_string(304, c.second_text);
        }
        return w.write_bool(280, v.first_flag);
    }

    DxfResult<void> operator()(const BlockPropertiesTable& v) {
        write_one_point(w, v.one_point_parameter);
        mark();
        // Each field carries its own code, so the stored order is the file order and no count is
        // added.
        for (const BlockPropertiesTableField& f : v.fields) write_properties_field(w, f);
        return w.status();
    }

    DxfResult<void> operator()(const BlockStretchAction& v) {
        head(v.action);
        // The ids start at 92 here and at 94 in the base point action, so the bases are not
        // interchangeable between actions.
        write_connections(w, v.connections, 92, 301);
        points(72, v.points);
        // One handle entry with the ids 3 and 5 gives 73 = 1, the handle at 331, 74 = 2, then 94 =
        // 3 and 94 = 5. The code entries reuse 94 for their ids, so the two lists are told apart
        // by order and by their counts.
        write_stretch_runs(w, v.handle_entries, 73, 331, 74, 94);
        write_stretch_runs(w, v.code_entries, 75, 95, 76, 94);
        w.write_double(140, v.first_offset);
        w.write_double(141, v.second_offset);
        return w.write_byte(280, v.offset_byte);
    }

    DxfResult<void> operator()(const BlockPolarStretchAction& v) {
        head(v.action);
        write_connections(w, v.connections, 92, 301);
        // The counts differ from the plain stretch action: points are counted at 73, and 72 counts
        // the handle list that follows them. The groups are ordered by position, not by code.
        points(73, v.points);
        DynamicGroupWriter{w}.handles_short(72, 331, v.handle_list);
        write_stretch_runs(w, v.handle_entries, 74, 332, 75, 76);
        write_stretch_runs(w, v.code_entries, 78, 98, 79, 76);
        // The second real goes before the first, so 141 precedes 140.
        w.write_double(141, v.second_real);
        w.write_double(140, v.first_real);
        // A constant; no field of the payload stands behind this group.
        return w.write_i16(77, 0);
    }

    // Kinds without groups of their own here.
    template <typename T>
    DxfResult<void> operator()(const T&) {
        // Overload resolution prefers the named overloads, so this one catches the remaining
        // payload types. A payload type added to the variant without an overload compiles and
        // lands here, writing nothing after the header.
        return w.status();
    }
};

// The groups after the header, by kind; `marker` is the kind's own
// subclass marker.
DxfResult<void> write_body(SectionWriter& s, const DynamicBlockObject& o, std::string_view marker) {
    const DynamicBlockData& d = o.value.get();
    // Set before any list is written, so that a list cut while the body is written can be reported
    // under this object's class name and handle.
    s.encoder().set_list_owner({o.data.class_name, o.handle, is_entity_side(d.kind)});
    // A result, even a failed one, means the body was handled as solid history and the visit must
    // not run as well; an empty optional means the payload is still to be written.
    if (auto history = write_solid_history_body(s, d)) return *history;
    return std::visit(BodyGroups{s.encoder(), o, marker}, d.payload);
}

DxfResult<void> write_dynamic_block_head(SectionWriter& s, const DynamicBlockObject& o) {
    StickyWriter& w = s.encoder();
    w.write_string(0, o.data.class_name);
    w.write_handle(5, o.handle);
    if (!o.reactors.empty()) {
        w.write_string(102, "{ACAD_REACTORS");
        // Handles of records that are not written are left out, so the group does not point at
        // something absent from the file.
        for (Handle h : o.reactors)
            if (s.is_written(h)) w.write_handle(330, h);
        w.write_string(102, "}");
    }
    if (o.xdictionary_handle) {
        w.write_string(102, "{ACAD_XDICTIONARY");
        w.write_handle(360, *o.xdictionary_handle);
        w.write_string(102, "}");
    }
    // The owner uses the same code as the reactors and is told apart by standing outside the
    // braces, so it must come after the closing 102.
    return w.write_handle(330, o.owner_handle);
}

}  // namespace

DxfResult<void> write_dynamic_eval_dxf(StickyWriter& w, const BlockEvalExpression& e) {
    w.write_string(100, "AcDbEvalExpr");
    w.write_i32(90, e.id);
    w.write_i32(98, e.second_long);
    w.write_i32(99, e.third_long);
    // The value code -9999 stands for no value: the layer ends after group 99, and whatever
    // e.value holds is not written.
    if (e.value_code == -9999) return w.status();
    w.write_string(1, "");
    w.write_i16(70, e.value_code);
    // A point goes at the code the value code names, 10 or 11.
    const std::int32_t point_code = e.value_code == 10 || e.value_code == 11 ? e.value_code : 10;
    // A point with value code 11 goes to 11 and 21; with value code 40 it falls back to 10 and 20.
    return write_eval_value(w, e.value, 140, point_code);
}

DxfResult<void> write_dependency_body(StickyWriter& w, const BlockParameterDependencyBody& body,
                                      std::string_view marker) {
    // Three 90 groups occur in this body, and the marker before each is what tells them apart, so
    // markers and values must keep this order.
    w.write_string(100, "AcDbAssocDependencyBody");
    w.write_i16(90, body.first_short);
    w.write_string(100, "AcDbImpAssocDimDependencyBodyBase");
    w.write_i16(90, body.second_short);
    w.write_string(1, body.text);
    w.write_string(100, marker);
    return w.write_i16(90, body.third_short);
}

bool has_value_writer(const DynamicBlockObject& o) {
    const DynamicBlockKind k = o.value.get().kind;
    // Without a kind there is no body to write, so a class name is enough for the header. Other
    // kinds need a known marker, except the entity side, which writes no body as an object.
    if (k == K::None) return !o.data.class_name.empty();
    return is_entity_side(k) || !reader::dynamic_block_object_marker(o.data.class_name).empty();
}

std::optional<DxfResult<void>> write_dynamic_block_value(SectionWriter& s, const DynamicBlockObject& o) {
    // Nothing has been written when nullopt is returned, so the caller can still handle the object
    // in another way.
    if (!has_value_writer(o)) return std::nullopt;
    write_dynamic_block_head(s, o);
    // A kind without a body, and an entity-side kind, is its header alone.
    if (const DynamicBlockKind k = o.value.get().kind; k == K::None || is_entity_side(k))
        return s.encoder().status();
    // The marker cannot be empty here: has_value_writer has checked it for the kinds that reach
    // this line.
    return write_body(s, o, reader::dynamic_block_object_marker(o.data.class_name));
}

bool has_value_writer(const BlockVisibilityParameter& p) { return !p.handle.is_null(); }

DxfResult<void> write_block_visibility_parameter(StickyWriter& w, const BlockVisibilityParameter& p) {
    // Comes first for the same reason as in write_body: later cuts are reported under this owner.
    w.set_list_owner({"BLOCKVISIBILITYPARAMETER", p.handle, false});
    w.write_string(0, "BLOCKVISIBILITYPARAMETER");
    w.write_handle(5, p.handle);
    w.write_handle(330, p.owner_handle);
    write_one_point(w, p.one_point);
    w.write_string(100, "AcDbBlockVisibilityParameter");
    w.write_bool(281, p.initialised);
    w.write_string(301, p.name);
    w.write_string(302, p.description);
    // The flag is stored as a bool but goes out in a 32-bit group, as 1 or 0.
    w.write_i32(91, p.second_flag ? 1 : 0);
    // This count and those of the states are 32-bit, so these lists are not cut to a 16-bit limit.
    w.write_i32(93, count_of(p.entities.size()));
    for (Handle h : p.entities) w.write_handle(331, h);
    w.write_i32(92, count_of(p.states.size()));
    // A state with two first handles and no second ones gives its name at 303, 94 = 2, two 332
    // groups and 95 = 0; an empty list still writes its count.
    for (const BlockVisibilityState& state : p.states) {
        w.write_string(303, state.name);
        w.write_i32(94, count_of(state.first_handles.size()));
        for (Handle h : state.first_handles) w.write_handle(332, h);
        w.write_i32(95, count_of(state.second_handles.size()));
        for (Handle h : state.second_handles) w.write_handle(333, h);
    }
    return w.status();
}

std::vector<CodeTextPair> angular_constraint_entity_groups(const BlockAngularConstraintParameter& parameter,
                                                           std::vector<GroupListCut>* cuts) {
    // The same writer as for a file, pointed at a list in memory, so the groups come back as code
    // and text pairs. The list is declared before w, which writes into it.
    GroupListWriter list;
    StickyWriter w(list);
    write_angular_constraint(w, parameter, "AcDbBlockAngularConstraintParameterEntity");
    // Cuts are appended to what the caller already has; without a list to take them they are not
    // reported.
    if (cuts)
        for (ListCut& c : w.take_list_cuts()) cuts->push_back({std::move(c.what), c.count, c.kept});
    return list.take();
}

}  // namespace plotwerk::io::dxf::writer
