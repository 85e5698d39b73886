#include "plotwerk/io/dxf/reader/read_notes.hpp"

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The parts that a note of skipped records tells of, beside DefinedKind.
// (Above every DefinedKind, which shares the note's tag.)
enum SkippedPart : std::uint8_t {
    kSkippedSection = 0x80,
    kSkippedTable,
    kSkippedRecord,
    kSkippedOutsideBlocks,
    kSkippedThumbnail,
    kUnsupportedEntity,
    kUnsupportedObject,
    kReadOutsideTables,
};

struct KindWords {
    std::string_view one;   // "a layer"
    std::string_view some;  // "layers"
};

KindWords words_of(DefinedKind kind) {
    switch (kind) {
    case DefinedKind::Block: return {"a block", "blocks"};
    case DefinedKind::Layer: return {"a layer", "layers"};
    case DefinedKind::LineType: return {"a line type", "line types"};
    case DefinedKind::TextStyle: return {"a text style", "text styles"};
    case DefinedKind::DimensionStyle: return {"a dimension style", "dimension styles"};
    case DefinedKind::Application: return {"an application", "applications"};
    case DefinedKind::Ucs: return {"a UCS", "UCSs"};
    case DefinedKind::View: return {"a view", "views"};
    case DefinedKind::MLineStyle: return {"a multiline style", "multiline styles"};
    }
    return {"a record", "records"};
}

// The names, each once, in the order first given.
std::vector<std::string> each_once(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    absl::flat_hash_set<std::string_view> seen;
    for (const std::string& name : names)
        if (seen.insert(name).second) out.push_back(name);
    return out;
}

}  // namespace

std::string quoted_names(std::span<const std::string> names) {
    constexpr std::size_t kShown = 16;
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
        if (i > 0) out += ", ";
        out += support::text::quoted(names[i]);
    }
    if (names.size() > kShown) out += fmt::format(" and {} more", names.size() - kShown);
    return out;
}

void ReadNotes::add(std::uint8_t what, std::string place, std::string name) {
    for (Names& n : notes_) {
        if (n.what == what && n.place == place) {
            n.names.push_back(std::move(name));
            return;
        }
    }
    notes_.push_back({what, std::move(place), {std::move(name)}});
}

void ReadNotes::left_out_definition(DefinedKind kind, std::string name) {
    add(static_cast<std::uint8_t>(kind), {}, std::move(name));
}
void ReadNotes::skipped_section(std::string name) { add(kSkippedSection, {}, std::move(name)); }
void ReadNotes::skipped_table(std::string name) { add(kSkippedTable, {}, std::move(name)); }
void ReadNotes::skipped_record(std::string table, std::string type) {
    add(kSkippedRecord, std::move(table), std::move(type));
}
void ReadNotes::skipped_outside_blocks(std::string type) { add(kSkippedOutsideBlocks, {}, std::move(type)); }
void ReadNotes::read_outside_tables(std::string section, std::string type) {
    add(kReadOutsideTables, std::move(section), std::move(type));
}
void ReadNotes::skipped_thumbnail() { add(kSkippedThumbnail, {}, "THUMBNAILIMAGE"); }
void ReadNotes::kept_unsupported_entity(std::string type) { add(kUnsupportedEntity, {}, std::move(type)); }
void ReadNotes::kept_unsupported_object(std::string type) { add(kUnsupportedObject, {}, std::move(type)); }

void ReadNotes::absorb(ReadNotes&& other) {
    for (Names& n : other.notes_)
        for (std::string& name : n.names) add(n.what, n.place, std::move(name));
    other.notes_.clear();
}

