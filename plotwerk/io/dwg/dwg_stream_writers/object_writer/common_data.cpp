// The common data of non-graphical and entity records, and extended data.

#include <algorithm>
#include <bit>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/eed_codec.hpp"
#include "plotwerk/io/dwg/output_cursor.hpp"
#include "plotwerk/code_page.hpp"
#include "support/text.hpp"
#include "support/text_prefix.hpp"

namespace plotwerk::io::dwg {

namespace {

// Writes what stands before the body of an object or entity record: type code, handle, extended
// data, owner, reactors, extension dictionary, and for an entity also layer, linetype, color and
// display settings. Flags, counts and plain values go to the main stream and references to the
// handle stream, where a reader knows a handle only by its place, so a flag and its handle are
// written or left out together. Extended data from modelled records, stored raw blocks and the
// caller's blocks becomes one list first. The entity path also uses state set beforehand:
// previous_entity, next_entity and pending_data_store_flag.
constexpr std::size_t kMaxLegacyEedString = 255;

void put_byte(std::vector<std::byte>& out, std::uint8_t b) { out.push_back(std::byte(b)); }

void put_double(std::vector<std::byte>& out, double v) { put_le(out, std::bit_cast<std::uint64_t>(v)); }

// Highest byte first, unlike the numbers written with put_le: handle 0x1A2 becomes 00 00 00 00 00
// 00 01 A2. Layer and handle values use this form, always eight bytes long.
void put_handle_be(std::vector<std::byte>& out, std::uint64_t h) {
    for (int i = 7; i >= 0; --i) put_byte(out, static_cast<std::uint8_t>(h >> (8 * i)));
}

// The text in the code page, cut between characters so that its length
// fits the one-byte count of the pre-R2007 form; a cut goes to `cuts`.
std::vector<std::uint8_t> legacy_eed_text(std::string_view text, const LegacyEncoding& encoding,
                                          std::vector<CutText>* cuts) {
    // The limit counts encoded bytes, not characters, so the text has to be encoded before its
    // length can be judged. In a two-byte code page 200 characters make 400 bytes, and 127 of them
    // (254 bytes) fit.
    std::vector<std::uint8_t> all = encode_legacy_string(text, encoding);
    if (all.size() <= kMaxLegacyEedString) return all;
    const support::text::TextPrefix kept = legacy_prefix_within(text, encoding, kMaxLegacyEedString);
    // Both numbers are characters, not bytes: how many the text had and how many were kept. A
    // caller that passes no list gets the cut text without a report.
    if (cuts) cuts->push_back({support::text::count_code_points(text), kept.code_points});
    return encode_legacy_string(text.substr(0, kept.bytes), encoding);
}

// A name that no layer has gives 0, the null handle, so the value keeps its eight bytes in the
// block.
std::uint64_t layer_handle_of(const CadDocument& doc, std::string_view name) {
    const Layer* l = doc.layers.get(name);
    return l ? l->handle.value : 0;
}

std::string layer_name_of(const CadDocument& doc, std::uint64_t h) {
    const Layer* l = doc.layers.with_handle(Handle(h));
    return l ? l->name : std::string{};
}

// Decodes the values of one block; nothing when a code is unknown or a
// value runs past the end. Strings take the code-page form before R2007.
std::optional<std::vector<XDataValue>> decode_block(const CadDocument& doc, std::span<const std::byte> bytes,
                                                    bool unicode_strings) {
    // The callback answers each handle with a string, empty when no layer has it, so a lost layer
    // does not come back as a missing result.
    return eed_codec::decode_values(bytes, unicode_strings, [&doc](Handle h) -> std::optional<std::string> {
        return layer_name_of(doc, h.value);
    });
}

std::span<const std::byte> as_bytes(const std::vector<std::uint8_t>& v) {
    return std::as_bytes(std::span(v));
}

}  // namespace

// Passes no list for cuts, so a shortened text goes unreported here. The result is empty both for
// an application the drawing does not list and for a block above kMaxEedBlock.
std::optional<EedBlock> DwgObjectWriter::encode_xdata_record(const ExtendedDataRecord& record) const {
    std::optional<EedBlock> block = encode_xdata_block(record, nullptr);
    if (block && block->second.size() > kMaxEedBlock) return std::nullopt;
    return block;
}

// Turns a record into the pair of an application handle and its bytes. Each value becomes a
// one-byte code, its group code less 1000, followed by the payload. The size is not limited here:
// the callers compare it with kMaxEedBlock, and one of them first adds the size of a block it is
// to join.
std::optional<EedBlock> DwgObjectWriter::encode_xdata_block(const ExtendedDataRecord& record,
                                                            std::vector<CutText>* cuts) const {
    const AppId* app = document->app_ids.get(record.application_name);
    if (!app) return std::nullopt;
    const LegacyEncoding encoding = encoding_from_dwg_code_page(code_page);
    std::vector<std::byte> out;
    for (const XDataValue& v : record.values) {
        switch (v.kind()) {
            case XDataValue::Kind::String: {
                put_byte(out, 0);
                if (version >= DwgVersion::AC21) {
                    const std::u16string units = support::text::to_utf16(*v.as_text());
                    // The count is of 16-bit units, neither bytes nor characters: a character
                    // outside the basic plane takes two. It is held to 0xFFFF because the field
                    // before the text has two bytes.
                    const std::size_t n = std::min<std::size_t>(units.size(), 0xFFFF);
                    put_le(out, static_cast<std::uint16_t>(n));
                    for (std::size_t i = 0; i < n; ++i) put_le(out, static_cast<std::uint16_t>(units[i]));
                } else {
                    const std::vector<std::uint8_t> text = legacy_eed_text(*v.as_text(), encoding, cuts);
                    put_byte(out, static_cast<std::uint8_t>(text.size()));
                    // The code page goes high byte first, although the other multi-byte numbers of
                    // a block, handles apart, are little-endian. Code page 30 is written as 00 1E.
                    put_byte(out, static_cast<std::uint8_t>(code_page >> 8));
                    put_byte(out, static_cast<std::uint8_t>(code_page & 0xFF));
                    for (std::uint8_t b : text) put_byte(out, b);
                }
                break;
            }
            case XDataValue::Kind::ControlString:
                put_byte(out, 2);
                // A closing brace is 1 and whatever else the value holds is 0, the opening brace.
                put_byte(out, *v.as_text() == "}" ? 1 : 0);
                break;
            case XDataValue::Kind::LayerName:
                put_byte(out, 3);
                put_handle_be(out, layer_handle_of(*document, *v.as_text()));
                break;
            case XDataValue::Kind::BinaryData: {
                const std::span<const std::uint8_t> data = *v.as_bytes();
                // A chunk has a one-byte count, so longer data is split into several values, each
                // with its own code: 600 bytes become chunks of 255, 255 and 90. Empty data writes
                // nothing, not even the code, and can leave the whole block empty.
                for (std::size_t i = 0; i < data.size(); i += 255) {
                    const std::size_t n = std::min<std::size_t>(255, data.size() - i);
                    put_byte(out, 4);
                    put_byte(out, static_cast<std::uint8_t>(n));
                    for (std::size_t k = 0; k < n; ++k) put_byte(out, data[i + k]);
                }
                break;
            }
            case XDataValue::Kind::DatabaseHandle:
                put_byte(out, 5);
                put_handle_be(out, v.as_handle()->value);
                break;
            case XDataValue::Kind::Point3D:
            case XDataValue::Kind::WorldPosition:
            case XDataValue::Kind::WorldDisplacement:
            case XDataValue::Kind::WorldDirection: {
                // Group codes 1010 to 1013 become 10 to 13, so one case serves the four kinds of
                // point and the code byte alone tells them apart.
                put_byte(out, static_cast<std::uint8_t>(v.group_code() - 1000));
                const Vector3 p = *v.as_point();
                put_double(out, p.x);
                put_double(out, p.y);
                put_double(out, p.z);
                break;
            }
            case XDataValue::Kind::Real:
            case XDataValue::Kind::Distance:
            case XDataValue::Kind::ScaleFactor:
                put_byte(out, static_cast<std::uint8_t>(v.group_code() - 1000));
                put_double(out, *v.as_real());
                break;
            case XDataValue::Kind::Integer16:
                put_byte(out, 70);
                put_le(out, static_cast<std::int16_t>(*v.as_integer()));
                break;
            case XDataValue::Kind::Integer32:
                put_byte(out, 71);
                put_le(out, static_cast<std::int32_t>(*v.as_integer()));
                break;
        }
    }
    // The block goes under the handle xdata_application gives, which can differ from the
    // application's own; write_extended_data_with compares the two to find moved data.
    return EedBlock{xdata_application(app->handle).value, std::move(out)};
}

// Blocks go out in the order stored raw blocks, encoded records, given blocks. A raw or given
// block of an application suppresses the modelled record that would go under the same handle.
void DwgObjectWriter::write_extended_data_with(
    const ExtendedData& data, const std::vector<std::pair<Handle, std::vector<std::uint8_t>>>& raw_blocks,
    const std::vector<EedBlock>& extra_blocks) {
    // A lone zero size is the end mark of the list, so a record without extended data consists of
    // that mark only.
    if (data.records().empty() && raw_blocks.empty() && extra_blocks.empty()) {
        merged.main().write_bit_short(0);
        return;
    }
    const CadDocument& doc = *document;
    // Raw bytes can be copied only when source and target store strings in the same form, which
    // changes at version 6. A source of 6 suits a target of 8, but 5 does not suit 7, and then the
    // raw blocks are passed over. A source of 255 names no version and is taken to match.
    const bool reuse = doc.source_version == 255 ||
                       ((doc.source_version < 6) == (static_cast<std::uint8_t>(dxf_version) < 6));
    std::vector<std::pair<std::uint64_t, std::span<const std::byte>>> blocks;
    std::vector<EedBlock> encoded;
    if (reuse)
        for (const auto& [app, bytes] : raw_blocks)
            if (doc.app_ids.with_handle(app)) blocks.emplace_back(app.value, as_bytes(bytes));
    // The applications whose stored or given block wins over a modelled
    // record of theirs.
    absl::flat_hash_set<std::uint64_t> taken;
    // Filled from the blocks accepted above, not from raw_blocks: when the raw bytes cannot be
    // reused, their applications stay free and the modelled records are written.
    for (const auto& b : blocks) taken.insert(b.first);
    for (const EedBlock& b : extra_blocks) taken.insert(b.first);
    // Where the data of each application has its block so far: the first
    // block of it, and the first that holds data moved from another
    // application written under its name (names_apart).
    struct Written {
        std::size_t first = 0;
        std::optional<std::size_t> moved;
    };
    absl::flat_hash_map<std::uint64_t, Written> written;
    for (const ExtendedDataRecord& r : data.records()) {
        // A record without values would read as the end of the extended
        // data, so it is left out.
        if (r.values.empty()) continue;
        // Kept apart until the record is sure to be written, so that a record left out below does
        // not also report texts as cut.
        std::vector<CutText> cuts;
        std::optional<EedBlock> b = encode_xdata_block(r, &cuts);
        if (!b || taken.contains(b->first)) continue;
        // Stays null when no names are apart, which switches off all the joining below.
        const AppId* own = names_apart->empty() ? nullptr : doc.app_ids.get(r.application_name);
        const bool of_other = own && own->handle.value != b->first;
        // The data of an application that goes under another's name joins
        // that one's, the values in their order.
        EedBlock* joined = nullptr;
        if (own)
            if (const auto at = written.find(b->first); at != written.end()) {
                // Moved data joins the first block of the application it goes under. That
                // application's own data joins only a block that already holds moved data;
                // otherwise it gets a block of its own. If data moved to B is written first, as
                // block 0, B's own record is then added to block 0.
                if (of_other) joined = &encoded[at->second.first];
                else if (at->second.moved) joined = &encoded[*at->second.moved];
            }
        // The limit is on the joined block, so a record that would fit alone can still be too
        // large together with what is already there. The earlier block then stays as it was.
        const std::size_t size = b->second.size() + (joined ? joined->second.size() : 0);
        // Past what a record holds of one application the whole of it is
        // left out, and said.
        if (size > kMaxEedBlock) {
            shortfall_.extended_data.emplace_back(r.application_name, size);
            continue;
        }
        shortfall_.texts.insert(shortfall_.texts.end(), cuts.begin(), cuts.end());
        if (joined) {
            joined->second.insert(joined->second.end(), b->second.begin(), b->second.end());
            continue;
        }
        // Only a drawing with names apart joins blocks (`own`): others keep
        // no index.
        if (own) {
            // The index is taken before the push_back below, so it is that of the block about to
            // be added. try_emplace leaves an existing entry alone, which keeps `first` at the
            // earliest block; `moved` is likewise set once.
            Written& at = written.try_emplace(b->first, Written{encoded.size(), std::nullopt}).first->second;
            if (of_other && !at.moved) at.moved = encoded.size();
        }
        encoded.push_back(std::move(*b));
    }
    // The views point into the bytes held by `encoded`, so they are taken only after the last
    // join: appending to a block can move its bytes and leave a view dangling.
    for (const EedBlock& b : encoded) blocks.emplace_back(b.first, b.second);
    for (const EedBlock& b : extra_blocks) blocks.emplace_back(b.first, b.second);
    DwgBitWriter& m = merged.main();
    for (const auto& [app, bytes] : blocks) {
        // A block of size 0 would read as the end mark and hide the blocks after it.
        if (bytes.empty()) continue;
        // The size field is signed in the call but stands for 16 plain bits: 40000 is passed as
        // -25536.
        m.write_bit_short(static_cast<std::int16_t>(bytes.size() & 0xFFFF));
        m.write_handle(5, app);
        m.write_bytes(bytes);
    }
    m.write_bit_short(0);
}

// Looks in the modelled records first, then decodes the first raw block stored for the
// application. An empty optional means that neither exists or that the raw bytes do not decode; a
// modelled record without values gives an empty list instead.
std::optional<std::vector<XDataValue>> DwgObjectWriter::existing_xdata_values(const CadDocument& doc,
                                                                              DxfVersion target, Handle handle,
                                                                              std::string_view application) {
    if (auto it = doc.object_xdata.find(handle); it != doc.object_xdata.end())
        for (const ExtendedDataRecord& r : it->second.records())
            if (r.application_name == application) return r.values;
    const AppId* app = doc.app_ids.get(application);
    if (!app) return std::nullopt;
    auto it = doc.object_raw_xdata.find(handle);
    if (it == doc.object_raw_xdata.end()) return std::nullopt;
    // The raw bytes are in the string form of the version they were read from, not of the target.
    // Only when no source version is known (255) does the target decide.
    const std::uint8_t source = doc.source_version == 255 ? static_cast<std::uint8_t>(target) : doc.source_version;
    for (const auto& [h, bytes] : it->second)
        if (h == app->handle) return decode_block(doc, as_bytes(bytes), source >= 6);
    return std::nullopt;
}

std::optional<EedBlock> DwgObjectWriter::annotative_eed_block_for_handle(Handle handle, bool annotative) const {
    // As in a DXF file: the flag is the drawing's, and a cleared one is
    // written over a record the style holds, so that it reads back.
    if (!annotative && !existing_xdata_values(*document, dxf_version, handle, kAnnotativeApplication))
        return std::nullopt;
    return encode_xdata_record(annotative_record(annotative));
}

// Asks the entity itself, then the drawing's own map, then the object's field, and last the index
// by owner. The first source with an answer wins, so the order decides when they disagree.
std::optional<Handle> DwgObjectWriter::extension_dictionary_handle(Handle handle) const {
    const CadDocument& doc = *document;
    if (const EntityType* e = doc.get_entity(handle)) {
        if (const std::optional<Handle>& x = e->common().xdictionary_handle()) {
            // A null handle that is present says there is no dictionary and ends the search; only
            // an absent one lets the later sources speak.
            if (x->is_null()) return std::nullopt;
            return x;
        }
    }
    if (auto it = doc.extension_dictionaries.find(handle); it != doc.extension_dictionaries.end()) {
        if (it->second.is_null()) return std::nullopt;
        return it->second;
    }
    if (const ObjectType* o = doc.objects.find(handle)) {
        const std::optional<Handle> own = o->visit([](const auto& r) -> std::optional<Handle> {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, Dictionary> || std::is_same_v<R, Layout> || std::is_same_v<R, XRecord> ||
                          std::is_same_v<R, PlotSettings> || std::is_same_v<R, VisualStyle> ||
                          std::is_same_v<R, Material> || std::is_same_v<R, ProxyObject>) {
                return r.xdictionary_handle;
            } else {
                return std::nullopt;
            }
        });
        if (own && !own->is_null()) return own;
        // For a dictionary its own field is final: a null there is not made up for from the owner
        // index, as it is for the other kinds.
        if (o->get_if<Dictionary>()) return std::nullopt;
    }
    if (auto it = xdic_owner_index->find(handle); it != xdic_owner_index->end()) return it->second;
    return std::nullopt;
}

