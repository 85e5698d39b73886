#pragma once
// DwgDocumentBuilder: turns the object records of an AC1012 to AC1032
// drawing into a CadDocument, in fixed phases: a catalogue of every
// record, pass 1 over control objects and table records, pass 2 over all
// other records, then the post-decoding, ownership, handle and
// root-dictionary repair, annotative, extended-data, ACIS-order and repair
// passes. The build never fails as a whole: a record that cannot be read
// or decoded is skipped, reported and counted.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/notification.hpp"
#include "plotwerk/read_diagnostics.hpp"

namespace plotwerk::io::dwg {

struct DwgBuildOutcome {
    NotificationCollection notifications;
    std::vector<ReadDiagnostic> diagnostics;
    std::uint64_t records = 0;  // table records accepted plus records committed
    std::uint64_t failed = 0;   // records that could not be located, read or decoded
};

// Whether a build diagnostic tells of a record that could not be located,
// read or decoded, that fails its CRC or lost its class to damage, as
// opposed to a notice (a record
// kept as an auxiliary object, a mesh cut at the face budget, an object read
// only in part).
bool is_record_failure(std::string_view code) noexcept;

// Whether a fixed (not class-numbered) record type code is an entity's.
bool is_entity_type_code(std::uint16_t type) noexcept;

// Progress in thousandths of the whole read.
using DwgProgressCallback = std::shared_ptr<const std::function<void(std::uint16_t)>>;

// Handed each decoded entity instead of the document taking it; the entity
// it returns is added, none drops it.
using DwgEntityVisitor = std::function<std::optional<EntityType>(CadDocument&, EntityType)>;

class DwgDocumentBuilder {
public:
    DwgDocumentBuilder(DwgObjectReader reader, bool failsafe);

    void set_progress_callback(DwgProgressCallback callback) { progress_ = std::move(callback); }
    // The classes section was damaged or not read: a record whose class
    // number it does not declare is then one the damage took the class of,
    // reported and kept as read (a strict build fails on it). Sound files
    // have such records too, so without damage they pass unremarked.
    void set_classes_damaged() noexcept { classes_damaged_ = true; }
    // Entities are built without the records they were read from.
    void drop_entity_records() noexcept { entity_records_ = false; }
    // The threads that decode the records (0: one per processor, at most
    // four, and one for a small drawing) and the records per chunk (0:
    // the default). The drawing is the same whatever they are.
    void set_decode_threads(unsigned threads, std::size_t chunk) noexcept {
        decode_threads_ = threads;
        decode_chunk_ = chunk;
    }

    // Fills the document (its header and classes already read) and returns
    // what the build reported. The builder is used up.
    DwgBuildOutcome build_with_optional_visitor(CadDocument& document, const DwgEntityVisitor* visitor) &&;
    DwgBuildOutcome build(CadDocument& document) && { return std::move(*this).build_with_optional_visitor(document, nullptr); }

private:
    DwgObjectReader reader_;
    DwgProgressCallback progress_;
    bool failsafe_;
    bool classes_damaged_ = false;
    bool entity_records_ = true;
    unsigned decode_threads_ = 0;
    std::size_t decode_chunk_ = 0;
};

}  // namespace plotwerk::io::dwg