void ReadNotes::tell(CadDocument& doc) const {
    for (const Names& n : notes_) {
        if (n.what == kSkippedThumbnail) {
            doc.notifications.notify(kNotificationUnsupported, "THUMBNAILIMAGE section skipped", NoteSubject::summary);
            continue;
        }
        if (n.what == kUnsupportedEntity || n.what == kUnsupportedObject) {
            for (const std::string& type : each_once(n.names))
                doc.notifications.notify(kNotificationUnsupported,
                                         n.what == kUnsupportedEntity
                                             ? fmt::format("Entity not supported, read as UnknownEntity: {}", type)
                                             : fmt::format("Object not supported, read as Unknown: {}", type),
                                         NoteSubject::mended);
            continue;
        }
        const std::size_t count = n.names.size();
        // A name defined three times, or skipped twice, is named once.
        const std::string listed = quoted_names(each_once(n.names));
        std::string text;
        switch (n.what) {
        case kSkippedSection:
            text = count == 1 ? fmt::format("Skipped a section that the read does not know: {}", listed)
                              : fmt::format("Skipped {} sections that the read does not know: {}", count, listed);
            break;
        case kSkippedTable:
            text = count == 1 ? fmt::format("Skipped a table that the read does not know: {}", listed)
                              : fmt::format("Skipped {} tables that the read does not know: {}", count, listed);
            break;
        case kSkippedRecord:
            text = count == 1 ? fmt::format("Skipped a record of a type that the {} table does not hold: {}", n.place,
                                            listed)
                              : fmt::format("Skipped {} records of types that the {} table does not hold: {}", count,
                                            n.place, listed);
            break;
        case kSkippedOutsideBlocks:
            text = count == 1 ? fmt::format("Skipped a record outside any block in BLOCKS: {}", listed)
                              : fmt::format("Skipped {} records outside any block in BLOCKS: {}", count, listed);
            break;
        case kReadOutsideTables:
            text = count == 1 ? fmt::format("Read a table record that stands outside any table in {} into its table: {}",
                                            n.place, listed)
                              : fmt::format("Read {} table records that stand outside any table in {} into their "
                                            "tables: {}",
                                            count, n.place, listed);
            break;
        default: {
            const KindWords w = words_of(static_cast<DefinedKind>(n.what));
            text = count == 1
                       ? fmt::format("Left out a second definition of {}; the first is kept: {}", w.one, listed)
                       : fmt::format("Left out {} later definitions of {}; the first of each is kept: {}", count,
                                     w.some, listed);
        }
        }
        doc.notifications.notify_summary(std::move(text));
    }
}

void say_block_closed(CadDocument& doc, std::string_view name, bool by_next_block) {
    doc.notifications.notify_mended(fmt::format("Block {} has no ENDBLK; it was closed where {}",
                                                support::text::quoted(name),
                                                by_next_block ? "the next block begins" : "its section ends"));
}

void say_table_closed(CadDocument& doc, std::string_view name, bool by_next_table) {
    doc.notifications.notify_mended(fmt::format("Table {} has no ENDTAB; it was closed where {}",
                                                support::text::quoted(name),
                                                by_next_table ? "the next table begins" : "its section ends"));
}

void say_section_closed(CadDocument& doc, std::string_view name, bool by_next_section) {
    doc.notifications.notify_mended(fmt::format("Section {} has no ENDSEC; it was closed {}", name,
                                                by_next_section ? "where the next section begins"
                                                                : "at the EOF marker"));
}

void say_unknown_code_page(CadDocument& doc, std::string_view name) {
    doc.notifications.notify_summary(
        fmt::format("Code page {} is not one the read knows; texts that are not UTF-8 were read as ANSI_1252",
                    support::text::quoted(name)));
}

void say_texts_not_utf8(CadDocument& doc, std::uint64_t count, std::string_view code_page) {
    doc.notifications.notify_summary(
        count == 1 ? fmt::format("A text is not all UTF-8; its bytes that are not were read as {}", code_page)
                   : fmt::format("{} texts are not all UTF-8; their bytes that are not were read as {}",
                                 count, code_page));
}

std::string place_of(std::optional<std::uint64_t> line, std::optional<std::uint64_t> byte_offset) {
    if (line) return fmt::format("line {}", *line);
    return fmt::format("byte {}", byte_offset.value_or(0));
}

namespace {
// How a part whose name is missing lacks it: none at all, or a 2 group
// that holds nothing or only blanks.
std::string_view lacks_name(bool name_empty) { return name_empty ? "has an empty name" : "has no name"; }
}  // namespace

