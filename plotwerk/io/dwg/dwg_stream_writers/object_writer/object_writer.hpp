#pragma once
// DwgObjectWriter: encodes the objects section of an AC1012 to AC1032
// drawing. It borrows the document, frames every record with its size and
// CRC, collects the (handle, offset) pairs of the handle map, the per-class
// instance counts and the model-space extents, and hands them back as one
// ObjectsSectionOutput. The first record written for a handle wins.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/handle_map.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/merged_writer.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/bounds.hpp"

namespace plotwerk::io::dwg {

// One extended-data block: the application's handle and the block bytes.
using EedBlock = std::pair<std::uint64_t, std::vector<std::byte>>;
using HandleOffsetPair = std::pair<std::uint64_t, std::uint32_t>;

struct ObjectsSectionOutput {
    std::optional<BoundingBox3D> model_space_extents;
    std::vector<std::byte> objects_data;
    std::vector<HandleOffsetPair> handle_offsets;  // in writing order
    std::vector<std::pair<Handle, std::vector<std::byte>>> sab_entries;
    std::map<std::int16_t, std::uint32_t> class_instance_counts;  // type codes 500 and above
    bool all_records_native = true;
};

// How the R2013 data-store bit of a non-graphical record is chosen.
enum class DataStoreMode : std::uint8_t { Clear = 0, Set = 1, AsRead = 2 };

struct NonEntityOptions {
    std::vector<EedBlock> extra_blocks;
    bool owner_relative = false;
    bool as_given = false;
    DataStoreMode data_store_mode = DataStoreMode::AsRead;
};

class DwgObjectWriter {
public:
    // Fails for the unknown drawing version.
    static DxfResult<DwgObjectWriter> create(const CadDocument& document);

    // Frames the record in merged and enters its handle. A handle already
    // written drops the record. Fails only when the section would pass
    // the 4 GiB its 32-bit offsets can describe.
    DxfResult<void> register_object(Handle handle);
    // Appends a record copied as read (its bytes between size and CRC).
    void register_raw_object(Handle handle, std::span<const std::byte> bytes, std::uint64_t handle_stream_bits);

    // Writes the whole section and consumes the writer.
    static DxfResult<ObjectsSectionOutput> write_with_class_metadata(DwgObjectWriter writer);

    // ---- common data ----
    void write_common_non_entity_data(std::int16_t type_code, Handle handle, Handle owner,
                                      const std::vector<Handle>& reactors, std::optional<Handle> xdictionary,
                                      const NonEntityOptions& options = {});
    void write_common_entity_data(std::int16_t type_code, const EntityCommon& common);
    // The extended data of a record: used raw blocks, encoded records, then
    // the extra blocks; a single BS 0 when there is none.
    void write_extended_data_with(const ExtendedData& data,
                                  const std::vector<std::pair<Handle, std::vector<std::uint8_t>>>& raw_blocks,
                                  const std::vector<EedBlock>& extra_blocks);
    std::optional<EedBlock> encode_xdata_record(const ExtendedDataRecord& record) const;
    // The values an object already carries for an application.
    static std::optional<std::vector<XDataValue>> existing_xdata_values(const CadDocument& document,
                                                                        DxfVersion target, Handle handle,
                                                                        std::string_view application);
    std::optional<EedBlock> annotative_eed_block_for_handle(Handle handle, bool annotative) const;
    std::optional<Handle> extension_dictionary_handle(Handle handle) const;
    // Whether a referenced handle names an object that this writer writes.
    bool is_writable_object(Handle handle) const;

    // ---- state shared by the encoders ----
    std::optional<Handle> previous_entity;
    std::optional<Handle> next_entity;
    std::optional<BoundingBox3D> model_space_extents;
    DwgMergedWriter merged;
    std::vector<std::byte> objects_data;
    std::vector<HandleOffsetPair> handle_offsets;
    std::deque<Handle> object_queue;
    std::vector<std::pair<Handle, std::vector<std::byte>>> sab_entries;
    const CadDocument* document;
    HandleSet visited_objects;
    std::map<std::int16_t, std::uint32_t> class_instance_counts;
    HandleSet written_handles;
    std::shared_ptr<const HandleSet> raw_excluded;
    HandleHashMap<Handle> owner_overrides;
    std::shared_ptr<const HandleHashMap<Handle>> xdic_owner_index;
    std::shared_ptr<const HandleHashMap<std::vector<Handle>>> insert_references;
    std::shared_ptr<const HandleHashMap<std::uint8_t>> block_space_kinds;
    Handle paper_space_block{};
    std::uint64_t next_handle = 0;
    std::optional<std::int16_t> pending_type_code;
    std::uint8_t pending_data_store_flag = 0;
    bool all_records_native = true;
    DwgVersion version;
    DxfVersion dxf_version;
    std::uint16_t code_page = 30;

private:
    DwgObjectWriter(const CadDocument& document, DwgVersion version, DxfVersion dxf_version,
                    std::optional<io::dxf::LegacyEncoding> encoding);

    void write_model_space_extents();
    void queue_named_object_dictionary();
    void write_control_objects();
    void write_table_records();
    void write_block_entities();
    void write_objects();
    void write_queued_objects();
    // Writes one non-graphical object; kinds without an encoder are left out.
    void write_object(Handle handle);
    void write_extra_data_of_record(Handle handle, const NonEntityOptions& options);

    std::optional<DxfError> error_;
};

// The upper-cased key under which the tables hold the model-space record.
inline constexpr std::string_view kModelSpaceName = "*Model_Space";

}  // namespace plotwerk::io::dwg
