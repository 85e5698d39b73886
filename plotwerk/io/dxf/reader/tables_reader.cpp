// The TABLES section loop and the LAYER and BLOCK_RECORD tables.

#include "plotwerk/io/dxf/reader/tables_reader.hpp"

#include <cstdlib>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dxf/reader/read_notes.hpp"
#include "plotwerk/io/dxf/reader/record_words.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

using namespace tables;

// ---- LAYER ----

// 62: the sign says whether the layer is off, the absolute value is the
// colour number.
void apply_layer_color_number(Layer& layer, std::int16_t v) {
    // The sign is read before the absolute value is taken, so one 62 group sets both: -5 gives a
    // layer that is off with colour 5, and 5 gives the same colour with the layer on.
    layer.off = v < 0;
    // -32768 has no positive counterpart in 16 bits: its absolute value, 32768, would turn back
    // into -32768 in the cast below. It therefore gets colour 255 here, with the layer already
    // marked off.
    if (v == -32768) {
        layer.color = Color::index(255);
        return;
    }
    layer.color = Color::from_index(static_cast<std::int16_t>(std::abs(v)));
}

// The values a layer takes from its own extended data; the run itself
// reaches the document with the record's recording.
void apply_layer_xdata(Layer& layer, const ExtendedData& data) {
    if (const ExtendedDataRecord* r = data.get_record("AcCmTransparency")) {
        for (const XDataValue& v : r->values) {
            if (v.kind() != XDataValue::Kind::Integer32) continue;
            // The top byte tells the form of the value and the low byte holds an opacity, which is
            // turned round. For 0x0200007F the top byte is 2 and the low byte 127, so the layer
            // gets 255 - 127 = 128. A plain 0 is tested first and gives 0, and a top byte other
            // than 1, 2 or 3 leaves the transparency as it was.
            const auto raw = static_cast<std::uint32_t>(*v.as_integer());
            const std::uint32_t top = raw >> 24;
            if (raw == 0) layer.transparency = Transparency::value(0);
            else if (top == 2 || top == 3) layer.transparency = Transparency::value(static_cast<std::uint8_t>(255 - (raw & 0xFF)));
            else if (top == 1) layer.transparency = Transparency::by_block();
            // Only the first 32-bit integer of the record counts, even when its top byte is not
            // one of the known forms.
            break;
        }
    }
    if (const ExtendedDataRecord* r = data.get_record("AcAecLayerStandard")) {
        int texts = 0;
        // The description is the second string of the record. It is emptied first, so a record
        // with fewer than two strings leaves an empty description and not an older one.
        layer.description = std::string();
        for (const XDataValue& v : r->values) {
            if (v.kind() != XDataValue::Kind::String) continue;
            if (++texts == 2) {
                layer.description = *v.as_text();
                break;
            }
        }
    }
}

