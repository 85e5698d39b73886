#include "plotwerk/io/dxf/reader/section_reader.hpp"

#include <algorithm>

#include "plotwerk/io/dxf/reader/entity_dispatch.hpp"
#include "plotwerk/io/dxf/reader/read_notes.hpp"
#include "plotwerk/table_key.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

bool same_position(const DiagnosticContext& a, const DiagnosticContext& b) noexcept {
    return a.byte_offset == b.byte_offset && a.line == b.line;
}

}  // namespace

void SectionReader::recover_record(const DxfError& error) {
    add_saturating(records_recovered, 1);
    recovery_errors.push_back(SectionRecoveryError{stream.diagnostic_context(), error.to_string()});
    DiagnosticContext last = stream.diagnostic_context();
    for (int i = 0; i < kMaxRecoveryPairs; ++i) {
        auto pair = stream.read_pair();
        if (!pair) {
            DiagnosticContext now = stream.diagnostic_context();
            if (same_position(now, last)) return;
            last = std::move(now);
            continue;
        }
        if (!*pair) return;
        if ((*pair)->code == 0) {
            stream.push_back(std::move(**pair));
            return;
        }
        last = stream.diagnostic_context();
    }
}

DxfResult<void> skip_section(DxfStreamReader& stream) {
    for (;;) {
        auto pair = stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair || ends_section(stream, **pair)) return {};
    }
}

namespace {

// One CLASS record as the file gives it, with the groups it holds.
struct FileClass {
    enum Given : std::uint8_t {
        kClassName = 1,
        kApplication = 2,
        kProxyFlags = 4,
        kInstanceCount = 8,
        kZombie = 16,
        kEntity = 32,
    };
    DxfClass c;
    std::uint8_t given = 0;
};

// The pairs of one CLASS record, up to the next code-0 pair (pushed back).
DxfResult<FileClass> read_class(DxfStreamReader& stream) {
    FileClass f;
    DxfClass& c = f.c;
    for (;;) {
        auto pair = stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return f;
        DxfCodePair& p = **pair;
        switch (p.code) {
            case 0:
                stream.push_back(std::move(p));
                return f;
            case 1: c.dxf_name = std::move(p.value); break;
            case 2:
                c.object_class_name = std::move(p.value);
                f.given |= FileClass::kClassName;
                break;
            case 3:
                c.application_name = std::move(p.value);
                f.given |= FileClass::kApplication;
                break;
            case 90:
                if (auto v = p.as_i32()) {
                    c.proxy_flags = *v;
                    f.given |= FileClass::kProxyFlags;
                }
                break;
            case 91:
                if (auto v = p.as_i32()) {
                    c.instance_count = *v;
                    f.given |= FileClass::kInstanceCount;
                }
                break;
            case 280:
                if (auto v = p.as_i16()) {
                    c.was_a_zombie = *v != 0;
                    f.given |= FileClass::kZombie;
                }
                break;
            case 281:
                if (auto v = p.as_i16()) {
                    c.is_an_entity = *v != 0;
                    c.item_class_id = c.is_an_entity ? 498 : 499;
                    f.given |= FileClass::kEntity;
                }
                break;
            default: break;
        }
    }
}

// A class the drawing already holds (one of the defaults a new drawing
// starts with, or an earlier record of the same name) takes every field the
// file gives; the fields the file leaves out, its number and its place
// stay.
void take_file_class(DxfClass& held, FileClass&& f) {
    DxfClass& c = f.c;
    held.dxf_name = std::move(c.dxf_name);
    if (f.given & FileClass::kClassName) held.object_class_name = std::move(c.object_class_name);
    if (f.given & FileClass::kApplication) held.application_name = std::move(c.application_name);
    if (f.given & FileClass::kProxyFlags) held.proxy_flags = c.proxy_flags;
    if (f.given & FileClass::kInstanceCount) held.instance_count = c.instance_count;
    if (f.given & FileClass::kZombie) held.was_a_zombie = c.was_a_zombie;
    if (f.given & FileClass::kEntity) {
        held.is_an_entity = c.is_an_entity;
        held.item_class_id = c.item_class_id;
    }
}

}  // namespace

