#include "plotwerk/io/dxf/writer/later_stages.hpp"

#include "plotwerk/database_references.hpp"

namespace plotwerk::io::dxf::writer {

DxfResult<std::optional<CadDocument>> loft_parameters_prepared(const CadDocument& doc) {
    for (const SharedEntity& e : doc.entities)
        if (const Surface* s = e->get_if<Surface>(); s && std::holds_alternative<LoftedSurfaceData>(s->surface_data))
            return std::unexpected(DxfError::not_implemented("loft parameter preparation for DXF"));
    return std::optional<CadDocument>{};
}

DxfResult<void> prepare_database_references(const CadDocument& doc, std::optional<CadDocument>& copy) {
    DocumentView view(doc, std::move(copy));
    plotwerk::prepare_database_references(view);
    copy = std::move(view).take();
    return {};
}

}  // namespace plotwerk::io::dxf::writer
