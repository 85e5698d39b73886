#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dxf/writer/binary_writer.hpp"
#include "plotwerk/io/dxf/writer/later_stages.hpp"
#include "plotwerk/io/dxf/writer/left_out.hpp"
#include "plotwerk/io/dxf/writer/r12_writer.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"
#include "plotwerk/passes/dangling.hpp"
#include "plotwerk/passes/visual_style_roundtrip.hpp"
#include "support/file.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

constexpr std::string_view kSavePayload = "; save as the source DWG version to preserve its payload";

bool is_architecture_name(std::string_view name) {
    std::string upper = support::text::to_ascii_upper(support::text::trim(name));
    return upper.starts_with("AEC") || upper.starts_with("AAEC") || upper.starts_with("ABST_");
}

DxfResult<DxfVersion> requested_version(std::uint8_t byte, const CadDocument& doc) {
    if (byte == DxfWriter::kDrawingVersion) return doc.version;
    if (byte > static_cast<std::uint8_t>(DxfVersion::AC1032))
        return std::unexpected(DxfError::unsupported_version(fmt::format("DXF version byte {}", byte)));
    return static_cast<DxfVersion>(byte);
}

DxfResult<void> refuse_undecoded_constraint_groups(const CadDocument& doc) {
    // A constraint group is written from its DXF groups or from its decoded
    // value; one that has neither cannot be written.
    for (const auto& [h, obj] : doc.objects) {
        std::string_view name;
        if (const UnsupportedObject* u = obj.get_if<UnsupportedObject>(); u && !u->pairs) name = u->type_name;
        else if (const AssociativeObject* a = obj.get_if<AssociativeObject>();
                 a && a->groups.empty() && !std::holds_alternative<objects::Assoc2dConstraintGroup>(a->data))
            name = a->name;
        else continue;
        if (objects::associative_canonical_name(name) == "ASSOC2DCONSTRAINTGROUP")
            return std::unexpected(DxfError::not_implemented(
                fmt::format("Cannot export undecoded constraint group {} at handle {:X} to DXF{}", name,
                            obj.handle().value, kSavePayload)));
    }
    return {};
}

// The steps that need the drawing as one piece, in order; the first that
// must change something makes the copy and the later ones work on it. A
// drawing given up for the write is that copy from the start.
DxfResult<std::optional<CadDocument>> prepare(const CadDocument& doc, DxfVersion target, CadDocument* given) {
    auto loft = loft_parameters_prepared(doc);
    if (!loft) return std::unexpected(loft.error());
    std::optional<CadDocument> copy = std::move(*loft);
    if (given && !copy) copy.emplace(std::move(*given));
    if (auto r = prepare_database_references(doc, copy); !r) return std::unexpected(r.error());
    auto current = [&]() -> const CadDocument& { return copy ? *copy : doc; };
    auto mutable_copy = [&]() -> CadDocument& {
        if (!copy) copy.emplace(doc);
        return *copy;
    };
    // Renamed records are held under their old keys until the model's own
    // pass re-keys them and carries the renames into the header and entities.
    if (current().has_stale_table_keys()) mutable_copy().resync_table_keys();
    if (current().has_null_table_entries()) mutable_copy().assign_table_entry_handles();
    // Files of the versions that hold only the legacy properties of a
    // visual style keep the others in the style's round-trip xrecord.
    if (passes::needs_visual_style_roundtrip(current(), target)) passes::store_visual_style_roundtrip(mutable_copy(), target);
    // References to objects that are not written (kept only as a DWG
    // record) would name nothing in the file: they are written as null.
    // The objects left out with their owner go first, so that no cleared
    // owner link sets them free.
    const HandleSet skipped = left_out_objects(current());
    const auto owned = [&](Handle h, const ObjectType& o) { return skipped.contains(h) && !is_skipped_object(o); };
    if (std::ranges::any_of(current().objects, [&](const auto& e) { return owned(e.first, e.second); }))
        mutable_copy().objects.erase_if(owned);
    if (!skipped.empty() && passes::references_any(current(), skipped))
        passes::clear_references_to(mutable_copy(), skipped);
    // So are the entities no written block holds (an external reference's,
    // those of a block the drawing does not hold): a sort table or a group
    // that names one names nothing in the file.
    if (const HandleSet gone = entity_census(current()).left_out;
        !gone.empty() && passes::references_any(current(), gone))
        mutable_copy().forget_entities(gone);
    const double elevation = current().header.elevation;
    if (elevation != 0) {
        bool needed = false;
        for (const VPort& v : current().vports)
            if (support::text::equals_ignore_ascii_case(v.name, "*ACTIVE") && v.elevation == 0) needed = true;
        if (needed)
            for (VPort& v : mutable_copy().vports)
                if (support::text::equals_ignore_ascii_case(v.name, "*ACTIVE") && v.elevation == 0) v.elevation = elevation;
    }
    return copy;
}

