#include "plotwerk/io/dxf/reader/file_frame.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "plotwerk/handle_map.hpp"
#include "plotwerk/io/dxf/reader/entity_dispatch.hpp"
#include "plotwerk/io/dxf/reader/object_reader.hpp"
#include "plotwerk/io/dxf/reader/record_words.hpp"
#include "plotwerk/io/dxf/reader/section_head.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"
#include "plotwerk/table_key.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// What the records of a run tell of the part that holds them.
constexpr std::string_view kHeaderClass = "HEADER";  // header variables
constexpr std::string_view kClassClass = "CLASSES";
constexpr std::string_view kEntityClass = "ENTITIES";
constexpr std::string_view kObjectClass = "OBJECTS";
constexpr std::string_view kAcdsClass = "ACDSDATA";

// The part a record of this type belongs to: a table's records tell their
// table (its name), the others a section; nothing for a type no reader
// knows.
std::string class_of(std::string_view type) {
    if (is_table_name(type)) return std::string(type);
    if (type == "CLASS") return std::string(kClassClass);
    if (reads_entity_type(type) || type == "VERTEX" || type == "ATTRIB") return std::string(kEntityClass);
    // The schemas and records of stored data, which the objects reader
    // also takes where an OBJECTS section holds them.
    if (type == "ACDSSCHEMA" || type == "ACDSRECORD") return std::string(kAcdsClass);
    if (reads_object_type(type)) return std::string(kObjectClass);
    return {};
}

// Record types with their counts, in the order first met. A file may give
// any number of types no reader knows: past a few, each is found by an
// index, so that many types cost no more than many records.
class TypeCounts {
public:
    void add(std::string_view type, std::uint64_t n) {
        if (const std::optional<std::size_t> at = find(type)) {
            add_saturating(list_[*at].second, n);
            return;
        }
        if (!index_.empty() || list_.size() >= kScanned) {
            if (index_.empty())
                for (std::size_t i = 0; i < list_.size(); ++i) index_.emplace(list_[i].first, i);
            index_.emplace(std::string(type), list_.size());
        }
        list_.emplace_back(std::string(type), n);
    }
    const LeftOutRecords& list() const noexcept { return list_; }
    LeftOutRecords take() && { return std::move(list_); }

private:
    static constexpr std::size_t kScanned = 8;

    std::optional<std::size_t> find(std::string_view type) const {
        if (!index_.empty()) {
            const auto it = index_.find(absl::string_view(type.data(), type.size()));
            return it == index_.end() ? std::nullopt : std::optional(it->second);
        }
        for (std::size_t i = 0; i < list_.size(); ++i)
            if (list_[i].first == type) return i;
        return std::nullopt;
    }

    LeftOutRecords list_;
    absl::flat_hash_map<std::string, std::size_t> index_;  // by type, once the list is past kScanned
};

// One piece of a section, in file order: a marker that begins or ends a
// table or a block, or a run of records of one class.
struct SectionPiece {
    enum What : std::uint8_t { Run, Table, EndTab, Block, EndBlk } what = Run;
    std::uint64_t first = 0;  // the byte of its first code-0 pair
    std::uint64_t last = 0;   // the byte of its last
    // Run: what its records tell (class_of; "HEADER" for header variables),
    // how many there are and their types.
    std::string cls;
    std::uint64_t count = 0;
    TypeCounts types;
    // Run of BLOCK_RECORD records: each one's name and handle.
    std::vector<std::pair<std::string, Handle>> block_records;
    // Table: the first name its head holds (a 2 group of blanks names
    // nothing), and whether it stands right after the TABLE pair.
    std::optional<std::string> table_name;
    bool named_in_place = false;
    // Block: its name (2), the name its 3 repeats, and the owner its head
    // names.
    std::string block_name;
    std::string repeated_name;
    Handle owner;

    static SectionPiece of(What what, std::uint64_t at) {
        SectionPiece it;
        it.what = what;
        it.first = at;
        it.last = at;
        return it;
    }
    bool header_variables() const noexcept { return what == Run && cls == kHeaderClass; }
    bool end_marker() const noexcept { return what == EndTab || what == EndBlk; }
    // How many records it counts as.
    std::uint64_t records() const noexcept {
        if (what == Run) return header_variables() ? 0 : count;
        return what == Table || what == Block ? 1 : 0;
    }
};

