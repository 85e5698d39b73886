#pragma once
// The state that the section readers of a DXF read share, the recovery step
// that skips a damaged record in failsafe mode, and the readers of the
// sections that need no table or entity knowledge (CLASSES, skipping).

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/file_frame.hpp"
#include "plotwerk/io/dxf/reader/read_notes.hpp"
#include "plotwerk/io/dxf/reader/stream_reader.hpp"

namespace plotwerk::io::dxf::reader {

// Counters of a read saturate instead of wrapping.
inline void add_saturating(std::uint64_t& counter, std::uint64_t amount) noexcept {
    counter = amount > std::numeric_limits<std::uint64_t>::max() - counter
                  ? std::numeric_limits<std::uint64_t>::max()
                  : counter + amount;
}

// A code-0 pair with exactly this text (case included).
inline bool is_code0(const DxfCodePair& pair, std::string_view value) noexcept {
    return pair.code == 0 && pair.value == value;
}

// A code-0 pair that begins the next section or marks the end of the
// drawing: a section whose ENDSEC is missing ends there. (The words are
// compared as views: their lengths are known, and most record types differ
// in length from all three.)
inline bool begins_next_section(const DxfCodePair& pair) noexcept {
    return is_code0(pair, "SECTION") || is_code0(pair, "EOF");
}

// Whether a pair outside any section begins a record: a code-0 pair other
// than the markers that close a part, or a header variable.
inline bool begins_a_record(const DxfCodePair& pair) noexcept {
    if (pair.code == 9) return true;
    if (pair.code != 0) return false;
    const std::string_view v = pair.value;
    return v != "ENDSEC" && v != "ENDTAB" && v != "ENDBLK" && v != "SEQEND";
}

// Whether the pair ends the section being read: its ENDSEC, or the next
// section's begin or the EOF marker, which goes back to the stream for the
// section loop to read on from.
inline bool ends_section(DxfStreamReader& stream, DxfCodePair& pair) {
    if (pair.code != 0) return false;
    if (is_code0(pair, "ENDSEC")) return true;
    if (!begins_next_section(pair)) return false;
    stream.push_back(std::move(pair));
    return true;
}

// One record skipped by recovery.
struct SectionRecoveryError {
    DiagnosticContext context;  // where the stream stood right after the failure
    std::string message;        // the record's error, as display text
};

// Where a section puts an entity decides its owner: ENTITIES holds model
// space (paper space for 67 1), a BLOCK its own block. An owner read that
// names another record is mended; the mends are told once per owner named,
// record placed in and section, by count. Whether an owner names the record
// is told once the whole file is read: the tables may come after the
// entities.
class MendedOwners {
public:
    // Counts an owner read (none: nothing to tell) of an entity that the
    // section `where` placed in the record of that name.
    void count(Handle named, std::string_view record, std::string_view where);
    // Takes over the counts of other.
    void absorb(MendedOwners&& other);
    // One note for each owner counted that does not name its record.
    void notify(CadDocument& doc) const;

private:
    struct Mend {
        Handle named;
        std::string record;
        std::string_view where;
        std::uint64_t count = 0;
    };
    using Key = std::tuple<Handle, std::string, std::string_view>;
    // Counts the mend of that key, made when new.
    void add(Handle named, std::string_view record, std::string_view where, std::uint64_t n);
    std::vector<Mend> mends_;  // in the order first counted
    // Where each is in mends_: a file may name a new owner at every entity.
    absl::flat_hash_map<Key, std::size_t> at_;
};

// The handles the records a read has met so far hold, whatever their kind:
// a record read later with one of them waits for its handle until the whole
// file is read (CadDocument::WaitingRecord), so that each keeps what the file
// gave with it. The entities are the drawing's index (a new drawing holds
// none); the objects the drawing's map once an OBJECTS section was read (the
// stand-ins of those that wait aside), not the new drawing's own, which make
// way for the file's.
struct HandlesMetSoFar {
    // The table records, with the table (by address) and the key of the
    // record that holds each.
    HandleHashMap<std::pair<const void*, std::string>> table_records;
    // The table controls the file gave, with the table (by address) of each.
    HandleHashMap<const void*> controls;
    // The handles of tables given again under another control handle than
    // the one their control keeps (table by address, the later handle):
    // what names such a handle names the control.
    std::vector<std::pair<const void*, Handle>> joined_controls;
    bool objects_read = false;
    // An OBJECTS section ended whole: the links between the objects are
    // repaired once the whole file is read (each repair would replace what
    // the one before made).
    bool object_links_due = false;
    HandleSet stand_ins;