void say_section_named_by_contents(CadDocument& doc, std::string_view place, std::string_view name, bool outside,
                                   bool name_empty) {
    doc.notifications.notify_mended(
        outside ? fmt::format("Records at {} stand outside any section; they were read as {} by what they hold", place,
                              name)
                : fmt::format("Section at {} {}; it was read as {} by what it holds", place, lacks_name(name_empty),
                              name));
}

void say_part_holds_no_record(CadDocument& doc, FramePart part, std::string_view place, bool name_empty) {
    doc.notifications.notify_mended(fmt::format("{} at {} {} and holds only the end markers of other parts; it was "
                                                "passed over",
                                                part == FramePart::Table ? "Table" : "Section", place,
                                                lacks_name(name_empty)));
}

void say_section_holds_no_record(CadDocument& doc, std::string_view place, bool name_empty) {
    doc.notifications.notify_mended(
        fmt::format("Section at {} {} and holds no record; it was passed over", place, lacks_name(name_empty)));
}

void say_section_name_is_next_section(CadDocument& doc, std::string_view place) {
    doc.notifications.notify_mended(
        fmt::format("Section at {} has no name; the SECTION in its place begins the next section", place));
}

void say_table_named_by_records(CadDocument& doc, std::string_view place, std::string_view name, bool name_empty) {
    doc.notifications.notify_mended(
        fmt::format("Table at {} {}; it was read as {} by its records", place, lacks_name(name_empty), name));
}

void say_table_name_is_next_table(CadDocument& doc, std::string_view place) {
    doc.notifications.notify_mended(
        fmt::format("Table at {} has no name; the TABLE in its place begins the next table", place));
}

void say_left_out_of_part(CadDocument& doc, FramePart part, std::string_view place, std::string_view read_as,
                          const LeftOutRecords& left_out) {
    // A line for each type the part gives: the file can give any number,
    // so these lines are bound as a kind.
    for (const auto& [type, n] : left_out) {
        const std::string what = type.empty() ? fmt::format("{} header variable{}", n, n == 1 ? "" : "s")
                                              : fmt::format("{} {} record{}", n, type, n == 1 ? "" : "s");
        const std::string none = type.empty() ? std::string("header variable") : fmt::format("{} record", type);
        switch (part) {
        case FramePart::Section:
            doc.notifications.notify_mended(fmt::format(
                "left out {} of the section at {}: read as {}, the section holds no {}", what, place, read_as, none));
            break;
        case FramePart::Outside:
            doc.notifications.notify_mended(fmt::format(
                "left out {} of the records at {} outside any section: read as {}, they hold no {}", what, place,
                read_as, none));
            break;
        case FramePart::Table:
            doc.notifications.notify_mended(fmt::format(
                "left out {} of the table at {}: read as {}, the table holds no {}", what, place, read_as, none));
            break;
        }
    }
}

void say_block_named(CadDocument& doc, std::string_view place, std::string_view name, NamelessBlock how,
                     std::string_view owner_name) {
    const std::string quoted = support::text::quoted(name);
    std::string text;
    switch (how) {
    case NamelessBlock::ByOwner:
        text = fmt::format("Block at {} has no name; it took {}, the name of the block record its owner names", place,
                           quoted);
        break;
    case NamelessBlock::NoRecord:
        text = fmt::format("Block at {} has no name and names no block record; it was named {}", place, quoted);
        break;
    case NamelessBlock::OwnerIsSpace:
        text = fmt::format("Block at {} has no name and its owner names the space {}; it was named {}", place,
                           support::text::quoted(owner_name), quoted);
        break;
    case NamelessBlock::OwnerDefined:
        text = fmt::format("Block at {} has no name and its owner names {}, which another block defines; it was "
                           "named {}",
                           place, support::text::quoted(owner_name), quoted);
        break;
    }
    doc.notifications.notify_mended(std::move(text));
}

std::string unnamed_section_error(std::string_view place, bool outside, bool name_empty) {
    return outside ? fmt::format("records at {} stand outside any section, and what they hold does not tell which "
                                 "section they belong to",
                                 place)
                   : fmt::format("section at {} {}, and what it holds does not tell which section it is", place,
                                 lacks_name(name_empty));
}