// A section as the frame saw it.
struct SectionFrame {
    std::uint64_t begin = 0;  // the byte of its SECTION (of its first record, outside any section)
    bool nameless = false;
    std::string name;                  // as named, or as decided
    std::vector<SectionPiece> pieces;  // of a nameless section, and of TABLES and BLOCKS
};

// The pass over the pairs: each section with its pieces, mirroring where
// the section loop and its readers find a part's begin and end.
class FrameWalk {
public:
    explicit FrameWalk(DxfStreamReader& stream) : stream_(stream) {}
    std::vector<SectionFrame> walk();

private:
    // The next pair into pair_ (the one held back first): false at the end
    // of the stream. A pair that does not read is passed over, as a
    // failsafe read passes over its record; past a few, the frame ends
    // there (a strict read fails at the first).
    bool next() {
        if (held_) {
            held_ = false;
            return true;
        }
        for (;;) {
            auto more = stream_.read_pair_into(pair_);
            if (more) return *more;
            if (++errors_ > kMaxErrors) return false;
        }
    }
    // The byte of pair_ (always the pair read last).
    std::uint64_t offset() const { return stream_.diagnostic_context().byte_offset.value_or(0); }
    void body(SectionFrame& s);
    void begin_record(SectionFrame& s);
    void take_pair(SectionFrame& s);

    static constexpr int kMaxErrors = 64;

    DxfStreamReader& stream_;
    DxfCodePair pair_{0, {}};
    bool held_ = false;
    int errors_ = 0;
    // What of the record being read the frame keeps.
    enum class Reading : std::uint8_t { Nothing, TableHead, BlockHead, BlockRecord } reading_ = Reading::Nothing;
    bool first_of_record_ = false;  // the pair is the first after the record's code-0 pair
    bool in_group_ = false;         // inside a 102 group of a block's head
    bool record_open_ = false;      // a code-0 record of the section is being read
    bool open_holds_nines_ = false;  // ... one whose 9 groups are its own (holds_nine_groups)
};

std::vector<SectionFrame> FrameWalk::walk() {
    std::vector<SectionFrame> out;
    const auto read_next = [this](DxfCodePair&) -> DxfResult<bool> { return next(); };
    while (next()) {
        if (is_code0(pair_, "EOF")) break;
        SectionFrame s;
        s.begin = offset();
        if (is_code0(pair_, "SECTION")) {
            if (!next()) break;
            // Pairs that do not read are passed over: the head reads.
            const SectionHead head = *read_section_head(pair_, read_next);
            using Is = SectionHead::Is;
            if (head.is == Is::Named) {
                s.name = std::move(pair_.value);
            } else if (head.is == Is::Empty) {
                continue;
            } else {
                // The pair after the head is the next part's (a SECTION or
                // the EOF marker), or this one's: a record, which the
                // records after it may tell; else (nothing tells) the
                // section is refused, and a failsafe read skips it.
                held_ = true;
                if (head.is == Is::NextSection) continue;
                s.nameless = head.is == Is::Nameless;
            }
        } else if (begins_a_record(pair_)) {
            s.nameless = true;
            held_ = true;
        } else {
            continue;
        }
        body(s);
        out.push_back(std::move(s));
    }
    return out;
}

void FrameWalk::body(SectionFrame& s) {
    const bool keep = s.nameless || s.name == "TABLES" || s.name == "BLOCKS";
    reading_ = Reading::Nothing;
    record_open_ = false;
    while (next()) {
        if (pair_.code == 0) {
            if (pair_.value == "ENDSEC") return;
            if (begins_next_section(pair_)) {
                held_ = true;
                return;
            }
            record_open_ = true;
            if (!keep) continue;
            open_holds_nines_ = holds_nine_groups(pair_.value);
            begin_record(s);
            continue;
        }
        if (!keep) continue;
        // A header variable tells HEADER wherever it stands, and ends the
        // record before it; a 9 inside a record that holds 9 groups (an
        // XRECORD's values) is one of its groups, and so is any 9 that
        // names no variable, which the record's reader takes.
        if (pair_.code == 9 && s.nameless &&
            (!record_open_ || (!open_holds_nines_ && names_header_variable(pair_)))) {
            record_open_ = false;
            reading_ = Reading::Nothing;
            if (s.pieces.empty() || !s.pieces.back().header_variables()) {
                s.pieces.push_back(SectionPiece::of(SectionPiece::Run, offset()));
                s.pieces.back().cls = kHeaderClass;
            }
            ++s.pieces.back().count;
        } else {
            take_pair(s);
        }
        first_of_record_ = false;
    }
}

