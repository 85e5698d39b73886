// The entity dispatcher and the encoders of the simple entity kinds.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/architecture.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/extended.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_walks.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

#include <array>
#include <utility>

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace ent = object_reader::entities;
namespace ek = entity_kinds;

namespace {

// A kind of the table: its common data under its code, then its body.
using KindWriter = void (*)(DwgObjectWriter&, const EntityType&);
template <typename T>
void write_kind(DwgObjectWriter& w, const EntityType& e) {
    using K = ek::Kind<T>;
    w.write_common_entity_data(K::code, e.common());
    entity_walk::write_walked(w.merged, K::body(*e.get_if<T>()), w.version, w.dxf_version);
}

// The writer of each kind of the table by the entity's tag, null for the
// other kinds: one lookup instead of a test of each kind in turn.
template <typename... T>
constexpr std::array<KindWriter, kEntityKindCount> walked_writers(ek::Kinds<T...>) {
    std::array<KindWriter, kEntityKindCount> out{};
    ((out[plotwerk::detail::record_index<T, EntityVariant>()] = &write_kind<T>), ...);
    return out;
}
constexpr auto kWalkedWriters = walked_writers(ek::kWalked);

}  // namespace

bool DwgObjectWriter::has_entity_encoder(const EntityType& e) {
    return kWalkedWriters[e.tag()] != nullptr || e.get_if<Solid>() || e.get_if<Seqend>() || e.get_if<RasterImage>() || e.get_if<Wipeout>() || e.get_if<Underlay>() ||
           e.get_if<Ole2Frame>() || e.get_if<Viewport>() || e.get_if<SectionSymbol>() || e.get_if<ViewBorder>() ||
           e.get_if<MultiLeader>() || has_extra_entity_encoder(e) ||
           (e.get_if<ExtendedEntity>() && has_extended_entity_encoder(*e.get_if<ExtendedEntity>()));
}

DxfResult<void> DwgObjectWriter::write_entity(const EntityType& entity) {
    if (written_handles.contains(entity.handle())) return {};
    // The record's notes name its kind from the entity itself (an insert
    // writes its attributes in between).
    struct InWriting {
        const EntityType*& slot;
        const EntityType* before;
        ~InWriting() { slot = before; }
    } in_writing{entity_in_writing_, std::exchange(entity_in_writing_, &entity)};
    // An architectural body goes behind the entity's current common data.
    if (const auto arch = architecture_entity_record(entity);
        arch && arch->record && source_version_matches(arch->record->version)) {
        write_architecture_entity(*this, entity.common(), *arch);
        return {};
    }
    if (const auto raw = reusable_raw_record(entity)) {
        register_raw_object(entity.handle(), raw->bytes, raw->handle_stream_bits);
        return {};
    }
    if (const KindWriter walked = kWalkedWriters[entity.tag()]) {
        walked(*this, entity);
        return register_object(entity.handle());
    }
    if (entity.get_if<UnknownEntity>()) return {};
    if (auto written = write_extra_entity(*this, entity)) return *written;
    if (const ExtendedEntity* x = entity.get_if<ExtendedEntity>()) {
        // One that cannot be encoded fails the file rather than leaving its
        // handle without a record.
        auto written = write_extended_entity(*this, *x);
        if (!written && !error_) error_ = written.error();
        return written;
    }
    const EntityCommon& c = entity.common();
    auto start = [&](std::int16_t type) { write_common_entity_data(type, c); };
    if (const Solid* s = entity.get_if<Solid>()) {
        start(s->is_trace ? tc::kTrace : tc::kSolid);
        ent::SolidData d{{}, s->thickness, s->first_corner.z, p3(s->normal)};
        const Vector3* corners[] = {&s->first_corner, &s->second_corner, &s->third_corner, &s->fourth_corner};
        for (std::size_t i = 0; i < 4; ++i) d.corners[i] = {corners[i]->x, corners[i]->y};
        entity_walk::write_walked(merged, d, version, dxf_version);
    } else if (entity.get_if<Seqend>()) {
        start(tc::kSeqend);
    } else if (const RasterImage* im = entity.get_if<RasterImage>()) {
        write_raster_image(*im);
    } else if (const Wipeout* w = entity.get_if<Wipeout>()) {
        write_wipeout(*w);
    } else if (const Underlay* u = entity.get_if<Underlay>()) {
        write_underlay(*u);
    } else if (const Ole2Frame* ole = entity.get_if<Ole2Frame>()) {
        write_ole2frame(*ole);
    } else if (const Viewport* vp = entity.get_if<Viewport>()) {
        write_viewport_entity(*vp);
    } else if (const SectionSymbol* ss = entity.get_if<SectionSymbol>()) {
        write_section_symbol(*ss);
    } else if (const ViewBorder* vb = entity.get_if<ViewBorder>()) {
        write_view_border(*vb);
    } else if (const MultiLeader* ml = entity.get_if<MultiLeader>()) {
        write_multileader(*ml);
    } else {
        return {};
    }
    return register_object(entity.handle());
}

}  // namespace plotwerk::io::dwg
