// The field tables. Each kind lists its handle fields once, as data: a
// member with the kind of thing it names, a list member whose elements
// have a table of their own, or a nested part. The visitors are generated
// from these tables, so a field is never remapped in one pass and
// forgotten in another.

#include "plotwerk/passes/handle_fields.hpp"

#include <string>
#include <tuple>
#include <type_traits>
#include <array>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/current_records.hpp"
#include "plotwerk/document.hpp"
#include "plotwerk/document_table_order.hpp"
#include "plotwerk/dxf_code.hpp"
#include "plotwerk/entities/sub_record_handles.hpp"
#include "plotwerk/objects/handle_visitors.hpp"
#include "support/text.hpp"

namespace plotwerk::passes {

// The codes 5 and 105, under which DXF writes a record's own handle, fall outside these ranges, so
// the pair walkers leave an object's identity alone and touch references only. The code 1005 of
// extended data is outside too; those handles go through walk_xdata_values instead.
bool is_handle_text_code(std::int32_t code) noexcept {
    return (code >= 320 && code <= 369) || (code >= 390 && code <= 399) || code == 480 || code == 481;
}

namespace {

using T = RefTarget;

// ---- field descriptors ----
template <typename M>
struct Member {
    // A pointer to member rather than a reference, so that one constexpr table serves every
    // instance of the record; walk_one applies it to the instance at hand as r.*(d.member).
    M member;
    RefTarget target;
};
// The sub-table is again a tuple of descriptors, so lists nest as deep as the data does: the rows
// of a table entity hold cells, the cells contents, and the contents attributes, each level with
// its own each().
template <typename M, typename Sub>
struct Each {  // a list member; every element is walked with the sub-table
    M member;
    Sub sub;
};
// The table does not say whether the part is optional. The matching walk_one finds that out from
// the member's type, so a member can change between a plain part and an optional one without an
// edit here.
template <typename M, typename Sub>
struct In {  // a nested part (or an optional one); walked with the sub-table
    M member;
    Sub sub;
};
// What a handle kept in a group-code pair names, by its code.
using PairTarget = RefTarget (*)(std::int32_t code);
// The answer for pairs whose codes are not told apart; it is the default of Pairs and of pairs(),
// so a list given without a target function reports each of its handles as Any.
constexpr RefTarget any_pair(std::int32_t) { return RefTarget::Any; }
template <typename M>
struct Pairs {  // group-code pairs kept as read
    M member;
    // A function and not a fixed target, because one list of pairs can mix codes that name
    // different things: sorted_entity, for one, answers Entity for 331 and Any for the rest.
    PairTarget target = any_pair;
};
// For handles a plain descriptor cannot reach: those whose target depends on other values of the
// record, those behind an accessor, and those in pairs that need their neighbours to be
// understood. The function has to call the visitor for each handle itself.
template <typename Fn>
struct Custom {
    Fn fn;
};

// The member's type later picks the walk_value overload, so this one form serves a single handle,
// an optional one, a vector, an array and a variant. A type with no overload fails to compile when
// the table is walked.
template <typename M>
constexpr auto f(M m, RefTarget t) {
    return Member<M>{m, t};
}
// The further arguments are the descriptors applied to every element, in the order given. A
// ready-made tuple such as kEntries may be passed as one argument; it then stands as a tuple
// inside the tuple, which walk_one accepts.
template <typename M, typename... S>
constexpr auto each(M m, S... s) {
    return Each<M, std::tuple<S...>>{m, std::tuple<S...>{s...}};
}
// Takes its sub-descriptors the way each() does, but applies them once, to the part itself,
// instead of once for each element of a list.
template <typename M, typename... S>
constexpr auto in(M m, S... s) {
    return In<M, std::tuple<S...>>{m, std::tuple<S...>{s...}};
}
template <typename M>
constexpr auto pairs(M m, PairTarget target = any_pair) {
    return Pairs<M>{m, target};
}
template <typename Fn>
constexpr auto custom(Fn fn) {
    return Custom<Fn>{fn};
}

// ---- walking one value ----
inline void walk_value(Handle& h, RefTarget t, HandleVisitor v) { v(h, t); }
// An absent handle is not visited, while a present one is handed over even when it is null. A
// visitor that clears the handle leaves the optional engaged with a null inside; it cannot make it
// absent.
inline void walk_value(std::optional<Handle>& h, RefTarget t, HandleVisitor v) {
    if (h) v(*h, t);
}
// The handles are changed in place and the list keeps its length, so clearing a reference leaves a
// null entry at its position. The visitor must not add to or remove from the list being walked, as
// that would invalidate the loop.
inline void walk_value(std::vector<Handle>& hs, RefTarget t, HandleVisitor v) {
    for (Handle& h : hs) v(h, t);
}
template <std::size_t N>
void walk_value(std::array<Handle, N>& hs, RefTarget t, HandleVisitor v) {
    for (Handle& h : hs) v(h, t);
}
// An evaluation or table value: visited only while it holds a handle.
template <typename... A>
void walk_value(std::variant<A...>& value, RefTarget t, HandleVisitor v) {
    // std::get_if compiles only if Handle is exactly one of the alternatives, so a variant that
    // cannot hold a handle is refused at compile time. The alternative held does not change; the
    // visitor gets at the handle inside it and nothing else.
    if (Handle* h = std::get_if<Handle>(&value)) v(*h, t);
}
inline void walk_value(objects::semantic_property::SemanticHandle& h, RefTarget t, HandleVisitor v) {
    // The visitor needs a Handle to refer to, and this type holds the bare number, so a temporary
    // stands in for it. The number is carried back only when the visitor changed it.
    Handle x(h.value);
    v(x, t);
    if (x.value != h.value) h.value = x.value;
}

// A handle in text: visited as a handle, written back when it changed.
void walk_text(std::string& text, RefTarget t, HandleVisitor v) {
    // Text that yields the null handle is passed over, unlike a null in a typed field. The parsed
    // value is kept beside the visited one so that an unchanged handle keeps its text exactly as
    // read. A handle changed to 499 is written as "1F3", and one that was cleared as "0".
    const Handle parsed = parse_dxf_handle(text);
    if (parsed.is_null()) return;
    Handle h = parsed;
    v(h, t);
    if (h != parsed) text = fmt::format("{:X}", h.value);
}
// The code alone decides whether a text is taken for a handle. A string under code 1 that happens
// to read "2A" is therefore not parsed, while the same text under 330 is visited as handle 42.
void walk_pairs(std::vector<std::pair<std::int32_t, std::string>>& ps, PairTarget t, HandleVisitor v) {
    for (auto& [code, text] : ps)
        if (is_handle_text_code(code)) walk_text(text, t(code), v);
}
void walk_pairs(std::vector<CodeTextPair>& ps, PairTarget t, HandleVisitor v) {
    for (auto& p : ps)
        if (is_handle_text_code(p.code)) walk_text(p.value, t(p.code), v);
}
// An absent list stays absent; a present one goes to the overload for its own pair type.
template <typename P>
void walk_pairs(std::optional<P>& ps, PairTarget t, HandleVisitor v) {
    if (ps) walk_pairs(*ps, t, v);
}
// Where a group stands among the formats of a cell style: a 340 inside a
// grid format (1 GRIDFORMAT_BEGIN to 309 GRIDFORMAT_END) names a border's
// line type, one inside a content format (CONTENTFORMAT_BEGIN to _END) a
// content's text style.
class CellFormats {
public:
    // Expects every group of the style in order, because a 340 carries no sign of where it stands.
    // After 1 "GRIDFORMAT_BEGIN" a 340 is a line type; after 309 "GRIDFORMAT_END" it falls back to
    // the content format, if one is open, or to the caller's default. The two flags are
    // independent, so closing one format leaves the other as it was.
    void see(std::int32_t code, std::string_view text) {
        if (code == 1 && text == "GRIDFORMAT_BEGIN") in_grid_ = true;
        if (code == 309 && text == "GRIDFORMAT_END") in_grid_ = false;
        if (code == 1 && text == "CONTENTFORMAT_BEGIN") in_content_ = true;
        if (code == 309 && text == "CONTENTFORMAT_END") in_content_ = false;
    }
    // What a 340 names here; `otherwise` outside both formats.
    RefTarget of_340(RefTarget otherwise) const {
        // The grid format is asked first: where both formats are open, a 340 counts as the
        // border's line type and not as a text style.
        return in_grid_ ? T::LineType : in_content_ ? T::TextStyle : otherwise;
    }

private:
    bool in_grid_ = false;
    bool in_content_ = false;
};

// A cell style's groups as a table style or a cell style map keeps them:
// every 340 but a grid format's names a content's text style.
void walk_cell_style_pairs(PreservedPairs& ps, HandleVisitor v) {
    // see() runs ahead of the test for handle codes, since the markers have the codes 1 and 309,
    // which that test would turn away. The state starts afresh with each list of pairs.
    CellFormats formats;
    for (auto& [code, text] : ps) {
        formats.see(code, text);
        if (is_handle_text_code(code)) walk_text(text, code != 340 ? T::Any : formats.of_340(T::TextStyle), v);
    }
}

// The groups an object keeps as read, its common groups among them: the
// reactors (330 in {ACAD_REACTORS) and the extension dictionary (360 in
// {ACAD_XDICTIONARY) name what the object's own fields name. `own` gives
// what any other handle names, from the subclass (100) it stands in.
template <typename Own>
void walk_kept_object_pairs(PreservedPairs& ps, Own&& own, HandleVisitor v) {
    // Both views point into texts of this same list. They stay valid while it is walked because
    // walk_text rewrites only texts under handle codes, and the texts viewed here stand under 102
    // and 100.
    std::string_view group, subclass;
    for (auto& [code, text] : ps) {
        // A 102 whose text is "}" closes the group, and any other 102 opens one in place of the
        // last. Outside a group the view is empty and matches neither name below.
        if (code == 102) group = text == "}" ? std::string_view{} : std::string_view(text);
        if (code == 100) subclass = text;
        // Asked for every group, before the codes are filtered. The callers follow markers such as
        // 1, 300, 304 and 309 inside this function, and none of those is a handle code; called
        // after the filter, it would never see a format or a context begin.
        const RefTarget t = own(code, std::string_view(text), subclass);
        if (!is_handle_text_code(code)) continue;
        // The code is tested along with the group, so a 330 inside the extension dictionary's
        // group, or a 360 inside the reactors', still gets the target the caller worked out for
        // it.
        if (group == "{ACAD_REACTORS" && code == 330) walk_text(text, T::Reactor, v);
        else if (group == "{ACAD_XDICTIONARY" && code == 360) walk_text(text, T::Dictionary, v);
        else walk_text(text, t, v);
    }
}

// A table content's groups: its cell styles' line types and text styles,
// and the table style it is of (340 of AcDbTableContent).
void walk_table_content_pairs(PreservedPairs& ps, HandleVisitor v) {
    // The formats are shared by reference with the function below and so keep their state from one
    // group to the next. A 340 in a grid format is a line type, one in a content format a text
    // style, and one outside both is the table style if the subclass is AcDbTableContent,
    // otherwise Any.
    CellFormats formats;
    walk_kept_object_pairs(ps, [&](std::int32_t code, std::string_view text, std::string_view subclass) {
        formats.see(code, text);
        if (code != 340) return T::Any;
        return formats.of_340(subclass == "AcDbTableContent" ? T::TableStyle : T::Any);
    }, v);
}

// A context data's groups: the scale it is for (340 of
// AcDbAnnotScaleObjectContextData); in a multileader's context
// (300 CONTEXT_DATA{ to 301 }) its text style (340) and block (341), and in
// each leader line (304 LEADER_LINE{ to 305 }) the line's line type (340)
// and arrowhead (341).
void walk_context_data_pairs(PreservedPairs& ps, HandleVisitor v) {
    // The same code changes its meaning with depth. A 340 directly under the scale subclass is the
    // scale, after 300 "CONTEXT_DATA{" it is a text style, after 304 "LEADER_LINE{" a line type,
    // and after the 305 that ends the line a text style again.
    bool in_context = false, in_line = false;
    walk_kept_object_pairs(ps, [&](std::int32_t code, std::string_view text, std::string_view subclass) {
        if (code == 300 && text.starts_with("CONTEXT_DATA")) in_context = true;
        // The end of the context also ends a leader line still open, so that no line state
        // outlives the context that holds it.
        if (code == 301) in_context = in_line = false;
        if (code == 304 && text.starts_with("LEADER_LINE")) in_line = true;
        if (code == 305) in_line = false;
        if (code != 340 && code != 341) return T::Any;
        // The line is tested before the context because both flags are set inside a leader line;
        // in the other order its line type would be reported as a text style.
        if (in_line) return code == 340 ? T::LineType : T::BlockRecord;
        if (in_context) return code == 340 ? T::TextStyle : T::BlockRecord;
        return code == 340 && subclass == "AcDbAnnotScaleObjectContextData" ? T::Scale : T::Any;
    }, v);
}

// Declared ahead because the two call each other: walk_one enters the nested parts through walk,
// and walk applies walk_one to each descriptor of a table.
template <typename R, typename Table>
void walk(R& r, const Table& table, HandleVisitor v);

template <typename R, typename M>
void walk_one(R& r, const Member<M>& d, HandleVisitor v) {
    walk_value(r.*(d.member), d.target, v);
}
// The elements are taken by reference, so what the visitor writes lands in the list itself. An
// empty list costs nothing and reports nothing.
template <typename R, typename M, typename Sub>
void walk_one(R& r, const Each<M, Sub>& d, HandleVisitor v) {
    for (auto& e : r.*(d.member)) walk(e, d.sub, v);
}
template <typename R, typename M, typename Sub>
void walk_one(R& r, const In<M, Sub>& d, HandleVisitor v) {
    auto& part = r.*(d.member);
    // Settled at compile time from the member's type: one that offers has_value() and a
    // dereference counts as optional and is walked only while it holds a part. Any other member is
    // walked directly.
    if constexpr (requires { part.has_value(); *part; }) {
        if (part) walk(*part, d.sub, v);
    } else {
        walk(part, d.sub, v);
    }
}
template <typename R, typename M>
void walk_one(R& r, const Pairs<M>& d, HandleVisitor v) {
    walk_pairs(r.*(d.member), d.target, v);
}
// The visitor is passed on unchanged, so a custom function reports in the same sequence as the
// descriptors on either side of it.
template <typename R, typename Fn>
void walk_one(R& r, const Custom<Fn>& d, HandleVisitor v) {
    d.fn(r, v);
}
// Lets a whole table stand where one descriptor is expected. in(&Layout::paper, kPaper) wraps the
// ready tuple kPaper in a second tuple; walking the outer one arrives here and goes on into the
// inner one.
template <typename R, typename... D>
void walk_one(R& r, const std::tuple<D...>& table, HandleVisitor v) {
    walk(r, table, v);
}

template <typename R, typename Table>
void walk(R& r, const Table& table, HandleVisitor v) {
    // The comma fold applies the descriptors from left to right, so the order in a table is the
    // order of visiting, which find_dangling_references passes on in its result. An empty table
    // expands to nothing.
    std::apply([&](const auto&... d) { (walk_one(r, d, v), ...); }, table);
}

// ---- shared parts ----
template <typename R>
constexpr auto common_object_fields() {
    // A template because the kinds have these members each in their own type. A kind that has
    // fewer of them, or whose members name something else, lists its fields itself, as Scale does
    // with its owner and Dictionary with its reactors.
    return std::tuple{f(&R::owner_handle, T::Owner), f(&R::reactors, T::Reactor),
                      f(&R::xdictionary_handle, T::Dictionary)};
}
// Covers both stores of class data, the handles kept as a list and those in the pairs. Kinds whose
// pairs need their context to be understood must not use this table; they name the handles alone
// and walk the pairs with a function of their own.
constexpr auto kClassData = std::tuple{f(&ClassDataAsRead::handles, T::Any), pairs(&ClassDataAsRead::pairs)};
constexpr auto kProxyReference = f(&ProxyObjectReference::handle, T::Any);
template <typename R>
constexpr auto class_backed_fields() {
    // The common fields come first, then the class data. Kinds with a decoded value as well append
    // its walk to this, so a handle held both in the raw data and in the value is visited in each
    // and has to be changed in both.
    return std::tuple_cat(common_object_fields<R>(), std::tuple{in(&R::data, kClassData)});
}
// A clear acts on the handle of an entry and leaves its name in place, so the dictionary keeps the
// same number of entries.
constexpr auto kEntries = std::tuple{f(&DictionaryEntry::handle, T::Entry)};
constexpr auto kPaper = std::tuple{f(&PaperFields::plot_view_handle, T::View),
                                   f(&PaperFields::shade_plot_handle, T::Any)};

// ---- records nested inside associative and dynamic-block objects ----
// Every record type that may stand in one of these objects has a table,
// an empty one when it holds no handle; a record type added without one
// does not compile, so no nested handle goes unvisited.
namespace ob = plotwerk::objects;
namespace cn = plotwerk::objects::constraint_node;

// Walking a type without a specialisation stops the build. EntityFields and RecordFields differ in
// this: their primary tables are empty, and a kind not listed there is walked as one without
// handles of its own.
template <typename P>
struct PartFields;  // no primary table: every part states its fields

// The forms are all declared before the first is defined, so that each finds the others whatever
// the nesting, be it a vector of variants or an optional record that holds an array.
template <typename P>
void walk_part(P& p, HandleVisitor v);
template <typename P>
void walk_part(std::optional<P>& p, HandleVisitor v);
template <typename P>
void walk_part(std::vector<P>& ps, HandleVisitor v);
template <typename P, std::size_t N>
void walk_part(std::array<P, N>& ps, HandleVisitor v);
template <typename... A>
void walk_part(std::variant<A...>& alternatives, HandleVisitor v);

// The general form, reached by a single record. For an optional, a vector, an array or a variant
// the overloads below are more specialised and win, so those containers need no table themselves.
template <typename P>
void walk_part(P& p, HandleVisitor v) {
    walk(p, PartFields<P>::table, v);
}
template <typename P>
void walk_part(std::optional<P>& p, HandleVisitor v) {
    if (p) walk_part(*p, v);
}
template <typename P>
void walk_part(std::vector<P>& ps, HandleVisitor v) {
    for (P& p : ps) walk_part(p, v);
}
template <typename P, std::size_t N>
void walk_part(std::array<P, N>& ps, HandleVisitor v) {
    for (P& p : ps) walk_part(p, v);
}
// Only the alternative held at the moment is walked, but the call is compiled for each of them.
// Every alternative of a variant therefore needs a PartFields table, even one that holds no
// handle.
template <typename... A>
void walk_part(std::variant<A...>& alternatives, HandleVisitor v) {
    std::visit([&](auto& a) { walk_part(a, v); }, alternatives);
}

// Where in() and each() are told the table to use, this one finds it through PartFields from the
// member's type. A record nested in many places thus states its handles once, and a change to its
// table reaches every holder.
template <typename M>
struct Part {  // a nested record (or optional, list, array or variant of them) with a table of its own
    M member;
};
// Stores no more than the member pointer, so a table may name a part whose own table is defined
// further down. The table of the part is looked up when walk_part is instantiated for it.
template <typename M>
constexpr auto part(M m) {
    return Part<M>{m};
}
template <typename R, typename M>
void walk_one(R& r, const Part<M>& d, HandleVisitor v) {
    walk_part(r.*(d.member), v);
}

// The empty table is a statement that the type has been looked at and holds no handle. Giving such
// a type a handle field later means replacing its line by one with PLOTWERK_PART; the build does
// not ask for that.
#define PLOTWERK_NO_HANDLES(R)                          \
    template <>                                         \
    struct PartFields<R> {                              \
        static constexpr auto table = std::tuple<>{};   \
    };
// The empty state of a variant needs a table like any other alternative, since visiting the
// variant compiles walk_part for it as well.
PLOTWERK_NO_HANDLES(std::monostate)
PLOTWERK_NO_HANDLES(ob::AssocUnknown)
PLOTWERK_NO_HANDLES(ob::AssocPersSubentManager)
PLOTWERK_NO_HANDLES(ob::PersSubentManager)
PLOTWERK_NO_HANDLES(ob::AssocActionParam)
PLOTWERK_NO_HANDLES(BlockParameterDependencyBody)
PLOTWERK_NO_HANDLES(cn::Unsupported)
PLOTWERK_NO_HANDLES(cn::Geometrical)
PLOTWERK_NO_HANDLES(cn::G2Smooth)
PLOTWERK_NO_HANDLES(cn::HelpParameter)
PLOTWERK_NO_HANDLES(cn::Orientation)

#define PLOTWERK_PART(R, ...)                                    \
    template <>                                                  \
    struct PartFields<R> {                                       \
        static constexpr auto table = std::tuple{__VA_ARGS__};   \
    };

// Associative records, in the order of their encodings.
PLOTWERK_PART(ob::AssocValueParamVariable, f(&ob::AssocValueParamVariable::value, T::Any),
              f(&ob::AssocValueParamVariable::handle, T::Any))
PLOTWERK_PART(ob::AssocValueParam, part(&ob::AssocValueParam::variables), f(&ob::AssocValueParam::handle, T::Any))
PLOTWERK_PART(ob::AssocReference, f(&ob::AssocReference::handle, T::Any))
PLOTWERK_PART(ob::AssocAction, f(&ob::AssocAction::owner_ref, T::Any), f(&ob::AssocAction::owned_body, T::Any),
              part(&ob::AssocAction::references), f(&ob::AssocAction::owned_handles, T::Any),
              part(&ob::AssocAction::value_params))
PLOTWERK_PART(ob::AssocNetwork, part(&ob::AssocNetwork::action), part(&ob::AssocNetwork::references),
              f(&ob::AssocNetwork::handles, T::Any))
PLOTWERK_PART(ob::AssocHandleValue, f(&ob::AssocHandleValue::handle, T::Any))
PLOTWERK_PART(ob::AssocCodedValue, f(&ob::AssocCodedValue::value, T::Any))
PLOTWERK_PART(ob::AssocVariable, part(&ob::AssocVariable::action), part(&ob::AssocVariable::value),
              part(&ob::AssocVariable::pairs))
PLOTWERK_PART(ob::AssocParamBasedActionBody, f(&ob::AssocParamBasedActionBody::handles, T::Any),
              part(&ob::AssocParamBasedActionBody::value_params),
              f(&ob::AssocParamBasedActionBody::handle, T::Any))
PLOTWERK_PART(ob::AssocDependency, f(&ob::AssocDependency::handle_a, T::Any),
              f(&ob::AssocDependency::handle_b, T::Any), f(&ob::AssocDependency::handle_c, T::Any),
              f(&ob::AssocDependency::handle_d, T::Any))
PLOTWERK_PART(ob::AssocValueDependency, part(&ob::AssocValueDependency::dependency),
              part(&ob::AssocValueDependency::value))
PLOTWERK_PART(ob::AssocGeomDependency, part(&ob::AssocGeomDependency::dependency))
PLOTWERK_PART(ob::AssocSingleDependencyActionParam, f(&ob::AssocSingleDependencyActionParam::dependency, T::Any))
PLOTWERK_PART(ob::AssocChildParameter, f(&ob::AssocChildParameter::handle_a, T::Any),
              f(&ob::AssocChildParameter::handle_b, T::Any), f(&ob::AssocChildParameter::handle_c, T::Any))
PLOTWERK_PART(ob::AssocCompoundActionParam, f(&ob::AssocCompoundActionParam::handles, T::Any),
              part(&ob::AssocCompoundActionParam::child))
PLOTWERK_PART(ob::AssocOsnapPointRefActionParam, part(&ob::AssocOsnapPointRefActionParam::compound))
PLOTWERK_PART(ob::AssocPathActionParam, part(&ob::AssocPathActionParam::compound))
PLOTWERK_PART(ob::AssocVertexActionParam, part(&ob::AssocVertexActionParam::param))
PLOTWERK_PART(ob::AssocFaceActionParam, part(&ob::AssocFaceActionParam::param))
PLOTWERK_PART(ob::AssocEdgeActionParam, part(&ob::AssocEdgeActionParam::param),
              f(&ob::AssocEdgeActionParam::handle, T::Any))
PLOTWERK_PART(ob::AssocAsmBodyActionParam, part(&ob::AssocAsmBodyActionParam::param),
              f(&ob::AssocAsmBodyActionParam::handle, T::Any))
PLOTWERK_PART(ob::AssocViewObjectActionParam, part(&ob::AssocViewObjectActionParam::param))
PLOTWERK_PART(ob::AssocViewLabelActionParam, part(&ob::AssocViewLabelActionParam::param))
PLOTWERK_PART(ob::AssocViewRepHatchActionParam, part(&ob::AssocViewRepHatchActionParam::param))
PLOTWERK_PART(ob::AssocViewRepHatchEntry, f(&ob::AssocViewRepHatchEntry::handle, T::Any))
PLOTWERK_PART(ob::AssocViewRepHatchManager, part(&ob::AssocViewRepHatchManager::compound),
              part(&ob::AssocViewRepHatchManager::entries))
PLOTWERK_PART(ob::AssocSurfaceBody, f(&ob::AssocSurfaceBody::handle, T::Any))
PLOTWERK_PART(ob::AssocSurfaceActionBody, part(&ob::AssocSurfaceActionBody::parameter_body),
              part(&ob::AssocSurfaceActionBody::surface))
PLOTWERK_PART(ob::AssocAnnotationActionBody, part(&ob::AssocAnnotationActionBody::parameter_body),
              f(&ob::AssocAnnotationActionBody::body_handle, T::Any),
              f(&ob::AssocAnnotationActionBody::handle_a, T::Any), part(&ob::AssocAnnotationActionBody::entries),
              f(&ob::AssocAnnotationActionBody::handle_b, T::Any),
              f(&ob::AssocAnnotationActionBody::handle_c, T::Any),
              f(&ob::AssocAnnotationActionBody::handle_d, T::Any))
PLOTWERK_PART(ob::AssocSmartCenterActionBody, part(&ob::AssocSmartCenterActionBody::parameter_body))
PLOTWERK_PART(ob::AssocViewRepActionBody, f(&ob::AssocViewRepActionBody::handle, T::Any))
PLOTWERK_PART(ob::AssocArrayItem, f(&ob::AssocArrayItem::handle_a, T::Any), f(&ob::AssocArrayItem::handle_b, T::Any))
PLOTWERK_PART(ob::AssocArrayParameters, part(&ob::AssocArrayParameters::items))
PLOTWERK_PART(ob::AssocArrayActionBody, part(&ob::AssocArrayActionBody::parameter_body),
              part(&ob::AssocArrayActionBody::items))
PLOTWERK_PART(ob::AssocArrayModifyActionBody, part(&ob::AssocArrayModifyActionBody::body))
PLOTWERK_PART(ob::AssocExplicitConstraint, f(&ob::AssocExplicitConstraint::first_handle, T::Any),
              f(&ob::AssocExplicitConstraint::second_handle, T::Any))
PLOTWERK_PART(cn::Angle, part(&cn::Angle::explicit_part))
PLOTWERK_PART(cn::Distance, part(&cn::Distance::explicit_part))
PLOTWERK_PART(cn::RadiusDiameter, part(&cn::RadiusDiameter::explicit_part))
PLOTWERK_PART(cn::ImplicitPoint, f(&cn::ImplicitPoint::geometry_handle, T::Any))
PLOTWERK_PART(cn::Point, f(&cn::Point::geometry_handle, T::Any))
PLOTWERK_PART(cn::RigidSet, f(&cn::RigidSet::geometry_handle, T::Any))
PLOTWERK_PART(cn::Line, f(&cn::Line::geometry_handle, T::Any))
PLOTWERK_PART(cn::BoundedLine, f(&cn::BoundedLine::geometry_handle, T::Any))
PLOTWERK_PART(cn::Circle, f(&cn::Circle::geometry_handle, T::Any))
PLOTWERK_PART(cn::Arc, part(&cn::Arc::circle))
PLOTWERK_PART(cn::Ellipse, f(&cn::Ellipse::geometry_handle, T::Any))
PLOTWERK_PART(cn::BoundedEllipse, part(&cn::BoundedEllipse::ellipse))
PLOTWERK_PART(cn::Spline, f(&cn::Spline::geometry_handle, T::Any))
PLOTWERK_PART(ob::AssocConstraintNode, part(&ob::AssocConstraintNode::data))
PLOTWERK_PART(ob::Assoc2dConstraintGroup, part(&ob::Assoc2dConstraintGroup::action),
              f(&ob::Assoc2dConstraintGroup::owned_handle, T::Any), f(&ob::Assoc2dConstraintGroup::handles, T::Any),
              part(&ob::Assoc2dConstraintGroup::nodes))
// The geometry an association measures, and the dimension it belongs to.
PLOTWERK_PART(ob::AssocDimensionReference, f(&ob::AssocDimensionReference::main_objects, T::Entity),
              f(&ob::AssocDimensionReference::intersection_objects, T::Entity))
PLOTWERK_PART(ob::AssocDimensionAssociation, part(&ob::AssocDimensionAssociation::references),
              f(&ob::AssocDimensionAssociation::dimension, T::Dimension))

// Dynamic-block records: the evaluation value wherever an element holds
// one, then the record's own handles.
PLOTWERK_PART(BlockEvalExpression, f(&BlockEvalExpression::value, T::Any))
PLOTWERK_PART(BlockElement, part(&BlockElement::eval))
PLOTWERK_PART(BlockParameter, part(&BlockParameter::element))
PLOTWERK_PART(BlockOnePointParameter, part(&BlockOnePointParameter::parameter))
PLOTWERK_PART(BlockTwoPointParameter, part(&BlockTwoPointParameter::parameter))
// A block representation names the dynamic block it was made from.
PLOTWERK_PART(BlockRepresentationData, f(&BlockRepresentationData::handle, T::BlockRecord))
PLOTWERK_PART(BlockGripExpression, part(&BlockGripExpression::eval))
PLOTWERK_PART(BlockGrip, part(&BlockGrip::element))
PLOTWERK_PART(BlockOrientedGrip, part(&BlockOrientedGrip::grip))
PLOTWERK_PART(BlockFlipGrip, part(&BlockFlipGrip::grip))
PLOTWERK_PART(BlockAlignmentParameter, part(&BlockAlignmentParameter::two_point))
PLOTWERK_PART(BlockBasePointParameter, part(&BlockBasePointParameter::one_point))
PLOTWERK_PART(BlockFlipParameter, part(&BlockFlipParameter::two_point))
PLOTWERK_PART(BlockLinearParameter, part(&BlockLinearParameter::two_point))
PLOTWERK_PART(BlockLookupParameter, part(&BlockLookupParameter::one_point))
PLOTWERK_PART(BlockPointParameter, part(&BlockPointParameter::one_point))
PLOTWERK_PART(BlockPolarParameter, part(&BlockPolarParameter::two_point))
PLOTWERK_PART(BlockRotationParameter, part(&BlockRotationParameter::two_point))
PLOTWERK_PART(BlockUserParameter, part(&BlockUserParameter::one_point), f(&BlockUserParameter::handle, T::Any),
              f(&BlockUserParameter::value, T::Any))
PLOTWERK_PART(BlockXYParameter, part(&BlockXYParameter::two_point))
PLOTWERK_PART(BlockConstraintParameter, part(&BlockConstraintParameter::parameter),
              f(&BlockConstraintParameter::handle, T::Any))
PLOTWERK_PART(BlockLinearConstraintParameter, part(&BlockLinearConstraintParameter::constraint))
PLOTWERK_PART(BlockAngularConstraintParameter, part(&BlockAngularConstraintParameter::constraint))
// What an action acts on, and what a stretch moves: the block's entities, and
// the parameters and grips the action carries along.
PLOTWERK_PART(BlockAction, part(&BlockAction::element), f(&BlockAction::handles, T::BlockSelection))
PLOTWERK_PART(BlockActionWithBasePoint, part(&BlockActionWithBasePoint::action))
PLOTWERK_PART(BlockMoveAction, part(&BlockMoveAction::action))
PLOTWERK_PART(BlockFlipAction, part(&BlockFlipAction::action))
PLOTWERK_PART(BlockBasePointAction, part(&BlockBasePointAction::action))
PLOTWERK_PART(BlockArrayAction, part(&BlockArrayAction::action))
PLOTWERK_PART(BlockLookupAction, part(&BlockLookupAction::action))
PLOTWERK_PART(BlockStretchHandle, f(&BlockStretchHandle::handle, T::BlockSelection))
PLOTWERK_PART(BlockStretchAction, part(&BlockStretchAction::action), part(&BlockStretchAction::handle_entries))
PLOTWERK_PART(BlockPolarStretchAction, part(&BlockPolarStretchAction::action),
              f(&BlockPolarStretchAction::handle_list, T::BlockSelection), part(&BlockPolarStretchAction::handle_entries))
PLOTWERK_PART(BlockPropertiesTableField, f(&BlockPropertiesTableField::value, T::Any))
PLOTWERK_PART(BlockPropertiesTable, part(&BlockPropertiesTable::one_point_parameter),
              part(&BlockPropertiesTable::fields))
PLOTWERK_PART(BlockEvaluationNode, f(&BlockEvaluationNode::handle, T::Any))
PLOTWERK_PART(BlockEvaluationGraph, part(&BlockEvaluationGraph::nodes))
PLOTWERK_PART(SolidHistory, f(&SolidHistory::handle, T::Any))
// The node base: the saved value, then the material.
PLOTWERK_PART(SolidHistoryNodeBase, part(&SolidHistoryNodeBase::expression),
              f(&SolidHistoryNodeBase::handle, T::Object))
#define PLOTWERK_HISTORY_NODE(R) PLOTWERK_PART(R, part(&R::base))
PLOTWERK_HISTORY_NODE(SolidHistoryBox)
PLOTWERK_HISTORY_NODE(SolidHistorySphere)
PLOTWERK_HISTORY_NODE(SolidHistoryCylinder)
PLOTWERK_HISTORY_NODE(SolidHistoryPyramid)
PLOTWERK_HISTORY_NODE(SolidHistoryTorus)
PLOTWERK_HISTORY_NODE(SolidHistoryBoolean)
PLOTWERK_HISTORY_NODE(SolidHistoryBrep)
PLOTWERK_HISTORY_NODE(SolidHistoryFillet)
PLOTWERK_HISTORY_NODE(SolidHistoryChamfer)
PLOTWERK_HISTORY_NODE(SolidHistorySweep)
PLOTWERK_HISTORY_NODE(SolidHistoryLoft)
PLOTWERK_HISTORY_NODE(SolidHistoryRevolve)
#undef PLOTWERK_HISTORY_NODE
PLOTWERK_PART(SolidHistoryOperation, part(&SolidHistoryOperation::payload))
PLOTWERK_PART(DynamicBlockData, part(&DynamicBlockData::payload))

// Class-backed object values and DGN line styles.
namespace co = plotwerk::objects::class_object;
namespace dgn = plotwerk::objects::dgn_linestyle;
// Empty here speaks for the value alone. The object around it still has its owner, reactors,
// extension dictionary and class data visited: a co::Sun has no handle of its own, yet the
// ClassObject that holds it reports an owner, with a target chosen for suns.
PLOTWERK_NO_HANDLES(co::GradientBackground)
PLOTWERK_NO_HANDLES(co::GroundPlaneBackground)
PLOTWERK_NO_HANDLES(co::ImageBackground)
PLOTWERK_NO_HANDLES(co::SolidBackground)
PLOTWERK_NO_HANDLES(co::Sun)
PLOTWERK_NO_HANDLES(co::LayerFilter)
PLOTWERK_NO_HANDLES(co::PersistentSubentityManager)
PLOTWERK_NO_HANDLES(co::GeoMapImage)
PLOTWERK_NO_HANDLES(co::PointPath)
PLOTWERK_NO_HANDLES(co::TvDeviceProperties)
PLOTWERK_NO_HANDLES(co::NavisworksModelDefinition)
PLOTWERK_NO_HANDLES(co::ClassVersionOnly)
PLOTWERK_NO_HANDLES(co::RenderSettings)
PLOTWERK_NO_HANDLES(co::MentalRayRenderSettings)
PLOTWERK_NO_HANDLES(co::RapidRtRenderSettings)
PLOTWERK_NO_HANDLES(co::RenderEnvironment)
PLOTWERK_NO_HANDLES(co::RenderEntry)
PLOTWERK_NO_HANDLES(co::RenderGlobal)
PLOTWERK_NO_HANDLES(co::ViewRepStandard)
PLOTWERK_NO_HANDLES(co::ViewRepOrientationDefinition)
PLOTWERK_NO_HANDLES(co::ViewRepOrientation)
PLOTWERK_NO_HANDLES(co::ViewRepSectionDefinition)
PLOTWERK_NO_HANDLES(co::PointCloudDefinition)
PLOTWERK_NO_HANDLES(co::PointCloudDefinitionReactor)
PLOTWERK_NO_HANDLES(co::PointCloudColorMap)
PLOTWERK_NO_HANDLES(co::VbaProject)
PLOTWERK_NO_HANDLES(co::CsacDocumentOptions)
PLOTWERK_NO_HANDLES(dgn::DgnLsStrokePattern)
PLOTWERK_NO_HANDLES(dgn::DgnLsInternal)
#undef PLOTWERK_NO_HANDLES
PLOTWERK_PART(co::IblBackground, f(&co::IblBackground::secondary_background, T::Object))
PLOTWERK_PART(co::SkyBackground, f(&co::SkyBackground::sun, T::Object))
// A sun study's page setup, view (341), visual style (342) and text style (343).
PLOTWERK_PART(co::SunStudy, f(&co::SunStudy::page_setup_wizard, T::Any), f(&co::SunStudy::view, T::View),
              f(&co::SunStudy::visual_style, T::VisualStyle), f(&co::SunStudy::text_style, T::TextStyle))
PLOTWERK_PART(co::LightList, each(&co::LightList::lights, f(&co::LightListEntry::light, T::Any)))
PLOTWERK_PART(co::SectionManager, f(&co::SectionManager::sections, T::Any))
PLOTWERK_PART(co::SectionSettings,
              each(&co::SectionSettings::type_settings, f(&co::SectionTypeSettings::source_objects, T::Entity),
                   f(&co::SectionTypeSettings::destination_object, T::Any)))
// The documentation view styles: text styles, arrow blocks, line types.
PLOTWERK_PART(co::DetailViewStyle, f(&co::DetailViewStyle::identifier_style, T::TextStyle),
              f(&co::DetailViewStyle::arrow_symbol, T::BlockRecord),
              f(&co::DetailViewStyle::boundary_linetype, T::LineType),
              f(&co::DetailViewStyle::view_label_text_style, T::TextStyle),
              f(&co::DetailViewStyle::connection_linetype, T::LineType),
              f(&co::DetailViewStyle::border_linetype, T::LineType))
PLOTWERK_PART(co::SectionViewStyle, f(&co::SectionViewStyle::identifier_style, T::TextStyle),
              f(&co::SectionViewStyle::arrow_start_symbol, T::BlockRecord),
              f(&co::SectionViewStyle::arrow_end_symbol, T::BlockRecord),
              f(&co::SectionViewStyle::plane_linetype, T::LineType),
              f(&co::SectionViewStyle::bend_linetype, T::LineType),
              f(&co::SectionViewStyle::view_label_text_style, T::TextStyle))
PLOTWERK_PART(co::PartialViewingIndex,
              each(&co::PartialViewingIndex::entries, f(&co::PartialViewingIndexEntry::object, T::Any)))
PLOTWERK_PART(co::MotionPath, f(&co::MotionPath::camera_path, T::Any), f(&co::MotionPath::target_path, T::Any),
              f(&co::MotionPath::view, T::Any))
PLOTWERK_PART(co::CurvePath, f(&co::CurvePath::curve, T::Any))
PLOTWERK_PART(co::ViewRep,
              each(&co::ViewRep::sketches, each(&co::ViewRepSketch::references,
                                                f(&co::ViewRepSketchReference::handle, T::Any))),
              f(&co::ViewRep::handles, T::Any), f(&co::ViewRep::handle_h, T::Any), f(&co::ViewRep::handle_i, T::Any),
              f(&co::ViewRep::handle_j, T::Any),
              each(&co::ViewRep::object_paths, f(&co::ViewRepObjectPath::handles, T::Any)),
              f(&co::ViewRep::optional_handle, T::Any), f(&co::ViewRep::handle_k, T::Any),
              in(&co::ViewRep::block_path,
                 each(&co::ViewRepBlockPath::entries, f(&co::ViewRepBlockPathEntry::handle, T::Any))),
              f(&co::ViewRep::handle_l, T::Any))
PLOTWERK_PART(co::ViewRepSourceManager, f(&co::ViewRepSourceManager::source, T::Any))
PLOTWERK_PART(co::ViewRepModelSpaceSource, f(&co::ViewRepModelSpaceSource::source_handle, T::Any),
              f(&co::ViewRepModelSpaceSource::handle_a, T::Any), f(&co::ViewRepModelSpaceSource::handle_b, T::Any),
              f(&co::ViewRepModelSpaceSource::handle_c, T::Any))
PLOTWERK_PART(co::ViewRepModelSpaceViewSelectionSet,
              f(&co::ViewRepModelSpaceViewSelectionSet::entities, T::Entity))
PLOTWERK_PART(co::DataTable, each(&co::DataTable::columns, each(&co::DataTableColumn::values,
                                                                f(&co::DataTableValue::handle, T::Any))))
PLOTWERK_PART(co::DataLink, each(&co::DataLink::custom_data, f(&co::DataLinkCustomData::handle, T::Any)),
              f(&co::DataLink::owned_object, T::Object))
PLOTWERK_PART(co::ContextDataManager, f(&co::ContextDataManager::handle, T::Any),
              each(&co::ContextDataManager::sub_managers, f(&co::ContextDataSubManager::handle, T::Any),
                   each(&co::ContextDataSubManager::entries, f(&co::ContextDataEntry::object, T::Any))))
PLOTWERK_PART(co::SpatialIndex, f(&co::SpatialIndex::entities, T::Entity))
PLOTWERK_PART(dgn::DgnLsSymbol, f(&dgn::DgnLsSymbol::reference, T::Any))
PLOTWERK_PART(dgn::DgnLsCompound, each(&dgn::DgnLsCompound::entries, f(&dgn::DgnLsCompoundEntry::component, T::Any)))
PLOTWERK_PART(dgn::DgnLsPoint, f(&dgn::DgnLsPoint::reference, T::Any),
              each(&dgn::DgnLsPoint::symbols, f(&dgn::DgnLsSymbolReference::symbol, T::Any)))
PLOTWERK_PART(dgn::DgnLsDefinition, f(&dgn::DgnLsDefinition::reference, T::Any))
PLOTWERK_PART(dgn::DgnLsComponent, part(&dgn::DgnLsComponent::data))
#undef PLOTWERK_PART

// What a block visibility parameter holds beyond its own handle and owner:
// the entities it controls and each state shows (331, 332), and the
// parameters and grips each state keeps (333).
constexpr auto kVisibilityBody = std::tuple{
    part(&BlockVisibilityParameter::one_point), f(&BlockVisibilityParameter::entities, T::Entity),
    each(&BlockVisibilityParameter::states, f(&BlockVisibilityState::first_handles, T::Entity),
         f(&BlockVisibilityState::second_handles, T::BlockElement))};

// ---- object field tables ----
template <typename R>
struct ObjectFields;  // no specialisation: the kind holds no reference

// A dictionary's reactors stay with the record that kept a shared handle
// unless what they name links back to the dictionary.
template <>
struct ObjectFields<Dictionary> {
    static constexpr auto table =
        std::tuple{f(&Dictionary::owner_handle, T::Owner), f(&Dictionary::reactors, T::AnyKept),
                   f(&Dictionary::xdictionary_handle, T::Dictionary), each(&Dictionary::entries, kEntries)};
};
// The default entry is a reference of its own beside the entries. When it names an object that is
// also an entry, that handle is visited twice, and a pass that renumbers has to meet both to keep
// them equal.
template <>
struct ObjectFields<DictionaryWithDefault> {
    static constexpr auto table = std::tuple_cat(
        common_object_fields<DictionaryWithDefault>(),
        std::tuple{each(&DictionaryWithDefault::entries, kEntries),
                   f(&DictionaryWithDefault::default_entry, T::Object)});
};
// The viewport a layout was last active in: the model layout's is the
// viewport configuration "*Active", a paper layout's a viewport entity.
void walk_last_active_viewport(Layout& l, HandleVisitor v) {
    // The target depends on another field of the same layout, which a plain descriptor cannot
    // express. The name is compared exactly: "Model" gives VPort, while "Layout1" gives Viewport.
    v(l.last_active_viewport, l.name == "Model" ? T::VPort : T::Viewport);
}
template <>
struct ObjectFields<Layout> {
    // The plot settings embedded in a layout use the same kPaper table as a PlotSettings object.
    // The groups kept as read come last, each handle among them reported as Any.
    static constexpr auto table = std::tuple_cat(
        common_object_fields<Layout>(),
        std::tuple{f(&Layout::block_record_handle, T::BlockRecord), custom(walk_last_active_viewport),
                   f(&Layout::viewport_handles, T::Viewport), f(&Layout::base_ucs_handle, T::Ucs),
                   f(&Layout::named_ucs_handle, T::Ucs), in(&Layout::paper, kPaper),
                   pairs(&Layout::preserved_pairs)});
};
template <>
struct ObjectFields<PlotSettings> {
    static constexpr auto table =
        std::tuple_cat(common_object_fields<PlotSettings>(), std::tuple{in(&PlotSettings::paper, kPaper)});
};
template <>
struct ObjectFields<XRecord> {
    static constexpr auto table = std::tuple_cat(
        common_object_fields<XRecord>(),
        std::tuple{custom([](XRecord& x, HandleVisitor v) {
                       // An entry's value can be of many kinds, and only those holding an
                       // XRecordHandle are visited. That type is not Handle itself, so the value
                       // is unpacked to one, shown to the visitor and stored back. A null handle
                       // is handed over like any other.
                       for (XRecordEntry& e : x.entries)
                           if (auto* packed = std::get_if<XRecordHandle>(&e.value)) {
                               Handle h = *packed;
                               v(h, T::Any);
                               *packed = h;
                           }
                   }),
                   each(&XRecord::references, f(&XRecordReference::handle, T::Any))});
};
template <>
struct ObjectFields<Group> {
    static constexpr auto table =
        std::tuple_cat(common_object_fields<Group>(), std::tuple{f(&Group::entities, T::Entity)});
};
template <>
struct ObjectFields<MLineStyle> {
    static constexpr auto table = std::tuple{f(&MLineStyle::owner_handle, T::Owner)};
};
template <>
struct ObjectFields<UnderlayDefinition> {
    static constexpr auto table = std::tuple{f(&UnderlayDefinition::reactors, T::Reactor),
                                             f(&UnderlayDefinition::xdictionary_handle, T::Object)};
};
template <>
struct ObjectFields<MultiLeaderStyle> {
    static constexpr auto table = std::tuple_cat(
        common_object_fields<MultiLeaderStyle>(),
        std::tuple{f(&MultiLeaderStyle::text_style_handle, T::TextStyle),
                   f(&MultiLeaderStyle::leader_line_type_handle, T::LineType),
                   f(&MultiLeaderStyle::arrow_head_block, T::BlockRecord),
                   f(&MultiLeaderStyle::block_content, T::BlockRecord)});
};
template <>
struct ObjectFields<TableStyle> {
    // The table does not use pairs() for the groups kept as read, because a 340 there can be a
    // border's line type or a content's text style, and only a walk that follows the format
    // markers can tell which.
    static constexpr auto table = std::tuple{f(&TableStyle::owner_handle, T::Owner),
                                             f(&TableStyle::template_table, T::Object),
                                             custom([](TableStyle& s, HandleVisitor v) {
                                                 // The groups are optional; a style without them has
                                                 // no more to visit than its owner and its template.
                                                 if (s.preserved_pairs) walk_cell_style_pairs(*s.preserved_pairs, v);
                                             })};
};
template <>
struct ObjectFields<Scale> {
    static constexpr auto table = std::tuple{f(&Scale::owner_handle, T::Owner)};
};
template <>
struct ObjectFields<DictionaryVariable> {
    static constexpr auto table = std::tuple{f(&DictionaryVariable::owner_handle, T::Owner)};
};
template <>
struct ObjectFields<PlaceHolder> {
    static constexpr auto table = std::tuple{f(&PlaceHolder::owner_handle, T::Owner)};
};
template <>
struct ObjectFields<FieldList> {
    static constexpr auto table =
        std::tuple{f(&FieldList::owner_handle, T::Owner), f(&FieldList::fields, T::Object)};
};
// The entities sorted (331), each beside its sort handle (5, no reference).
constexpr RefTarget sorted_entity(std::int32_t code) { return code == 331 ? RefTarget::Entity : RefTarget::Any; }
template <>
struct ObjectFields<SortEntitiesTable> {
    // The decoded entries are reached through for_each_entity. In the groups kept as read, 331 is
    // reported as an entity and the other handle codes as Any; the sort handles under code 5 fail
    // is_handle_text_code and are left untouched.
    static constexpr auto table = std::tuple{
        f(&SortEntitiesTable::owner_handle, T::Owner), f(&SortEntitiesTable::block_handle, T::BlockRecord),
        custom([](SortEntitiesTable& t, HandleVisitor v) { t.for_each_entity([&](Handle& h) { v(h, T::Entity); }); }),
        pairs(&SortEntitiesTable::preserved_pairs, sorted_entity)};
};
template <>
struct ObjectFields<ObjectContextData> {
    // The class data is named here with its list of handles alone. With kClassData in its place
    // the pairs would be visited twice, once as Any and once with the targets that
    // walk_context_data_pairs works out.
    static constexpr auto table = std::tuple_cat(
        common_object_fields<ObjectContextData>(),
        std::tuple{f(&ObjectContextData::scale_handle, T::Scale),
                   in(&ObjectContextData::data, f(&ClassDataAsRead::handles, T::Any)),
                   custom([](ObjectContextData& o, HandleVisitor v) { walk_context_data_pairs(o.data.pairs, v); })});
};
template <>
struct ObjectFields<GeoData> {
    static constexpr auto table = std::tuple_cat(
        common_object_fields<GeoData>(),
        std::tuple{f(&GeoData::host_block, T::BlockRecord), in(&GeoData::data, kClassData)});
};
template <>
struct ObjectFields<Field> {
    static constexpr auto table = std::tuple_cat(
        common_object_fields<Field>(), std::tuple{f(&Field::child_fields, T::Object), f(&Field::objects, T::Any),
                                                  in(&Field::data, kClassData)});
};
template <>
struct ObjectFields<BlockVisibilityParameter> {
    // kVisibilityBody is shared with visit_handles_mut at the end, so a handle added to it reaches
    // both. This same table also serves the parameters the document keeps by key, which
    // visit_document_fields walks directly.
    static constexpr auto table =
        std::tuple_cat(common_object_fields<BlockVisibilityParameter>(), kVisibilityBody,
                       std::tuple{in(&BlockVisibilityParameter::data, kClassData)});
};
template <>
struct ObjectFields<TableContent> {
    // As with the context data, the list of handles is taken by itself and the pairs are left to
    // the walk that knows the cell formats, so each pair is visited once.
    static constexpr auto table = std::tuple_cat(
        common_object_fields<TableContent>(),
        std::tuple{in(&TableContent::data, f(&ClassDataAsRead::handles, T::Any)),
                   custom([](TableContent& o, HandleVisitor v) { walk_table_content_pairs(o.data.pairs, v); })});
};
template <>
struct ObjectFields<DynamicBlockObject> {
    static constexpr auto table =
        std::tuple_cat(class_backed_fields<DynamicBlockObject>(), std::tuple{custom([](DynamicBlockObject& o, HandleVisitor v) {
                           // Whether a value exists is asked before a changeable one is requested,
                           // so a visit does not call mut() on an object that has none.
                           if (o.value.allocated()) walk_part(o.value.mut(), v);
                       })});
};
template <>
struct ObjectFields<AssociativeObject> {
    // The decoded record goes through its PartFields table and the groups through pairs(), each
    // handle of the latter as Any. A handle that stands in both has to be changed in both, which
    // one visit of the object does.
    static constexpr auto table =
        std::tuple_cat(common_object_fields<AssociativeObject>(),
                       std::tuple{part(&AssociativeObject::data), pairs(&AssociativeObject::groups)});
};
// A sun belongs to what it lights, which names it back only from AC1021 on.
template <>
struct ObjectFields<ClassObject> {
    static constexpr auto table = std::tuple{
        custom([](ClassObject& o, HandleVisitor v) {
            // The owner cannot be a plain descriptor, since its target depends on the value held.
            // A ClassObject with a co::Sun reports its owner as Viewing; one with another value,
            // or with none allocated, reports it as Owner.
            const bool sun = o.value.allocated() && std::holds_alternative<co::Sun>(o.value.get());
            v(o.owner_handle, sun ? T::Viewing : T::Owner);
        }),
        f(&ClassObject::reactors, T::Reactor), f(&ClassObject::xdictionary_handle, T::Dictionary),
        in(&ClassObject::data, kClassData), custom([](ClassObject& o, HandleVisitor v) {
            // The value is walked after the common fields and the class data, through the table of
            // whichever alternative it holds.
            if (o.value.allocated()) walk_part(o.value.mut(), v);
        })};
};
template <>
struct ObjectFields<DataObject> {
    static constexpr auto table = std::tuple_cat(
        common_object_fields<DataObject>(),
        std::tuple{in(&DataObject::data, f(&ClassDataAsRead::handles, T::Any)), custom([](DataObject& o, HandleVisitor v) {
                       // The class name decides how the pairs are read. In a "CELLSTYLEMAP" the
                       // 340s are told apart by the format they stand in; in the data of any other
                       // class each handle is reported as Any. Either way the pairs are walked
                       // once.
                       if (o.data.class_name == "CELLSTYLEMAP")
                           walk_cell_style_pairs(o.data.pairs, v);
                       else
                           walk_pairs(o.data.pairs, any_pair, v);
                   }),
                   in(&DataObject::table_geometry, each(&TableGeometry::cells, f(&TableGeometryCell::handle, T::Any)))});
};
// The properties of the handle kind among an object's typed groups.
template <typename R>
constexpr auto handle_properties() {
    // The walk for variants looks for a Handle, while these properties hold a SemanticHandle, so
    // the alternative is picked out here and passed to the walk_value overload that carries the
    // number over and back.
    return custom([](R& o, HandleVisitor v) {
        for (auto& p : o.properties)
            if (auto* h = std::get_if<objects::semantic_property::SemanticHandle>(&p.value)) walk_value(*h, T::Any, v);
    });
}
template <>
struct ObjectFields<RegisteredClassObject> {
    static constexpr auto table = std::tuple_cat(
        class_backed_fields<RegisteredClassObject>(),
        std::tuple{handle_properties<RegisteredClassObject>(), each(&RegisteredClassObject::references, kProxyReference)});
};
template <>
struct ObjectFields<DgnLineStyleObject> {
    // The value is a direct member here, so part() can name it. The values of DynamicBlockObject
    // and ClassObject sit behind allocated() and mut() and need a custom function for that reason.
    static constexpr auto table =
        std::tuple_cat(class_backed_fields<DgnLineStyleObject>(),
                       std::tuple{part(&DgnLineStyleObject::value), handle_properties<DgnLineStyleObject>()});
};
template <>
struct ObjectFields<ProxyObject> {
    static constexpr auto table =
        std::tuple_cat(class_backed_fields<ProxyObject>(), std::tuple{each(&ProxyObject::references, kProxyReference)});
};
template <>
struct ObjectFields<ArchObject> {
    static constexpr auto table = class_backed_fields<ArchObject>();
};
template <>
struct ObjectFields<Material> {
    static constexpr auto table =
        std::tuple_cat(common_object_fields<Material>(), std::tuple{in(&Material::data, kClassData)});
};
template <>
struct ObjectFields<UnsupportedObject> {
    // Nothing here is decoded, so the handles among the pairs are known by their code alone and
    // reported as Any. The object's own handle under code 5 is not among them.
    static constexpr auto table =
        std::tuple{f(&UnsupportedObject::owner_handle, T::Owner), pairs(&UnsupportedObject::pairs)};
};
// The kinds with only the common fields.
#define PLOTWERK_COMMON_ONLY(R)                                               \
    template <>                                                               \
    struct ObjectFields<R> {                                                  \
        static constexpr auto table = common_object_fields<R>();              \
    };
// These lines matter although they add no field: a kind without a specialisation has no table, and
// visit_object_handles would then pass it by entirely, its owner and reactors included.
PLOTWERK_COMMON_ONLY(ImageDefinition)
PLOTWERK_COMMON_ONLY(VisualStyle)
PLOTWERK_COMMON_ONLY(ImageDefinitionReactor)
PLOTWERK_COMMON_ONLY(SpatialFilter)
PLOTWERK_COMMON_ONLY(RasterVariables)
PLOTWERK_COMMON_ONLY(BookColor)
PLOTWERK_COMMON_ONLY(WipeoutVariables)
#undef PLOTWERK_COMMON_ONLY

// ---- entity field tables ----
constexpr auto kEntityCommonRare = std::tuple{
    f(&EntityCommonRare::linetype_handle, T::LineType),
    f(&EntityCommonRare::book_color_handle, T::Object),
    f(&EntityCommonRare::xdictionary_handle, T::Dictionary),
    f(&EntityCommonRare::reactors, T::Reactor),
    f(&EntityCommonRare::full_visual_style_handle, T::VisualStyle),
    f(&EntityCommonRare::face_visual_style_handle, T::VisualStyle),
    f(&EntityCommonRare::edge_visual_style_handle, T::VisualStyle),
    f(&EntityCommonRare::material_handle, T::Material),
    f(&EntityCommonRare::plot_style_handle, T::PlaceHolder),
};

// Rarely set fields live in a lazily made part: none made, none to visit.
// An entity's owner is a block record, an attribute's its insert.
void walk_entity_common(EntityCommon& c, HandleVisitor v, RefTarget owner = T::BlockRecord) {
    // The owner is visited whatever the kind of entity; the caller says what it is. The default
    // suits an entity that stands in a block, and walk_attribute passes Entity because an
    // attribute belongs to its insert.
    v(c.owner_handle, owner);
    walk_value(c.layer_handle, T::Layer, v);
    // Asking allocated() first keeps a visit from creating the rare part in entities that do
    // without it, which for a large drawing would be most of the cost of the walk.
    if (c.rare.allocated()) walk(c.rare.mut(), kEntityCommonRare, v);
}

template <typename R>
struct EntityFields {
    // A kind without a table of its own, a plain line for example, still has its owner, layer and
    // rare fields visited, as visit_entity_fields walks those apart from this table.
    static constexpr auto table = std::tuple{};
};

// The handles of a cell style are found by visit_table_style_handles, whose callback passes the
// handle without its kind. They are therefore all reported with the general target Record.
constexpr auto kCellStyle = std::tuple{custom([](CellStyle& s, HandleVisitor v) {
    visit_table_style_handles(s, [&](Handle& h) { v(h, T::Record); });
})};
// A cell can hold several contents, and this table applies to each. The attribute handles name the
// definitions in the block that a content shows, hence a target apart from that of the block.
constexpr auto kCellContent = std::tuple{
    in(&CellContent::value, f(&CellValue::object_handle, T::Any)), f(&CellContent::block_handle, T::BlockRecord),
    f(&CellContent::field_handle, T::Object), f(&CellContent::text_style, T::TextStyle),
    each(&CellContent::attributes, f(&TableAttribute::definition, T::AttributeDefinition))};
constexpr auto kCell = std::tuple{in(&TableCell::style, kCellStyle), each(&TableCell::contents, kCellContent),
                                  f(&TableCell::first_handle, T::Any), f(&TableCell::data_link_handle, T::Object),
                                  f(&TableCell::third_handle, T::Any)};

template <>
struct EntityFields<TableEntity> {
    // Cells are reached through their rows, and a column contributes only its style. The handle of
    // an attribute definition lies four lists deep: rows, cells, contents, attributes.
    static constexpr auto table = std::tuple{
        each(&TableEntity::rows, in(&TableRow::style, kCellStyle), each(&TableRow::cells, kCell)),
        each(&TableEntity::columns, in(&TableColumn::style, kCellStyle)),
        f(&TableEntity::style_handle, T::TableStyle),
        f(&TableEntity::block_record_handle, T::BlockRecord),
        f(&TableEntity::further_handle, T::Any),
        in(&TableEntity::legacy_override, f(&LegacyTableStyleOverride::handles, T::Any)),
        in(&TableEntity::table_style, kCellStyle),
        f(&TableEntity::further_handles, T::Any),
        pairs(&TableEntity::pairs)};
};
// An insert's SEQEND is a record of its own, not a reference: its handle is
// the record's (sub_record_handles.hpp).
template <>
struct EntityFields<Insert> {
    // The attributes are left out on purpose of this table: each is an entity with common fields,
    // so visit_entity_fields walks them through walk_attribute once the table is done.
    static constexpr auto table =
        std::tuple{f(&Insert::block_record_handle, T::BlockRecord), f(&Insert::view_rep_handle, T::Object)};
};
template <>
struct EntityFields<Leader> {
    static constexpr auto table = std::tuple{f(&Leader::annotation_handle, T::Entity)};
};
template <>
struct EntityFields<MLine> {
    static constexpr auto table = std::tuple{f(&MLine::style_handle, T::MLineStyle)};
};
constexpr auto kBoundaryPath = std::tuple{f(&BoundaryPath::boundary_handles, T::Entity)};
template <>
struct EntityFields<Hatch> {
    // Both lists of loops are made of boundary paths and share one table. The entities a path
    // names are the sources of its boundary, and a path without any reports nothing.
    static constexpr auto table =
        std::tuple{each(&Hatch::boundary_paths, kBoundaryPath), each(&Hatch::secondary_loops, kBoundaryPath)};
};
template <>
struct EntityFields<MultiLeader> {
    // The same kinds of reference occur at several levels: the leader as a whole, its annotation
    // context and each single leader line can name a line type, a text style or a block. A pass
    // that renumbers has to meet every level, or they would disagree.
    static constexpr auto table = std::tuple{
        f(&MultiLeader::style_handle, T::MultiLeaderStyle),
        f(&MultiLeader::leader_line_type_handle, T::LineType),
        f(&MultiLeader::arrowhead_handle, T::BlockRecord),
        f(&MultiLeader::text_style_handle, T::TextStyle),
        f(&MultiLeader::block_content_handle, T::BlockRecord),
        each(&MultiLeader::arrowhead_overrides, f(&MultiLeaderArrowheadOverride::arrowhead_handle, T::BlockRecord)),
        each(&MultiLeader::block_attributes, f(&BlockAttribute::attribute_definition_handle, T::AttributeDefinition)),
        in(&MultiLeader::context, f(&MultiLeaderAnnotContext::text_style_handle, T::TextStyle),
           f(&MultiLeaderAnnotContext::block_content_handle, T::BlockRecord),
           each(&MultiLeaderAnnotContext::leader_roots,
                each(&LeaderRoot::lines, f(&LeaderLine::line_type_handle, T::LineType),
                     f(&LeaderLine::arrow_symbol_handle, T::BlockRecord))))};
};
// The handles a DWG ACIS block lists beside its model.
void visit_acis_handles(AcisData& data, HandleVisitor v) {
    // An entry may come without a handle; the test keeps such an entry as it is instead of giving
    // it a null one.
    for (AcisHandleEntry& e : data.handle_entries)
        if (e.handle) v(*e.handle, T::Any);
}
// One table for the three solid kinds, whose members have the same names in separate types.
// Surface has the same two parts but writes its own table, because it may carry the references of
// a loft as well.
template <typename R>
constexpr auto kModeler = std::tuple{f(&R::history_handle, T::Object),
                                     custom([](R& g, HandleVisitor v) { visit_acis_handles(g.acis_data, v); })};
template <>
struct EntityFields<Solid3D> {
    static constexpr auto table = kModeler<Solid3D>;
};
template <>
struct EntityFields<Region> {
    static constexpr auto table = kModeler<Region>;
};
template <>
struct EntityFields<Body> {
    static constexpr auto table = kModeler<Body>;
};
template <>
struct EntityFields<Surface> {
    static constexpr auto table =
        std::tuple{f(&Surface::history_handle, T::Object), custom([](Surface& s, HandleVisitor v) {
                       visit_acis_handles(s.acis_data, v);
                       // The cross sections, guides and path exist only while the surface data is
                       // the lofted alternative; for the others get_if returns null and the walk
                       // ends with the ACIS handles.
                       if (auto* l = std::get_if<LoftedSurfaceData>(&s.surface_data)) {
                           for (Handle& h : l->cross_section_handles) v(h, T::Entity);
                           for (Handle& h : l->guide_handles) v(h, T::Entity);
                           v(l->path_handle, T::Entity);
                       }
                   })};
};
template <>
struct EntityFields<Tolerance> {
    static constexpr auto table = std::tuple{f(&Tolerance::dimension_style_handle, T::DimStyle)};
};
template <>
struct EntityFields<Shape> {
    // Shape files are kept as records of the text style table, so a shape names its file by a text
    // style handle.
    static constexpr auto table = std::tuple{f(&Shape::style_handle, T::TextStyle)};
};
template <>
struct EntityFields<Viewport> {
    // The frozen layers are a list: clearing a reference to a layer leaves a null in it and does
    // not shorten it. The clipping boundary is an ordinary entity of the drawing, not a record of
    // the viewport.
    static constexpr auto table = std::tuple{
        f(&Viewport::frozen_layers, T::Layer),        f(&Viewport::clip_boundary_handle, T::Entity),
        f(&Viewport::named_ucs_handle, T::Ucs),       f(&Viewport::base_ucs_handle, T::Ucs),
        f(&Viewport::background_handle, T::Object),   f(&Viewport::visual_style_handle, T::VisualStyle),
        f(&Viewport::shade_plot_handle, T::Any),      f(&Viewport::sun_handle, T::Object)};
};
// Raster images and wipeouts have the same pair of references, the definition and the reactor that
// ties the image to it. Both should be visited together, since a change to one usually comes with
// a change to the other.
template <typename R>
constexpr auto kImage =
    std::tuple{f(&R::image_definition_handle, T::ImageDefinition),
               f(&R::definition_reactor_handle, T::ImageDefinitionReactor)};
template <>
struct EntityFields<RasterImage> {
    static constexpr auto table = kImage<RasterImage>;
};
template <>
struct EntityFields<Wipeout> {
    static constexpr auto table = kImage<Wipeout>;
};
template <>
struct EntityFields<Underlay> {
    static constexpr auto table = std::tuple{f(&Underlay::definition_handle, T::Object)};
};
template <>
struct EntityFields<SectionSymbol> {
    static constexpr auto table =
        std::tuple{f(&SectionSymbol::hard_reference, T::Any), f(&SectionSymbol::soft_reference, T::Any)};
};
template <>
struct EntityFields<ViewBorder> {
    static constexpr auto table =
        std::tuple{f(&ViewBorder::soft_reference, T::Any), f(&ViewBorder::hard_reference, T::Any)};
};
template <>
struct EntityFields<ExtendedEntity> {
    // Such an entity can hold references in three places: its pairs, its typed properties and its
    // list of references. They are walked in that order, and a handle present in more than one is
    // visited in each.
    static constexpr auto table = std::tuple{in(
        &ExtendedEntity::data, pairs(&ExtendedEntityData::pairs), custom([](ExtendedEntityData& d, HandleVisitor v) {
            for (auto& p : d.properties)
                if (auto* h = std::get_if<objects::semantic_property::SemanticHandle>(&p.value)) walk_value(*h, T::Any, v);
        }), each(&ExtendedEntityData::references, kProxyReference))};
};
template <>
struct EntityFields<UnknownEntity> {
    // With no decoded fields, the groups as read are the only source of references beyond the
    // common ones. A changed handle is written back into its text, so the entity can be put out
    // again with the new number.
    static constexpr auto table = std::tuple{pairs(&UnknownEntity::raw_pairs)};
};

// Covers an attribute's common fields only. Its extended data is reported apart by
// visit_entity_fields, with the attribute as the holder.
void walk_attribute(AttributeEntity& a, HandleVisitor v) { walk_entity_common(a.common, v, T::Entity); }

// What a handle (1005) of extended data names. In a dimension style's
// overrides on a dimension, a leader or a tolerance (application "ACAD":
// "DSTYLE", then a list of pairs, a 1070 giving the group code of a
// dimension style's field and the field's value) the handle sets a field of
// the style and names what that field names: 340 a text style, 341 to 344
// a block record, 345 to 347 a line type. A block representation's tag on
// a block record ("AcDbBlockRepBTag") names the dynamic block the record
// was made from, and its tag on an entity ("AcDbBlockRepETag") the entity
// of that block the entity was made from. Any other names whatever the
// file put there.
class XDataTargets {
public:
    // The record is needed only for its application name and is not kept, so later changes to the
    // records do no harm here. The names are compared without regard to ASCII case, and an "ACAD"
    // record counts as overrides only when the caller says the entity can have them.
    XDataTargets(const ExtendedDataRecord& record, bool styled)
        : overrides_(styled && support::text::equals_ignore_ascii_case(record.application_name, "ACAD")),
          block_tag_(support::text::equals_ignore_ascii_case(record.application_name, "AcDbBlockRepBTag")),
          entity_tag_(support::text::equals_ignore_ascii_case(record.application_name, "AcDbBlockRepETag")) {}
    // The target of the value if it is a handle; called for every value in
    // order.
    RefTarget next(const XDataValue& value) {
        // The two tags need no state: a handle in such a record has one meaning wherever it
        // stands. Every value gets the same answer, and the caller uses it only for those that are
        // handles.
        if (block_tag_) return T::BlockRecord;
        if (entity_tag_) return T::RepresentedEntity;
        if (!overrides_) return T::Data;
        if (value.kind() == XDataValue::Kind::ControlString) {
            // A brace opens the list only directly after "DSTYLE". Take "DSTYLE", "{", 1070 with
            // 340, 1005 with 2A, "}": the brace sets in_list_, the 340 becomes code_, and handle
            // 2A is then reported as a text style. A "{" after any other value leaves the state
            // closed.
            if (value.is_control("{") && named_) {
                in_list_ = true;
                expecting_code_ = true;
            } else if (value.is_control("}")) {
                in_list_ = false;
            }
            // Every control string uses up the name, so "DSTYLE" followed by "}" and then "{" does
            // not open a list.
            named_ = false;
            return T::Data;
        }
        // Set anew by each value that is not a control string, so the name holds for exactly one
        // step.
        named_ = value.as_text() == std::optional<std::string_view>("DSTYLE");
        if (!in_list_) return T::Data;
        // A field's code, then its value (which may be a 1070 itself).
        if (expecting_code_) {
            // A value that is not an integer where a code should stand counts as code 0. No field
            // matches it, so its partner is reported as plain data, and the pairing stays in step.
            code_ = value.as_integer().value_or(0);
            expecting_code_ = false;
            return T::Data;
        }
        // Set before the returns below, so that the next value is read as a code whatever this one
        // was. With 1070 40, 1040 2.5, 1070 340, 1005 1F, the number 2.5 takes its turn as a value
        // and 340 is again seen as a code.
        expecting_code_ = true;
        if (value.kind() != XDataValue::Kind::DatabaseHandle) return T::Data;
        if (code_ == 340) return T::TextStyle;
        // A handle after 343 is a block record and one after 346 a line type, in agreement with
        // the fields of DimStyle in its record table. A handle after a code outside these ranges
        // stays Data.
        if (code_ >= 341 && code_ <= 344) return T::BlockRecord;
        if (code_ >= 345 && code_ <= 347) return T::LineType;
        return T::Data;
    }

private:
    bool overrides_;
    bool block_tag_;
    bool entity_tag_;
    bool named_ = false;  // the last value was "DSTYLE"
    bool in_list_ = false;
    bool expecting_code_ = false;
    std::int32_t code_ = 0;
};

// The handles (1005) of extended data, each written back only when the
// visitor changes it. `write` gives the value to change (for an entity's
// data, shared with other entities, that makes it the entity's own), so
// the records are read afresh at each value.
template <typename Read, typename Write>
void walk_xdata_values(Read read, Write write, bool styled, HandleVisitor v) {
    for (std::size_t r = 0; r < read().size(); ++r) {
        // A new tracker for each record, so a list left open at the end of one application's data
        // has no effect on the next.
        XDataTargets targets(read()[r], styled);
        for (std::size_t i = 0; i < read()[r].values.size(); ++i) {
            const XDataValue& value = read()[r].values[i];
            // Called for values of every kind, not just handles, since the name, the braces and
            // the codes are what the tracker learns from. Skipping one would shift the pairs of
            // code and value.
            const RefTarget t = targets.next(value);
            if (const std::optional<Handle> h = value.as_handle()) {
                // The visitor works on a copy because the value read may belong to other entities
                // too. Only a real change reaches write(), so data in which nothing changes stays
                // shared.
                Handle x = *h;
                v(x, t);
                if (x != *h) write(r, i) = XDataValue::database_handle(x);
            }
        }
    }
}
// For records and objects kept by key, whose data is not shared between entities. The flag false
// means that a "DSTYLE" list here is not read as overrides; its handles are reported as Data.
void walk_xdata(ExtendedData& data, HandleVisitor v) {
    walk_xdata_values([&]() -> const auto& { return data.records(); },
                      [&](std::size_t r, std::size_t i) -> XDataValue& { return data.records_mut()[r].values[i]; },
                      false, v);
}
void walk_xdata(EntityExtendedData& data, HandleVisitor v, bool styled = false) {
    // An entity without extended data ends here, before get() or mut() is asked. Below, reading
    // goes through get() and only a changed handle through mut(), which is the step that makes the
    // data the entity's own.
    if (!data.allocated()) return;
    walk_xdata_values([&]() -> const auto& { return data.get().records(); },
                      [&](std::size_t r, std::size_t i) -> XDataValue& { return data.mut().records_mut()[r].values[i]; },
                      styled, v);
}

// Whether the entity's extended data may hold dimension style overrides.
bool takes_style_overrides(const EntityType& e) {
    // These three kinds are drawn by a dimension style and can override single fields of it. For
    // the others an "ACAD" record keeps the general target Data.
    return e.get_if<Dimension>() || e.get_if<Leader>() || e.get_if<Tolerance>();
}

// The fields of an entity and of the records written with it are the
// entity's; the extended data of each such record (an attribute, a vertex,
// a face) is that record's own.
void visit_entity_fields(EntityType& entity, HeldHandleVisitor visit, FieldScope scope) {
    // The holder tells the visitor where a handle was found. It is bound once here, and the
    // adapter below lets the table walkers, which know only handle and target, report to a visitor
    // that wants the holder too.
    const FieldHolder own{FieldHolder::Kind::Entity, entity.handle()};
    const auto mine = [&](Handle& h, RefTarget t) { visit(own, h, t); };
    walk_entity_common(entity.common_mut(), mine);
    // Extended data is left out when the caller asks for fields alone, as visit_entity_handles
    // does; a pass that renumbers handles needs the other scope to reach the 1005 values as well.
    if (scope == FieldScope::WithExtendedData)
        walk_xdata(entity.common_mut().xdata, mine, takes_style_overrides(entity));
    entity.visit([&](auto& r) {
        using R = std::remove_cvref_t<decltype(r)>;
        // The table is chosen by the concrete kind at compile time. The common fields were walked
        // above, so a table lists only what is particular to the kind.
        walk(r, EntityFields<R>::table, mine);
        if constexpr (std::is_same_v<R, Insert>)
            for (AttributeEntity& a : r.attributes) walk_attribute(a, mine);
    });
    // The entity's own extended data came earlier; this is that of its attributes, vertices and
    // faces. They are walked with styled left false, so no overrides are looked for in them.
    if (scope == FieldScope::WithExtendedData)
        for_each_sub_record_xdata(entity, [&](Handle record, EntityExtendedData& data) {
            // The holder names the sub-record first and the entity it is written with second, so a
            // report can say both which record has the handle and where to find it.
            const FieldHolder holder{FieldHolder::Kind::Entity, record, entity.handle()};
            walk_xdata(data, [&](Handle& h, RefTarget t) { visit(holder, h, t); });
        });
}

}  // namespace

// The object's own handle is not among the fields: a pass that renumbers objects changes it, and
// the key it is stored under, itself. Null handles in typed fields are handed over as they are, so
// a visitor has to test for null where that matters.
void visit_object_handles(ObjectType& object, HandleVisitor visit) {
    object.visit([&](auto& r) {
        using R = std::remove_cvref_t<decltype(r)>;
        // A kind without an ObjectFields table is passed by without an error. That differs from
        // the nested records, where a table is demanded, so a new object kind with references
        // needs its specialisation added above.
        if constexpr (requires { ObjectFields<R>::table; }) walk(r, ObjectFields<R>::table, visit);
    });
}

// Reports the fields of the entity and of an insert's attributes, without extended data, and drops
// the holder, which would be the same for each of them.
void visit_entity_handles(EntityType& entity, HandleVisitor visit) {
    visit_entity_fields(entity, [&](const FieldHolder&, Handle& h, RefTarget t) { visit(h, t); }, FieldScope::Fields);
}

// For an attribute held outside its insert; it applies the same walk that visit_entity_fields uses
// for each attribute within one.
void visit_attribute_handles(AttributeEntity& attribute, HandleVisitor visit) { walk_attribute(attribute, visit); }

// Gives the target for a current record of the header. The application and Vx kinds have no target
// of their own and share the general Record. The switch has no default, so compilers that check
// enumerations can point out a kind that was added but not listed.
RefTarget target_of(RecordKind kind) noexcept {
    switch (kind) {
    case RecordKind::Layer: return T::Layer;
    case RecordKind::LineType: return T::LineType;
    case RecordKind::TextStyle: return T::TextStyle;
    case RecordKind::DimStyle: return T::DimStyle;
    case RecordKind::Ucs: return T::Ucs;
    case RecordKind::BlockRecord: return T::BlockRecord;
    case RecordKind::MLineStyle: return T::MLineStyle;
    case RecordKind::Material: return T::Material;
    case RecordKind::View: return T::View;
    case RecordKind::VPort: return T::VPort;
    case RecordKind::AppId:
    case RecordKind::VxRecord: return T::Record;
    }
    // Reached only by a value that is none of the enumerators.
    return T::Any;
}

namespace {

// ---- table record field tables ----
template <typename R>
struct RecordFields {
    // Of the record kinds visited below, TextStyle and AppId rely on this empty table.
    static constexpr auto table = std::tuple{};
};
template <>
struct RecordFields<Layer> {
    static constexpr auto table =
        std::tuple{f(&Layer::plot_style_handle, T::PlaceHolder), f(&Layer::material_handle, T::Material)};
};
template <>
struct RecordFields<LineType> {
    // An element of a complex line type takes its text or shape from a style, so each element has
    // a style handle of its own, null in the plain dashes.
    static constexpr auto table = std::tuple{each(&LineType::elements, f(&LineTypeElement::style_handle, T::TextStyle))};
};
template <>
struct RecordFields<BlockRecord> {
    // The handles of the block's begin and end are not listed. They are identities carried by the
    // block, which NamedHandles counts among the named ones, and not references to something else.
    static constexpr auto table = std::tuple{f(&BlockRecord::layout_handle, T::Layout),
                                             f(&BlockRecord::block_references, T::BlockReference),
                                             f(&BlockRecord::entity_handles, T::Entity)};
};
template <>
struct RecordFields<DimStyle> {
    // The targets must agree with those XDataTargets gives for the codes 340 to 347, the same
    // fields when a single dimension overrides them. Changing one without the other would make a
    // pass treat a style and its overrides differently.
    static constexpr auto table =
        std::tuple{f(&DimStyle::dimtxsty_handle, T::TextStyle), f(&DimStyle::dimldrblk_handle, T::BlockRecord),
                   f(&DimStyle::dimblk_handle, T::BlockRecord), f(&DimStyle::dimblk1_handle, T::BlockRecord),
                   f(&DimStyle::dimblk2_handle, T::BlockRecord), f(&DimStyle::dimltype_handle, T::LineType),
                   f(&DimStyle::dimltex1_handle, T::LineType), f(&DimStyle::dimltex2_handle, T::LineType)};
};
template <>
struct RecordFields<View> {
    static constexpr auto table =
        std::tuple{f(&View::named_ucs_handle, T::Ucs),      f(&View::base_ucs_handle, T::Ucs),
                   f(&View::background_handle, T::Object),  f(&View::live_section_handle, T::Object),
                   f(&View::visual_style_handle, T::VisualStyle), f(&View::sun_handle, T::Object)};
};
template <>
struct RecordFields<VPort> {
    static constexpr auto table =
        std::tuple{f(&VPort::named_ucs_handle, T::Ucs), f(&VPort::base_ucs_handle, T::Ucs),
                   f(&VPort::background_handle, T::Object), f(&VPort::visual_style_handle, T::VisualStyle),
                   f(&VPort::sun_handle, T::Object)};
};
template <>
struct RecordFields<Ucs> {
    // Both handles name records of the table this record is in, so a pass that renumbers the table
    // has to have every new handle ready before it visits the fields.
    static constexpr auto table = std::tuple{f(&Ucs::base_ucs_handle, T::Ucs), f(&Ucs::named_ucs_handle, T::Ucs)};
};
template <>
struct RecordFields<VxTableRecord> {
    // The records of this table are chained through the previous entry, which is a record of the
    // same table and has no target of its own, hence Record.
    static constexpr auto table = std::tuple{f(&VxTableRecord::viewport_entity_handle, T::Entity),
                                             f(&VxTableRecord::prev_entry_handle, T::Record)};
};

// Every field of a shared entity, copied only when the visitor changes one.
void visit_entity_slot(SharedEntity& e, HeldHandleVisitor visit, FieldScope scope) {
    // Held by no one else, the entity can be changed where it is, and the visitor runs over its
    // fields once.
    if (e.use_count() == 1) {
        visit_entity_fields(*e, visit, scope);
        return;
    }
    // The first pass is a trial: the visitor gets copies, and nothing is written to the entity the
    // others share. It only finds out whether any handle would change. If none would, the entity
    // stays shared and no copy is made.
    bool changes = false;
    visit_entity_fields(*e, [&](const FieldHolder& holder, Handle& h, RefTarget t) {
        Handle x = h;
        visit(holder, x, t);
        changes |= x != h;
    }, scope);
    if (!changes) return;
    // The copy is made before the second pass writes, so the other holders keep the old handles.
    // The count is read again because an entity that has meanwhile become the drawing's alone
    // needs no copy.
    if (e.use_count() > 1) e = std::make_shared<EntityType>(*e);
    // Now the visitor writes for real. It sees the same handles a second time, so its answer for a
    // handle has to be the same in both passes.
    visit_entity_fields(*e, visit, scope);
}

}  // namespace

// Makes one overload for each record type, so the generic loops over the tables can call a single
// name and let the record's type choose the field table.
#define PLOTWERK_RECORD_VISIT(R) \
    void visit_table_record_handles(R& r, HandleVisitor visit) { walk(r, RecordFields<R>::table, visit); }
// The types with an empty field table are listed as well, since for_each_table instantiates the
// loop body for every table and needs an overload for each record type.
PLOTWERK_RECORD_VISIT(Layer)
PLOTWERK_RECORD_VISIT(LineType)
PLOTWERK_RECORD_VISIT(TextStyle)
PLOTWERK_RECORD_VISIT(BlockRecord)
PLOTWERK_RECORD_VISIT(DimStyle)
PLOTWERK_RECORD_VISIT(AppId)
PLOTWERK_RECORD_VISIT(View)
PLOTWERK_RECORD_VISIT(VPort)
PLOTWERK_RECORD_VISIT(Ucs)
PLOTWERK_RECORD_VISIT(VxTableRecord)
#undef PLOTWERK_RECORD_VISIT

void visit_header_handles(CadDocument& doc, HandleVisitor visit) {
    HeaderVariables& h = doc.header;
    // The current records come from the same table that settle_header goes through, so a row added
    // there is visited here without a change. The target follows from the row's kind, and the
    // field is reached through its member pointer.
    for (const CurrentRecord& r : current_records::all()) visit(h.*r.handle, target_of(r.kind));
    visit(h.current_viewport_entity_header, T::Record);
    // The pointers lead to the header's own fields, so the visitor changes them in place. Those
    // nine are the dictionaries that settle_header finds again by name; all are reported as
    // Dictionary, unset ones as null.
    for (Handle* r : {&h.named_objects_dictionary, &h.acad_group_dictionary, &h.acad_mlinestyle_dictionary,
                      &h.acad_layout_dictionary, &h.acad_plotsettings_dictionary, &h.acad_plotstylename_dictionary,
                      &h.acad_material_dictionary, &h.acad_color_dictionary, &h.acad_visualstyle_dictionary})
        visit(*r, T::Dictionary);
    for (Handle* r : {&h.interference_object_visual_style, &h.interference_viewport_visual_style, &h.drag_visual_style})
        visit(*r, T::VisualStyle);
}

// Covers the fields of the table records and nothing else: neither the header nor the handles the
// tables and records themselves carry.
void visit_record_handles(CadDocument& doc, HandleVisitor visit) {
    for_each_table(doc, [&](auto& table) {
        for (auto& r : table) visit_table_record_handles(r, visit);
    });
}

// Goes through the drawing in a fixed order: header, tables, objects, the maps kept by key, then
// entities. The keys of the maps are passed as holders and cannot be changed by the visitor, so a
// pass that renumbers has to rebuild the maps itself.
void visit_document_fields(CadDocument& doc, HeldHandleVisitor visit, FieldScope scope) {
    using K = FieldHolder::Kind;
    auto held = [&](K kind, Handle holder) {
        // The holder is stored by value in the adapter but the visitor by reference, so an adapter
        // must not outlive this call. Each is used within the statement or loop step that made it.
        return [&visit, holder = FieldHolder{kind, holder}](Handle& h, RefTarget t) { visit(holder, h, t); };
    };
    visit_header_handles(doc, held(K::Header, Handle{}));
    for_each_table(doc, [&](auto& table) {
        for (auto& r : table) visit_table_record_handles(r, held(K::TableRecord, r.handle));
    });
    for (auto& [key, object] : doc.objects) visit_object_handles(object, held(K::Object, key));
    // These are parameters held beside the objects, so visit_object_handles does not meet them;
    // they are walked here with the table of their object kind and reported under their key.
    for (auto& [key, p] : doc.block_visibility_parameters)
        walk(p, ObjectFields<BlockVisibilityParameter>::table, held(K::Keyed, key));
    for (auto& [key, d] : doc.field_defs) {
        const auto v = held(K::Keyed, key);
        // A field definition has no table of its own, so its references are listed here by hand. A
        // handle field added to it has to be added here as well.
        v(d.owner, T::Owner);
        for (Handle& h : d.object_handles) v(h, T::Any);
    }
    // A context data's scale; a block representation's dynamic block.
    for (auto& [key, value] : doc.context_data_links) visit({K::Keyed, key}, value, T::Scale);
    for (auto& [key, value] : doc.block_representation_links) visit({K::Keyed, key}, value, T::BlockRecord);
    for (auto& [key, value] : doc.extension_dictionaries) visit({K::Keyed, key}, value, T::Dictionary);
    // The lists are changed in place; a reactor that is cleared stays in its list as a null.
    for (auto& [key, list] : doc.object_reactors)
        for (Handle& h : list) visit({K::Keyed, key}, h, T::Reactor);
    // Visited only with extended data in scope, like the data of entities, so that one setting
    // governs both.
    if (scope == FieldScope::WithExtendedData)
        for (auto& [key, data] : doc.object_xdata) walk_xdata(data, held(K::Keyed, key));
    // Each entity is passed as its shared pointer and not as the entity, because visit_entity_slot
    // may have to replace the pointer by one to a changed copy.
    for (SharedEntity& e : doc.entities) visit_entity_slot(e, visit, scope);
}

// For visitors that do not ask where a handle stands. The scope is left to the default that
// visit_document_fields declares.
void visit_document_handles(CadDocument& doc, HandleVisitor visit) {
    visit_document_fields(doc, [&](const FieldHolder&, Handle& h, RefTarget t) { visit(h, t); });
}

}  // namespace plotwerk::passes

