/*
 * Writes the line style objects that come from DGN: a definition, or one of five sorts of
 * component. The object's value selects the class number, and an object without a value or without
 * a known class is skipped. After the common data, a component writes a header with its type
 * number and then lets a visitor write the fields that belong to that number. Stroke patterns
 * share one routine, used both for a component of their own and as the first part of an internal
 * one.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_dgn_line_style.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/objects/dgn_line_styles.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_dynamic_block.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace ls = objects::dgn_linestyle;

// Adds the GUID form these records use to the common field writers: sixteen single bytes in stored
// order, with no regrouping into larger numbers.
struct Out : RecordFields {
    void guid(const std::array<std::uint8_t, 16>& g) {
        for (std::uint8_t b : g) rc(b);
    }
};

void stroke_pattern(Out& o, const ls::DgnLsStrokePattern& p) {
    o.b(p.first_flag);
    o.b(p.second_flag);
    o.bl(p.first_number);
    o.bd(p.first_real);
    o.bd(p.second_real);
    // The mode as two bits, the one worth 2 first.
    o.b(p.option_bits > 1);
    // A mode of 2 gives 1 then 0, a mode of 1 gives 0 then 1, and 3 sets both.
    o.b((p.option_bits & 1) != 0);
    o.count(p.strokes.size());
    for (const ls::DgnLsStroke& s : p.strokes) {
        for (bool f : {s.first_flag, s.second_flag, s.third_flag, s.fourth_flag, s.fifth_flag}) o.b(f);
        o.bd(s.first_real);
        o.bd(s.second_real);
        o.bd(s.third_real);
        o.bl(s.first_number);
        o.bl(s.second_number);
    }
}

// The definition names its component by a hard pointer (code 5) at the end of the fields.
void definition(Out& o, const ls::DgnLsDefinition& d) {
    o.t(d.name);
    o.bl(d.first_number);
    o.bl(d.second_number);
    o.guid(d.guid);
    o.b(d.first_flag);
    o.bd(d.first_real);
    o.bd(d.second_real);
    o.bl(d.third_number);
    for (bool f : {d.second_flag, d.third_flag, d.fourth_flag, d.fifth_flag}) o.b(f);
    o.h(5, d.reference);
}

// Writes only what follows the component header. The overload that runs and the type number
// written before it are both chosen by the alternative held, which keeps them in step.
struct ComponentData {
    Out& o;
    void operator()(const ls::DgnLsSymbol& s) const {
        o.bd(s.first_real);
        o.bd(s.second_real);
        o.b(s.first_flag);
        o.b(s.second_flag);
        o.h(5, s.reference);
    }
    // The offsets of all entries, then their handles.
    void operator()(const ls::DgnLsCompound& c) const {
        o.count(c.entries.size());
        for (const ls::DgnLsCompoundEntry& e : c.entries) o.bd(e.value);
        for (const ls::DgnLsCompoundEntry& e : c.entries) o.h(5, e.component);
    }
    void operator()(const ls::DgnLsStrokePattern& p) const { stroke_pattern(o, p); }
    // The symbols are split in two: flags and numbers of all of them first, then the component's
    // own reference, then one handle per symbol. The single count at the start serves both loops.
    void operator()(const ls::DgnLsPoint& p) const {
        o.count(p.symbols.size());
        for (const ls::DgnLsSymbolReference& s : p.symbols) {
            for (bool f : {s.first_flag, s.second_flag, s.third_flag, s.fourth_flag, s.fifth_flag, s.sixth_flag})
                o.b(f);
            o.bl(s.first_number);
            o.bl(s.second_number);
            o.bl(s.third_number);
            o.bd(s.first_real);
            o.bd(s.second_real);
            o.bd(s.third_real);
            o.bl(s.fourth_number);
        }
        o.h(5, p.reference);
        // The handles carry no index. The first belongs to the first symbol above, so both loops
        // must walk the list in the same order.
        for (const ls::DgnLsSymbolReference& s : p.symbols) o.h(5, s.symbol);
    }
    void operator()(const ls::DgnLsInternal& i) const {
        stroke_pattern(o, i.pattern);
        o.bl(i.first_number);
        o.bl(i.second_number);
        o.b(i.flag);
        o.bl(i.third_number);
    }
};

// The type number says how the body reads, so it follows the data the
// component holds (symbol 1, compound 2, stroke pattern 3, point 4,
// internal 6).
void component(Out& o, const ls::DgnLsComponent& c) {
    // Indexed by the position of the alternative in the variant, so the order of the variant's
    // types is part of the format. The fifth, at index 4, gives 6, because 5 is not used here.
    static constexpr std::int32_t kTypeNumbers[] = {1, 2, 3, 4, 6};
    o.t(c.name);
    o.bl(c.first_number);
    o.bl(kTypeNumbers[c.data.index()]);
    o.guid(c.guid);
    o.bd(c.first_real);
    o.rc(c.flag_byte);
    std::visit(ComponentData{o}, c.data);
}

}  // namespace

// A component's class is found from its kind, while everything else that has a value counts as a
// definition. The result is 0 when there is no value or the class has no number.
std::int16_t dgn_line_style_type_code(const DwgObjectWriter& w, const DgnLineStyleObject& object) {
    if (!object.value) return 0;
    if (const auto* c = std::get_if<ls::DgnLsComponent>(&*object.value))
        return w.class_number_or(object_reader::dgn_linestyle::dgn_component_class_name(c->kind), 0);
    return w.class_number_or("LSDEFINITION", 0);
}

void write_dgn_line_style_object(DwgObjectWriter& w, const DgnLineStyleObject& object) {
    const std::int16_t type = dgn_line_style_type_code(w, object);
    // A nonzero type also proves that the value is set, which the dereferences below rely on.
    if (type == 0) return;
    w.write_common_non_entity_data(type, object.handle, object.owner_handle, object.reactors,
                                   object.xdictionary_handle);
    // The inner braces initialise the RecordFields base, and Out adds no data of its own.
    Out o{{w}};
    if (const auto* d = std::get_if<ls::DgnLsDefinition>(&*object.value)) definition(o, *d);
    else component(o, std::get<ls::DgnLsComponent>(*object.value));
    (void)w.register_object(object.handle);
}

}  // namespace plotwerk::io::dwg
