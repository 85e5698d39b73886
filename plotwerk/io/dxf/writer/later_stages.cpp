/*
 * Bridges from the DXF writer to the shared preparation steps, which take the caller's drawing as
 * const and hand changes on in an optional copy.
 */
#include "plotwerk/io/dxf/writer/later_stages.hpp"

#include "plotwerk/database_references.hpp"
#include "plotwerk/entities/loft_parameters.hpp"

namespace plotwerk::io::dxf::writer {

DxfResult<std::optional<CadDocument>> loft_parameters_prepared(const CadDocument& doc) {
    return loft_parameters::prepared(doc).take();
}

DxfResult<void> prepare_database_references(const CadDocument& doc, std::optional<CadDocument>& copy) {
    DocumentView view(doc, std::move(copy));
    plotwerk::prepare_database_references(view);
    // The copy was moved into the view, so it has to be taken back here.
    copy = std::move(view).take();
    return {};
}

}  // namespace plotwerk::io::dxf::writer
