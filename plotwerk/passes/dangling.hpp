#pragma once
// References that name nothing in the drawing: no object, table record,
// table, entity or block begin or end carries the handle.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plotwerk/handle_map.hpp"
#include "plotwerk/passes/handle_fields.hpp"

namespace plotwerk::passes {

struct DanglingReference {
    Handle handle{};
    RefTarget target = RefTarget::Any;
    friend bool operator==(const DanglingReference&, const DanglingReference&) = default;
};

// Every non-null reference that names nothing, in visiting order.
std::vector<DanglingReference> find_dangling_references(const CadDocument& doc);
// A handle above every one a reference of the drawing names (1 for none):
// a record made after a read from there names nothing a reference of the
// file named without a record.
std::uint64_t above_referenced_handles(const CadDocument& doc);
// Whether any reference names one of the handles.
bool references_any(const CadDocument& doc, const HandleSet& handles);
// Sets every reference to one of the handles to null; returns how many.
std::size_t clear_references_to(CadDocument& doc, const HandleSet& handles);

// The last step after reading. Header handles that name nothing are found
// again by name (the line types "ByLayer", "ByBlock" and "Continuous", the
// model and paper space records, the current layer, text style, line
// type, dimension style (with its line types and text style) and
// multiline style, the named-object dictionary
// and its standard entries); block-record lists (entities and block
// references) drop the handles of entities the drawing does not hold. Other references keep their values.
// Returns the number of references changed.
std::size_t settle_dangling_references(CadDocument& doc);

}  // namespace plotwerk::passes