void FrameWalk::begin_record(SectionFrame& s) {
    const std::uint64_t at = offset();
    const std::string_view type = pair_.value;
    first_of_record_ = true;
    in_group_ = false;
    reading_ = Reading::Nothing;
    const SectionPiece::What what = type == "TABLE"    ? SectionPiece::Table
                                    : type == "ENDTAB" ? SectionPiece::EndTab
                                    : type == "BLOCK"  ? SectionPiece::Block
                                    : type == "ENDBLK" ? SectionPiece::EndBlk
                                                       : SectionPiece::Run;
    if (what != SectionPiece::Run) {
        s.pieces.push_back(SectionPiece::of(what, at));
        if (what == SectionPiece::Table) reading_ = Reading::TableHead;
        if (what == SectionPiece::Block) reading_ = Reading::BlockHead;
        return;
    }
    std::string cls = class_of(type);
    if (s.pieces.empty() || s.pieces.back().what != SectionPiece::Run || s.pieces.back().cls != cls) {
        s.pieces.push_back(SectionPiece::of(SectionPiece::Run, at));
        s.pieces.back().cls = std::move(cls);
    }
    SectionPiece& run = s.pieces.back();
    run.last = at;
    // An entity's vertices, attributes and sequence end are the entity's:
    // a polyline of many vertices counts as one record, as the read counts
    // it (a run of them alone counts as one).
    if ((type != "VERTEX" && type != "ATTRIB" && type != "SEQEND") || run.count == 0) ++run.count;
    run.types.add(type, 1);
    if (run.cls == "BLOCK_RECORD") {
        // A record without a name is model space's, as the table reader
        // reads it.
        run.block_records.emplace_back("*Model_Space", Handle{});
        reading_ = Reading::BlockRecord;
    }
}

void FrameWalk::take_pair(SectionFrame& s) {
    if (reading_ == Reading::Nothing) return;
    SectionPiece& item = s.pieces.back();
    const DxfCodePair& p = pair_;
    switch (reading_) {
    case Reading::TableHead:
        if (p.code == 2 && !item.table_name && !trim_white_space(p.value).empty()) {
            item.table_name = p.value;
            item.named_in_place = first_of_record_;
        }
        break;
    case Reading::BlockHead:
        // The owner and names of the head as the block reader takes them:
        // a 102 group's pairs are the group's.
        if (p.code == 102) {
            in_group_ = trim_white_space(p.value).starts_with("{");
        } else if (!in_group_) {
            if (p.code == 2) item.block_name = p.value;
            else if (p.code == 3) item.repeated_name = p.value;
            else if (p.code == 330)
                if (auto h = p.as_handle()) item.owner = *h;
        }
        break;
    case Reading::BlockRecord:
        if (p.code == 2) item.block_records.back().first = p.value;
        else if (p.code == 5)
            if (auto h = parse_handle_text(p.value)) item.block_records.back().second = *h;
        break;
    case Reading::Nothing: break;
    }
}

// The nest that holds each item, where the markers of tables, of blocks or
// of both open nests: the index of the nest's opening marker, or none. A
// nest ends with its end marker (which it holds), or before the next marker
// that opens one, as a table or block whose end marker is missing ends.
std::vector<std::optional<std::size_t>> nests_of(const std::vector<SectionPiece>& items, bool tables, bool blocks) {
    std::vector<std::optional<std::size_t>> of(items.size());
    std::optional<std::size_t> open;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SectionPiece& it = items[i];
        if ((it.what == SectionPiece::Table && tables) || (it.what == SectionPiece::Block && blocks)) {
            open = i;
            of[i] = i;
            continue;
        }
        of[i] = open;
        if (open && ((it.what == SectionPiece::EndTab && items[*open].what == SectionPiece::Table) ||
                     (it.what == SectionPiece::EndBlk && items[*open].what == SectionPiece::Block)))
            open.reset();
    }
    return of;
}

