/*
 * Fills in a new table style's rows and finds draw-order entries through an index built on demand.
 */
#include "plotwerk/objects/styles.hpp"

namespace plotwerk {

TableStyle TableStyle::make(std::string name) {
    TableStyle s;
    s.name = std::move(name);
    s.header_row.text_height = 0.25;
    s.header_row.alignment = 2;
    s.title_row.text_height = 0.25;
    s.title_row.alignment = 2;
    return s;
}

void TableStyle::set_all_text_styles(std::string_view text_style_name, std::optional<Handle> handle) {
    for (RowCellStyle* row : {&data_row, &header_row, &title_row}) {
        row->text_style_name = std::string(text_style_name);
        row->text_style_handle = handle;
    }
}

std::optional<Handle> SortEntitiesTable::add_entry(Handle entity, Handle sort_handle) {
    // An empty index beside existing entries means it was let go. It has to be rebuilt before the
    // lookup, or a known entity would be appended again; emplace keeps the first position of a
    // repeated entity.
    if (index_.empty() && !entries_.empty()) {
        index_.reserve(entries_.size() + 1);
        for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].entity, i);
    }
    if (auto it = index_.find(entity); it != index_.end()) {
        Handle old = entries_[it->second].sort_handle;
        entries_[it->second].sort_handle = sort_handle;
        return old;
    }
    // Taken before push_back, the size is the new entry's position.
    index_.emplace(entity, entries_.size());
    entries_.push_back({entity, sort_handle});
    return std::nullopt;
}

}  // namespace plotwerk
