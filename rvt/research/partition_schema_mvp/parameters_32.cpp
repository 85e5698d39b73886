/*
 * Turns the parameter values of native records into named fields and then decides IsExternal. For
 * releases 2015 to 2023 the ids of all lists are read in one request, and write_parameters sorts
 * each element's values by how their names are written before converting and pushing them. The
 * IsExternal pass comes last, since it looks for the fields just written, and it runs for every
 * release. File access, the property set table and the IsExternal rule all come in through the
 * services, so nothing here opens the file.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/parameters_32.hpp"

#include <cmath>
#include <limits>

#include "rvt/research/partition_schema_mvp/fields.hpp"

namespace rvt::research::partition_schema_mvp::parameters {

namespace {

template <typename F>
void each(std::span<std::vector<DecodedElement>* const> lists, F&& f) {
    // The list pointers are followed unchecked, so a null one must not be passed.
    for (auto* list : lists)
        for (auto& e : *list) f(e);
}

bool is_external_name(std::string_view name) { return name == "IsExternal" || name.ends_with(".IsExternal"); }

// A bool, or an integer 0 or 1.
std::optional<bool> as_flag(const NamedValue& v) {
    if (const auto* b = std::get_if<bool>(&v.value)) return *b;
    if (const auto* u = std::get_if<std::uint64_t>(&v.value); u && *u <= 1) return *u == 1;
    if (const auto* i = std::get_if<std::int64_t>(&v.value); i && (*i == 0 || *i == 1)) return *i == 1;
    return std::nullopt;
}

// The value in the kind of its standard property, or nothing when it does
// not fit.
std::optional<InstanceField> converted(const NamedValue& v, std::uint8_t kind) {
    // Kinds 1 to 3 take text only; an empty text counts as no value, so no empty field is written.
    if (kind >= 1 && kind <= 3) {
        const auto* text = std::get_if<std::string>(&v.value);
        if (!text || text->empty()) return std::nullopt;
        return InstanceField::text_value(*text);
    }
    if (kind == 4 || kind == 5) {
        std::int64_t n = 0;
        if (const auto* u = std::get_if<std::uint64_t>(&v.value)) {
            // Both integer alternatives must fit a signed 32-bit value: an unsigned 3000000000 is
            // refused, as the maximum is 2147483647.
            if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
            n = static_cast<std::int64_t>(*u);
        } else if (const auto* i = std::get_if<std::int64_t>(&v.value)) {
            if (*i < std::numeric_limits<std::int32_t>::min() || *i > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
            n = *i;
        } else {
            return std::nullopt;
        }
        return InstanceField::integer(static_cast<std::uint64_t>(n), 4, false);
    }
    if (kind >= 6 && kind <= 8) {
        double x = 0;
        if (const auto* u = std::get_if<std::uint64_t>(&v.value)) x = static_cast<double>(*u);
        else if (const auto* i = std::get_if<std::int64_t>(&v.value)) x = static_cast<double>(*i);
        else if (const auto* d = std::get_if<double>(&v.value)) x = *d;
        else return std::nullopt;
        // Written as a negation so that NaN is refused along with zero and negative numbers.
        if (kind == 7 && !(x > 0)) return std::nullopt;
        // isnormal is false for zero, hence the separate test that lets a zero of kind 6 or 8
        // through. Infinities, NaN and subnormal numbers give no field.
        if (!(x == 0 || std::isnormal(x))) return std::nullopt;
        return InstanceField::floating(x, 8);
    }
    const auto flag = as_flag(v);
    if (!flag) return std::nullopt;
    return InstanceField::boolean(*flag);
}

// Sorts first and writes afterwards, so precedence does not depend on the order of the values.
// Every push is guarded by has_field, which makes the first writer win: fields already present,
// then qualified names, then bare ones. The lists hold pointers into values, which must outlive
// them.
void write_parameters(DecodedElement& e, const std::vector<NamedValue>& values, const ParameterServices& s,
                      const std::vector<std::string>& sets) {
    std::vector<std::pair<std::string, bool>> external;
    std::vector<std::tuple<std::string, std::uint8_t, const NamedValue*>> qualified, plain;
    for (const auto& v : values) {
        if (!v.name) continue;
        const std::string& name = *v.name;
        if (is_external_name(name)) {
            const auto flag = as_flag(v);
            if (!flag) continue;
            if (!v.from_type)
                external.emplace_back(field_names::named_parameter_prefix + name, *flag);
            else if (name == "IsExternal")
                external.emplace_back(field_names::type_named_parameter_IsExternal, *flag);
            continue;
        }
        // Apart from the exact name IsExternal handled above, values that come from the type are
        // dropped.
        if (v.from_type) continue;
        // The first dot splits set from property, so "A.B.C" asks set "A" for "B.C". A name with a
        // dot is never tried as a bare name.
        if (const auto dot = name.find('.'); dot != std::string::npos) {
            if (const auto kind = s.standard_property(std::string_view(name).substr(0, dot), std::string_view(name).substr(dot + 1)))
                qualified.emplace_back(name, *kind, &v);
            continue;
        }
        // A bare name goes to each set that has such a property, so one value may produce several
        // fields.
        for (const auto& set : sets)
            if (const auto kind = s.standard_property(set, name)) plain.emplace_back(set + "." + name, *kind, &v);
    }
    for (const auto& [field, flag] : external)
        if (!has_field(e.fields, field)) push(e.fields, field, InstanceField::boolean(flag));
    for (const auto* list : {&qualified, &plain})
        for (const auto& [name, kind, value] : *list) {
            // Tested on the full name, so it also catches a bare IsWired that has just been given
            // this set's name.
            if (name == "Pset_DoorWindowGlazingType.IsWired") continue;
            const std::string field = field_names::named_parameter_prefix + name;
            if (has_field(e.fields, field)) continue;
            // A value that does not convert leaves the name free, so a bare parameter later in the
            // lists can still fill it.
            if (auto f = converted(*value, kind)) push(e.fields, field, std::move(*f));
        }
}

bool carries_is_external(const DecodedElement& e) {
    for (const auto& [name, v] : e.fields)
        for (const std::string_view prefix :
             {field_names::named_parameter_prefix, field_names::type_named_parameter_prefix})
            if (name.starts_with(prefix) && is_external_name(std::string_view(name).substr(prefix.size()))) return true;
    return false;
}

}  // namespace

void attach_named_parameters_32(std::uint32_t release, std::span<std::vector<DecodedElement>* const> lists,
                                const ParameterServices& services) {
    // Unsigned wrap checks both ends: 2015 gives 0, 2023 gives 8, and 2014 wraps to a huge number.
    if (release - 2015u <= 8) {
        std::set<std::uint32_t> ids;
        each(lists, [&](DecodedElement& e) {
            if (e.id) ids.insert(*e.id);
        });
        // A failed read only skips the named parameters; the pass below still runs on the fields
        // the elements have.
        if (!ids.empty())
            if (const auto values = services.property_values(ids)) {
                const auto sets = services.standard_sets();
                each(lists, [&](DecodedElement& e) {
                    if (!e.id) return;
                    if (const auto it = values->find(*e.id); it != values->end()) write_parameters(e, it->second, services, sets);
                });
            }
    }
    // Elements of other classes take part only if they carry an IsExternal field, possibly one
    // written just above.
    each(lists, [&](DecodedElement& e) {
        const std::string_view cls = e.class_name;
        const bool structural = cls == "StructuralFraming" || cls == "StructuralColumn";
        if (!structural && cls != "Wall" && cls != "CurtainWall" && !carries_is_external(e)) return;
        if (const auto external = services.calculated_is_external(e, structural))
            push(e.fields, field_names::is_external, InstanceField::boolean(*external));
    });
}

}  // namespace rvt::research::partition_schema_mvp::parameters