// How much of a part a kind would hold, and where its first record stands:
// the kind that holds most wins. A record out of place stands where a writer
// left it, first in the part, so it never decides alone: a tie goes to the
// kind whose records begin later (one CLASS before one INSERT reads as
// ENTITIES).
struct Tally {
    std::uint64_t count = 0;
    std::size_t first = SIZE_MAX;
    void add(std::uint64_t n, std::size_t at) {
        if (n == 0) return;
        add_saturating(count, n);
        first = std::min(first, at);
    }
    bool beats(const Tally& other) const {
        return count > other.count || (count == other.count && count > 0 && first > other.first);
    }
};

// The two spaces, whose blocks hold what the drawing shows: a block that
// names one as its owner is no part of it. (The paper space of another
// layout, *Paper_Space0 and on, is a block of its own that its layout
// names.)
bool is_space_name(std::string_view name) {
    using support::text::equals_ignore_ascii_case;
    return name.size() == 12 &&
           (equals_ignore_ascii_case(name, "*Paper_Space") || equals_ignore_ascii_case(name, "*Model_Space"));
}

}  // namespace

// Decides the names the file left out, once its whole frame is known.
class FrameBuilder {
public:
    explicit FrameBuilder(std::vector<SectionFrame> sections) : sections_(std::move(sections)) {}

    FileFrame build() && {
        for (SectionFrame& s : sections_)
            if (s.nameless) decide_section(s);
        for (SectionFrame& s : sections_)
            if (s.name == "TABLES") read_tables(s);
        for (const SectionFrame& s : sections_)
            if (s.name == "BLOCKS") gather_blocks(s);
        decide_blocks();
        std::ranges::sort(frame_.left_out_);
        std::ranges::sort(frame_.outside_tables_);
        return std::move(frame_);
    }

private:
    // The piece left out: its records counted, the stretch of its code-0
    // pairs kept (header variables have none: the readers drop them).
    void leave_out(const SectionPiece& it, TypeCounts& said) {
        if (it.header_variables()) {
            said.add({}, it.count);
            return;
        }
        if (it.what == SectionPiece::Run)
            for (const auto& [type, n] : it.types.list()) said.add(type, n);
        else if (it.what == SectionPiece::Table)
            said.add("TABLE", 1);
        else if (it.what == SectionPiece::Block)
            said.add("BLOCK", 1);
        frame_.left_out_.emplace_back(it.first, it.last);
    }

