#pragma once
// The definition pass kept on a file: looked up for walk options like a
// caller's, or dropped once its users are done.

#include <memory>

#include "rvt/research/native_document.hpp"

namespace rvt::research::native_document {

// The definition pass kept on the file for walk options like these (noting
// "definitions held"), or null when none is kept for them.
std::shared_ptr<const DefinitionPass> held_definition_pass(const RevitFile& file, const Options& options);
// Lets go of the kept definition pass (its memory goes once no caller holds
// it) and notes "definitions dropped"; false when none was kept.
bool drop_definition_pass(RevitFile& file);

}  // namespace rvt::research::native_document