// Handles go out as owner, reactors, extension dictionary, and the record's body must add its own
// after them. With options.as_given, empty arguments are written as empty; without it they are
// filled from the drawing.
void DwgObjectWriter::write_common_non_entity_data(std::int16_t type_code, Handle handle, Handle owner,
                                                   const std::vector<Handle>& reactors,
                                                   std::optional<Handle> xdictionary,
                                                   const NonEntityOptions& options) {
    const CadDocument& doc = *document;
    DwgBitWriter& m = merged.main();
    DwgBitWriter& h = merged.handles();
    pending_type_code = type_code;
    m.write_object_type(static_cast<std::uint16_t>(type_code));
    // The place of the size field depends on the version: right after the type for R2000 to R2007,
    // after the extended data for R13 and R14, and none later. merge fills it in once the length
    // is known.
    if (version == DwgVersion::AC15 || version == DwgVersion::AC18 || version == DwgVersion::AC21)
        merged.reserve_size_field();
    m.write_handle(0, handle.value);
    write_extra_data_of_record(handle, options);
    if (version <= DwgVersion::AC12) merged.reserve_size_field();

    // An override beats the owner the caller passed, and must come first because the handle is
    // written just below.
    if (auto it = owner_overrides.find(handle); it != owner_overrides.end()) owner = it->second;
    if (options.owner_relative && !owner.is_null()) {
        h.write_handle_relative(handle.value, owner.value);
    } else {
        // A null owner is written in the absolute form even when a relative one is asked for, as
        // there is no distance to give.
        h.write_handle(4, owner.value);
    }

    const std::vector<Handle>* list = &reactors;
    if (reactors.empty() && !options.as_given) {
        auto it = doc.object_reactors.find(handle);
        // Static, so that `list` can point to an empty list that outlives this block.
        static const std::vector<Handle> kNone;
        list = it != doc.object_reactors.end() ? &it->second : &kNone;
    }
    m.write_bit_long(static_cast<std::int32_t>(list->size()));
    for (Handle r : *list) h.write_handle(4, r.value);

    std::optional<Handle> xdic = xdictionary;
    if (!xdic && !options.as_given) {
        xdic = extension_dictionary_handle(handle);
        // Only a dictionary found by lookup is tested. One that will not be written is dropped, so
        // the record does not refer to an object absent from the file.
        if (xdic && !is_writable_object(*xdic)) xdic.reset();
    }
    // Before R2004 the handle is always there, 0 for none. From R2004 a bit set to true means
    // none, and then no handle may follow in the handle stream.
    if (version < DwgVersion::AC18) {
        h.write_handle(3, xdic ? xdic->value : 0);
    } else {
        m.write_bit(!xdic);
        if (xdic) h.write_handle(3, xdic->value);
    }
    if (xdic && !xdic->is_null()) object_queue.push_back(*xdic);

    if (dxf_version >= DxfVersion::AC1027) {
        // As read: only a file of the version the drawing came from keeps
        // the data store the mark points into.
        const bool bit = options.data_store_mode == DataStoreMode::Set ||
                         (options.data_store_mode == DataStoreMode::AsRead &&
                          doc.source_version == static_cast<std::uint8_t>(dxf_version) &&
                          doc.ds_binary_handles.contains(handle));
        m.write_bit(bit);
    }
}