DxfResult<void> read_layer(SectionReader& section, CadDocument& doc) {
    DxfStreamReader& stream = section.stream;
    // A record that brings no name keeps this one and is stored as layer "0".
    Layer layer = Layer::make("0");
    RecordLinks links;
    // Pairs pass through three hands: the reactor and dictionary groups go into links, extended
    // data is read whole from its first 1001 and goes to the last function, and the rest reach
    // this switch. The 1000-range codes of extended data therefore cannot be taken for fields of
    // the layer.
    auto read = read_record_pairs(stream, links, [&](DxfCodePair& p) -> DxfResult<void> {
        if (take_name_and_handle(layer, p)) return {};
        switch (p.code) {
        case 6: layer.line_type = std::move(p.value); break;
        case 62:
            if (auto v = p.as_i16()) apply_layer_color_number(layer, *v);
            break;
        // This group and 62 both write the colour, so the later of the two in the record stands.
        // The off state comes from 62 alone, and a true colour does not touch it.
        case 420: set_if(layer.color, true_color(p)); break;
        case 370:
            if (auto v = p.as_i16()) layer.line_weight = LineWeight::from_dxf(*v);
            break;
        case 70:
            // The low byte holds two sets of bits: 1, 2 and 4 are the layer's own, and 16, 32 and
            // 64 are the xref flags that every record shares. A value of 68 is 64 + 4, a layer
            // that is locked and referenced.
            if (auto f = flag_byte(p)) {
                layer.frozen = (*f & 1) != 0;
                layer.frozen_in_new_viewports = (*f & 2) != 0;
                layer.locked = (*f & 4) != 0;
                set_xref_flags(layer, *f);
            }
            break;
        case 290: set_if(layer.plotting, p.as_bool()); break;
        case 347:
            // A null handle is passed over, so that a written 0 does not wipe the handle the layer
            // has.
            if (auto h = record_handle(p); h && !h->is_null()) layer.material_handle = *h;
            break;
        case 390:
            if (auto h = record_handle(p); h && !h->is_null()) layer.plot_style_handle = *h;
            break;
        case 430: {
            auto [book, name] = split_color_book_name(p.value);
            layer.color_book_name = std::move(book);
            layer.color_name = std::move(name);
            break;
        }
        default: break;
        }
        return {};
    }, [&](const ExtendedData& data) { apply_layer_xdata(layer, data); });
    if (!read) return read;
    // The layer is stored only once all its pairs are in, because the name and the handle, which
    // decide where it goes and whether it is kept, may come at any point of the record.
    return store_record(section, doc, doc.layers, std::move(layer), std::move(links), add_or_replace);
}

// The two functions defined here are the ones that the LAYER row of kKnownTables points at; the
// control handle goes to the header's layers_control.
PLOTWERK_TABLE_READER(read_layer_table, read_layer_outside_table, layers, "LAYER", read_layer)

// ---- BLOCK_RECORD ----

DxfResult<void> read_block_record(SectionReader& section, CadDocument& doc) {
    // Unlike a layer, this record follows its 102 groups and its extended data pair by pair,
    // because it also needs the block references and the units inside them. A record without a
    // name merges into the model space record.
    BlockRecord record = BlockRecord::make("*Model_Space");
    std::vector<Handle> reactors;
    std::string group;  // the open 102 group
    std::optional<Handle> dictionary;
    // Holds a value only while the pairs belong to a "DesignCenter Data" list; its 1070 values are
    // collected here.
    std::optional<std::vector<std::int16_t>> design_center;
    bool units_set = false;
    // Kept apart from the record so that a merge can tell a given 281 from a missing one.
    std::optional<bool> scaling;
    auto read = read_record_pairs(section.stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (take_name_and_handle(record, p)) return {};
        switch (p.code) {
        case 340: set_if(record.layout_handle, record_handle(p)); break;
        case 70:
            if (auto v = p.as_i16()) {
                record.insertion_units = *v;
                units_set = true;
            }
            break;
        case 280: set_if(record.explodable, switch_value(p)); break;
        case 281:
            if (auto v = switch_value(p)) scaling = *v;
            break;
        case 310: append_hex_bytes(record.preview, trim_white_space(p.value)); break;
        case 102:
            // A value that opens with a brace names the group that the handles after it belong to,
            // and any other 102 closes it. The same code can then mean different things: a 330 is
            // a reactor only inside "{ACAD_REACTORS" and is passed over elsewhere.
            if (p.value.starts_with("{")) group = std::move(p.value);
            else group.clear();
            break;
        case 330:
            if (group == "{ACAD_REACTORS")
                if (auto h = parse_handle_text(p.value)) reactors.push_back(*h);
            break;
        // The record's extension dictionary (which holds, for one, the data of
        // a dynamic block) is kept like a layer's.
        case 360:
            if (group == "{ACAD_XDICTIONARY")
                if (auto h = parse_handle_text(p.value)) dictionary = *h;
            break;
        case 331:
            if (group == "{BLKREFS")
                if (auto h = parse_handle_text(p.value)) record.block_references.push_back(*h);
            break;
        case 1000:
            if (p.value == "DesignCenter Data") design_center.emplace();
            break;
        // The next application's data begins here, so its 1070 values must not be counted as
        // units.
        case 1001: design_center.reset(); break;
        case 1070:
            if (design_center)
                if (auto v = p.as_i16()) {
                    design_center->push_back(*v);
                    // The second number of the list is the unit, used only when no 70 gave one:
                    // values 1 and 4 set the units to 4. Should a 70 come later, it overwrites
                    // this, so the 70 wins in either order.
                    if (design_center->size() == 2 && !units_set) record.insertion_units = *v;
                }
            break;
        default: break;
        }
        return {};
    });
    if (!read) return read;
    if (scaling) record.scale_uniformly = *scaling;
    // Copied now because waits_for_handle clears the record's handle when another record holds it,
    // and finish_record still has to be told which one was brought.
    const Handle brought = record.handle;
    const bool waits = waits_for_handle(section, doc, doc.block_records, record);
    // The name is copied because the record is moved into the table below, while finish_record
    // needs the name afterwards.
    const std::string name = record.name;
    BlockRecord* existing = doc.block_records.get_mut(record.name);
    // A record without a handle that merges takes the handle of the one already there, so its
    // links are filed under that. When the record waits, no record of its name exists, so this is
    // null and finish_record puts it on the waiting list.
    const Handle kept = existing && record.handle.is_null() ? existing->handle : record.handle;
    RecordLinks links{std::move(reactors), dictionary};
    if (!existing) {
        if (doc.block_records.add(std::move(record))) section.placed = doc.block_records.size() - 1;
    } else {
        // The position is the distance from the first record, which relies on the table keeping
        // its records in one contiguous run. order_as_read needs it for merged records as well as
        // for added ones.
        section.placed = static_cast<std::size_t>(existing - &*doc.block_records.begin());
        // A taken name (the document's own space records among them) merges
        // into the record already there.
        if (!record.handle.is_null()) existing->handle = record.handle;
        if (!record.layout_handle.is_null()) existing->layout_handle = record.layout_handle;
        existing->block_references = std::move(record.block_references);
        existing->insertion_units = record.insertion_units;
        // Model space scales uniformly or not as any block does.
        if (scaling) existing->scale_uniformly = *scaling;
    }
    return finish_record(section, doc, &doc.block_records, name, kept, waits ? brought : kept, std::move(links));
}