    bool by_object(const CadDocument& doc, Handle h) const {
        return objects_read && doc.objects.contains(h) && !stand_ins.contains(h);
    }
    bool by_record(Handle h) const { return table_records.contains(h) || controls.contains(h); }
    // The control handle the file gave the table (by address) first, if any.
    std::optional<Handle> control_of(const void* table) const {
        for (const auto& [h, t] : controls)
            if (t == table) return h;
        return std::nullopt;
    }
    // What an entity waits for beside an entity: a table record, a table
    // control or an object.
    bool for_entity(const CadDocument& doc, Handle h) const {
        return !h.is_null() && (by_record(h) || by_object(doc, h));
    }
    // What an object waits for beside an object: a table record, a table
    // control or an entity.
    bool for_object(const CadDocument& doc, Handle h) const {
        return by_record(h) || doc.entity_index.contains(h);
    }
    // What a table record waits for beside a table record: an entity or an
    // object.
    bool for_table_record(const CadDocument& doc, Handle h) const {
        return doc.entity_index.contains(h) || by_object(doc, h);
    }
    // What a table control waits for: a record of any kind.
    bool for_control(const CadDocument& doc, Handle h) const {
        return by_record(h) || for_table_record(doc, h);
    }
};

// Where the table records a read met went in one table, which takes the
// order the file lists them once the whole file is read (the read carries
// this from one section to the next).
struct PlacedInTable {
    // How many records the table held before the file gave any: the new
    // drawing's own, which keep the first places. A record put in the table
    // otherwise (the record of a block that no block record names) follows
    // the file's.
    std::size_t held_before = 0;
    // Whether the file gave a table of this kind yet.
    bool given = false;
    // Where each record read went, in the order read.
    std::vector<std::size_t> at;
};

// By table (address).
using PlacedInTables = absl::flat_hash_map<const void*, PlacedInTable>;

class SectionReader {
public:
    // A skip reads at most this many pairs looking for the next record.
    static constexpr int kMaxRecoveryPairs = 4096;

    SectionReader(DxfStreamReader& stream, bool failsafe) noexcept
        : stream(stream), failsafe(failsafe) {}

    // Notes the failure and skips to the next code-0 pair, which is pushed
    // back; never fails.
    void recover_record(const DxfError& error);

    std::vector<SectionRecoveryError> recovery_errors;
    DxfStreamReader& stream;
    std::uint64_t records_read = 0;
    // Where in its table the table record read last went: the table loop
    // puts the records in the file's order by it.
    std::optional<std::size_t> placed;
    // Where the table records read went in their tables: the read puts
    // each table in the file's order once, when the whole file is read
    // (order_tables_as_read). A read enters every table of the drawing
    // before its first section (tables_before_the_read); a table loop
    // enters its table where that was not done.
    PlacedInTables placed_in;
    // The handles of the records read so far (the read carries them from
    // one section to the next).
    HandlesMetSoFar held;
    // The tables whose control handle the section gave (table by address).
    std::vector<std::pair<const void*, Handle>> controls;
    // What was filed for an object read before the section under a handle
    // that one of its table records brings too (passes::FiledApart).
    HandleHashMap<CadDocument::FiledData> filed_for_objects;
    // What was filed for a table control under a handle that a table
    // record read after it brings too (a record does not wait for a
    // control: the control moves), kept apart from what the record filed
    // there (passes::FiledApart).
    HandleHashMap<CadDocument::FiledData> filed_for_controls;
    // The owners that the entities read named against the space the
    // section puts them in.
    MendedOwners mended_owners;
    // Where the block record table held the records of model and paper
    // space when an entity of the section last asked (none: past the end).
    std::array<std::size_t, 2> space_records_at{SIZE_MAX, SIZE_MAX};
    // What the section skipped or left out, told once the file is read.
    ReadNotes notes;
    // The table records that the file defined so far, by table (address)
    // and key: the read carries them from one TABLES section to the next. A
    // later record of a name defined before is left out.
    absl::flat_hash_set<std::pair<const void*, std::string>> defined_records;
    // The file's frame, for the parts whose name is missing (none: such a
    // part is read as if nothing told it).
    FrameUse* frame = nullptr;
    std::uint64_t records_recovered = 0;
    bool failsafe = false;
};

// Drops the pairs of a section up to its end (ends_section) or the end of
// the stream; a read error is returned unchanged.
DxfResult<void> skip_section(DxfStreamReader& stream);

// Reads the CLASS records of a CLASSES section into the document's classes;
// `file_order`, when given, gains each record's DXF name in file order (an
// empty one for a record without), the positions a proxy's 91 counts.
DxfResult<void> read_classes(DxfStreamReader& stream, CadDocument& doc,
                             std::vector<std::string>* file_order = nullptr);

// Reads one entity whose code-0 pair named type_name, up to the next code-0
// pair (pushed back), and adds it to the document; SEQEND is consumed.
DxfResult<void> read_entity(std::string_view type_name, SectionReader& section, CadDocument& doc);

}  // namespace plotwerk::io::dxf::reader
