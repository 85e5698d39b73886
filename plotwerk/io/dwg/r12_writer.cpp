/*
 * Turns a drawing into the bytes of an AC1009 DWG file by way of DXF text. write_document has the
 * DXF writer produce text, parses it back into records, fills in from the drawing what the text
 * lacks, and encodes the records. Entities and blocks are encoded first, since their positions go
 * into the VX and block tables; the tables in turn give the locators that the header needs.
 * Offsets are worked out before the file is put together, so the appends at the end must agree
 * with the arithmetic above them.
 */
#include "plotwerk/io/dwg/r12_writer.hpp"

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include "plotwerk/entities/legacy_viewport.hpp"
#include "plotwerk/entities/sub_record_handles.hpp"
#include "plotwerk/io/dwg/r12_entities.hpp"
#include "plotwerk/io/dwg/r12_header.hpp"
#include "plotwerk/io/dwg/r12_metadata.hpp"
#include "plotwerk/io/dwg/r12_reader.hpp"
#include "plotwerk/io/dxf/reader/text_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/helpers.hpp"
#include "plotwerk/io/dxf/writer/sink.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"
#include "plotwerk/record_tags.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::r12 {

namespace {

template <typename T = void>
DxfResult<T> fail(std::string message) {
    return std::unexpected(format_error(std::move(message)));
}

// The AC1009 kinds: everything else goes through the R12 DXF writer's
// flattening.
bool r12_kind(const EntityType& e) {
    return is_kind<Point, Line, Circle, Arc, Polyline, Polyline2D, Polyline3D, Text, Dimension, Solid, Face3D, Insert,
                   Block, BlockEnd, Viewport, AttributeDefinition, AttributeEntity, PolyfaceMesh, Shape, Seqend,
                   PolygonMesh>(e);
}

// The AC1009 writer is the second choice. It serves when some entity is of another kind, or when
// the first writer reports UnsupportedVersion. Other errors of the first attempt are returned as
// they are, not covered up by a second try. Null entities do not count against the first attempt.
DxfResult<std::vector<std::uint8_t>> dxf_text(const CadDocument& doc) {
    const bool all_r12 = std::all_of(doc.entities.begin(), doc.entities.end(),
                                     [](const SharedEntity& e) { return !e || r12_kind(*e); });
    using dxf::writer::DxfWriter;
    if (all_r12) {
        DxfWriter full{doc, DxfWriter::kDrawingVersion, false};
        auto text = full.write_to_vec();
        if (text || text.error().kind() != DxfError::Kind::UnsupportedVersion) return text;
    }
    DxfWriter r12{doc, static_cast<std::uint8_t>(DxfVersion::AC1009), false};
    return r12.write_to_vec();
}

// Gives nothing both for a missing group and for text that is no handle, so callers treat the two
// alike.
std::optional<std::uint64_t> handle_of(const EntityRecord& r, std::int32_t code) {
    const std::string* v = r.find(code);
    if (!v) return std::nullopt;
    return parse_handle_text(*v).transform([](Handle h) { return h.value; });
}

// Copies a value out of one of the drawing's maps. No entry gives nullopt, for which encode_tables
// puts in a default: -1 for a table word, 0x40000000 for block flags.
template <typename T>
std::optional<T> kept(const HandleHashMap<T>& map, Handle handle) {
    const auto it = map.find(handle);
    return it == map.end() ? std::nullopt : std::optional<T>(it->second);
}

// Group 5 of a DIMSTYLE is one of its 16-byte text fields, so the handle of such a record is
// looked for in 105.
std::int32_t handle_code(const EntityRecord& r) { return r.kind == "DIMSTYLE" ? 105 : 5; }

// The space blocks, also under the names the R12 DXF writer gives them
// (which the DXF reader takes for the spaces too): an AC1009 file has no
// blocks for them.
bool is_space(std::string_view name) {
    return iequals(name, "*MODEL_SPACE") || iequals(name, "*PAPER_SPACE") || iequals(name, "$MODEL_SPACE") ||
           iequals(name, "$PAPER_SPACE");
}

// Settles which records the tables hold and in what order. Later steps turn names into positions,
// so removals and additions belong here, ahead of them. The steps depend on each other too: the
// space blocks must leave the block table before it is tested for being empty, and block flags are
// copied once that table is complete.
void complete_table_records(const CadDocument& doc, DxfRecords& recs) {
    // Looks up the kept word of each record by its handle. A word already there is dropped first,
    // so a record without a handle, or with one the map lacks, ends up with none. It runs again at
    // the end to serve the VX records added in between.
    auto table_words = [&] {
        for (auto& list : recs.tables)
            for (EntityRecord& r : list) {
                r.table_word.reset();
                if (auto h = handle_of(r, handle_code(r))) r.table_word = kept(doc.r12_table_words, Handle(*h));
            }
    };
    table_words();
    for (EntityRecord& r : recs.tables[kBlock]) {
        r.block_flags.reset();
        if (auto h = handle_of(r, 5)) r.block_flags = kept(doc.r12_block_flags, Handle(*h));
    }
    // A block table that held nothing but the spaces becomes empty here and is then built from the
    // BLOCK records below.
    std::erase_if(recs.tables[kBlock], [](const EntityRecord& r) { return r.has(2) && is_space(r.text(2)); });
    // The R12 DXF text has no block table: the blocks it writes make one.
    if (recs.tables[kBlock].empty()) {
        for (const EntityRecord& b : recs.blocks) {
            if (b.kind != "BLOCK" || is_space(b.text(2))) continue;
            EntityRecord r("BLOCK_RECORD");
            r.put(2, b.text(2));
            r.put_int(70, b.integer(70, 0));
            recs.tables[kBlock].push_back(std::move(r));
        }
    }
    // linetype_index gives these two names reserved codes, not positions. Left in the list, they
    // would take up records and shift the index of the linetypes after them.
    std::erase_if(recs.tables[kLtype], [](const EntityRecord& r) {
        return r.has(2) && (iequals(r.text(2), "BYLAYER") || iequals(r.text(2), "BYBLOCK"));
    });
    // Looks for extended data that belongs to this application. Its APPID record is dropped only
    // if no entity, block or table record has such data, as otherwise the data would name an
    // application the table lacks.
    auto names_annotative = [](const std::vector<EntityRecord>& list) {
        return std::any_of(list.begin(), list.end(), [](const EntityRecord& r) {
            return std::any_of(r.pairs.begin(), r.pairs.end(), [](const auto& p) {
                return p.first == 1001 && iequals(p.second, "ACADANNOTATIVE");
            });
        });
    };
    bool annotative = names_annotative(recs.entities) || names_annotative(recs.blocks);
    for (const auto& list : recs.tables) annotative = annotative || names_annotative(list);
    if (!annotative)
        std::erase_if(recs.tables[kAppid], [](const EntityRecord& r) {
            return !r.pairs.empty() && iequals(r.text(2), "ACADANNOTATIVE");
        });
    {
        std::vector<EntityRecord> kept;
        // Drops a space block whole, from its BLOCK through its ENDBLK, with the records in
        // between. The others keep their order.
        bool skipping = false;
        for (EntityRecord& r : recs.blocks) {
            if (!skipping && r.kind == "BLOCK" && is_space(r.text(2))) skipping = true;
            if (skipping) {
                if (r.kind == "ENDBLK") skipping = false;
                continue;
            }
            kept.push_back(std::move(r));
        }
        recs.blocks = std::move(kept);
    }
    auto& styles = recs.tables[kStyle];
    // A style is matched by handle first. If the handle is absent, zero or unknown, position i is
    // used instead, which relies on the text listing styles in the drawing's order. A record with
    // no match keeps the name it has.
    for (std::size_t i = 0; i < styles.size(); ++i) {
        const TextStyle* style = nullptr;
        if (auto h = handle_of(styles[i], 5); h && *h != 0)
            for (const TextStyle& s : doc.text_styles)
                if (s.handle.value == *h) style = &s;
        if (!style && i < doc.text_styles.size()) style = &doc.text_styles.at(i);
        if (!style) continue;
        // put adds a pair and does not replace one, so the old name has to go first; the flags
        // below are handled the same way.
        styles[i].remove(2);
        styles[i].put(2, style->name);
    }
    // The flags come from the first BLOCK with the same name, ignoring case, and are 0 if there is
    // none. Whatever group 70 the table record had is lost.
    for (EntityRecord& r : recs.tables[kBlock]) {
        std::int32_t flags = 0;
        for (const EntityRecord& b : recs.blocks) {
            if (b.kind == "BLOCK" && iequals(b.text(2), r.text(2))) {
                flags = b.integer(70, 0);
                break;
            }
        }
        r.remove(70);
        r.put_int(70, flags);
    }
    // These records must stay at the end of the list, in this order: write_document finds them
    // again by counting back from the end.
    for (const VxTableRecord& v : doc.vx_table) {
        EntityRecord r("VX");
        r.put(2, v.name);
        // Only the four bits an AC1009 VX entry has.
        r.put_int(70, v.flags & 0x71);
        // A provisional address. write_document overwrites it once the viewport's place is known,
        // unless the entry names no viewport entity.
        r.put_int(90, v.viewport_address);
        r.put_int(91, v.value_91);
        r.put_int(92, v.value_92);
        // Lets the closing table_words() call find this record's word.
        r.put(5, hex(v.handle.value));
        recs.tables[kVx].push_back(std::move(r));
    }
    table_words();
}

// Gives a SEQEND the handle kept with the POLYLINE or INSERT it closes. This relies on record
// order: the owner comes first, and its SEQEND before the next owner. If no handle is kept, or it
// is zero, the SEQEND's own group 5 stays.
void prepare_compound_handles(const CadDocument& doc, std::vector<EntityRecord>& records) {
    std::optional<std::uint64_t> seqend;
    for (EntityRecord& r : records) {
        if (r.kind == "POLYLINE" || r.kind == "INSERT") {
            // Forgets the previous owner's handle, which would otherwise reach the SEQEND of an
            // owner that has none kept.
            seqend.reset();
            auto h = handle_of(r, 5);
            const EntityType* e = h ? doc.get_entity(Handle(*h)) : nullptr;
            if (const SeqendRecord* kept = e ? seqend_record(*e) : nullptr; kept && kept->handle)
                seqend = kept->handle->value;
        } else if (r.kind == "SEQEND") {
            if (seqend && *seqend != 0) r.set(5, hex(*seqend));
            // A handle is used once, so a further SEQEND without a new owner cannot repeat it.
            seqend.reset();
        }
    }
}

// Handle to address of every record with a handle, walking the records and
// their encoded lengths together.
DxfResult<void> entity_addresses(const std::vector<EntityRecord>& records, std::span<const std::uint8_t> bytes,
                                 std::uint32_t base, absl::flat_hash_map<std::uint64_t, std::uint32_t>& out,
                                 absl::flat_hash_map<std::string, std::uint32_t>* block_offsets) {
    std::size_t offset = 0;
    for (const EntityRecord& r : records) {
        if (offset + 4 > bytes.size()) break;
        // Bytes 2 and 3 of an encoded record hold its length, low byte first. With 0x28 0x00 the
        // length is 40, so with base 1743 the second record lies at 1783. Records and bytes are
        // paired purely by order, so the encoder must write one run of bytes per record, in the
        // same sequence.
        const std::uint16_t length = static_cast<std::uint16_t>(bytes[offset + 2] | (bytes[offset + 3] << 8));
        if (auto h = handle_of(r, 5)) {
            if (std::uint64_t{base} + offset > 0xFFFFFFFFull) return fail("AC1009 entity address overflow");
            out[*h] = static_cast<std::uint32_t>(base + offset);
        }
        // Block offsets count from the start of the block section, without the base that the
        // addresses above include. The keys are upper case to suit the lookup in encode_tables,
        // and of two blocks with one name the later wins.
        if (block_offsets && r.kind == "BLOCK") (*block_offsets)[upper(r.text(2))] = static_cast<std::uint32_t>(offset);
        offset += length;
    }
    return {};
}

// Turns the drawing's current settings into table positions. The lists must be in the same order
// as when they are encoded, or the header will point at other records. A name missing from its
// table fails the whole write.
DxfResult<HeaderReferences> header_references(const CadDocument& doc, const tables::TableLists& lists) {
    auto index_of = [&](std::size_t table, std::string_view name) -> DxfResult<std::int16_t> {
        for (std::size_t i = 0; i < lists[table].size(); ++i) {
            if (!iequals(lists[table][i].text(2), name)) continue;
            if (i >= 32768) return fail<std::int16_t>("AC1009 header table index exceeds 32767");
            return static_cast<std::int16_t>(i);
        }
        return fail<std::int16_t>(fmt::format("AC1009 header references missing table entry {}", r12::quoted(name)));
    };
    HeaderReferences refs;
    // These names serve when the header's handle leads to no object. The layer and the style must
    // still be found in their tables, while BYLAYER needs no entry.
    std::string layer = "0", style = "STANDARD", linetype = "BYLAYER";
    if (const Layer* l = doc.layers.with_handle(doc.header.current_layer_handle)) layer = l->name;
    if (const TextStyle* s = doc.text_styles.with_handle(doc.header.current_text_style_handle)) style = s->name;
    if (const LineType* l = doc.line_types.with_handle(doc.header.current_line_type_handle)) linetype = l->name;
    auto l = index_of(kLayer, layer);
    if (!l) return std::unexpected(l.error());
    refs.layer = *l;
    auto s = index_of(kStyle, style);
    if (!s) return std::unexpected(s.error());
    refs.text_style = *s;
    // Goes through linetype_index and not index_of because BYLAYER and BYBLOCK have codes but no
    // records. BYLAYER gives 32767, which still fits the signed field.
    auto lt = tables::linetype_index(tables::entity_tables(lists).linetypes, linetype);
    if (!lt) return std::unexpected(lt.error());
    refs.linetype = static_cast<std::int16_t>(*lt);
    for (auto [name, slot] : {std::pair{&doc.header.ucsname, &refs.ucs}, std::pair{&doc.header.pucsname, &refs.paper_ucs}}) {
        // An empty name means no UCS is set. It is stored as -1 without a lookup, since a lookup
        // that finds nothing is an error.
        if (name->empty()) {
            *slot = -1;
            continue;
        }
        auto u = index_of(kUcs, *name);
        if (!u) return std::unexpected(u.error());
        *slot = *u;
    }
    return refs;
}

void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Reads DXF text pair by pair, handing each code and decoded value to
// `pair`; a malformed text is a parse error.
template <typename F>
DxfResult<void> read_text_pairs(std::span<const std::uint8_t> text, const std::optional<LegacyEncoding>& encoding, F&& pair) {
    std::size_t at = 0;
    std::uint64_t line_no = 0;
    // Gives a view of the next line without its "\n" or "\r\n". The last line needs no line end,
    // and text that closes with one yields no extra empty line.
    auto next_line = [&]() -> std::optional<std::string_view> {
        if (at >= text.size()) return std::nullopt;
        const auto* begin = reinterpret_cast<const char*>(text.data()) + at;
        std::size_t end = at;
        while (end < text.size() && text[end] != '\n') ++end;
        std::string_view s(begin, end - at);
        at = end < text.size() ? end + 1 : end;
        ++line_no;
        if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
        return s;
    };
    while (true) {
        auto code_line = next_line();
        if (!code_line) break;
        // Only the code line is tested as UTF-8; the value line goes to decode_text_value together
        // with the encoding.
        if (!support::text::is_valid_utf8(*code_line))
            return std::unexpected(DxfError::parse(fmt::format("Invalid UTF-8 in code at line {}", line_no)));
        // Codes may be padded, so "  0" reads as 0. Values are passed on with their spaces.
        const std::string_view trimmed = support::text::trim(*code_line);
        const std::optional<std::int32_t> code = parse_decimal_integer<std::int32_t>(trimmed);
        if (!code)
            return std::unexpected(DxfError::parse(fmt::format("Invalid DXF code at line {}: '{}'", line_no, trimmed)));
        auto value_line = next_line();
        if (!value_line)
            return std::unexpected(DxfError::parse(fmt::format("Unexpected EOF after code {} at line {}", *code, line_no)));
        pair(*code, dxf::reader::decode_text_value(*value_line, encoding));
    }
    return {};
}

// The viewport settings an AC1009 file keeps in a VIEWPORT's "ACAD"
// extended data, made afresh from the viewport entity: its two angles in
// radians, as AC1009 files hold them.
DxfResult<void> prepare_viewport_xdata(const CadDocument& doc, std::vector<EntityRecord>& records,
                                       const std::optional<LegacyEncoding>& encoding) {
    for (EntityRecord& r : records) {
        if (r.kind != "VIEWPORT") continue;
        const auto h = handle_of(r, 5);
        const EntityType* e = h ? doc.get_entity(Handle(*h)) : nullptr;
        const Viewport* viewport = e ? e->get_if<Viewport>() : nullptr;
        // A record without a handle, or whose handle is not a viewport of the drawing, keeps the
        // extended data it came with.
        if (!viewport) continue;
        ExtendedDataRecord data = legacy_viewport::record(*viewport, doc.layers);
        if (const auto range = legacy_viewport::mview_range(data.values)) {
            // The two slots are counted from the start of the range and set only if they lie
            // before its end, so a shorter range is left alone.
            const std::size_t p = range->first;
            if (p + 5 < range->second) data.values[p + 5] = XDataValue::real(viewport->twist_angle);
            if (p + 20 < range->second) data.values[p + 20] = XDataValue::real(viewport->snap_angle);
        }
        // The data is written as DXF text and read back, so the new pairs have the same form as
        // those parse_dxf_records makes.
        std::vector<std::uint8_t> text;
        dxf::writer::DxfSink sink(text);
        dxf::writer::DxfTextWriter w(sink, encoding);
        if (auto written = dxf::writer::write_xdata(w, std::span(&data, 1)); !written) return written;
        std::vector<std::pair<std::int32_t, std::string>> fresh;
        auto read = read_text_pairs(text, encoding, [&](std::int32_t code, std::string value) {
            fresh.emplace_back(code, std::move(value));
        });
        if (!read) return read;
        // Drop what the record had of "ACAD": its 1001 pairs and the
        // extended-data pairs after them up to another application.
        bool acad = false;
        // acad carries over from one pair to the next, so this depends on visiting the pairs front
        // to back. Of 1001 ACAD, 1000 a, 1001 OTHER, 1000 b, the first two go and the last two
        // stay. Pairs with codes below 1000 stay as well.
        std::erase_if(r.pairs, [&](const std::pair<std::int32_t, std::string>& pair) {
            if (pair.first == 1001) {
                acad = iequals(pair.second, "ACAD");
                return acad;
            }
            return acad && pair.first >= 1000;
        });
        r.pairs.insert(r.pairs.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    }
    return {};
}

}  // namespace

// Keeps the records of the BLOCKS, ENTITIES and TABLES sections, in text order. A record opens at
// a group 0 pair, collects the pairs up to the next group 0, and is then filed by flush under the
// section open at that moment.
DxfResult<DxfRecords> parse_dxf_records(std::span<const std::uint8_t> text, const std::optional<LegacyEncoding>& encoding) {
    DxfRecords out;
    std::optional<std::string> section;
    // Set by SECTION, so that the next group 2 is taken as the section's name and not as a
    // record's data.
    bool expect_name = false;
    std::optional<EntityRecord> current;
    // Files the open record, if there is one. It reads section, so it has to run before section is
    // reset, or the last record of a section would be lost.
    auto flush = [&] {
        if (!current) return;
        EntityRecord r = std::move(*current);
        current.reset();
        if (!section) return;
        if (*section == "BLOCKS") out.blocks.push_back(std::move(r));
        else if (*section == "ENTITIES") out.entities.push_back(std::move(r));
        else if (*section == "TABLES") {
            // Both kinds go to the block table, which is why the search through the other names
            // starts at 1. A kind that matches no table name is dropped.
            if (r.kind == "BLOCK" || r.kind == "BLOCK_RECORD") out.tables[kBlock].push_back(std::move(r));
            else
                for (std::size_t t = 1; t < 10; ++t)
                    if (r.kind == kTableNames[t]) {
                        out.tables[t].push_back(std::move(r));
                        break;
                    }
        }
    };
    auto read = read_text_pairs(text, encoding, [&](const std::int32_t c, std::string value) {
        if (c == 0 && value == "SECTION") {
            flush();
            section.reset();
            expect_name = true;
            return;
        }
        if (c == 2 && expect_name) {
            section = value;
            expect_name = false;
            return;
        }
        if (c == 0 && iequals(value, "ENDSEC")) {
            flush();
            section.reset();
            return;
        }
        if (!section || (*section != "BLOCKS" && *section != "TABLES" && *section != "ENTITIES")) return;
        if (c == 0) {
            flush();
            // TABLE opens no record, so the pairs that describe the table itself are dropped. From
            // 0 TABLE, 2 LAYER, 0 LAYER, 2 WALLS comes one LAYER record whose group 2 is WALLS.
            if (value != "TABLE" && value != "ENDTAB") current = EntityRecord(value);
            return;
        }
        if (current) current->put(c, std::move(value));
    });
    if (!read) return std::unexpected(read.error());
    // Files a last record when the text stops without an ENDSEC.
    flush();
    return out;
}

// A failing step ends the write and no bytes are returned. Handles have to be settled before the
// seed is computed and the sections are encoded, because the seed and the address maps both read
// group 5.
DxfResult<std::vector<std::uint8_t>> write_document(const CadDocument& doc) {
    auto text = dxf_text(doc);
    if (!text) return std::unexpected(text.error());
    const std::string& page = doc.header.dwgcodepage;
    const std::optional<LegacyEncoding> encoding = encoding_from_code_page(page);
    auto recs = parse_dxf_records(*text, encoding);
    if (!recs) return std::unexpected(recs.error());
    // Runs first among the changes to the records: the calls to metadata::prepare below take the
    // style table, whose names are replaced here.
    complete_table_records(doc, *recs);
    for (auto* list : {&recs->entities, &recs->blocks})
        if (auto m = metadata::prepare(doc, *list, recs->tables[kStyle]); !m) return std::unexpected(m.error());
    prepare_compound_handles(doc, recs->entities);
    prepare_compound_handles(doc, recs->blocks);
    for (auto* list : {&recs->entities, &recs->blocks})
        if (auto v = prepare_viewport_xdata(doc, *list, encoding); !v) return std::unexpected(v.error());

    // The seed lies above every handle the drawing's allocator has given
    // and every handle the text gives a record.
    HeaderVariables vars = doc.header;
    vars.handle_seed = std::max(vars.handle_seed, Handle(doc.next_handle()));
    for (const auto* list : {&recs->entities, &recs->blocks})
        for (const EntityRecord& r : *list) {
            auto h = handle_of(r, 5);
            if (!h) continue;
            // One more than the largest 64-bit handle would wrap to 0, so such a handle is
            // refused.
            if (*h == UINT64_MAX) return fail<std::vector<std::uint8_t>>("AC1009 stored handle overflow");
            vars.handle_seed = std::max(vars.handle_seed, Handle(*h + 1));
        }
    const EntityTables names = ensure_table_defaults(tables::entity_tables(recs->tables));
    const std::vector<std::uint8_t>* raw = doc.r12_header_image ? &*doc.r12_header_image : nullptr;
    // Must equal the number of bytes write_header returns, since the entity bytes are appended
    // directly after them and the addresses count from here. The kept header image decides: one of
    // 1723 bytes gives 1741, any other size or no image 1743.
    const std::uint32_t entities_start = raw && raw->size() == 1723 ? 1741 : 1743;

    auto entity_bytes = entities::encode_entities(recs->entities, names, entities_start, page);
    if (!entity_bytes) return std::unexpected(entity_bytes.error());
    const std::uint64_t entities_end = std::uint64_t{entities_start} + entity_bytes->size();
    if (entities_end + 32 > 0xFFFFFFFFull) return fail<std::vector<std::uint8_t>>("AC1009 entity section exceeds 32-bit offsets");
    // The 32 bytes are two sentinels of 16, the end of the entities and the begin of the blocks.
    // With entities_start 1743 and 100 bytes of entities, entities_end is 1843 and blocks_start
    // 1875.
    const auto blocks_start = static_cast<std::uint32_t>(entities_end + 32);
    auto block_bytes = entities::encode_entities(recs->blocks, names, blocks_start, page);
    if (!block_bytes) return std::unexpected(block_bytes.error());
    const std::uint64_t blocks_end = std::uint64_t{blocks_start} + block_bytes->size();
    // Leaves room for extras_start, 32 bytes further on: 0xFFFFFFDF + 32 is 0xFFFFFFFF, the
    // largest 32-bit offset.
    if (blocks_end > 0xFFFFFFDFull) return fail<std::vector<std::uint8_t>>("AC1009 block section exceeds 32-bit offsets");

    // Both walks fill this one map, so a VX entry can find its viewport in either section.
    absl::flat_hash_map<std::uint64_t, std::uint32_t> addresses;
    tables::BlockOffsets block_offsets;
    if (auto a = entity_addresses(recs->entities, *entity_bytes, entities_start, addresses, nullptr); !a)
        return std::unexpected(a.error());
    if (auto a = entity_addresses(recs->blocks, *block_bytes, blocks_start, addresses, &block_offsets); !a)
        return std::unexpected(a.error());
    {
        // The VX records appended from the drawing's VX table, in its order.
        auto& vx = recs->tables[kVx];
        // Counts back from the end: with 3 records in the table and 2 in the drawing, the
        // drawing's start at index 1.
        const std::size_t first = vx.size() - std::min(vx.size(), doc.vx_table.size());
        std::size_t i = first;
        for (const VxTableRecord& v : doc.vx_table) {
            if (i >= vx.size()) break;
            EntityRecord& r = vx[i++];
            if (!v.viewport_entity_handle) continue;
            auto it = addresses.find(v.viewport_entity_handle.value);
            if (it == addresses.end()) return fail<std::vector<std::uint8_t>>("AC1009 VX references a missing viewport entity");
            // A VX record holds this address in 16 bits, so a viewport that lies further into the
            // file cannot be referred to.
            if (it->second >= 65536) return fail<std::vector<std::uint8_t>>("AC1009 VX viewport address exceeds 65535");
            r.set(90, std::to_string(it->second));
        }
    }
    // Has to wait until here, because block_offsets and the VX addresses come from the encoded
    // sections.
    auto table_bytes = tables::encode_tables(recs->tables, block_offsets, page);
    if (!table_bytes) return std::unexpected(table_bytes.error());

    SectionLayout layout;
    layout.entities_start = entities_start;
    layout.entities_end = static_cast<std::uint32_t>(entities_end);
    layout.blocks_start = blocks_start;
    layout.blocks_size = static_cast<std::uint32_t>(block_bytes->size());
    // Lies past the end sentinel of the blocks and the begin sentinel of the extras. That section
    // is empty, so its end sentinel follows at once.
    layout.extras_start = static_cast<std::uint32_t>(blocks_end + 32);
    layout.extras_size = 0;
    std::array<TableLocator, 10> locators{};
    // Skips three sentinels, 3 * 16 = 48 bytes: the end of the blocks and the two around the empty
    // extras. With blocks_start 1875 and 50 bytes of blocks, blocks_end is 1925, position 1973,
    // and the first table's records start at 1989.
    std::uint64_t position = blocks_end + 48;
    std::vector<std::uint8_t> table_area;
    // position and table_area must grow by the same amounts, or the locators will miss their
    // records. A locator's address is that of the first record, past the begin sentinel.
    for (std::size_t t = 0; t < 10; ++t) {
        const auto& bytes = (*table_bytes)[t];
        const auto& begin = begin_sentinel(kFirstTableSentinel + t);
        table_area.insert(table_area.end(), begin.begin(), begin.end());
        position += 16;
        // Tested before the cast to 32 bits, and with the end sentinel counted in, so the start of
        // the next table fits as well.
        if (position > 0xFFFFFFFFull || bytes.size() >= (1ull << 32) || position + bytes.size() + 16 > 0xFFFFFFFFull)
            return fail<std::vector<std::uint8_t>>("AC1009 table section exceeds 32-bit offsets");
        locators[t].address = static_cast<std::uint32_t>(position);
        locators[t].record_size = tables::record_size(t);
        locators[t].record_count = static_cast<std::uint16_t>(std::min<std::size_t>(recs->tables[t].size(), 65535));
        append(table_area, bytes);
        const auto end = end_sentinel(kFirstTableSentinel + t);
        table_area.insert(table_area.end(), end.begin(), end.end());
        position += bytes.size() + 16;
    }
    auto refs = header_references(doc, recs->tables);
    if (!refs) return std::unexpected(refs.error());
    // Can be written only now, as it takes the locators, the layout and the table positions found
    // above.
    auto header = write_header(vars, layout, locators, *refs, doc.maintenance_version, raw);
    if (!header) return std::unexpected(header.error());

    std::vector<std::uint8_t> out = std::move(*header);
    append(out, *entity_bytes);
    // The end of the entities, then the begin of the blocks: the 32 bytes counted in blocks_start.
    for (std::size_t id : {kEntitiesSentinel, kBlocksSentinel}) {
        const Sentinel s = id == kEntitiesSentinel ? end_sentinel(id) : begin_sentinel(id);
        out.insert(out.end(), s.begin(), s.end());
    }
    append(out, *block_bytes);
    const Sentinel blocks_end_s = end_sentinel(kBlocksSentinel);
    out.insert(out.end(), blocks_end_s.begin(), blocks_end_s.end());
    const auto& extras_begin = begin_sentinel(kExtrasSentinel);
    out.insert(out.end(), extras_begin.begin(), extras_begin.end());
    const Sentinel extras_end = end_sentinel(kExtrasSentinel);
    out.insert(out.end(), extras_end.begin(), extras_end.end());
    append(out, table_area);
    // position now lies just past the last table's end sentinel, which is where this final part
    // begins.
    auto aux = write_auxheader(layout, locators, vars.handle_seed.value, static_cast<std::uint32_t>(position));
    append(out, aux);
    return out;
}

}  // namespace plotwerk::io::dwg::r12
