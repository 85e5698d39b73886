#pragma once
// A drawing that passes read through and copy on first change: it borrows
// the caller's drawing until a pass has something to change, so the
// caller's drawing is never changed and an untouched one is never copied.
// The passes that repair references between records before a drawing is
// written (as DWG or DXF) work on it.

#include <optional>
#include <utility>

#include "plotwerk/document.hpp"

namespace plotwerk {

class EntityKindSet;

class DocumentView {
public:
    explicit DocumentView(const CadDocument& document) : borrowed_(&document) {}
    // Goes on from a copy an earlier step made, when there is one.
    DocumentView(const CadDocument& document, std::optional<CadDocument> owned)
        : borrowed_(&document), owned_(std::move(owned)) {}
    const CadDocument& get() const noexcept { return owned_ ? *owned_ : *borrowed_; }
    // The owned copy, made on first use.
    CadDocument& own() {
        if (!owned_) owned_.emplace(*borrowed_);
        return *owned_;
    }
    bool owned() const noexcept { return owned_.has_value(); }
    // The copy, if one was made.
    std::optional<CadDocument> take() && { return std::move(owned_); }

private:
    const CadDocument* borrowed_;
    std::optional<CadDocument> owned_;
};

// Table styles and blocks of tables, multiline styles of MLINEs, reactor
// links of hatches and underlays, hatches whose boundary is gone, and the
// layout dictionary. `kinds`, when given, holds the kinds of the drawing's
// entities: the entities are looked at only when some are of those kinds.
void prepare_database_references(DocumentView& view, const EntityKindSet* kinds = nullptr);
void prepare_table_keys(DocumentView& view);
// Carries a non-zero header elevation into the *Active viewport records
// that have none.
void prepare_active_viewport_elevation(DocumentView& view);

}  // namespace plotwerk