// Everything after the refusals: the encoder over the sink, the AC1009
// route or the preparation and the section writer.
DxfResult<void> write_into(DxfSink& sink, const DxfWriter& settings, DxfVersion requested) {
    const CadDocument& doc = settings.document;
    const bool binary = settings.binary;
    const ModelSpaceSource& model_space_source = settings.model_space_source;
    CadDocument* given = settings.given;
    if (requested == DxfVersion::AC1009) {
        // The R12 writer reads the drawing's entities only.
        if (model_space_source)
            return std::unexpected(DxfError::not_implemented("R12 (AC1009) of a drawing that does not hold its entities"));
        DxfTextWriter encoder(sink, encoding_from_code_page(doc.header.dwgcodepage));
        return r12::write_r12(encoder, doc, settings.list_cuts);
    }
    DxfVersion v = requested;
    if (binary && v < DxfVersion::AC1021) v = DxfVersion::AC1024;
    std::optional<LegacyEncoding> encoding;
    if (v < DxfVersion::AC1021) encoding = encoding_from_code_page(doc.header.dwgcodepage);
    auto prepared = prepare(doc, v, given);
    if (!prepared) return std::unexpected(prepared.error());
    const CadDocument& target = *prepared ? **prepared : doc;
    RecordParts parts{nullptr, &sink, settings.write_threads, settings.write_part_records};
    if (binary)
        parts.encoder = [&encoding](DxfSink& part) -> std::unique_ptr<DxfStreamWriter> {
            return std::make_unique<DxfBinaryWriter>(part, encoding);
        };
    else
        parts.encoder = [&encoding](DxfSink& part) -> std::unique_ptr<DxfStreamWriter> {
            return std::make_unique<DxfTextWriter>(part, encoding);
        };
    auto written = [&]() -> DxfResult<void> {
        if (binary) {
            if (auto r = sink.append(kBinaryDxfSentinel); !r) return r;
            DxfBinaryWriter encoder(sink, encoding);
            return write_prepared_dxf(encoder, target, v, model_space_source, std::move(parts), settings.list_cuts,
                                      settings.name_notes);
        }
        DxfTextWriter encoder(sink, encoding);
        return write_prepared_dxf(encoder, target, v, model_space_source, std::move(parts), settings.list_cuts,
                                      settings.name_notes);
    }();
    // A drawing given up is left as it was written.
    if (given && *prepared) *given = std::move(**prepared);
    return written;
}

}  // namespace

DxfResult<void> DxfWriter::validate_architecture_records() const {
    const bool r12 = version == static_cast<std::uint8_t>(DxfVersion::AC1009);
    const std::string_view reason = r12 ? "R12 does not support Arch classes" : "a native DXF class body is required";
    for (const SharedEntity& e : document.entities) {
        const ExtendedEntity* x = e->get_if<ExtendedEntity>();
        if (!x || x->data.variant != ExtendedEntityData::Variant::Named || !is_architecture_name(x->data.class_name))
            continue;
        if (r12 || x->data.pairs.empty())
            return std::unexpected(DxfError::not_implemented(
                fmt::format("Cannot export Arch entity {} at handle {:X} to DXF: {}{}", x->data.class_name,
                            x->common.handle.value, reason, kSavePayload)));
    }
    for (const auto& [h, obj] : document.objects) {
        const ArchObject* a = obj.get_if<ArchObject>();
        if (!a) continue;
        if (r12 || a->data.pairs.empty())
            return std::unexpected(DxfError::not_implemented(fmt::format(
                "Cannot export Arch object {} at handle {:X} to DXF: {}{}", a->data.class_name, a->handle.value, reason,
                kSavePayload)));
    }
    return {};
}