// The header's space handles follow the file's space records, and the
// layouts that pointed at the old ones follow them too.
void after_block_records(CadDocument& doc, Handle old_model, Handle old_paper) {
    HeaderVariables& h = doc.header;
    if (const BlockRecord* b = doc.block_records.get("*Model_Space"); b && !b->handle.is_null())
        h.model_space_block_record = b->handle;
    if (const BlockRecord* b = doc.block_records.get("*Paper_Space"); b && !b->handle.is_null())
        h.paper_space_block_record = b->handle;
    // With both handles unchanged no layout needs moving, which saves a pass over all the objects.
    if (h.model_space_block_record == old_model && h.paper_space_block_record == old_paper) return;
    for (auto& [key, object] : doc.objects) {
        Layout* layout = object.get_if_mut<Layout>();
        if (!layout) continue;
        // Each layout is moved at most once. Say the old handles are 1F for model and 1B for
        // paper, and the file gives model space 1B: a layout moved from 1F to 1B must not then be
        // taken for one of the old paper space.
        if (layout->block_record_handle == old_model) layout->block_record_handle = h.model_space_block_record;
        else if (layout->block_record_handle == old_paper) layout->block_record_handle = h.paper_space_block_record;
    }
}

DxfResult<void> read_block_record_table(SectionReader& section, CadDocument& doc) {
    // Both old handles are taken before the read because after_block_records overwrites them in
    // the header and still needs them to find the layouts.
    const Handle old_model = doc.header.model_space_block_record;
    const Handle old_paper = doc.header.paper_space_block_record;
    auto read = read_table_loop_with_dictionary(section, doc, doc.block_records, doc.header.block_records_control,
                                                "BLOCK_RECORD", [&] { return read_block_record(section, doc); });
    if (!read) return read;
    after_block_records(doc, old_model, old_paper);
    return {};
}