    void decide_section(SectionFrame& s) {
        const std::vector<SectionPiece>& items = s.pieces;
        enum Kind : std::uint8_t { kHeader, kClasses, kTables, kBlocks, kEntities, kObjects, kAcds, kKinds };
        constexpr std::array<std::string_view, kKinds> kNames{"HEADER",   "CLASSES", "TABLES",  "BLOCKS",
                                                              "ENTITIES", "OBJECTS", "ACDSDATA"};
        const auto tables = nests_of(items, true, false);
        const auto blocks = nests_of(items, false, true);
        const auto foreign = nests_of(items, true, true);
        std::array<Tally, kKinds> tally;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const SectionPiece& it = items[i];
            if (it.header_variables()) tally[kHeader].add(it.count, i);
            if (it.what == SectionPiece::Run && it.cls == kClassClass) tally[kClasses].add(it.count, i);
            if (tables[i]) tally[kTables].add(it.records(), i);
            if (blocks[i]) tally[kBlocks].add(it.records(), i);
            const bool own_run = !foreign[i] && it.what == SectionPiece::Run;
            if (own_run && it.cls == kEntityClass) tally[kEntities].add(it.count, i);
            if (own_run && it.cls == kObjectClass) tally[kObjects].add(it.count, i);
            if (own_run && it.cls == kAcdsClass) tally[kAcds].add(it.count, i);
        }
        std::size_t best = 0;
        for (std::size_t k = 1; k < kKinds; ++k)
            if (tally[k].beats(tally[best])) best = k;
        // Table records outside any table tell no section (BLOCKS, ENTITIES
        // and OBJECTS read them into their tables too); a part of only
        // such is read as TABLES.
        const auto outside_table = [&](std::size_t i) {
            return items[i].what == SectionPiece::Run && is_table_name(items[i].cls) && !tables[i];
        };
        if (tally[best].count == 0)
            for (std::size_t i = 0; i < items.size(); ++i)
                if (outside_table(i)) {
                    best = kTables;
                    tally[kTables].add(items[i].count, i);
                }
        PartDecision decision;
        if (tally[best].count == 0) {
            // Only the markers that end other parts: nothing to read.
            if (!items.empty() && std::ranges::all_of(items, &SectionPiece::end_marker))
                decision.how = PartDecision::How::EndMarkers;
            frame_.sections_.emplace(s.begin, std::move(decision));
            return;
        }
        decision.how = PartDecision::How::ByRecords;
        decision.name = kNames[best];
        s.name = decision.name;
        TypeCounts left_out;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const SectionPiece& it = items[i];
            bool out = false;
            switch (best) {
            case kHeader: out = !it.header_variables(); break;
            case kClasses: out = !(it.what == SectionPiece::Run && it.cls == kClassClass); break;
            case kTables:
                out = (!tables[i] && !outside_table(i)) || it.header_variables();
                if (outside_table(i)) frame_.outside_tables_.emplace_back(it.first, it.last);
                break;
            case kBlocks: out = (!blocks[i] && !outside_table(i)) || it.header_variables(); break;
            case kAcds: out = !(it.what == SectionPiece::Run && it.cls == kAcdsClass); break;
            default: {
                // The other kinds' nests and records (stored data only
                // in ENTITIES: OBJECTS reads it); the records no section
                // tells of are read as the section reads them.
                const std::string_view other = best == kEntities ? kObjectClass : kEntityClass;
                const bool acds_out = best == kEntities && it.cls == kAcdsClass;
                out = foreign[i] || it.header_variables() ||
                      (it.what == SectionPiece::Run && (it.cls == kClassClass || it.cls == other || acds_out));
            }
            }
            if (out) leave_out(it, left_out);
        }
        decision.left_out = std::move(left_out).take();
        frame_.sections_.emplace(s.begin, std::move(decision));
    }

    // The tables of a TABLES section: those whose name is missing decided
    // by their records, the block records gathered.
    void read_tables(const SectionFrame& s) {
        const std::vector<SectionPiece>& items = s.pieces;
        const auto nests = nests_of(items, true, false);
        for (std::size_t t = 0; t < items.size(); ++t) {
            if (items[t].what != SectionPiece::Table) continue;
            std::string name = items[t].table_name.value_or(std::string());
            trim_structural_word(name);
            fold_table_name(name);
            if (!items[t].named_in_place) {
                PartDecision decision = decide_table(items, nests, t);
                name = decision.how == PartDecision::How::Named ? name : decision.name;
                if (decision.how == PartDecision::How::Named) decision.name = name;
                frame_.tables_.emplace(items[t].first, std::move(decision));
            }
            if (name != "BLOCK_RECORD") continue;
            for (std::size_t i = t + 1; i < items.size() && nests[i] == t; ++i)
                if (items[i].what == SectionPiece::Run && items[i].cls == "BLOCK_RECORD")
                    for (const auto& record : items[i].block_records) {
                        records_.try_emplace(record.second, record.first);
                        frame_.taken_.insert(table_key(record.first));
                    }
        }
    }

    PartDecision decide_table(const std::vector<SectionPiece>& items,
                              const std::vector<std::optional<std::size_t>>& nests, std::size_t t) {
        PartDecision decision;
        if (items[t].table_name) {
            decision.how = PartDecision::How::Named;
            return decision;
        }
        std::vector<std::pair<std::string_view, Tally>> tally;
        bool any_record = false;
        bool end_markers = false;
        for (std::size_t i = t + 1; i < items.size() && nests[i] == t; ++i) {
            const SectionPiece& it = items[i];
            any_record = any_record || it.records() > 0;
            end_markers = end_markers || it.what == SectionPiece::EndBlk;
            if (it.what != SectionPiece::Run || !is_table_name(it.cls)) continue;
            auto slot = std::ranges::find(tally, std::string_view(it.cls), &std::pair<std::string_view, Tally>::first);
            if (slot == tally.end()) slot = tally.insert(tally.end(), {it.cls, Tally{}});
            slot->second.add(it.count, i);
        }
        if (tally.empty()) {
            decision.how = any_record    ? PartDecision::How::Untold
                       : end_markers ? PartDecision::How::EndMarkers
                                     : PartDecision::How::Empty;
            return decision;
        }
        const auto best = std::ranges::max_element(
            tally, [](const auto& a, const auto& b) { return b.second.beats(a.second); });
        decision.how = PartDecision::How::ByRecords;
        decision.name = best->first;
        TypeCounts left_out;
        for (std::size_t i = t + 1; i < items.size() && nests[i] == t; ++i) {
            const SectionPiece& it = items[i];
            if (it.what == SectionPiece::Run && is_table_name(it.cls) && it.cls != decision.name) leave_out(it, left_out);
        }
        decision.left_out = std::move(left_out).take();
        return decision;
    }

    // The blocks of a BLOCKS section: the names of those named are taken,
    // those without one wait for the whole file.
    void gather_blocks(const SectionFrame& s) {
        for (const SectionPiece& it : s.pieces) {
            if (it.what != SectionPiece::Block) continue;
            const std::string& name = it.block_name.empty() ? it.repeated_name : it.block_name;
            if (name.empty()) {
                nameless_.push_back(&it);
                continue;
            }
            std::string key = table_key(name);
            frame_.taken_.insert(key);
            defined_.insert(std::move(key));
        }
    }

    // A block without a name takes the name of the block record its owner
    // names, when that record is no space and no block of the file defines
    // it; else the first anonymous name that no block or record of the file
    // holds. Blocks are named in file order: a name one of them took is
    // defined for the next.
    void decide_blocks() {
        std::size_t free_from = 1;
        for (const SectionPiece* it : nameless_) {
            BlockNaming naming;
            naming.owner = it->owner;
            const auto record = it->owner.is_null() ? records_.end() : records_.find(it->owner);
            if (record != records_.end() && !record->second.empty()) {
                naming.owner_name = record->second;
                std::string key = table_key(naming.owner_name);
                if (is_space_name(naming.owner_name)) {
                    naming.how = NamelessBlock::OwnerIsSpace;
                } else if (defined_.contains(key)) {
                    naming.how = NamelessBlock::OwnerDefined;
                } else {
                    naming.how = NamelessBlock::ByOwner;
                    naming.name = naming.owner_name;
                    frame_.taken_.insert(key);
                    defined_.insert(std::move(key));
                    frame_.blocks_.emplace(it->first, std::move(naming));
                    continue;
                }
            }
            for (;; ++free_from) {
                std::string name = fmt::format("*U{}", free_from);
                if (!frame_.taken_.insert(table_key(name)).second) continue;
                naming.name = std::move(name);
                break;
            }
            frame_.blocks_.emplace(it->first, std::move(naming));
        }
        frame_.spare_from_ = free_from;
    }

    std::vector<SectionFrame> sections_;
    FileFrame frame_;
    HandleHashMap<std::string> records_;       // the file's block records by handle (the first of each)
    absl::flat_hash_set<std::string> defined_;   // the names blocks of the file define
    std::vector<const SectionPiece*> nameless_;  // the blocks without a name, in file order
};

