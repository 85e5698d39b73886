// The drawing's copies, moves and destruction: member by member over its
// tables, lists and maps, they are most of what the compiler spends on the
// drawing's code, so they stand apart from its operations.

#include "plotwerk/document.hpp"

namespace plotwerk {

CadDocument::CadDocument(const CadDocument&) = default;
CadDocument::CadDocument(CadDocument&&) noexcept = default;
CadDocument& CadDocument::operator=(const CadDocument&) = default;
CadDocument& CadDocument::operator=(CadDocument&&) noexcept = default;
CadDocument::~CadDocument() = default;

}  // namespace plotwerk