namespace plotwerk::objects {

namespace {
// Gives the visitors of this namespace, which take a handle without its target, the same field
// tables as the passes. A handle added to a table is thus seen by both.
template <typename R, typename Table>
void walk_with_step(R& r, const Table& table, HandleStep step) {
    passes::walk(r, table, [&](Handle& h, passes::RefTarget) { step(h); });
}
template <typename R>
void walk_part_with_step(R& r, HandleStep step) {
    walk_with_step(r, passes::PartFields<R>::table, step);
}
}  // namespace

// The nested records are included: stepping through an action also reaches the handles of its
// references and of its value parameters, each at the position its table gives it.
void visit_action(AssocAction& action, HandleStep step) { walk_part_with_step(action, step); }
void visit_value_param(AssocValueParam& param, HandleStep step) { walk_part_with_step(param, step); }
void visit_parameter_body(AssocParamBasedActionBody& body, HandleStep step) { walk_part_with_step(body, step); }
void visit_compound(AssocCompoundActionParam& param, HandleStep step) { walk_part_with_step(param, step); }
void visit_dependency(AssocDependency& dependency, HandleStep step) { walk_part_with_step(dependency, step); }
// Steps through the items in their order, the two handles of one before those of the next; an
// empty span takes no step.
void visit_array_items(std::span<AssocArrayItem> items, HandleStep step) {
    for (AssocArrayItem& item : items) walk_part_with_step(item, step);
}
// The evaluation value comes before the constraint's own handle: the walk goes down through
// parameter, element and evaluation expression, steps on the value if it holds a handle at that
// time, and then returns to the handle.
void visit_constraint(BlockConstraintParameter& constraint, HandleStep step) { walk_part_with_step(constraint, step); }
void visit_block_action(BlockAction& action, HandleStep step) { walk_part_with_step(action, step); }
// The payload is walked as whatever alternative it holds, so an operation with a box steps through
// the handles of the box's node base.
void visit_solid_history_operation(SolidHistoryOperation& operation, HandleStep step) {
    walk_part_with_step(operation, step);
}

void visit_handles_mut(BlockVisibilityParameter& parameter, HandleStep step) {
    // The parameter's own handle and its owner are stepped on first, as kVisibilityBody has
    // neither. Here, unlike in visit_object_handles, the identity is part of the walk, while the
    // reactors, the extension dictionary and the class data are not.
    step(parameter.handle);
    step(parameter.owner_handle);
    walk_with_step(parameter, passes::kVisibilityBody, step);
}

}  // namespace plotwerk::objects
