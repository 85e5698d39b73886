/*
 * Turns property values held in feet, pounds and plain numbers into IFC STEP text, and writes
 * whole property or quantity sets through a StepWriter. A value takes one of two paths: wrapped in
 * a measure type for a property, or as a bare number beside a quantity entity name. Members are
 * emitted before their set, and the set before its relation, because each later line refers to the
 * numbers that earlier ones returned. A set left without members is not written, and that empty
 * result also stops the relation. The standard building and storey sets made here are plain data
 * until a caller passes them to the emitters.
 */
#include "rvt/ifc/step_writer/property_sets.hpp"

namespace rvt::ifc::step_writer {

using entities::PropertySet;
using entities::PropertyValue;
using Kind = entities::PropertyValue::Kind;

namespace {

void append_measure(std::string& out, std::string_view entity, double value) {
    fmt::format_to(std::back_inserter(out), "{}({})", entity, R6{value});
}

// The quotes are added here and the text is escaped here, so callers pass it raw.
void append_quoted(std::string& out, std::string_view entity, std::string_view text) {
    out += entity;
    out += "('";
    append_escaped(out, text);
    out += "')";
}

// Appends without clearing, so a caller that reuses a buffer must empty it first. Kinds with feet
// or pounds in their name are converted to metric; the other numeric kinds go out with the number
// as stored, so their producer must already use the unit the file declares.
void append_to_step(std::string& out, const PropertyValue& v) {
    switch (v.kind) {
        case Kind::Text: return append_quoted(out, "IFCTEXT", v.text);
        case Kind::Label: return append_quoted(out, "IFCLABEL", v.text);
        case Kind::Identifier: return append_quoted(out, "IFCIDENTIFIER", v.text);
        case Kind::Integer: fmt::format_to(std::back_inserter(out), "IFCINTEGER({})", v.integer); return;
        case Kind::Real: return append_measure(out, "IFCREAL", v.real);
        case Kind::Boolean: out += v.flag ? "IFCBOOLEAN(.T.)" : "IFCBOOLEAN(.F.)"; return;
        case Kind::Logical:
            // Three states in one integer: 0 is false, 1 is true, and every other number, such as
            // the 2 used by the sets below, is written as unknown.
            out += v.logical == 0 ? "IFCLOGICAL(.F.)" : v.logical == 1 ? "IFCLOGICAL(.T.)" : "IFCLOGICAL(.U.)";
            return;
        // A stored 10 feet becomes 10 * 0.3048 = 3.048 metres.
        case Kind::LengthFeet: return append_measure(out, "IFCLENGTHMEASURE", v.real * kFeetToMetres);
        case Kind::PositiveLengthFeet:
            return append_measure(out, "IFCPOSITIVELENGTHMEASURE", v.real * kFeetToMetres);
        case Kind::PlaneAngle: return append_measure(out, "IFCPLANEANGLEMEASURE", v.real);
        // Areas and volumes need their own factors: 100 square feet become 9.290304 square metres,
        // not 30.48.
        case Kind::AreaSquareFeet: return append_measure(out, "IFCAREAMEASURE", v.real * kSquareFeetToSquareMetres);
        case Kind::VolumeCubicFeet:
            return append_measure(out, "IFCVOLUMEMEASURE", v.real * kCubicFeetToCubicMetres);
        case Kind::Count: fmt::format_to(std::back_inserter(out), "IFCCOUNTMEASURE({})", v.integer); return;
        case Kind::Time: return append_measure(out, "IFCTIMEMEASURE", v.real);
        case Kind::MassPounds: return append_measure(out, "IFCMASSMEASURE", v.real * kPoundsToKilograms);
        case Kind::ThermalTransmittance: return append_measure(out, "IFCTHERMALTRANSMITTANCEMEASURE", v.real);
        case Kind::VolumetricFlowRate: return append_measure(out, "IFCVOLUMETRICFLOWRATEMEASURE", v.real);
        case Kind::Pressure: return append_measure(out, "IFCPRESSUREMEASURE", v.real);
        case Kind::Power: return append_measure(out, "IFCPOWERMEASURE", v.real);
        case Kind::ElectricVoltage: return append_measure(out, "IFCELECTRICVOLTAGEMEASURE", v.real);
        case Kind::ElectricCurrent: return append_measure(out, "IFCELECTRICCURRENTMEASURE", v.real);
        case Kind::Ratio: return append_measure(out, "IFCRATIOMEASURE", v.real);
        // Recursion lets each item carry its own type wrapper, and a nested list gives nested
        // parentheses. An empty list comes out as ().
        case Kind::List:
            out.push_back('(');
            for (std::size_t k = 0; k < v.items.size(); ++k) {
                if (k) out.push_back(',');
                append_to_step(out, v.items[k]);
            }
            out.push_back(')');
            return;
        // Labels are stored as plain strings rather than values, so the type is added here: A and
        // B give (IFCLABEL('A'),IFCLABEL('B')).
        case Kind::LabelList:
            out.push_back('(');
            for (std::size_t k = 0; k < v.labels.size(); ++k) {
                if (k) out.push_back(',');
                append_quoted(out, "IFCLABEL", v.labels[k]);
            }
            out.push_back(')');
            return;
    }
}

}  // namespace

std::string to_step(const PropertyValue& value) {
    std::string out;
    append_to_step(out, value);
    return out;
}

// The number comes back without a type wrapper because the quantity entity already fixes its
// measure. The name is a view of a string literal, so it stays valid after the call. Conversions
// must match those in append_to_step, or one value would differ between a property and a quantity.
std::optional<std::pair<std::string_view, std::string>> quantity(const PropertyValue& v) {
    auto real = [](std::string_view entity, double x) {
        return std::optional<std::pair<std::string_view, std::string>>(
            std::in_place, entity, fmt::format("{}", R6{x}));
    };
    switch (v.kind) {
        case Kind::LengthFeet:
        case Kind::PositiveLengthFeet: return real("IFCQUANTITYLENGTH", v.real * kFeetToMetres);
        case Kind::AreaSquareFeet: return real("IFCQUANTITYAREA", v.real * kSquareFeetToSquareMetres);
        case Kind::VolumeCubicFeet: return real("IFCQUANTITYVOLUME", v.real * kCubicFeetToCubicMetres);
        // Counts come from the integer field and skip the real-number formatting, so 3 is written
        // as 3.
        case Kind::Count: return std::pair<std::string_view, std::string>("IFCQUANTITYCOUNT", fmt::format("{}", v.integer));
        case Kind::Time: return real("IFCQUANTITYTIME", v.real);
        case Kind::MassPounds: return real("IFCQUANTITYWEIGHT", v.real * kPoundsToKilograms);
        // Text, ratios, angles and the other kinds not listed have no quantity form here; the
        // quantity branch of emit_bare_property_set drops such members.
        default: return std::nullopt;
    }
}

// The landmark state is not known to the caller's input, so it is written as unknown (.U.) rather
// than as false.
PropertySet building_set(std::int64_t number_of_storeys) {
    return PropertySet{"Pset_BuildingCommon",
                       {{"NumberOfStoreys", PropertyValue::Integer(number_of_storeys)},
                        {"IsLandmarked", PropertyValue::Logical(2)}}};
}

// A null pointer is allowed and leaves just the AboveGround member, so the returned set has at
// least one property.
std::vector<PropertySet> storey_sets_for(const entities::StoreyProperties* properties) {
    PropertySet set{"Pset_BuildingStoreyCommon", {{"AboveGround", PropertyValue::Logical(2)}}};
    if (properties) {
        // Absent optionals add no member, which keeps "not given" distinct from an empty reference
        // or a false entrance level.
        if (properties->reference) set.properties.push_back({"Reference", PropertyValue::Identifier(*properties->reference)});
        if (properties->entrance_level) {
            set.properties.push_back({"EntranceLevel", PropertyValue::Boolean(*properties->entrance_level)});
        }
    }
    return {std::move(set)};
}

// Returns nothing when no member was written, so the caller must test the result before referring
// to the set.
std::optional<std::uint64_t> emit_bare_property_set(StepWriter& w, std::uint64_t owner_history,
                                                    const PropertySet& set, std::string_view global_id) {
    std::vector<std::uint64_t> members;
    std::string text;
    if (set.is_quantity_set()) {
        for (const auto& p : set.properties) {
            auto q = quantity(p.value);
            // A value without a quantity form is skipped alone; the remaining members still make a
            // set.
            if (!q) continue;
            members.push_back(w.emit(FMT_COMPILE("{}('{}',$,$,{},$)"), q->first, Escaped{p.name}, q->second));
        }
        // IFC4 requires at least one quantity in a set.
        if (members.empty()) return std::nullopt;
        return w.emit(FMT_COMPILE("IFCELEMENTQUANTITY('{}',#{},'{}',$,$,({}))"), global_id, owner_history, Escaped{set.name},
                      refs(members));
    }
    for (const auto& p : set.properties) {
        // The entity has to match the shape of the value text: both list kinds produce a
        // parenthesised list, the others a single typed value.
        const std::string_view entity = p.value.kind == Kind::LabelList ? "IFCPROPERTYENUMERATEDVALUE"
                                        : p.value.kind == Kind::List    ? "IFCPROPERTYLISTVALUE"
                                                                        : "IFCPROPERTYSINGLEVALUE";
        // The buffer is shared by all members for its capacity. Without the clear, each value
        // would start with the text of the ones before it.
        text.clear();
        append_to_step(text, p.value);
        // One pattern serves all three entities, since each takes a name, a description, the value
        // and a last optional attribute, here $.
        members.push_back(w.emit(FMT_COMPILE("{}('{}',$,{},$)"), entity, Escaped{p.name}, text));
    }
    // IFC4 requires at least one property in a set.
    if (members.empty()) return std::nullopt;
    return w.emit(FMT_COMPILE("IFCPROPERTYSET('{}',#{},'{}',$,({}))"), global_id, owner_history, Escaped{set.name}, refs(members));
}

void emit_property_set(StepWriter& w, std::uint64_t owner_history, std::uint64_t related, const PropertySet& set,
                       std::string_view set_global_id, std::string_view relation_global_id) {
    const auto number = emit_bare_property_set(w, owner_history, set, set_global_id);
    // Without a set number there is nothing to relate, so the relation line is dropped together
    // with the set.
    if (!number) return;
    w.emit(FMT_COMPILE("IFCRELDEFINESBYPROPERTIES('{}',#{},$,$,(#{}),#{})"), relation_global_id, owner_history, related, *number);
}

}  // namespace rvt::ifc::step_writer
