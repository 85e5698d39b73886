// The header variables a DWG file is written with: the handles of the
// tables, dictionaries and current records repaired against what the
// drawing holds and what the objects section wrote, the handle seed above
// every written handle, and the extents.

#include "plotwerk/io/dwg/dwg_writer.hpp"

#include <algorithm>
#include <array>

#include "plotwerk/passes/dim_header.hpp"
#include "plotwerk/passes/header_names.hpp"

namespace plotwerk::io::dwg::dwg_writer {

namespace {

template <typename T>
bool present(const Table<T>& table, Handle h) {
    return passes::record_with(table, h) != nullptr;
}

template <typename T>
Handle handle_of(const Table<T>& table, std::string_view name, Handle fallback) {
    const T* r = table.get(name);
    return r ? r->handle : fallback;
}

bool is_mline_style(const CadDocument& doc, Handle h) {
    const ObjectType* o = h.is_null() ? nullptr : doc.objects.find(h);
    return o && o->get_if<MLineStyle>();
}

// CMLSTYLE must name a multiline style; else the "Standard" style.
Handle current_mline_style(const CadDocument& doc, const HeaderVariables& h) {
    if (is_mline_style(doc, h.current_mline_style_handle)) return h.current_mline_style_handle;
    return passes::multiline_style_named(doc, h.acad_mlinestyle_dictionary, "Standard");
}

}  // namespace

HeaderVariables prepare_header(const CadDocument& doc, const ObjectsSectionOutput& objects) {
    HeaderVariables h = doc.header;
    h.block_records_control = doc.block_records.handle();
    h.layers_control = doc.layers.handle();
    h.text_styles_control = doc.text_styles.handle();
    h.line_types_control = doc.line_types.handle();
    h.views_control = doc.views.handle();
    h.ucss_control = doc.ucss.handle();
    h.vports_control = doc.vports.handle();
    h.app_ids_control = doc.app_ids.handle();
    h.dim_styles_control = doc.dim_styles.handle();

    if (h.named_objects_dictionary.is_null() || !doc.objects.contains(h.named_objects_dictionary)) {
        Handle best{};
        std::size_t most = 0;
        for (const auto& [handle, o] : doc.objects) {
            const Dictionary* d = o.get_if<Dictionary>();
            if (!d || !d->owner_handle.is_null()) continue;
            if (best.is_null() || d->entries.size() > most || (d->entries.size() == most && handle > best)) {
                best = handle;
                most = d->entries.size();
            }
        }
        h.named_objects_dictionary = best;
    }
    const ObjectType* root_object = doc.objects.find(h.named_objects_dictionary);
    const Dictionary* root = root_object ? root_object->get_if<Dictionary>() : nullptr;
    auto entry = [&](std::string_view name) {
        return root ? root->get(name).value_or(Handle{}) : Handle{};
    };
    h.acad_group_dictionary = entry("ACAD_GROUP");
    h.acad_mlinestyle_dictionary = entry("ACAD_MLINESTYLE");
    h.acad_layout_dictionary = entry("ACAD_LAYOUT");
    h.acad_plotsettings_dictionary = entry("ACAD_PLOTSETTINGS");
    h.acad_plotstylename_dictionary = entry("ACAD_PLOTSTYLENAME");
    h.acad_material_dictionary = entry("ACAD_MATERIAL");
    h.acad_color_dictionary = entry("ACAD_COLOR");
    h.acad_visualstyle_dictionary = entry("ACAD_VISUALSTYLE");

    h.bylayer_line_type = handle_of(doc.line_types, "ByLayer", h.bylayer_line_type);
    h.byblock_line_type = handle_of(doc.line_types, "ByBlock", h.byblock_line_type);
    h.continuous_line_type = handle_of(doc.line_types, "Continuous", h.continuous_line_type);
    h.model_space_block_record = handle_of(doc.block_records, "*Model_Space", h.model_space_block_record);
    bool paper_ok = false;
    for (const BlockRecord& b : doc.block_records)
        if (b.handle == h.paper_space_block_record && b.is_paper_space()) paper_ok = true;
    if (!paper_ok) {
        Handle paper{};
        if (const BlockRecord* b = doc.block_records.get("*Paper_Space")) {
            paper = b->handle;
        } else {
            for (const BlockRecord& b2 : doc.block_records)
                if (b2.is_paper_space()) {
                    paper = b2.handle;
                    break;
                }
        }
        h.paper_space_block_record = paper;
    }
    // A current record the header names wins over the handle it keeps.
    passes::point_header_at_named_records(doc, h);
    if (!present(doc.layers, h.current_layer_handle))
        h.current_layer_handle = handle_of(doc.layers, "0", h.current_layer_handle);
    if (!present(doc.text_styles, h.current_text_style_handle))
        h.current_text_style_handle = handle_of(doc.text_styles, "Standard", Handle{});
    if (!present(doc.dim_styles, h.current_dim_style_handle))
        h.current_dim_style_handle = handle_of(doc.dim_styles, "Standard", Handle{});
    if (!present(doc.line_types, h.current_line_type_handle)) h.current_line_type_handle = h.bylayer_line_type;
    h.current_mline_style_handle = current_mline_style(doc, h);
    // The current material, multiline style and visual styles are kept only
    // when their records are written; one pass over the handle map's pairs,
    // millions for a large drawing.
    std::array<Handle*, 5> written_only{&h.current_material_handle, &h.current_mline_style_handle,
                                        &h.interference_object_visual_style, &h.interference_viewport_visual_style,
                                        &h.drag_visual_style};
    std::array<bool, 5> written{};
    std::uint64_t largest = 0;
    for (const auto& [handle, offset] : objects.handle_offsets) {
        largest = std::max(largest, handle);
        if (handle == 0) continue;
        for (std::size_t i = 0; i < written_only.size(); ++i)
            if (handle == written_only[i]->value) written[i] = true;
    }
    for (std::size_t i = 0; i < written_only.size(); ++i)
        if (!written[i]) *written_only[i] = Handle{};
    if (!present(doc.text_styles, h.dim_text_style_handle))
        h.dim_text_style_handle = handle_of(doc.text_styles, "Standard", Handle{});
    for (Handle* ucs : {&h.ucs_name_handle, &h.ucs_base_handle, &h.ucs_orthoref_handle, &h.pucs_name_handle,
                        &h.pucs_base_handle, &h.pucs_orthoref_handle})
        if (!present(doc.ucss, *ucs)) *ucs = Handle{};
    for (Handle* lt : {&h.dim_line_type_handle, &h.dim_ext_line1_type_handle, &h.dim_ext_line2_type_handle})
        if (!present(doc.line_types, *lt)) *lt = Handle{};
    for (auto [name, handle] :
         {std::pair{&h.dimblk, &h.dimblk_handle}, std::pair{&h.dimblk1, &h.dimblk1_handle},
          std::pair{&h.dimblk2, &h.dimblk2_handle}, std::pair{&h.dimldrblk, &h.dimldrblk_handle}})
        passes::resolve_arrow_slot(doc.block_records, *name, *handle);

    if (h.handle_seed.value <= largest) h.handle_seed = Handle(largest + 1);
    if (!extents_valid(h.extmin, h.extmax) && objects.model_space_extents) {
        h.extmin = objects.model_space_extents->min;
        h.extmax = objects.model_space_extents->max;
    }
    return h;
}

}  // namespace plotwerk::io::dwg::dwg_writer
