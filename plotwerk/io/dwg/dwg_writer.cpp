#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/r12_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <system_error>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "plotwerk/io/dwg/acds_writer.hpp"
#include "plotwerk/io/dwg/compressor_pool.hpp"
#include "plotwerk/io/dwg/crc.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/record_helpers.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/classes_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/handle_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/header_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/small_section_writers.hpp"
#include "plotwerk/io/dwg/file_headers/file_header_ac18.hpp"
#include "plotwerk/io/dwg/file_headers/file_header_ac21.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/architecture.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/reencoded.hpp"
#include "plotwerk/io/dwg/dwg_writer_prepare.hpp"
#include "plotwerk/io/dwg/lighting_units.hpp"
#include "plotwerk/entities/loft_parameters.hpp"
#include "plotwerk/io/dwg/output_cursor.hpp"
#include "plotwerk/io/dwg/preview.hpp"
#include "plotwerk/code_page.hpp"
#include "plotwerk/reference_blocks.hpp"
#include "plotwerk/io/dxf/table_style_roundtrip.hpp"
#include "plotwerk/passes/visual_style_roundtrip.hpp"
#include "support/file.hpp"
#include "support/system.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::dwg_writer {

namespace {

using Bytes = std::vector<std::byte>;

// The most threads that compress the objects section's pages beside the
// writing: enough to keep up with it, few enough to leave the encoders of
// its entities their processors.
constexpr unsigned kMaxHelpers = 4;

// A table field goes into the record by the value kind its group code
// calls for; a code outside these ranges has no place there.
bool encodable_table_field(const BlockPropertiesTableField& f) {
    const std::int32_t c = f.code;
    const auto in = [c](std::int32_t lo, std::int32_t hi) { return c >= lo && c <= hi; };
    if (in(90, 99) || in(170, 179)) return std::holds_alternative<std::int64_t>(f.value);
    if (in(290, 299)) return std::holds_alternative<bool>(f.value);
    if (in(140, 149)) return std::holds_alternative<double>(f.value);
    if (in(300, 309)) return std::holds_alternative<std::string>(f.value);
    if (in(340, 349)) return std::holds_alternative<Handle>(f.value);
    return false;
}

std::optional<preview::PreviewImage> preview_of(const CadDocument& doc) {
    if (!doc.preview || doc.preview->empty()) return std::nullopt;
    preview::PreviewImage image;
    const auto& b = *doc.preview;
    if (b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') image.kind = preview::PreviewKind::Png;
    image.bytes = b;
    return image;
}

struct Prepared {
    ObjectsSectionOutput objects;
    Bytes header;
    Bytes classes;
    std::uint16_t code_page = 30;
    std::int16_t measurement = 0;  // as the header is written, 0 or 1
};

// What the writing of one file tells the caller beside its bytes.
struct Tally {
    std::size_t entities = 0;  // written, as the object writer counts them
    std::vector<ShortenedRecord> shortened;
    std::vector<NamedCutText> header_cuts;
    std::vector<NamedCutText> class_cuts;
    std::vector<NamedCutText> summary_cuts;
    std::vector<FittedHeaderValue> header_fits;
    std::vector<FittedValue> class_fits;
    std::vector<std::string> header_unnamed;
};

DxfResult<Prepared> prepare(const CadDocument& doc, std::uint8_t maintenance, std::string_view format,
                            const io::dxf::writer::ModelSpaceSource* lent, Tally& tally,
                            PageCompressorPool* pages = nullptr) {
    support::system::Stopwatch watch;
    auto writer = DwgObjectWriter::create(doc, lent);
    if (!writer) return std::unexpected(writer.error());
    writer->page_pool = pages;
    writer->entity_tally = &tally.entities;
    auto objects = DwgObjectWriter::write_with_class_metadata(std::move(*writer));
    if (!objects) return std::unexpected(objects.error());
    if (std::getenv("PERF"))
        fmt::print(stderr, "[perf] dwg-write objects={:.1f}ms bytes={} handles={} format={}\n", watch.elapsed_ms(),
                   (pages ? pages->handed_over() : 0) + objects->objects_data.size(), objects->handle_offsets.size(),
                   format);
    Prepared p;
    p.code_page = dwg_code_page_index(doc.header.dwgcodepage);
    const LegacyEncoding encoding = encoding_from_dwg_code_page(p.code_page);
    const HeaderVariables header = prepare_header(doc, *objects, &tally.header_fits, &tally.header_unnamed);
    p.measurement = header.measurement;
    p.header = dwg_stream_writers::header_writer::write_header_with_encoding(header, doc.version, maintenance, encoding,
                                                                             &tally.header_cuts, &tally.header_fits);
    const std::vector<DxfClass> classes = reconciled_classes(doc, *objects);
    p.classes =
        dwg_stream_writers::classes_writer::write_classes_with_encoding(doc.version, classes, maintenance, encoding,
                                                                        &tally.class_cuts, &tally.class_fits);
    tally.shortened = std::move(objects->shortened);
    p.objects = std::move(*objects);
    return p;
}

// The SAB data of the solids goes to the data store; a drawing read from a
// file of this version keeps the store it was read with, which its records'
// data-store marks point into. Empty: no such section.
Bytes data_store(const CadDocument& doc, DxfVersion v, const Prepared& p) {
    if (p.objects.sab_entries.empty() && !(doc.acds_data && doc.source_version == static_cast<std::uint8_t>(v))) return {};
    return acds_data(doc, v, p.objects.sab_entries);
}


// R13 to R2000: the file header with its section locators, then the
// sections in file order.
DxfResult<Bytes> write_ac15(const CadDocument& doc, const io::dxf::writer::ModelSpaceSource* lent, Tally& tally) {
    const DxfVersion v = doc.version;
    auto prepared = prepare(doc, doc.maintenance_version, "ac15", lent, tally);
    if (!prepared) return std::unexpected(prepared.error());
    Prepared& p = *prepared;
    auto templ = build_template({}, p.measurement);
    if (!templ) return std::unexpected(templ.error());
    struct Section {
        std::string_view name;
        int number;  // -1: no locator record
        Bytes data;
    };
    std::vector<Section> sections;
    const bool r2000 = v == DxfVersion::AC1015;
    sections.push_back({"AcDb:Header", 0, std::move(p.header)});
    sections.push_back({"AcDb:Classes", 1, std::move(p.classes)});
    Bytes free_space = build_obj_free_space(static_cast<std::uint32_t>(p.objects.handle_offsets.size()));
    if (r2000) {
        sections.push_back({"AcDb:ObjFreeSpace", 3, std::move(free_space)});
        sections.push_back({"AcDb:Template", 4, std::move(*templ)});
        sections.push_back({"AcDb:AuxHeader", 5, dwg_stream_writers::aux_header_writer::write_aux_header(v, doc.header)});
        sections.push_back({"AcDb:AcDbObjects", -1, std::move(p.objects.objects_data)});
        sections.push_back({"AcDb:Handles", 2, {}});
    } else {
        sections.push_back({"AcDb:AcDbObjects", -1, std::move(p.objects.objects_data)});
        sections.push_back({"AcDb:Handles", 2, {}});
        sections.push_back({"AcDb:ObjFreeSpace", 3, std::move(free_space)});
        sections.push_back({"AcDb:Template", 4, std::move(*templ)});
    }
    sections.push_back({"AcDb:Preview", -1, {}});
    const std::size_t records = r2000 ? 6 : 5;
    const std::uint64_t header_size = 25 + 9 * records + 2 + 16;
    std::uint64_t objects_offset = header_size;
    for (const Section& s : sections) {
        if (s.name == "AcDb:AcDbObjects") break;
        objects_offset += s.data.size();
    }
    if (objects_offset > UINT32_MAX) return std::unexpected(DxfError::custom("The DWG file is larger than 4 GiB"));
    for (Section& s : sections)
        if (s.name == "AcDb:Handles")
            s.data = dwg_stream_writers::handle_writer::write_handles(p.objects.handle_offsets,
                                                                       static_cast<std::uint32_t>(objects_offset));
    std::uint64_t preview_at = header_size;
    for (const Section& s : sections)
        if (s.name != "AcDb:Preview") preview_at += s.data.size();
    sections.back().data = preview::build_preview(preview_of(doc), preview_at);
    if (preview_at + sections.back().data.size() > UINT32_MAX)
        return std::unexpected(DxfError::custom("The DWG file is larger than 4 GiB"));

    Bytes out;
    const std::string_view name = dxf_version_name(v);
    for (char c : name) out.push_back(std::byte(static_cast<unsigned char>(c)));
    out.insert(out.end(), 5, std::byte{0});
    out.push_back(std::byte(doc.maintenance_version == 0 ? 15 : doc.maintenance_version));
    out.push_back(std::byte{1});
    put_le(out, static_cast<std::uint32_t>(preview_at));
    out.push_back(std::byte{0x1B});
    out.push_back(std::byte{0x19});
    put_le(out, p.code_page);
    put_le(out, static_cast<std::uint32_t>(records));
    std::vector<std::pair<int, std::pair<std::uint32_t, std::uint32_t>>> locators;
    std::uint64_t at = header_size;
    for (const Section& s : sections) {
        if (s.number >= 0)
            locators.push_back({s.number, {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(s.data.size())}});
        at += s.data.size();
    }
    std::sort(locators.begin(), locators.end());
    for (const auto& [number, loc] : locators) {
        out.push_back(std::byte(number));
        put_le(out, loc.first);
        put_le(out, loc.second);
    }
    put_le(out, dwg_crc16(kDwgCrc16Seed, out));
    for (unsigned b : {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5, 0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00})
        out.push_back(std::byte(b));
    for (const Section& s : sections) out.insert(out.end(), s.data.begin(), s.data.end());
    return out;
}

std::uint8_t ac18_maintenance(DxfVersion v) {
    switch (v) {
        case DxfVersion::AC1024:
            return 30;
        case DxfVersion::AC1027:
            return 29;
        case DxfVersion::AC1032:
            return 4;
        default:
            return 0;
    }
}

// R2004 and later: the paged layout.
DxfResult<Bytes> write_ac18(const CadDocument& doc, const io::dxf::writer::ModelSpaceSource* lent, Tally& tally) {
    const DxfVersion v = doc.version;
    const std::uint8_t maintenance = ac18_maintenance(v);
    OutputCursor out;
    out.write(Bytes(256, std::byte{0}));
    // The objects section's pages are compressed on helper threads while
    // the section is written, and the last of them while the sections
    // before it are made.
    constexpr std::size_t kPage = 0x7400;
    const unsigned online = support::system::online_processors();
    PageCompressorPool objects_pages(kPage, std::min(online == 0 ? 0u : online - 1, kMaxHelpers));
    auto prepared = prepare(doc, maintenance, "ac18", lent, tally, &objects_pages);
    if (!prepared) return std::unexpected(prepared.error());
    Prepared& p = *prepared;
    auto templ = build_template({}, p.measurement);
    if (!templ) return std::unexpected(templ.error());
    DwgFileHeaderWriterAC18 file(std::string(dxf_version_name(v)), p.code_page, maintenance);
    const LegacyEncoding encoding = encoding_from_dwg_code_page(p.code_page);
    auto add = [&](std::string_view name, const Bytes& data, bool compressed, std::size_t page) {
        return file.add_section(out, name, data, compressed, page);
    };
    // The handle map, written last, is made on a helper thread while the
    // sections before it are added (its pairs are only read there, and
    // freed once it is made). The objects section's bytes go as soon as they
    // are compressed, so that the file being assembled does not sit beside
    // them; the file's room is taken once, about the size of the sections
    // before compression (pages not written to cost nothing), so that it
    // never moves while it grows.
    const auto handle_count = static_cast<std::uint32_t>(p.objects.handle_offsets.size());
    const auto make_handles = [](std::vector<HandleOffsetPair> pairs) {
        return dwg_stream_writers::handle_writer::write_handles(pairs, 0);
    };
    std::future<Bytes> handles_made;
    std::optional<Bytes> handles;
    try {
        handles_made = std::async(std::launch::async, make_handles, std::move(p.objects.handle_offsets));
    } catch (const std::system_error&) {
        handles = make_handles(std::move(p.objects.handle_offsets));
    }
    // The objects section's pages handed over while it was made are not
    // among its bytes here.
    const std::size_t objects_size = objects_pages.handed_over() + p.objects.objects_data.size();
    // A pair takes at most 15 bytes of the map.
    out.reserve(out.position() + objects_size + std::size_t{15} * handle_count + p.header.size() +
                p.classes.size() + objects_size / 32 + (std::size_t{1} << 20));
    DxfResult<void> r = add("AcDb:Header", p.header, true, kPage);
    if (r) r = add("AcDb:Classes", p.classes, true, kPage);
    if (r) r = add("AcDb:SummaryInfo", build_summary_info(v, doc.summary_info, encoding, &tally.summary_cuts), false, 0x100);
    if (r) {
        const std::uint64_t pos = out.position();
        const Bytes pv = preview::build_preview(preview_of(doc), pos + pos % 32 + 32);
        const std::size_t page = std::max<std::size_t>(32, (pv.size() + 31) / 32 * 32);
        r = add("AcDb:Preview", pv, false, page);
    }
    if (r) r = add("AcDb:AppInfo", dwg_stream_writers::app_info_writer::write_app_info(v), false, 0x80);
    if (r) r = add("AcDb:FileDepList", build_file_dep_list(), false, 0x80);
    if (r) r = add("AcDb:RevHistory", build_rev_history(), true, kPage);
    if (r) r = add("AcDb:AuxHeader", dwg_stream_writers::aux_header_writer::write_aux_header(v, doc.header), true, kPage);
    if (r) {
        std::vector<CompressedPage> pages = objects_pages.finish(std::move(p.objects.objects_data));
        file.add_compressed_section(out, "AcDb:AcDbObjects", objects_size, kPage, std::move(pages));
    }
    if (r) {
        const Bytes store = data_store(doc, v, p);
        if (!store.empty()) r = add("AcDb:AcDsPrototype_1b", store, true, kPage);
    }
    if (r) r = add("AcDb:ObjFreeSpace", build_obj_free_space(handle_count), true, kPage);
    if (r) r = add("AcDb:Template", *templ, true, kPage);
    if (r) {
        if (!handles) handles = handles_made.get();
        r = add("AcDb:Handles", *handles, true, kPage);
    }
    if (r) r = file.write_file(out);
    if (!r) return std::unexpected(r.error());
    return out.take();
}

// R2007: the sections as the container writer pages them, the header last.
DxfResult<Bytes> write_ac21(const CadDocument& doc, const io::dxf::writer::ModelSpaceSource* lent, Tally& tally) {
    constexpr DxfVersion v = DxfVersion::AC1021;
    OutputCursor out;
    out.write(Bytes(kAc21PageBase, std::byte{0}));
    auto prepared = prepare(doc, doc.maintenance_version, "ac21", lent, tally);
    if (!prepared) return std::unexpected(prepared.error());
    Prepared& p = *prepared;
    auto templ = build_template({}, p.measurement);
    if (!templ) return std::unexpected(templ.error());
    DwgFileHeaderWriterAC21 file(p.code_page);
    const LegacyEncoding encoding = encoding_from_dwg_code_page(p.code_page);
    auto add = [&](std::string_view name, const Bytes& data) { return file.add_section(out, name, data); };
    DxfResult<void> r = add("AcDb:SummaryInfo", build_summary_info(v, doc.summary_info, encoding, &tally.summary_cuts));
    if (r) r = add("AcDb:Preview", preview::build_preview(preview_of(doc), std::max(out.position(), out.bytes().size())));
    if (r) r = add("AcDb:AppInfo", dwg_stream_writers::app_info_writer::write_app_info(v));
    if (r) r = add("AcDb:FileDepList", Bytes(8, std::byte{0}));
    if (r) r = add("AcDb:RevHistory", build_rev_history());
    if (r) r = add("AcDb:AcDbObjects", p.objects.objects_data);
    if (r) {
        const Bytes store = data_store(doc, v, p);
        if (!store.empty()) r = add("AcDb:AcDsPrototype_1b", store);
    }
    if (r) r = add("AcDb:ObjFreeSpace", build_obj_free_space(static_cast<std::uint32_t>(p.objects.handle_offsets.size())));
    if (r) r = add("AcDb:Template", *templ);
    if (r) r = add("AcDb:Handles", dwg_stream_writers::handle_writer::write_handles(p.objects.handle_offsets, 0));
    if (r) r = add("AcDb:Classes", p.classes);
    if (r) r = add("AcDb:AuxHeader", dwg_stream_writers::aux_header_writer::write_aux_header(v, doc.header));
    if (r) r = add("AcDb:Header", p.header);
    if (r) r = file.write_file(out);
    if (!r) return std::unexpected(r.error());
    return out.take();
}

}  // namespace

namespace {

// validate_unknown_records with what the drawing's entities hold already
// found: the pass over the entities runs only when one may be refused.
DxfResult<void> validate_records(const CadDocument& doc, const EntityFindings& found) {
    const DxfVersion v = doc.version;
    const bool colours_refused = v < DxfVersion::AC1018;
    // Records the model does not decode (architectural and custom ones) go
    // into a DWG file only as the record they were read with, from a file of
    // the target's version (255: any); the R12 writer copies no records.
    auto compatible = [&](bool stored, std::uint8_t version) {
        return v != DxfVersion::AC1009 && stored && (version == 255 || version == static_cast<std::uint8_t>(v));
    };
    auto raw_required = [&](std::string_view what, std::string_view name, Handle h) {
        return std::unexpected(DxfError::not_implemented(
            fmt::format("Cannot encode {} {} at handle {} as DWG {}: compatible raw DWG data is required", what, name,
                        h.to_string(), dxf_version_name(v))));
    };
    static const std::vector<SharedEntity> kNone;
    const bool entities_checked = found.undecoded || (colours_refused && found.named_colors);
    // The entities of an external reference's block are left out of the
    // file whatever they are, so none of them refuses it.
    const absl::flat_hash_set<const EntityType*> left_out =
        entities_checked ? reference_block_entities(doc) : absl::flat_hash_set<const EntityType*>{};
    for (const SharedEntity& e : entities_checked ? doc.entities : kNone) {
        if (is_block_marker(*e) || left_out.contains(e.get())) continue;
        if (const Insert* insert = e->get_if<Insert>(); insert && colours_refused)
            for (const AttributeEntity& a : insert->attributes)
                if (has_named_color(a.common))
                    return std::unexpected(DxfError::not_implemented(
                        fmt::format("Named color on attribute {} requires DWG R2004 or later", a.common.handle.to_string())));
        if (colours_refused && has_named_color(e->common()))
            return std::unexpected(DxfError::not_implemented(
                fmt::format("Named color on entity {} requires DWG R2004 or later", e->handle().to_string())));
        if (const auto arch = architecture_entity_record(*e)) {
            // The body must come apart from its common data before
            // anything is written.
            if (!arch->record || !compatible(true, arch->record->version))
                return raw_required("Arch entity", arch->class_name, e->handle());
            if (auto body = architecture_record_body(arch->class_name, arch->record, v); !body)
                return std::unexpected(std::move(body.error()));
        } else if (const UnknownEntity* u = e->get_if<UnknownEntity>();
                   u && !compatible(u->raw_record.has_value(), u->dwg_version)) {
            return raw_required("custom entity", u->dxf_name, e->handle());
        }
    }
    // The first offending object is the one of the lowest handle.
    for (const auto& [h, o] : objects_in_handle_order(doc.objects)) {
        if (const ArchObject* a = o->get_if<ArchObject>()) {
            const auto record = architecture_object_record(doc, *a);
            if (!record || !compatible(true, record->version)) return raw_required("Arch object", a->data.class_name, h);
            if (auto body = architecture_object_body(a->data.class_name, record, v); !body)
                return std::unexpected(std::move(body.error()));
        } else if (const DynamicBlockObject* d = o->get_if<DynamicBlockObject>()) {
            if (const auto* table = std::get_if<BlockPropertiesTable>(&d->value.get().payload);
                table && !std::all_of(table->fields.begin(), table->fields.end(), encodable_table_field))
                return std::unexpected(DxfError::not_implemented(fmt::format(
                    "Cannot encode Block Properties Table at handle {} as DWG: a field uses an unsupported value type",
                    h.to_string())));
        } else if (const UnsupportedObject* u = o->get_if<UnsupportedObject>()) {
            // A kept record of a kind the writer knows is written anew from
            // its decoded values at another version.
            if (!compatible(u->raw_record.has_value(), u->source_version) &&
                !(v != DxfVersion::AC1009 && decode_kept_object(*u)))
                return raw_required("custom object", u->type_name, h);
        }
    }
    return {};
}

}  // namespace

DxfResult<void> validate_unknown_records(const CadDocument& doc) { return validate_records(doc, find_in_entities(doc)); }

namespace {

// The classes of the objects every drawing holds (its layouts, plot
// settings, placeholders, dictionaries with a default, variables and
// scales), which a new drawing starts with and every DWG file lists.
constexpr std::string_view kFirstClasses[] = {
    "ACDBDICTIONARYWDFLT", "DICTIONARYVAR", "LAYOUT", "ACDBPLACEHOLDER", "PLOTSETTINGS", "SCALE",
};

}  // namespace

std::vector<DxfClass> reconciled_classes(const CadDocument& doc, const ObjectsSectionOutput& objects) {
    // A drawing read or built otherwise holds every class the library
    // knows, most of which none of its records use. A record copied as read
    // carries the number of a class of the file it came from: then the
    // list stays whole.
    constexpr std::uint8_t kNoSource = 255;
    const bool listed_all = doc.source_version == kNoSource && objects.all_records_native;
    const auto& counts = objects.class_instance_counts;
    std::vector<DxfClass> out;
    out.reserve(doc.classes.size());
    for (const DxfClass& held : doc.classes) {
        const auto it = counts.find(held.class_number);
        const bool first_class = std::ranges::any_of(
            kFirstClasses, [&](std::string_view n) { return support::text::equals_ignore_ascii_case(held.dxf_name, n); });
        const bool used = it != counts.end() || objects.proxy_class_numbers.contains(held.class_number);
        if (listed_all && !used && !first_class) continue;
        DxfClass& c = out.emplace_back(held);
        if (it != counts.end()) {
            c.instance_count = static_cast<std::int32_t>(it->second);
            c.was_a_zombie = false;
        } else if (objects.all_records_native) {
            c.instance_count = 0;
            if (c.dwg_version == 0 && c.maintenance_version == 0 && !first_class) c.was_a_zombie = true;
        }
    }
    return out;
}

namespace {

DxfResult<Bytes> assemble(const CadDocument& doc, const io::dxf::writer::ModelSpaceSource* lent, Tally& tally) {
    switch (doc.version) {
        case DxfVersion::AC1012:
        case DxfVersion::AC1014:
        case DxfVersion::AC1015:
            return write_ac15(doc, lent, tally);
        case DxfVersion::AC1018:
        case DxfVersion::AC1024:
        case DxfVersion::AC1027:
        case DxfVersion::AC1032:
            return write_ac18(doc, lent, tally);
        case DxfVersion::AC1021:
            return write_ac21(doc, lent, tally);
        default:
            return std::unexpected(DxfError::not_implemented(
                fmt::format("Writing DWG {} files", dxf_version_name(doc.version))));
    }
}

}  // namespace

DxfResult<std::vector<std::byte>> write_to_vec(const CadDocument& doc, const io::dxf::writer::ModelSpaceSource* lent,
                                               NotificationCollection* notes,
                                               std::vector<LeftOutKind>* parts_left_out) {
    EntityFindings found = find_in_entities(doc);
    if (auto v = validate_records(doc, found); !v) return std::unexpected(v.error());
    // The file names its code page by a number, the default one for a name
    // that has none.
    if (notes && !find_dwg_code_page_index(doc.header.dwgcodepage))
        notes->notify_summary(fmt::format("Code page {} has no number a DWG file names it by; the file names {}",
                                          support::text::quoted(doc.header.dwgcodepage),
                                          dwg_code_page_name(dwg_code_page_index(doc.header.dwgcodepage))));
    if (doc.version != DxfVersion::AC1009) {
        // Before AC1015 a DWG file holds no line weight at all.
        if (doc.version >= DxfVersion::AC1015) say_line_weights_fitted(doc, found.odd_line_weights, notes);
        say_plot_views_unnamed(doc, notes);
    }
    // AC1009 files have a writer of their own that takes the drawing as it
    // is: none of the preparation below applies to them.
    if (doc.version == DxfVersion::AC1009) {
        // The R12 writer reads the drawing's entities only.
        if (lent && *lent)
            return std::unexpected(DxfError::not_implemented("R12 (AC1009) of a drawing that does not hold its entities"));
        auto bytes = r12::write_document(doc);
        if (!bytes) return std::unexpected(bytes.error());
        const auto* begin = reinterpret_cast<const std::byte*>(bytes->data());
        return std::vector<std::byte>(begin, begin + bytes->size());
    }
    DocumentView view = loft_parameters::prepared(doc, &found.kinds);
    // The findings hold while the view borrows the caller's drawing; once a
    // pass has made a copy to change, the copy is looked at again.
    const auto refresh = [&] {
        if (view.owned()) found = find_in_entities(view.get());
    };
    refresh();
    if (found.surfaces) prepare_surface_classes(view);
    prepare_database_references(view, &found.kinds);
    prepare_table_keys(view);
    prepare_active_viewport_elevation(view);
    prepare_reference_blocks(view);
    prepare_roundtrip_records(view);
    if (found.kinds.any<Light>())
        if (auto r = prepare_lighting_units(view); !r) return std::unexpected(r.error());
    if (passes::needs_visual_style_roundtrip(view.get())) passes::store_visual_style_roundtrip(view.own());
    if (io::dxf::needs_table_style_roundtrip(view.get())) io::dxf::store_table_style_roundtrip(view.own());
    refresh();
    if (found.named_colors)
        if (auto r = prepare_book_colors(view); !r) return std::unexpected(r.error());
    if (auto r = prepare_repeated_handles(view, notes); !r) return std::unexpected(r.error());
    const bool perf = std::getenv("PERF") != nullptr;
    support::system::Stopwatch watch;
    const CadDocument& prepared = view.get();
    const DxfVersion w = prepared.version;
    if (w == DxfVersion::Unknown) return std::unexpected(DxfError::unsupported_version("Unknown version"));

    // Older targets and drawings with gaps get a second copy for the
    // down-conversion, so the view stays as prepared.
    std::optional<CadDocument> legacy;
    if (w < DxfVersion::AC1027 || prepared.has_null_table_entries() || has_missing_object_classes(prepared)) {
        legacy.emplace(prepared);
        if (legacy->has_null_table_entries()) legacy->assign_table_entry_handles();
        if (w <= DxfVersion::AC1024 && static_cast<std::uint8_t>(w) != prepared.source_version)
            prepare_legacy_classes(*legacy);
        add_missing_object_classes(*legacy);
        if (w <= DxfVersion::AC1024) prepare_legacy_document(*legacy);
    }
    const CadDocument& written = legacy ? *legacy : prepared;
    // The entities counted are those written, the lent ones among them.
    Tally tally;
    auto bytes = assemble(written, lent, tally);
    if (perf)
        fmt::print(stderr, "[perf] dwg-write total={:.1f}ms version={} entities={} objects={}\n", watch.elapsed_ms(),
                   dxf_version_name(w), tally.entities, written.objects.size());
    if (bytes) {
        report_shortened(tally.shortened, notes, parts_left_out);
        // Only the versions from AC1018 on have a SummaryInfo section; a read
        // takes the hyperlink base from there.
        std::optional<std::size_t> hyperlink_back;
        if (w >= DxfVersion::AC1018 && !written.summary_info.hyperlink_base.empty()) {
            hyperlink_back = support::text::count_code_points(written.summary_info.hyperlink_base);
            for (const NamedCutText& c : tally.summary_cuts)
                if (c.name == "$HYPERLINKBASE") hyperlink_back = c.cut.kept;
        }
        report_cut_names({tally.header_cuts, tally.class_cuts, tally.summary_cuts, hyperlink_back}, notes,
                         parts_left_out);
        report_fitted_values(tally.header_fits, LeftOutSubject::HeaderVariable, notes, parts_left_out);
        report_fitted_values(tally.class_fits, LeftOutSubject::DrawingClass, notes, parts_left_out);
        if (notes && !tally.header_unnamed.empty())
            notes->notify_summary(fmt::format("The header names records the drawing does not hold, which a DWG file "
                                              "names by their handles; it names others in their place: {}",
                                              fmt::join(tally.header_unnamed, ", ")));
        if (w >= DxfVersion::AC1018) {
            const std::size_t given = custom_properties_given(written.summary_info);
            report_custom_properties(given, given - std::min(given, kMaxCustomProperties), notes, parts_left_out);
        }
    }
    return bytes;
}

DxfResult<void> write_to_file(const CadDocument& doc, const std::filesystem::path& path,
                              const std::filesystem::path* input, const io::dxf::writer::ModelSpaceSource* lent,
                              NotificationCollection* notes, std::vector<LeftOutKind>* parts_left_out) {
    auto bytes = write_to_vec(doc, lent, notes, parts_left_out);
    if (!bytes) return std::unexpected(bytes.error());
    if (auto w = support::file::write_file_safely(path, *bytes, input); !w) return std::unexpected(DxfError::io(w.error()));
    return {};
}

}  // namespace plotwerk::io::dwg::dwg_writer