DxfResult<void> read_block_record_outside_table(SectionReader& section, CadDocument& doc) {
    const Handle old_model = doc.header.model_space_block_record;
    const Handle old_paper = doc.header.paper_space_block_record;
    // A single record has no table end to wait for, so the header and the layouts are brought up
    // to date after each one. The address passed is the key under which the table's own loop also
    // keeps positions.
    auto read = read_table_record(section, &doc.block_records, [&] { return read_block_record(section, doc); });
    if (!read) return read;
    after_block_records(doc, old_model, old_paper);
    return {};
}

// ---- the section ----

// The tables the read knows: the name of each (also the type of its
// records), its reader, and the reader of one of its records that stands
// outside any table.
struct KnownTable {
    std::string_view name;
    DxfResult<void> (*read_table)(SectionReader&, CadDocument&);
    DxfResult<void> (*read_outside)(SectionReader&, CadDocument&);
};
// A table without a row here is skipped whole and noted, and a record of its type outside a table
// is dropped.
constexpr KnownTable kKnownTables[] = {
    {"LAYER", read_layer_table, read_layer_outside_table},
    {"BLOCK_RECORD", read_block_record_table, read_block_record_outside_table},
    {"DIMSTYLE", read_dimstyle_table, read_dimstyle_outside_table},
    {"UCS", read_ucs_table, read_ucs_outside_table},
    {"VIEW", read_view_table, read_view_outside_table},
    {"APPID", read_appid_table, read_appid_outside_table},
    {"VPORT", read_vport_table, read_vport_outside_table},
    {"LTYPE", read_linetype_table, read_linetype_outside_table},
    {"STYLE", read_textstyle_table, read_textstyle_outside_table},
};

// Names are compared exactly, so a table's name must be trimmed and folded before it gets here, as
// read_tables does. Null means the name is not known.
const KnownTable* known_table(std::string_view name) {
    for (const KnownTable& t : kKnownTables)
        if (t.name == name) return &t;
    return nullptr;
}

// A table of another name: dropped up to its "ENDTAB", or up to the next
// table or the section's end, whose marker goes back to the section.
DxfResult<void> skip_table(DxfStreamReader& stream) {
    for (;;) {
        auto pair = stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        // The end of the input ends the skipping without an error, and an "ENDTAB" is used up
        // here, unlike the markers below.
        if (!*pair || is_code0(**pair, "ENDTAB")) return {};
        if (is_code0(**pair, "TABLE") || is_code0(**pair, "ENDSEC") || begins_next_section(**pair)) {
            stream.push_back(std::move(**pair));
            return {};
        }
    }
}

DxfResult<void> read_table(std::string_view name, SectionReader& section, CadDocument& doc) {
    if (const KnownTable* t = known_table(name)) return t->read_table(section, doc);
    section.notes.skipped_table(std::string(name));
    return skip_table(section.stream);
}

}  // namespace

DxfResult<void> read_record_outside_table(std::string_view type, std::string_view section_name,
                                          SectionReader& section, CadDocument& doc) {
    const KnownTable* t = known_table(type);
    if (!t) return skip_record(section.stream);
    // Noted before the record is read, so the note stands even when the read fails.
    section.notes.read_outside_tables(std::string(section_name), std::string(type));
    return t->read_outside(section, doc);
}

PlacedInTables tables_before_the_read(const CadDocument& doc) {
    PlacedInTables tables;
    // The size now marks where the new drawing's own records end, and no positions are noted yet.
    // The keys are the addresses of the document's tables, so the document must stay in place
    // until order_tables_as_read has looked them up.
    for_each_table(doc, [&](auto& table) { tables.emplace(&table, PlacedInTable{table.size(), false, {}}); });
    return tables;
}

void order_tables_as_read(CadDocument& doc, const PlacedInTables& placed_in) {
    // For example, a table begins with records 0 and 1, the file lists a new record put at 2 and
    // then one that replaced 1, and a block adds 3 by itself. The order becomes 0, 2, 1, 3.
    for_each_table(doc, [&](auto& table) {
        if (const auto it = placed_in.find(&table); it != placed_in.end() && it->second.given)
            order_as_read(table, it->second);
    });
}