// Works on copies, so the drawing keeps its data. A given block that decodes is merged into the
// modelled record of its application; one that does not, or whose application is unknown, is
// passed on as bytes.
void DwgObjectWriter::write_extra_data_of_record(Handle handle, const NonEntityOptions& options) {
    const CadDocument& doc = *document;
    ExtendedData working;
    if (auto it = doc.object_xdata.find(handle); it != doc.object_xdata.end()) working = it->second;
    std::vector<std::pair<Handle, std::vector<std::uint8_t>>> raw;
    if (auto it = doc.object_raw_xdata.find(handle); it != doc.object_raw_xdata.end()) raw = it->second;
    std::vector<EedBlock> extra;
    for (const EedBlock& block : options.extra_blocks) {
        const AppId* app = doc.app_ids.with_handle(Handle(block.first));
        std::optional<std::vector<XDataValue>> values;
        // Given blocks are in the string form of the file being written, so the target version
        // decides here, not the source version.
        if (app) values = decode_block(doc, block.second, version >= DwgVersion::AC21);
        if (app && values) {
            if (!working.get_record(app->name)) {
                // Brings in values that exist only as raw bytes before the merge. The raw block is
                // erased below, and without this step its other values would be lost with it.
                if (auto existing = existing_xdata_values(doc, dxf_version, handle, app->name);
                    existing && !existing->empty()) {
                    ExtendedDataRecord r(app->name);
                    r.values = std::move(*existing);
                    working.add_record(std::move(r));
                }
            }
            ExtendedDataRecord r(app->name);
            r.values = std::move(*values);
            working.merge_modeled_record(r);
        } else {
            extra.push_back(block);
        }
        // A raw block left in place would win over the merged record in write_extended_data_with.
        std::erase_if(raw, [&](const auto& b) { return b.first.value == block.first; });
    }
    write_extended_data_with(working, raw, extra);
}