std::string unnamed_table_error(std::string_view place, bool name_empty) {
    return fmt::format("table at {} {}, and its records do not tell which table it is", place,
                       lacks_name(name_empty));
}

std::string as_note(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

void say_header_value_untyped(CadDocument& doc, std::string_view name, std::string_view place, std::int32_t code,
                              std::string_view value) {
    doc.notifications.notify_mended(
        fmt::format("Header variable {} at {} has the value {} under group code {}, which does not read as its type; "
                    "it was left as it was",
                    name, place, support::text::quoted(value), code));
}

void say_control_given_again(CadDocument& doc, std::string_view table, Handle later, Handle first) {
    doc.notifications.notify_mended(fmt::format("Table {} was given again under control handle {:X}; its control "
                                                "keeps its first handle {:X}, and what names {:X} names the control",
                                                table, later.value, first.value, later.value));
}

void say_no_eof_marker(CadDocument& doc) {
    doc.notifications.notify_summary("The drawing has no EOF marker; it was read to the end of its last section");
}

void say_stray_attributes_left_out(CadDocument& doc, std::uint64_t n) {
    if (n == 0) return;
    doc.notifications.notify_summary(n == 1 ? std::string("Left out an attribute that follows no insert")
                                            : fmt::format("Left out {} attributes that follow no insert", n));
}

void say_owner_mended(CadDocument& doc, Handle named, std::uint64_t count, std::string_view where,
                      std::string_view record) {
    doc.notifications.notify_mended(fmt::format("Owner {:X} of {} {} in {} mended to {}", named.value, count,
                                                count == 1 ? "entity" : "entities", where, record));
}

void say_made(CadDocument& doc, DefinedKind kind, std::span<const std::string> names, std::string_view named_by,
              bool current) {
    if (names.empty()) return;
    const KindWords w = words_of(kind);
    const bool one = names.size() == 1;
    const std::string listed = quoted_names(names);
    std::string text;
    switch (kind) {
    case DefinedKind::Block:
        text = fmt::format("Made {} for {} of blocks that the file does not define: {}",
                           one ? std::string("an empty block") : fmt::format("{} empty blocks", names.size()),
                           named_by, listed);
        break;
    case DefinedKind::Application:
        text = fmt::format("Made {} that extended data names but no APPID record declares: {}",
                           one ? std::string(w.one) : fmt::format("{} {}", names.size(), w.some), listed);
        break;
    default: {
        std::string_view how = ", with default properties";
        if (kind == DefinedKind::LineType) how = ", without a pattern";
        if (kind == DefinedKind::DimensionStyle) how = current ? ", the current one with the header's dimension values"
                                                              : ", with default values";
        text = fmt::format("Made {} that the file uses but does not define{}: {}",
                           one ? std::string(w.one) : fmt::format("{} {}", names.size(), w.some), how, listed);
    }
    }
    doc.notifications.notify_summary(std::move(text));
}

void say_acis_entries_past_holders(CadDocument& doc, Handle handle, std::uint64_t records, std::uint64_t holders) {
    const std::uint64_t past = records - holders;
    doc.notifications.notify_mended(fmt::format(
        "ACDSDATA names handle {:X} in {} records, more than the {} {} that {} at it: {} {} past the last {} left out",
        handle.value, records, holders, holders == 1 ? "solid" : "solids", holders == 1 ? "stands" : "stand", past,
        past == 1 ? "record" : "records", past == 1 ? "was" : "were"));
}

void say_classes_left_unnumbered(CadDocument& doc) {
    const std::uint64_t n = doc.classes.refused();
    if (n == 0) return;
    // The collection keeps the names of the first few only.
    const std::span<const std::string> named = doc.classes.first_refused();
    std::string listed = quoted_names(named);
    if (n > named.size()) listed += fmt::format(" and {} more", n - named.size());
    doc.notifications.notify_summary(fmt::format(
        "Left out {} {} that no class number was left for, every number up to 32767 being taken: {}", n,
        n == 1 ? "class" : "classes", listed));
}

}  // namespace plotwerk::io::dxf::reader
