#pragma once
// The fixed order in which the handle and key passes walk the ten tables.

namespace plotwerk {

template <typename Doc, typename F>
void for_each_table(Doc& doc, F&& f) {
    f(doc.layers);
    f(doc.line_types);
    f(doc.text_styles);
    f(doc.dim_styles);
    f(doc.app_ids);
    f(doc.views);
    f(doc.vports);
    f(doc.ucss);
    f(doc.vx_table);
    f(doc.block_records);
}

}  // namespace plotwerk