// Remembers the last owner asked for, as well as a miss, so a run of entities in one block costs
// one lookup. The answer stays right only while block_space_kinds does not change.
const std::uint8_t* DwgObjectWriter::owner_space_kind(Handle owner) {
    if (!last_owner || *last_owner != owner) {
        const auto it = block_space_kinds->find(owner);
        last_owner_kind = it == block_space_kinds->end() ? nullptr : &it->second;
        last_owner = owner;
    }
    return last_owner_kind;
}

void DwgObjectWriter::write_common_entity_data(std::int16_t type_code, const EntityCommon& e) {
    const CadDocument& doc = *document;
    DwgBitWriter& m = merged.main();
    DwgBitWriter& h = merged.handles();
    const EntityCommonRare& rare = e.rare_fields();
    pending_type_code = type_code;
    m.write_object_type(static_cast<std::uint16_t>(type_code));
    if (version == DwgVersion::AC15 || version == DwgVersion::AC18 || version == DwgVersion::AC21)
        merged.reserve_size_field();
    m.write_handle(0, e.handle.value);
    // Passes no raw or given blocks, so an entity's extended data comes from its modelled records
    // alone.
    write_extended_data_with(e.extended_data(), {}, {});
    m.write_bit(rare.proxy_graphics.has_value());
    if (rare.proxy_graphics) {
        const std::vector<std::uint8_t>& g = *rare.proxy_graphics;
        // The size of the graphics is a 64-bit count from R2010 and a raw 32-bit one before; the
        // bytes follow unchanged.
        if (version >= DwgVersion::AC24) {
            m.write_bit_long_long(g.size());
        } else {
            m.write_raw_long(static_cast<std::int32_t>(g.size()));
        }
        m.write_bytes(std::as_bytes(std::span(g)));
    }
    if (version <= DwgVersion::AC12) merged.reserve_size_field();

    // Entity mode: model space and the active layout carry no owner.
    if (e.paper_space && *e.paper_space == 0) {
        // Mode 0 tells the reader that an owner handle comes first in the handle stream. Other
        // modes must write none, or each later handle would be read in the wrong place.
        m.write_2bits(0);
        h.write_handle(4, e.owner_handle.value);
    } else if (e.paper_space && e.owner_handle.is_null()) {
        m.write_2bits(*e.paper_space);
    } else if (const std::uint8_t* kind = owner_space_kind(e.owner_handle)) {
        m.write_2bits(*kind);
        if (*kind == 0) h.write_handle(4, e.owner_handle.value);
    } else {
        // An owner that is not a known block is named outright, so the link to it is kept.
        m.write_2bits(0);
        h.write_handle(4, e.owner_handle.value);
    }

    m.write_bit_long(static_cast<std::int32_t>(rare.reactors.size()));
    for (Handle r : rare.reactors) h.write_handle(4, r.value);
    std::optional<Handle> xdic = rare.xdictionary_handle;
    if (xdic && (xdic->is_null() || !is_writable_object(*xdic))) xdic.reset();
    if (version < DwgVersion::AC18) {
        h.write_handle(3, xdic ? xdic->value : 0);
    } else {
        m.write_bit(!xdic);
        if (xdic) h.write_handle(3, xdic->value);
    }
    if (xdic) object_queue.push_back(*xdic);
    if (dxf_version >= DxfVersion::AC1027) m.write_bit(pending_data_store_flag != 0);
    // The flag holds for one entity; left set, it would mark the next one too.
    pending_data_store_flag = 0;

    Handle layer{};
    if (const Layer* l = last_layer.get(doc.layers, e.layer); l && !l->handle.is_null()) {
        layer = l->handle;
    } else if (const Layer* zero = doc.layers.get("0")) {
        // A layer that is missing or has a null handle falls back to layer 0. Without a layer 0
        // the handle stays null but is still written.
        layer = zero->handle;
    }
    const std::string_view lt_name = e.linetype;
    const std::optional<Handle>& stored_lt = rare.linetype_handle;
    Handle lt_handle{};
    if (const LineType* lt = last_line_type.get(doc.line_types, e.linetype)) {
        // The linetype found by name goes before the stored handle, which serves only when the
        // name is not in the table.
        lt_handle = lt->handle;
    } else if (stored_lt) {
        lt_handle = *stored_lt;
    }
    const bool s_flag = !lt_handle.is_null();
    const bool p_flag = stored_lt && !stored_lt->is_null();
    const bool by_layer = lt_name.empty() || support::text::equals_ignore_ascii_case(lt_name, "ByLayer");

    if (version <= DwgVersion::AC12) {
        // R13 and R14 have the layer here, before the links to the neighbours; later versions have
        // it after the color.
        h.write_handle(5, layer.value);
        if (by_layer && !p_flag) {
            m.write_bit(true);
        } else {
            m.write_bit(false);
            h.write_handle(5, lt_handle.value);
        }
    }
    if (version <= DwgVersion::AC15) {
        // The bit says that both neighbours have adjoining handles, as 0x40 and 0x42 around 0x41,
        // so the links can be left out. The first and last entity lack a neighbour and write both
        // links, with 0 for the missing one.
        const bool chained = previous_entity && next_entity && previous_entity->value + 1 == e.handle.value &&
                             next_entity->value == e.handle.value + 1;
        m.write_bit(chained);
        if (!chained) {
            h.write_handle(4, previous_entity ? previous_entity->value : 0);
            h.write_handle(4, next_entity ? next_entity->value : 0);
        }
    }
    const std::optional<Handle> book = rare.book_color_handle;
    // When the book color cannot be written, has_book is false and the color goes out without
    // announcing a handle.
    const bool has_book = version >= DwgVersion::AC18 && book && !book->is_null() && is_writable_object(*book);
    m.write_en_color_with_book(e.color, e.transparency, has_book);
    if (has_book) {
        h.write_handle(5, book->value);
        object_queue.push_back(*book);
    }
    m.write_bit_double(e.linetype_scale);
    if (version <= DwgVersion::AC12) {
        m.write_bit_short(e.invisible ? 1 : 0);
        return;
    }

    h.write_handle(5, layer.value);
    std::uint8_t lt_flags = 3;
    // With a stored handle and a resolved one the flag stays 3, even for the name ByLayer.
    // Otherwise the name decides: ByLayer gives 0 and no handle, while DASHED matches none of the
    // names and keeps 3 with its handle.
    if (!(s_flag && p_flag)) {
        if (by_layer) {
            lt_flags = 0;
        } else if (support::text::equals_ignore_ascii_case(lt_name, "ByBlock")) {
            lt_flags = 1;
        } else if (support::text::equals_ignore_ascii_case(lt_name, "Continuous")) {
            lt_flags = 2;
        }
    }
    m.write_2bits(lt_flags);
    if (lt_flags == 3) h.write_handle(5, lt_handle.value);

    if (version >= DwgVersion::AC21) {
        std::uint8_t mat = e.material_flags & 3;
        const std::optional<Handle>& material = rare.material_handle;
        // Value 3 promises a handle, so it is lowered to 0 when there is no material to point to.
        if (mat == 3 && !(material && !material->is_null() && is_writable_object(*material))) mat = 0;
        m.write_2bits(mat);
        if (mat == 3) h.write_handle(5, material->value);
        m.write_byte(e.shadow_flags);
    }
    const std::uint8_t plot = e.plot_style_flags & 3;
    m.write_2bits(plot);
    // A null handle is written when the style is missing, because the reader expects one after the
    // value 3.
    if (plot == 3) h.write_handle(5, rare.plot_style_handle ? rare.plot_style_handle->value : 0);
    if (version >= DwgVersion::AC24) {
        for (const std::optional<Handle>* vs :
             {&rare.full_visual_style_handle, &rare.face_visual_style_handle, &rare.edge_visual_style_handle}) {
            // Each of the three styles has its own bit, and its handle follows only when the bit
            // is set.
            const bool present = *vs && !(*vs)->is_null() && is_writable_object(**vs);
            m.write_bit(present);
            if (present) {
                h.write_handle(5, (*vs)->value);
                object_queue.push_back(**vs);
            }
        }
    }
    m.write_bit_short(e.invisible ? 1 : 0);
    m.write_byte(e.line_weight.to_dwg_index());
}

}  // namespace plotwerk::io::dwg
