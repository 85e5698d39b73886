#pragma once
// StickyWriter: the encoder as the section writers see it. It passes each
// pair on to the encoder until a write fails, keeps that first error and
// from then on writes nothing, answering every write with the kept error.
// The section, table, entity and object writers therefore state their
// pairs as the plain sequence they are and look at the outcome once per
// record or section; nothing is written after the first error, so the
// output up to it is the same as with a check after every pair.

#include <cstddef>
#include <string>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/io/dxf/writer/list_cut.hpp"
#include "plotwerk/io/dxf/writer/stream_writer.hpp"
#include "plotwerk/table_key.hpp"

#include <absl/container/flat_hash_map.h>

namespace plotwerk::io::dxf::writer {


class StickyWriter final : public DxfStreamWriter {
public:
    explicit StickyWriter(DxfStreamWriter& encoder) noexcept : encoder_(&encoder) {}

    DxfResult<void> write_string(std::int32_t code, std::string_view text) override {
        // A 1001 names its application by the name the APPID record is
        // written under, whichever part of the writer gives the group
        // (extended data from the model, or groups kept as read).
        if (code == 1001) [[unlikely]]
            text = application_name(text);
        return pass([&] { return encoder_->write_string(code, text); });
    }
    DxfResult<void> write_xrecord_string(std::int32_t code, std::string_view text) override {
        return pass([&] { return encoder_->write_xrecord_string(code, text); });
    }
    DxfResult<void> write_double(std::int32_t code, double value) override {
        return pass([&] { return encoder_->write_double(code, value); });
    }
    DxfResult<void> write_i16(std::int32_t code, std::int16_t value) override {
        return pass([&] { return encoder_->write_i16(code, value); });
    }
    DxfResult<void> write_i32(std::int32_t code, std::int32_t value) override {
        return pass([&] { return encoder_->write_i32(code, value); });
    }
    DxfResult<void> write_i64(std::int32_t code, std::int64_t value) override {
        return pass([&] { return encoder_->write_i64(code, value); });
    }
    DxfResult<void> write_byte(std::int32_t code, std::uint8_t value) override {
        return pass([&] { return encoder_->write_byte(code, value); });
    }
    DxfResult<void> write_bool(std::int32_t code, bool value) override {
        return pass([&] { return encoder_->write_bool(code, value); });
    }
    DxfResult<void> write_handle(std::int32_t code, Handle handle) override {
        return pass([&] { return encoder_->write_handle(code, handle); });
    }
    DxfResult<void> write_binary(std::int32_t code, std::span<const std::uint8_t> bytes) override {
        return pass([&] { return encoder_->write_binary(code, bytes); });
    }

    // The points as DxfStreamWriter writes them, with the pairs passed on
    // directly rather than through the interface.
    DxfResult<void> write_point2d(std::int32_t code, double x, double y) {
        if (auto r = write_double(code, x); !r) return r;
        return write_double(code + 10, y);
    }
    DxfResult<void> write_point3d(std::int32_t code, const Vector3& p) {
        if (auto r = write_double(code, p.x); !r) return r;
        if (auto r = write_double(code + 10, p.y); !r) return r;
        return write_double(code + 20, p.z);
    }

    bool failed() const noexcept { return error_.has_value(); }
    // Nothing, or the first error.
    DxfResult<void> status() const {
        if (error_) return std::unexpected(*error_);
        return {};
    }
    // Keeps an error a writer found itself (unless an earlier one is kept)
    // and answers with the kept one.
    DxfResult<void> fail(DxfError error) {
        if (!error_) error_ = std::move(error);
        return status();
    }
    // Keeps the error of a result made elsewhere, as fail does.
    DxfResult<void> take(DxfResult<void> result) {
        if (!result) return fail(std::move(result.error()));
        return status();
    }

    // The one place a writer of a list behind a 16-bit count group decides
    // how many entries it writes: of `count` entries, as many as the group
    // holds, so that the count written always counts the entries after it.
    // A longer list is cut, and the cut kept (for the caller to say) with
    // the record's type and handle, and whether it is an entity.
    std::size_t counted(std::string_view kind, Handle handle, std::string_view what, std::size_t count,
                        bool entity = true) {
        if (count <= kMaxShortCount) return count;
        cuts_.push_back({std::string(kind), handle, entity, std::string(what), count, kMaxShortCount});
        return kMaxShortCount;
    }
    // A proxy whose class, named by `number` (none: by none), no class of
    // the drawing is: kept for the caller to say beside the cut lists.
    void unplaced_class(std::string_view kind, Handle handle, bool entity, std::optional<std::int32_t> number) {
        ListCut& c = cuts_.emplace_back();
        c.kind = kind;
        c.handle = handle;
        c.entity = entity;
        c.part = ListCut::Part::ProxyClass;
        c.class_number = number;
    }
    // The name a 1001 group gives an application: the one its APPID record
    // is written under, where the file does not give it the drawing's
    // (`names`, by the table key of the drawing's name; it outlives the
    // writer).
    void set_application_names(const absl::flat_hash_map<std::string, std::string>* names) noexcept {
        application_names_ = names;
    }
    std::string_view application_name(std::string_view name) const {
        if (!application_names_ || application_names_->empty()) return name;
        const auto it = application_names_->find(table_key(name));
        return it == application_names_->end() ? name : std::string_view(it->second);
    }

    // The record whose lists `counted_in_record` counts, for writers of
    // parts that do not know it (its type is a view of a text that
    // outlives the record's write).
    struct ListOwner {
        std::string_view kind;
        Handle handle;
        bool entity = false;
    };
    void set_list_owner(ListOwner owner) noexcept { owner_ = owner; }
    // `counted` for the entries of `code` in the record set_list_owner
    // named; `what` says them as "entries of group 91".
    std::size_t counted_in_record(std::int32_t code, std::size_t count) {
        if (count <= kMaxShortCount) return count;
        return counted(owner_.kind, owner_.handle, "entries of group " + std::to_string(code), count, owner_.entity);
    }

    // The cuts kept so far, in the order made; the writer keeps none.
    std::vector<ListCut> take_list_cuts() noexcept { return std::exchange(cuts_, {}); }
    void add_list_cuts(std::vector<ListCut>&& cuts) {
        cuts_.insert(cuts_.end(), std::make_move_iterator(cuts.begin()), std::make_move_iterator(cuts.end()));
    }

private:
    // Inline: a pair is written through one call of the encoder; what
    // happens after a failure stays out of the way.
    template <typename F>
    [[gnu::always_inline]] DxfResult<void> pass(F&& write) {
        if (error_) [[unlikely]] return status();
        DxfResult<void> r = write();
        if (!r) [[unlikely]] keep(r.error());
        return r;
    }
    [[gnu::cold, gnu::noinline]] void keep(const DxfError& error) { error_ = error; }

    DxfStreamWriter* encoder_;
    std::optional<DxfError> error_;
    std::vector<ListCut> cuts_;
    const absl::flat_hash_map<std::string, std::string>* application_names_ = nullptr;
    ListOwner owner_;
};

}  // namespace plotwerk::io::dxf::writer