namespace {

// The refusals both entry points run before writing anything; the version
// to write on success. Only an explicit AC1009 request goes to the R12
// writer; a drawing of version AC1009 kept as it is is written with the
// AC1012 rules (binary: AC1024).
DxfResult<DxfVersion> refusals(const DxfWriter& settings) {
    if (auto r = settings.validate_architecture_records(); !r) return std::unexpected(r.error());
    auto requested = requested_version(settings.version, settings.document);
    if (!requested) return requested;
    if (settings.version == static_cast<std::uint8_t>(DxfVersion::AC1009) && settings.binary)
        return std::unexpected(DxfError::unsupported_version("binary DXF R12 (AC1009); write R12 as ASCII DXF"));
    if (settings.version != static_cast<std::uint8_t>(DxfVersion::AC1009))
        if (auto r = refuse_undecoded_constraint_groups(settings.document); !r) return std::unexpected(r.error());
    if (settings.version == static_cast<std::uint8_t>(DxfVersion::AC1009)) return DxfVersion::AC1009;
    if (*requested == DxfVersion::AC1009) return settings.binary ? DxfVersion::AC1024 : DxfVersion::AC1012;
    return requested;
}

}  // namespace

DxfResult<std::vector<std::uint8_t>> DxfWriter::write_to_vec() const {
    std::size_t entities = 0;
    for (const SharedEntity& e : document.entities)
        if (e->tag() != 18 && e->tag() != 19) ++entities;
    auto requested = refusals(*this);
    if (!requested) return std::unexpected(requested.error());
    // Room for about what a drawing of mostly small objects (dictionaries,
    // xrecords) gives too, so that the bytes are seldom moved as they grow:
    // a move copies all written so far and touches twice the memory. Room
    // not written is never touched, so a generous estimate costs address
    // space, not memory.
    const std::size_t objects = std::min<std::size_t>(document.objects.size(), std::size_t{1} << 24);
    std::vector<std::uint8_t> out;
    out.reserve(32768 + std::min<std::size_t>(entities, std::size_t{1} << 24) * 512 + objects * 256);
    DxfSink sink(out, DxfSink::InPlace{});
    if (auto r = write_into(sink, *this, *requested); !r)
        return std::unexpected(r.error());
    (void)sink.flush();  // never fails for a byte list
    return out;
}

DxfResult<support::file::PartialFile> DxfWriter::write_to_partial(std::string_view path) const {
    if (path.find('\0') != std::string_view::npos)
        return std::unexpected(DxfError::io(support::file::IoError{support::file::IoError::Kind::Io, EINVAL,
                                                                   "path contains a NUL byte"}));
    auto requested = refusals(*this);
    if (!requested) return std::unexpected(requested.error());
    // The sink gathers the file's many small pieces into stretches of
    // 16 KiB and more, which the file writer passes straight on: only the
    // last, short stretch can go through its own buffer. A small buffer
    // then makes no more system calls than a large one, which, made
    // zeroed, would count in full in the program's memory.
    constexpr std::size_t kBuffer = std::size_t{4} << 10;
    auto file = support::file::PartialFile::create(std::filesystem::path(std::string(path)), kBuffer);
    if (!file) return std::unexpected(DxfError::io(std::move(file.error())));
    DxfSink sink(file->writer());
    // On failure the partial file is removed.
    if (auto r = write_into(sink, *this, *requested); !r) return std::unexpected(std::move(r.error()));
    if (auto r = sink.flush(); !r) return std::unexpected(std::move(r.error()));
    return std::move(*file);
}

DxfResult<void> DxfWriter::write_to_file(std::string_view path) const {
    auto file = write_to_partial(path);
    if (!file) return std::unexpected(std::move(file.error()));
    if (auto r = file->commit(); !r) return std::unexpected(DxfError::io(std::move(r.error())));
    return {};
}

}  // namespace plotwerk::io::dxf::writer
