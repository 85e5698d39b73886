// What a record holds short of the drawing when it is framed: the texts
// its streams cut and the extended data it left out, with the record's kind
// as a user knows it.

#include <utility>

#include "plotwerk/entities/record_kind_name.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

std::pair<std::string, bool> DwgObjectWriter::record_kind(Handle handle, std::optional<std::int16_t> type) const {
    const CadDocument& doc = *document;
    if (entity_in_writing_ && entity_in_writing_->handle() == handle)
        return {std::string(record_kind_name(*entity_in_writing_)), true};
    if (const EntityType* e = doc.get_entity(handle)) return {std::string(record_kind_name(*e)), true};
    if (const ObjectType* o = doc.objects.find(handle)) return {std::string(o->dxf_name()), false};
    const std::pair<const char*, bool> tables[] = {
        {"LAYER", doc.layers.with_handle(handle) != nullptr},
        {"LTYPE", doc.line_types.with_handle(handle) != nullptr},
        {"STYLE", doc.text_styles.with_handle(handle) != nullptr},
        {"BLOCK_RECORD", doc.block_records.with_handle(handle) != nullptr},
        {"DIMSTYLE", doc.dim_styles.with_handle(handle) != nullptr},
        {"APPID", doc.app_ids.with_handle(handle) != nullptr},
        {"VIEW", doc.views.with_handle(handle) != nullptr},
        {"VPORT", doc.vports.with_handle(handle) != nullptr},
        {"UCS", doc.ucss.with_handle(handle) != nullptr},
    };
    for (const auto& [name, held] : tables)
        if (held) return {name, false};
    // The attributes of an insert and the vertices and faces of a polyline
    // or mesh are their owner's, not the drawing's entities.
    if (type == type_code::kAttrib) return {"ATTRIB", true};
    for (const std::int16_t vertex : {type_code::kVertex2d, type_code::kVertex3d, type_code::kVertexMesh,
                                      type_code::kVertexPface, type_code::kVertexPfaceFace})
        if (type == vertex) return {"VERTEX", true};
    return {"record", false};
}

void DwgObjectWriter::take_shortfall(Handle handle, std::optional<std::int16_t> type) {
    if (shortfall_.empty() && !merged.has_cuts()) return;
    std::vector<CutText> texts;
    for (const DwgBitWriter* w : {&merged.main(), &merged.text(), &merged.handles()})
        texts.insert(texts.end(), w->texts_cut().begin(), w->texts_cut().end());
    texts.insert(texts.end(), shortfall_.texts.begin(), shortfall_.texts.end());
    std::vector<RecordCut> cuts = std::exchange(merged.cuts(), {});
    auto [kind, entity] = record_kind(handle, type);
    shortened.push_back({handle, std::move(kind), entity, std::move(texts), std::move(shortfall_.extended_data),
                         std::move(cuts)});
    shortfall_.clear();
}

}  // namespace plotwerk::io::dwg
