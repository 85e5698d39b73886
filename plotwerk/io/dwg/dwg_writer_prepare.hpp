#pragma once
// The passes that make a drawing self-consistent for a DWG file before it
// is written: class lists, references between records, book colours and
// the down-conversion for older targets. They work on a view that borrows
// the caller's drawing until a pass has something to change, so the
// caller's drawing is never changed and an untouched one is never copied.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/error.hpp"

namespace plotwerk::io::dwg::dwg_writer {

class DocumentView {
public:
    explicit DocumentView(const CadDocument& document) : borrowed_(&document) {}
    const CadDocument& get() const noexcept { return owned_ ? *owned_ : *borrowed_; }
    // The owned copy, made on first use.
    CadDocument& own() {
        if (!owned_) owned_.emplace(*borrowed_);
        return *owned_;
    }
    bool owned() const noexcept { return owned_.has_value(); }

private:
    const CadDocument* borrowed_;
    std::optional<CadDocument> owned_;
};

// ---- class lists ----
// The name an entity registers its class under; nothing for block markers.
std::optional<std::string> entity_class_name(const EntityType& entity);
// The class names the objects section writer numbers an object by; none for
// kinds written with a fixed type code.
std::vector<std::string> object_class_names(const ObjectType& object);
std::vector<std::pair<Handle, const ObjectType*>> objects_in_handle_order(const OrderedHandleMap<ObjectType>& objects);
// For each object (in handle order) none of whose class names is listed,
// its names.
std::vector<std::vector<std::string>> missing_object_class_names(const CadDocument& document);
// Whether a missing name is one of the default classes.
bool has_missing_object_classes(const CadDocument& document);
void add_missing_object_classes(CadDocument& document);
// A class for every surface kind the entities use.
void prepare_surface_classes(DocumentView& view);
// The class list reduced to what pre-R2004 files know, plus the classes
// the drawing's records use.
void prepare_legacy_classes(CadDocument& document);

// ---- references ----
// Table styles and blocks of tables, multiline styles of MLINEs, reactor
// links of hatches and underlays, hatches whose boundary is gone, and the
// layout dictionary.
void prepare_database_references(DocumentView& view);
void prepare_table_keys(DocumentView& view);
// Carries a non-zero header elevation into the *Active viewport records
// that have none.
void prepare_active_viewport_elevation(DocumentView& view);

// ---- book colours and legacy targets ----
// Named colours become DBCOLOR objects the entities refer to; refused for
// targets before AC1018.
DxfResult<void> prepare_book_colors(DocumentView& view);
// VX records for R13/R14 viewports; root dictionary entries an older
// target cannot carry are removed with what they own.
void prepare_legacy_document(CadDocument& document);

}  // namespace plotwerk::io::dwg::dwg_writer