DxfResult<void> read_classes(DxfStreamReader& stream, CadDocument& doc, std::vector<std::string>* file_order) {
    for (;;) {
        auto pair = stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair || ends_section(stream, **pair)) return {};
        if (!is_code0(**pair, "CLASS")) continue;
        auto c = read_class(stream);
        if (!c) return std::unexpected(std::move(c.error()));
        if (file_order) file_order->push_back(c->c.dxf_name);
        if (c->c.dxf_name.empty()) continue;
        if (DxfClass* held = doc.classes.get_by_name_mut(c->c.dxf_name))
            take_file_class(*held, std::move(*c));
        else
            doc.classes.add_or_update(std::move(c->c));
    }
}

void MendedOwners::add(Handle named, std::string_view record, std::string_view where, std::uint64_t n) {
    auto [it, fresh] = at_.try_emplace(Key{named, std::string(record), where}, mends_.size());
    if (fresh) mends_.push_back({named, std::string(record), where, 0});
    add_saturating(mends_[it->second].count, n);
}

void MendedOwners::count(Handle named, std::string_view record, std::string_view where) {
    if (!named.is_null()) add(named, record, where, 1);
}

void MendedOwners::absorb(MendedOwners&& other) {
    for (const Mend& m : other.mends_) add(m.named, m.record, m.where, m.count);
    other.mends_.clear();
    other.at_.clear();
}

void MendedOwners::notify(CadDocument& doc) const {
    for (const Mend& m : mends_) {
        const BlockRecord* record = doc.block_records.get(m.record);
        if (record && record->handle == m.named) continue;
        // A record that gave up the handle of another block record: its
        // entities named it by that handle, which it takes along.
        if (record && record->handle.is_null() && doc.waiting_records &&
            std::ranges::any_of(*doc.waiting_records, [&](const CadDocument::WaitingRecord& w) {
                const auto* in = std::get_if<CadDocument::WaitingRecord::InTable>(&w.place);
                return in && in->table == &doc.block_records && w.read == m.named && in->key == table_key(m.record);
            }))
            continue;
        say_owner_mended(doc, m.named, m.count, m.where, m.record);
    }
}

namespace {

// The record of model space, or of paper space. Every entity of the
// section asks: where the record was found last is looked at first (keys
// are unique, so the record under its key there is the one a lookup
// finds).
const BlockRecord* space_record(SectionReader& section, const CadDocument& doc, bool paper) {
    static const std::string model_key = table_key("*Model_Space"), paper_key = table_key("*Paper_Space");
    const std::string& key = paper ? paper_key : model_key;
    const auto& records = doc.block_records;
    std::size_t& at = section.space_records_at[paper ? 1 : 0];
    if (at >= records.size() || records.keys()[at] != key) {
        const BlockRecord* found = records.get_by_key(key);
        at = found ? static_cast<std::size_t>(found - &records.at(0)) : SIZE_MAX;
    }
    return at < records.size() ? &records.at(at) : nullptr;
}

}  // namespace

DxfResult<void> read_entity(std::string_view type_name, SectionReader& section, CadDocument& doc) {
    auto entity = read_entity_record(type_name, section, doc, EntityPlace::Entities);
    if (!entity) return std::unexpected(std::move(entity.error()));
    if (!*entity) return {};
    // Model space, or paper space for 67 1, whatever owner the entity names:
    // add_entity lists it in the record its owner names, and the owner is
    // given from that list once the whole file is read (the space's record
    // may yet take another handle: tables after the entities, a new
    // drawing's record making way).
    EntityCommon& common = (*entity)->common_mut();
    const bool paper = common.paper_space == std::optional<std::uint8_t>(1);
    const char* space = paper ? "*Paper_Space" : "*Model_Space";
    const BlockRecord* record = space_record(section, doc, paper);
    if (record) {
        section.mended_owners.count(common.owner_handle, space, "ENTITIES");
        common.owner_handle = record->handle;
    }
    const bool held = section.held.for_entity(doc, common.handle);
    if (auto added = doc.add_entity(std::move(**entity), held); !added) return std::unexpected(std::move(added.error()));
    if (record) doc.entities.back()->common_mut().owner_handle = Handle{};
    return {};
}

}  // namespace plotwerk::io::dxf::reader
