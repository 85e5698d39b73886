#pragma once
// What a DXF read tells its user it mended, made or left out: every such
// line of the read is worded here, one line each. The notes that gather
// names over the whole file are kept in ReadNotes and told once the file is
// read, one line per kind; the others are told where they arise. A line
// that sums up a repair of the whole file is a summary, kept however many
// lines of one record each come before it; a line the file can give once
// for each of its records or values (a header value, a type no reader
// knows) is not, and past the bound of its kind only counted.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"

namespace plotwerk::io::dxf::reader {

// Names for a note: each quoted, joined by ", ", the first 16 and then a
// count of the others.
std::string quoted_names(std::span<const std::string> names);

// The kinds of record that a file defines by name: those it may define
// twice (the first is kept) or name without defining (the read makes
// them).
enum class DefinedKind : std::uint8_t {
    Block,
    Layer,
    LineType,
    TextStyle,
    DimensionStyle,
    Application,
    Ucs,
    View,
    MLineStyle,
};

class ReadNotes {
public:
    // A later definition of a name that the file defined before: the first
    // is kept, this one left out.
    void left_out_definition(DefinedKind kind, std::string name);
    // A section or table of a name, or a record of a type in a table, that
    // no reader knows, and a record of BLOCKS outside any block: skipped.
    void skipped_section(std::string name);
    void skipped_table(std::string name);
    void skipped_record(std::string table, std::string type);
    void skipped_outside_blocks(std::string type);
    // A table record (of type) that stands in no TABLE of the section,
    // read into its table.
    void read_outside_tables(std::string section, std::string type);
    // The THUMBNAILIMAGE section, which the read skips (the preview is
    // the writer's to make).
    void skipped_thumbnail();
    // An entity or object of a type no reader knows, kept as its groups.
    void kept_unsupported_entity(std::string type);
    void kept_unsupported_object(std::string type);
    // Takes over the notes of other, after its own.
    void absorb(ReadNotes&& other);
    // One line per kind (and place), in the order first noted; one per type
    // for the records kept as their groups.
    void tell(CadDocument& doc) const;

private:
    struct Names {
        std::uint8_t what = 0;  // DefinedKind, or a skipped part (kSkipped...)
        std::string place;      // the table of a skipped record
        std::vector<std::string> names;
    };
    void add(std::uint8_t what, std::string place, std::string name);
    std::vector<Names> notes_;
};

// A block whose ENDBLK is missing, closed where its section ends, or where
// the next block begins.
void say_block_closed(CadDocument& doc, std::string_view name, bool by_next_block);
// A table whose ENDTAB is missing, closed where its section ends, or where
// the next table begins.
void say_table_closed(CadDocument& doc, std::string_view name, bool by_next_table);
// A section whose ENDSEC is missing, closed where the next section begins,
// or at the EOF marker.
void say_section_closed(CadDocument& doc, std::string_view name, bool by_next_section);
// A code page of a name the read does not know, where a text was not all
// UTF-8: windows-1252 read the bytes that are not instead.
void say_unknown_code_page(CadDocument& doc, std::string_view name);
// The texts read as UTF-8 that were not all UTF-8 (count: at least one):
// the code page (its name) read the bytes that are not.
void say_texts_not_utf8(CadDocument& doc, std::uint64_t count, std::string_view code_page);
// Where a pair stands, for a line about the file's frame: "line 12" in a
// text file, "byte 340" in a binary one.
std::string place_of(std::optional<std::uint64_t> line, std::optional<std::uint64_t> byte_offset);
// ---- The frame: parts whose name is missing ----
// A section whose name is missing, read as the section its records tell
// (outside: records that stand outside any section). name_empty: its 2
// group holds nothing or only blanks (here and below).
void say_section_named_by_contents(CadDocument& doc, std::string_view place, std::string_view name, bool outside,
                                   bool name_empty = false);
// A section whose name is missing where the next SECTION begins.
void say_section_name_is_next_section(CadDocument& doc, std::string_view place);
// A table whose name is missing, read as the table its records tell.
void say_table_named_by_records(CadDocument& doc, std::string_view place, std::string_view name,
                                bool name_empty = false);
// A table whose name is missing where the next TABLE begins.
void say_table_name_is_next_table(CadDocument& doc, std::string_view place);
// Records of a part whose name is missing that the part it was read as
// cannot hold: the record types in the order first met, with their counts
// (an empty type counts header variables).
using LeftOutRecords = std::vector<std::pair<std::string, std::uint64_t>>;
enum class FramePart : std::uint8_t { Section, Outside, Table };
// A section or table whose name is missing and which holds only the
// markers that end other parts (ENDTAB, ENDBLK): passed over.
void say_part_holds_no_record(CadDocument& doc, FramePart part, std::string_view place, bool name_empty);
// A section whose name is missing and which holds only pairs that tell
// nothing (a preview's), past the few its head may hold, up to its end:
// passed over.
void say_section_holds_no_record(CadDocument& doc, std::string_view place, bool name_empty);
// What such a part left out, one line per type (past the bound of its
// kind, counted).
void say_left_out_of_part(CadDocument& doc, FramePart part, std::string_view place, std::string_view read_as,
                          const LeftOutRecords& left_out);
// How a block without a name was named: by the block record its owner
// names, else anonymously because its owner names no record, or a space, or
// a record another block of the file defines.
enum class NamelessBlock : std::uint8_t { ByOwner, NoRecord, OwnerIsSpace, OwnerDefined };
void say_block_named(CadDocument& doc, std::string_view place, std::string_view name, NamelessBlock how,
                     std::string_view owner_name = {});
// The refusals of a part whose name is missing and which nothing tells:
// the error's text (a strict read fails with it; a failsafe read notes it,
// capitalised, and skips the part).
std::string unnamed_section_error(std::string_view place, bool outside, bool name_empty = false);
std::string unnamed_table_error(std::string_view place, bool name_empty = false);
// The text of an error as the first words of a note.
std::string as_note(std::string text);
// A header variable whose value stands under a group code of another type
// and does not read as the variable's type: it keeps its value.
void say_header_value_untyped(CadDocument& doc, std::string_view name, std::string_view place, std::int32_t code,
                              std::string_view value);
// A table (by the name of its records) given again under another control
// handle (later) than the one its control keeps (first): what names the
// later handle names the control.
void say_control_given_again(CadDocument& doc, std::string_view table, Handle later, Handle first);
// A file whose sections are all whole but which has no EOF marker.
void say_no_eof_marker(CadDocument& doc);
// Attributes in ENTITIES that follow no insert, left out.
void say_stray_attributes_left_out(CadDocument& doc, std::uint64_t n);
// Entities whose owner names another record than the one their section
// puts them in.
void say_owner_mended(CadDocument& doc, Handle named, std::uint64_t count, std::string_view where,
                      std::string_view record);
// Records that the file names but does not define, made. A block is made
// empty for the records that name it ("inserts", "dimensions", "inserts
// and dimensions"); a dimension style takes the header's dimension values
// when it is the current one (`current` names it among the names).
void say_made(CadDocument& doc, DefinedKind kind, std::span<const std::string> names, std::string_view named_by = {},
              bool current = false);

// An ACDSDATA section that names a handle in more records (`records`) than
// entities holding ACIS data stand at it (`holders`, the one under it and
// those that moved off it): the records past the last were left out.
void say_acis_entries_past_holders(CadDocument& doc, Handle handle, std::uint64_t records, std::uint64_t holders);
// Classes of the file that no class number was left for (every number up
// to 32767 taken): left out, named.
void say_classes_left_unnumbered(CadDocument& doc);

}  // namespace plotwerk::io::dxf::reader
