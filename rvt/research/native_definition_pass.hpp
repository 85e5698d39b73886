#pragma once
// The definition pass kept on a file: looked up for walk options like a
// caller's, or dropped once its users are done.

#include <expected>
#include <memory>

#include "rvt/research/native_document.hpp"

namespace rvt::research::native_document {

// What the pass makes of one record it walks: the binding context, the unit
// formats or the parameter definition that the record holds, added to the
// pass's registry (the units record's units also to its list); an error
// names why the record is refused.
std::expected<void, rvt::error::Error> add_definition_record(const Record& record, DefinitionPass& pass);

// The definition pass kept on the file for walk options like these (noting
// "definitions held"), or null when none is kept for them.
std::shared_ptr<const DefinitionPass> held_definition_pass(const RevitFile& file, const Options& options);
// Lets go of the kept definition pass (its memory goes once no caller holds
// it) and notes "definitions dropped"; false when none was kept.
bool drop_definition_pass(RevitFile& file);

}  // namespace rvt::research::native_document