const PartDecision* FileFrame::section_at(std::uint64_t offset) const {
    const auto it = sections_.find(offset);
    return it == sections_.end() ? nullptr : &it->second;
}

const PartDecision* FileFrame::table_at(std::uint64_t offset) const {
    const auto it = tables_.find(offset);
    return it == tables_.end() ? nullptr : &it->second;
}

const BlockNaming* FileFrame::block_at(std::uint64_t offset) const {
    const auto it = blocks_.find(offset);
    return it == blocks_.end() ? nullptr : &it->second;
}

std::string FileFrame::spare_block_name(std::size_t& from) const {
    for (from = std::max(from, spare_from_);; ++from)
        if (std::string name = fmt::format("*U{}", from); !taken_.contains(table_key(name))) {
            ++from;
            return name;
        }
}

namespace {

// Whether the byte lies in one of the stretches (first, last), in order.
bool in_stretches(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& stretches, std::uint64_t offset) {
    auto it = std::ranges::upper_bound(stretches, offset, {}, &std::pair<std::uint64_t, std::uint64_t>::first);
    if (it == stretches.begin()) return false;
    return offset <= std::prev(it)->second;
}

}  // namespace

bool FileFrame::leaves_out(std::uint64_t offset) const { return in_stretches(left_out_, offset); }

bool FileFrame::reads_outside_table(std::uint64_t offset) const {
    return !outside_tables_.empty() && in_stretches(outside_tables_, offset);
}

FileFrame frame_file(DxfStreamReader& stream) { return FrameBuilder(FrameWalk(stream).walk()).build(); }

}  // namespace plotwerk::io::dxf::reader
