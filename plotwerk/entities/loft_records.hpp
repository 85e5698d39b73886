#pragma once
// What the record steps of the loft and surface-history records share:
// building and reading record entries and storing records in dictionaries.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/entities/embedded_records.hpp"

namespace plotwerk::loft_records {

// A new record of that name: no entries yet, no reactors, no extension
// dictionary, cloning flag 0, written from its entries.
XRecord fresh(std::string_view name);
// An integer value (8-, 16- or 32-bit); nothing for other kinds.
std::optional<std::int64_t> integer(const XRecordValue& value);
// The first entry of that group.
const XRecordEntry* first(std::span<const XRecordEntry> entries, std::int32_t code);
// The integer of the first entry of that group.
std::optional<std::int64_t> first_integer(std::span<const XRecordEntry> entries, std::int32_t code);
// Whether the first group-90 entry is the integer 1.
bool has_version(std::span<const XRecordEntry> entries);
// Whether the handle names a solid-history object owned by the owner.
bool is_history_of(const CadDocument& doc, Handle history, Handle owner);

// An embedded entity's encoding fit for a record: a bit count from 1 to
// the largest a reader accepts.
std::optional<embedded_records::Encoded> encodable(std::optional<embedded_records::Encoded> e);
// Appends the type code and bit count under their groups, then the bytes
// as group-310 chunks of at most 127 bytes.
void append_embedded(XRecord& record, const embedded_records::Encoded& e, std::int32_t type_group,
                     std::int32_t bits_group);
// Joins the bytes of an embedded entity of that many bits from chunks;
// nothing when a chunk is not binary or the bytes do not match the count.
std::optional<std::vector<std::uint8_t>> join_chunks(std::span<const XRecordEntry* const> chunks,
                                                     std::uint64_t bits);

// The handle a record of that name takes in the dictionary: the one of an
// xrecord it already names and owns, else a new one.
std::optional<Handle> record_handle(CadDocument& doc, const Dictionary& dictionary, std::string_view name);
// Stores the record in the dictionary under its handle and puts both into
// the object store.
void store(CadDocument& doc, Dictionary& dictionary, XRecord record, Handle handle);
// Stores a freshly built record by the handle rule; with no handle left the
// dictionary is put back unchanged.
void store_new(CadDocument& doc, Dictionary& dictionary, XRecord record);
// Removes the record and puts the dictionary into the object store.
void remove(CadDocument& doc, Dictionary& dictionary, std::string_view name);

// A writable dictionary for the entity, which then names it, as does the
// drawing's extension-dictionary map.
std::optional<Dictionary> entity_dictionary(CadDocument& doc, Handle entity, std::optional<Handle> field);

// The lofted data of a surface entity.
const LoftedSurfaceData* lofted(const EntityType& e);

}  // namespace plotwerk::loft_records