DxfResult<void> read_tables(SectionReader& section, CadDocument& doc) {
    DxfStreamReader& stream = section.stream;
    // A table error: strictly the end of the section; in failsafe mode the
    // rest of the damaged table is left to this loop, which looks only for
    // the next table.
    auto table_error = [&](DxfError error) -> DxfResult<void> {
        if (!section.failsafe) return std::unexpected(std::move(error));
        section.recover_record(error);
        return {};
    };
    for (;;) {
        auto pair = stream.read_pair();
        if (!pair) {
            if (!section.failsafe) return std::unexpected(std::move(pair.error()));
            section.recover_record(pair.error());
            // Failsafe mode tries once more after a failed pair. A second failure in a row ends
            // the read with its error, so the loop cannot spin on input that gives nothing more.
            pair = stream.read_pair();
            if (!pair) return std::unexpected(std::move(pair.error()));
        }
        if (!*pair || ends_section(stream, **pair)) return {};
        if (!is_code0(**pair, "TABLE")) {
            // A table record outside any table of a section whose name is
            // missing is read into its table (the frame says which); in a
            // TABLES section of its name such pairs are dropped.
            if ((*pair)->code == 0 && section.frame && section.frame->reads_outside_table(stream))
                if (auto read = read_record_outside_table((*pair)->value, "TABLES", section, doc); !read)
                    if (auto r = table_error(std::move(read.error())); !r) return r;
            continue;
        }
        // Taken while the "TABLE" marker is the last pair read, because the frame finds its
        // decision by this place and the messages name it.
        const DiagnosticContext at = stream.diagnostic_context();
        auto name = stream.read_pair();
        if (!name) {
            if (auto r = table_error(std::move(name.error())); !r) return r;
            continue;
        }
        if (!*name) continue;
        // A 2 group that holds nothing or only blanks names no table.
        const bool name_empty = (*name)->code == 2 && trim_white_space((*name)->value).empty();
        if ((*name)->code != 2 || name_empty) {
            // A table whose name is missing: the pair in its place (but an
            // empty name) is the table's own, read as the file's frame
            // decides.
            const bool next_table = is_code0(**name, "TABLE");
            // The pair goes back so that it is read again as the table's first content, such as
            // the code-0 pair of its first record. The move empties it here, which is why
            // next_table is worked out before and the code and value are set anew further down.
            if (!name_empty) stream.push_back(std::move(**name));
            const FileFrame* frame = section.frame ? section.frame->ask() : nullptr;
            if (section.frame && !frame) return {};  // the read starts again with the frame
            const PartDecision* decision = frame ? frame->table_at(at.byte_offset.value_or(0)) : nullptr;
            const std::string place = place_of(at.line, at.byte_offset);
            using How = PartDecision::How;
            // No frame, or a frame without a decision for this place, counts as untold and becomes
            // a table error.
            const How how = decision ? decision->how : How::Untold;
            if (how == How::Untold) {
                if (auto r = table_error(DxfError::parse(unnamed_table_error(place, name_empty))); !r) return r;
                continue;
            }
            if (how == How::Empty || how == How::EndMarkers) {
                if (next_table) say_table_name_is_next_table(doc, place);
                if (how == How::EndMarkers) say_part_holds_no_record(doc, FramePart::Table, place, name_empty);
                // When the pair put back is itself a "TABLE", the skipping stops on it at once and
                // hands it back, so the next round reads it as a table of its own.
                if (auto r = skip_table(stream); !r)
                    if (auto e = table_error(std::move(r.error())); !e) return e;
                continue;
            }
            if (how == How::ByRecords) {
                say_table_named_by_records(doc, place, decision->name, name_empty);
                say_left_out_of_part(doc, FramePart::Table, place, decision->name, decision->left_out);
            }
            (*name)->code = 2;
            (*name)->value = decision->name;
        }
        // Both steps also apply to a name that the frame decided, and they must come before
        // read_table, whose lookup is exact.
        trim_structural_word((*name)->value);
        fold_table_name((*name)->value);
        if (auto read = read_table((*name)->value, section, doc); !read)
            if (auto r = table_error(std::move(read.error())); !r) return r;
    }
}

}  // namespace plotwerk::io::dxf::reader
