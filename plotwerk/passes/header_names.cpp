/*
 * Carries the header's current records between name and handle by walking one table of member
 * pointers, so both directions cover the same rows, those marked Naming::Name.
 */
#include "plotwerk/passes/header_names.hpp"

#include "plotwerk/current_records.hpp"
#include "plotwerk/document.hpp"

namespace plotwerk::passes {

void name_header_records(CadDocument& doc) {
    HeaderVariables& h = doc.header;
    for (const CurrentRecord& r : current_records::all())
        if (r.naming == Naming::Name)
            if (std::optional<std::string> name = current_records::name_of(doc, h, r.kind, h.*r.handle))
                h.*r.name = std::move(*name);
}

// The header is passed apart from the drawing, so it can be one other than doc's own; doc is only
// read.
void point_header_at_named_records(const CadDocument& doc, HeaderVariables& h) {
    for (const CurrentRecord& r : current_records::all()) {
        if (r.naming != Naming::Name) continue;
        const std::string& name = h.*r.name;
        if (name.empty()) {
            // An empty name is never looked up: rows of another Unset kind keep the handle they
            // had.
            if (r.unset == Unset::None) h.*r.handle = Handle{};
        } else if (const std::optional<Handle> found = current_records::record_named(doc, h, r.kind, name)) {
            h.*r.handle = *found;
        }
    }
}

}  // namespace plotwerk::passes
