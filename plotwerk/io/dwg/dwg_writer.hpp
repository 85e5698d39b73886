#pragma once
// DwgWriter: a drawing as the bytes of a DWG file of its own version. It
// refuses what the version cannot carry, prepares the header variables and
// the class list against what the objects section holds, and assembles
// the R13 to R2000 layout or the paged R2004 layout (AC1018, AC1024,
// AC1027, AC1032). The caller's drawing is never changed.

#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg::dwg_writer {

// What the drawing holds that a DWG file of its version cannot carry.
DxfResult<void> validate_unknown_records(const CadDocument& document);

// A kind of entity or object that the file leaves out, how many of the
// drawing's records are of it, and why; or, with a part, what the file
// leaves out of each of those records.
// What is counted: records of a kind, or the header's variables, the
// classes or the custom properties, which are no records.
enum class LeftOutSubject : std::uint8_t { Record, HeaderVariable, DrawingClass, CustomProperty, SummaryText };
struct LeftOutKind {
    std::string kind;
    bool entity = true;
    std::uint64_t count = 0;
    std::string reason;
    std::string part;  // empty: the whole record
    LeftOutSubject subject = LeftOutSubject::Record;
    std::string whose;  // "the external reference "XR"": whose records these are; empty: the drawing's
    // Of values written as much as their fields hold (no loss: the part is
    // kept), how many; 0 for a part left out.
    std::uint64_t values = 0;
    friend bool operator==(const LeftOutKind&, const LeftOutKind&) = default;
};

// `lent`, when given, makes the entities the drawing lists but does not
// hold, asked for once each in the order they are written (AC1012 and
// later; the R12 writer refuses a drawing that lends). `notes`, when given,
// takes what the file holds otherwise than the drawing: a record written
// under a new handle because another record holds its own, and one note
// for each text cut to what its field holds and for each application's
// extended data left out for its size, naming the record's kind and
// handle. `parts_left_out`, when given, takes those records counted by
// kind, as left_out_kinds counts kinds, in its order.
DxfResult<std::vector<std::byte>> write_to_vec(const CadDocument& document,
                                               const io::dxf::writer::ModelSpaceSource* lent = nullptr,
                                               NotificationCollection* notes = nullptr,
                                               std::vector<LeftOutKind>* parts_left_out = nullptr);
// Writes through a partial file beside the target: a failed write leaves
// no file and an existing target untouched. input, when given, names the
// file the drawing was read from, which the output may not replace.
DxfResult<void> write_to_file(const CadDocument& document, const std::filesystem::path& path,
                              const std::filesystem::path* input = nullptr,
                              const io::dxf::writer::ModelSpaceSource* lent = nullptr,
                              NotificationCollection* notes = nullptr,
                              std::vector<LeftOutKind>* parts_left_out = nullptr);

// The kinds a DWG file of the drawing's version leaves out, with the parts
// of records a write left out (`parts`, from write_to_vec), entities
// first, each sorted by name; empty for a drawing the writer refuses.
std::vector<LeftOutKind> left_out_kinds(const CadDocument& document, std::span<const LeftOutKind> parts = {});
// "left out 12 MULTILEADER entities: no DWG encoder"; with a part, "left
// out the end of a text of 1 MTEXT entity: ..."; of values written as much
// as their fields hold, "wrote 3 values of 2 XRECORD objects as much as
// their DWG fields hold".
std::string left_out_kind_line(const LeftOutKind& kind);
// The lines of the kinds, in their order: those of external references
// (`whose`) up to the bound of a note's kind, then in place of the others
// one line that counts them ("left out 40 more entities of 12 external
// references: ...").
std::vector<std::string> left_out_kind_lines(std::span<const LeftOutKind> kinds);

// A header value that no DWG field holds as it is, and the nearest value
// the field holds, written in its place: texts as a DXF file gives them.
using FittedHeaderValue = FittedValue;
// The measurement past 0..1 as the nearest of the two; a date or timer
// past the whole days a DWG date holds (32 bits, signed) as the bound
// nearest it, NaN as 0. Each one moved is added to `fitted` when given.
void fit_header_values(HeaderVariables& header, std::vector<FittedHeaderValue>* fitted = nullptr);
// The header variables to write: handles repaired against the tables,
// objects and written records, values fitted to their fields. `unnamed`,
// when given, takes each current record the header names that the drawing
// does not hold, with the one written in its place (`$UCSNAME "MYUCS" as
// none`): a DWG header names records by their handles alone.
HeaderVariables prepare_header(const CadDocument& document, const ObjectsSectionOutput& objects,
                               std::vector<FittedHeaderValue>* fitted = nullptr,
                               std::vector<std::string>* unnamed = nullptr);
// The class list to write, with the instance counts of the section. A
// drawing read from a DWG file, or one whose records copied as read went
// into the section, keeps its list; any other lists only the classes its
// written records use (their class numbers, and the classes proxies stand
// for) and the six of the objects every drawing holds (LAYOUT, SCALE ...),
// each under its own number.
std::vector<DxfClass> reconciled_classes(const CadDocument& document, const ObjectsSectionOutput& objects);

}  // namespace plotwerk::io::dwg::dwg_writer
