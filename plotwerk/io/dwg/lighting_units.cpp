// The lighting-units setting that decides whether LIGHT records carry their
// photometric part.

#include "plotwerk/io/dwg/lighting_units.hpp"

#include <algorithm>

#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

constexpr std::string_view kVariable = "LIGHTINGUNITS";
constexpr std::string_view kVariableDictionary = "AcDbVariableDictionary";

// Comparing lengths first drops most other names without a text comparison.
bool names_variable(const DictionaryEntry& e) {
    return e.name.size() == kVariable.size() && support::text::equals_ignore_ascii_case(e.name, kVariable);
}

bool light_carries_photometric_data(const CadDocument& doc) {
    return std::any_of(doc.entities.begin(), doc.entities.end(), [](const SharedEntity& e) {
        const Light* l = e->get_if<Light>();
        return l && l->photometric_data;
    });
}

}  // namespace

// Searches every dictionary in the document, not just the variable dictionary. The first "2" ends
// the search, so entries with "0" and "2" together give Photometric in whichever order they come.
LightingUnits lighting_units(const CadDocument& doc) {
    LightingUnits found = LightingUnits::Absent;
    for (const auto& [h, o] : doc.objects) {
        const Dictionary* d = o.get_if<Dictionary>();
        if (!d) continue;
        for (const DictionaryEntry& e : d->entries) {
            if (!names_variable(e)) continue;
            // Set before the target is looked up, so an entry whose handle leads to no object, or
            // to one of another kind, still counts as Other and keeps prepare_lighting_units from
            // adding a variable.
            found = LightingUnits::Other;
            const ObjectType* target = doc.get_object(e.handle);
            const DictionaryVariable* v = target ? target->get_if<DictionaryVariable>() : nullptr;
            // The comparison is textual after trimming: " 2 " matches, "2.0" does not.
            if (v && support::text::trim(v->value) == "2") return LightingUnits::Photometric;
        }
    }
    return found;
}

bool writes_photometric_lights(const CadDocument& doc) {
    switch (lighting_units(doc)) {
        case LightingUnits::Photometric: return true;
        case LightingUnits::Other: return false;
        // One light with data is enough: of two lights where only the first has it, both are
        // written with the part.
        case LightingUnits::Absent: return light_carries_photometric_data(doc);
    }
    return false;
}

DxfResult<void> prepare_lighting_units(DocumentView& view) {
    // Both tests use the read-only document, so own() is called only once an addition is called
    // for.
    if (!light_carries_photometric_data(view.get()) || lighting_units(view.get()) != LightingUnits::Absent) return {};
    CadDocument& doc = view.own();
    // Must come before the first allocate_handle, since insert_or_assign below would overwrite an
    // object already stored under the new handle.
    doc.synchronize_handle_allocator();
    const Handle root = doc.header.named_objects_dictionary;
    Dictionary* root_dictionary = nullptr;
    if (ObjectType* o = doc.objects.find_mut(root)) root_dictionary = o->get_if_mut<Dictionary>();
    if (!root_dictionary) return {};
    Handle variables{};
    // The entry is accepted only if its handle leads to an actual Dictionary; otherwise variables
    // stays null and a new one is made.
    if (auto h = root_dictionary->get(kVariableDictionary); h && doc.get_object(*h) &&
                                                             doc.get_object(*h)->get_if<Dictionary>())
        variables = *h;
    if (variables.is_null()) {
        auto fresh = doc.allocate_handle();
        if (!fresh) return std::unexpected(fresh.error());
        variables = *fresh;
        Dictionary d = Dictionary::make(variables, root);
        d.reactors = {root};
        doc.objects.insert_or_assign(variables, ObjectType(std::move(d)));
        // Inserting may have moved the root dictionary.
        doc.objects.find_mut(root)->get_if_mut<Dictionary>()->add_entry(std::string(kVariableDictionary), variables);
    }
    auto fresh = doc.allocate_handle();
    if (!fresh) return std::unexpected(fresh.error());
    DictionaryVariable v = DictionaryVariable::make(std::string(kVariable), "2");
    v.handle = *fresh;
    v.owner_handle = variables;
    doc.objects.insert_or_assign(*fresh, ObjectType(std::move(v)));
    // Looked up by handle after the insertion, because a pointer taken earlier might no longer be
    // valid.
    doc.objects.find_mut(variables)->get_if_mut<Dictionary>()->add_entry(std::string(kVariable), *fresh);
    return {};
}

}  // namespace plotwerk::io::dwg
