#pragma once
// EntityCommon: the data every entity carries. Kept small: names are
// interned, and the rarely used fields and the extended data live in blocks
// allocated only when one of them is written.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/entities/box.hpp"
#include "plotwerk/entities/interned_name.hpp"
#include "plotwerk/types.hpp"
#include "plotwerk/xdata.hpp"

namespace plotwerk {

// A group code with its text value, kept as read.
struct CodeTextPair {
    std::int32_t code = 0;
    std::string value;
    friend bool operator==(const CodeTextPair&, const CodeTextPair&) = default;
};

// Values the R12 DWG reader takes from an entity's metadata and the R12
// writer uses again.
struct R12Metadata {
    std::vector<std::optional<std::int16_t>> values;
    std::optional<std::int16_t> extra;
    friend bool operator==(const R12Metadata&, const R12Metadata&) = default;
};

// A value of an enumeration that a DXF read took as another, since it is
// none of the values the field holds: its group, the value given and the
// value taken (TEXT 72 300 as 0).
struct TakenValue {
    std::int16_t code = 0;
    std::int32_t given = 0;
    std::int32_t taken = 0;
    friend bool operator==(const TakenValue&, const TakenValue&) = default;
};

// The rarely set fields of EntityCommon.
struct EntityCommonRare {
    std::optional<Handle> linetype_handle;
    std::optional<std::string> color_name;  // 430
    std::optional<Handle> book_color_handle;
    std::optional<Handle> xdictionary_handle;
    std::vector<Handle> reactors;
    std::vector<DxfCodePair> recorded_xdata;  // exactly as the DXF reader met it
    std::optional<std::vector<std::uint8_t>> proxy_graphics;
    std::optional<Handle> full_visual_style_handle;
    std::optional<Handle> face_visual_style_handle;
    std::optional<Handle> edge_visual_style_handle;
    std::optional<Handle> material_handle;
    std::optional<Handle> plot_style_handle;
    std::optional<R12Metadata> r12_metadata;
    // By group, the last taken as another of each; a writer says those the
    // entity still holds as taken.
    std::vector<TakenValue> values_taken;
    friend bool operator==(const EntityCommonRare&, const EntityCommonRare&) = default;
};

// Instantiated once, in common_rare_box.cpp.
extern template class LazyBox<EntityCommonRare>;

using RawRecord = std::shared_ptr<const std::vector<std::byte>>;

// An entity's extended data in a block allocated only when written. Many
// drawings give whole groups of entities the very same data (an
// application's tag on every element of a kind), so a reader may let them
// hold one block (`share`). Sharing is never seen: a copy of the holder is
// a copy of the data, and data held by more than one entity is copied
// before it is changed.
class EntityExtendedData {
public:
    EntityExtendedData() = default;
    EntityExtendedData(const EntityExtendedData& o) : p_(o.p_ ? new Block{{1}, o.p_->data} : nullptr) {}
    EntityExtendedData(EntityExtendedData&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    EntityExtendedData& operator=(const EntityExtendedData& o) {
        if (this != &o) *this = EntityExtendedData(o);
        return *this;
    }
    EntityExtendedData& operator=(EntityExtendedData&& o) noexcept {
        if (this != &o) {
            release();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    ~EntityExtendedData() { release(); }

    bool allocated() const noexcept { return p_ != nullptr; }
    // The data, or a shared empty one when none was written.
    const ExtendedData& get() const noexcept {
        static const ExtendedData empty{};
        return p_ ? p_->data : empty;
    }
    ExtendedData& mut() {
        if (!p_) {
            p_ = new Block{};
        } else if (p_->refs.load(std::memory_order_acquire) != 1) {
            Block* own = new Block{{1}, p_->data};
            release();
            p_ = own;
        }
        return p_->data;
    }
    // Holds the block of `o` (none when `o` has none) instead of its own.
    void share(const EntityExtendedData& o) noexcept {
        if (o.p_ == p_) return;
        if (o.p_) o.p_->refs.fetch_add(1, std::memory_order_relaxed);
        release();
        p_ = o.p_;
    }
    // Whether `o` holds the very same block (not merely equal data).
    bool shares_with(const EntityExtendedData& o) const noexcept { return p_ && p_ == o.p_; }
    friend bool operator==(const EntityExtendedData& a, const EntityExtendedData& b) {
        return a.p_ == b.p_ || a.get() == b.get();
    }

private:
    struct Block {
        std::atomic<std::uint32_t> refs{1};
        ExtendedData data;
    };
    void release() noexcept {
        if (p_ && p_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p_;
        p_ = nullptr;
    }
    Block* p_ = nullptr;
};

struct EntityCommon {
    Handle handle{};
    Handle owner_handle{};
    InternedName layer{"0"};
    InternedName linetype{};  // empty: by layer
    // The layer's handle as a DWG record names it. Kept here, not with the
    // rare fields: nearly every read entity has one.
    std::optional<Handle> layer_handle;
    double linetype_scale = 1.0;
    Color color = Color::by_layer();
    LineWeight line_weight = LineWeight::by_layer();
    Transparency transparency = Transparency::by_layer();
    bool invisible = false;
    // 2 model space, 1 paper space, 0 another block (after resolution);
    // the DXF reader sets 1 for group 67 = 1.
    std::optional<std::uint8_t> paper_space;
    std::uint8_t material_flags = 0;
    std::uint8_t shadow_flags = 0;
    std::uint8_t plot_style_flags = 0;
    bool acis_in_data_section = false;
    // The record as read from a DWG file; dropped whenever geometry changes.
    RawRecord raw_record;
    LazyBox<EntityCommonRare> rare;
    // Extended data in a block of its own: many drawings give most of their
    // entities some, and nothing else of the rare fields.
    EntityExtendedData xdata;

    // The defaults: layer "0", line type by layer, scale 1, colour, weight
    // and transparency by layer, handle 0, no owner.
    static EntityCommon make() { return {}; }

    const EntityCommonRare& rare_fields() const noexcept { return rare.get(); }
    EntityCommonRare& rare_fields_mut() { return rare.mut(); }
    const ExtendedData& extended_data() const noexcept { return xdata.get(); }
    ExtendedData& extended_data_mut() { return xdata.mut(); }
    const std::vector<Handle>& reactors() const noexcept { return rare.get().reactors; }
    const std::optional<Handle>& xdictionary_handle() const noexcept { return rare.get().xdictionary_handle; }
    // Keeps that the value `given` of group `code` was taken as `taken`,
    // in place of an earlier one of the group.
    void note_value_taken(std::int16_t code, std::int32_t given, std::int32_t taken) {
        std::vector<TakenValue>& values = rare.mut().values_taken;
        for (TakenValue& v : values)
            if (v.code == code) {
                v = {code, given, taken};
                return;
            }
        values.push_back({code, given, taken});
    }

    friend bool operator==(const EntityCommon& a, const EntityCommon& b) {
        return a.handle == b.handle && a.owner_handle == b.owner_handle && a.layer == b.layer &&
               a.linetype == b.linetype && a.layer_handle == b.layer_handle &&
               a.linetype_scale == b.linetype_scale && a.color == b.color &&
               a.line_weight == b.line_weight && a.transparency == b.transparency && a.invisible == b.invisible &&
               a.paper_space == b.paper_space && a.material_flags == b.material_flags &&
               a.shadow_flags == b.shadow_flags && a.plot_style_flags == b.plot_style_flags &&
               a.acis_in_data_section == b.acis_in_data_section && a.raw_record == b.raw_record && a.rare == b.rare &&
               a.xdata == b.xdata;
    }
};

}  // namespace plotwerk
