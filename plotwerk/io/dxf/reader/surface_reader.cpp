// EXTRUDEDSURFACE, LOFTEDSURFACE, REVOLVEDSURFACE, SWEPTSURFACE,
// PLANESURFACE, NURBSURFACE and SURFACE. Each record holds the modeler
// data, the isoline counts and the kind's own groups, among them the
// curves the surface was made from: as SAT text (a 70 group after the
// identifier) or as a DWG body (a bit size and 310 groups).

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "plotwerk/io/dxf/entity_groups.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/surface_readers.hpp"
#include "plotwerk/entities/embedded_records.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

constexpr std::string_view kLoftReferences = "VORMALEX_LOFT_REFERENCES";

std::int32_t long_or_zero(const DxfCodePair& p) { return p.as_i32().value_or(0); }
std::int32_t size_or_zero(const DxfCodePair& p) { return std::max(p.as_i32().value_or(0), 0); }
// A flag of the boolean groups: a value that did not parse clears it.
bool boolean_or_false(const DxfCodePair& p) { return p.as_bool().value_or(false); }

// The SAT text of a curve inside a surface record, by the rule of the
// other embedded texts: a 1 group starts a line, a 3 group continues it,
// and a line feed stands between lines. A line's groups are joined as the
// file holds them and decoded once, so a character split between two of
// them comes back whole. The stream keeps the bytes of its texts from open
// on (the group that opens the text) until the text is finished.
class EmbeddedSat {
public:
    explicit EmbeddedSat(DxfStreamReader& stream) : stream_(&stream) {}

    void open() {
        if (!line_) line_ = std::make_unique<JoinedText>(*stream_);
    }
    // Adds the 1 or 3 pair just read (every reader opens the text on the
    // group before its first line).
    void add(const DxfCodePair& p) {
        open();
        if (p.code == 1) {
            end_line();
            if (!text_.empty()) text_ += '\n';
        }
        line_->add(p);
    }
    // The text, its last line ended; the stream no longer keeps bytes for it.
    const std::string& finish() {
        end_line();
        line_.reset();
        return text_;
    }

private:
    void end_line() {
        if (line_) text_ += line_->take();
    }

    DxfStreamReader* stream_;
    std::unique_ptr<JoinedText> line_;  // the line being read, while the text is open
    std::string text_;                  // the lines before it
};

// Modeler data held in the ACIS form: its SAT text under its identifier,
// which goes back out with it.
EmbeddedEntity acis_form(const std::string& sat, std::int32_t id) {
    Solid3D s = Solid3D::make();
    s.acis_data.sat = AcisData::strip_sat_terminator(AcisData::decode_sat_impl(sat));
    s.acis_kind = static_cast<std::uint32_t>(id);
    return std::make_shared<const EntityType>(std::move(s));
}

// A DWG body in the layout that goes with the drawing's version; nothing
// for a body the codec keeps only as its bits, which the model cannot hold.
EmbeddedEntity decoded_body(std::int32_t id, std::int32_t bits, std::vector<std::uint8_t> bytes, DxfVersion v) {
    if (id == 0 || bits <= 0) return nullptr;
    auto e = embedded_records::decode(static_cast<std::uint32_t>(id), static_cast<std::uint64_t>(bits),
                                      std::move(bytes), v);
    return e ? e->entity : nullptr;
}

// One curve kept inside the record: its identifier, its bit size and
// bytes, or its SAT text (sat holds it once finish_sat is called).
struct Embedded {
    enum class State : std::uint8_t { None, Identifier, Size, Sat };
    explicit Embedded(DxfStreamReader& stream) : sat_text(stream) {}

    State state = State::None;
    std::int32_t id = 0, bits = 0;
    std::vector<std::uint8_t> bytes;
    EmbeddedSat sat_text;
    std::string sat;

    void finish_sat() { sat = sat_text.finish(); }
    EmbeddedEntity build(DxfVersion v) {
        finish_sat();
        if (!sat.empty()) return acis_form(sat, id);
        return decoded_body(id, bits, std::move(bytes), v);
    }
};

// The profile groups of the extruded and revolved surfaces; false for a
// pair that is not one of them.
bool take_profile(Embedded& e, const DxfCodePair& p) {
    using S = Embedded::State;
    switch (p.code) {
        case 90:
            if (e.state == S::None) {
                e.id = long_or_zero(p);
                e.state = S::Identifier;
            } else {
                e.bits = size_or_zero(p);
                e.state = S::Size;
            }
            return true;
        case 70:
            if (e.state != S::Identifier) return false;
            e.state = S::Sat;
            e.sat_text.open();
            return true;
        case 1:
        case 3:
            if (e.state != S::Sat) return false;
            e.sat_text.add(p);
            return true;
        case 310: append_hex_bytes(e.bytes, trim_white_space(p.value)); return true;
        default: return false;
    }
}

// The sixteen values of a matrix group in file order, column by column.
struct MatrixGroup {
    std::array<double, 16> values{};
    std::size_t count = 0;
    void take(const DxfCodePair& p) {
        if (count < values.size()) values[count++] = real_or_zero(p);
    }
    void apply(Matrix16& m) const {
        for (std::size_t k = 0; k < count; ++k) m[4 * (k % 4) + k / 4] = values[k];
    }
};

// How a kind reads the flags and 16-bit integers of its group table: a
// flag as a boolean or as a nonzero integer, an integer as 16 bits or as
// 32 bits brought into range.
struct GroupRules {
    bool flag_as_boolean = true;
    bool short_from_long = false;
};

// The reading side of a surface group table (entity_groups.hpp). A real
// that does not parse takes the fallback record's value; a matrix takes
// its values column by column as they come, at most sixteen; a point is
// resolved by finish, from its x and y when they came and else from the
// fallback record.
template <typename R, const auto& kTable>
class GroupTake {
public:
    explicit GroupTake(const R& fallback, GroupRules rules = {}) : fallback_(&fallback), rules_(rules) {}

    bool take(R& r, const DxfCodePair& p) {
        bool taken = false;
        std::size_t i = 0;
        group_table::for_each_field(kTable, [&](const auto& g) {
            Pending& pending = pending_[i++];
            if (taken || !carries(r.*g.member, g.code, p.code)) return;
            store(r.*g.member, pending, p, g.code, fallback_->*g.member);
            taken = true;
        });
        return taken;
    }
    void finish(R& r) const {
        std::size_t i = 0;
        group_table::for_each_field(kTable, [&](const auto& g) {
            const Pending& pending = pending_[i++];
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(r.*g.member)>, Vector3>)
                r.*g.member = pending.point().value_or(fallback_->*g.member);
        });
    }

private:
    struct Pending {
        std::optional<double> x, y, z;
        std::size_t count = 0;
        std::optional<Vector3> point() const {
            if (!x || !y) return std::nullopt;
            return Vector3{*x, *y, z.value_or(0.0)};
        }
    };

    template <typename T>
    static bool carries(const T&, std::int32_t group, std::int32_t code) {
        if constexpr (std::is_same_v<T, Vector3>)
            return code == group || code == group + 10 || code == group + 20;
        else
            return code == group;
    }
    static void store(double& v, Pending&, const DxfCodePair& p, std::int32_t, double fallback) {
        v = p.as_double().value_or(fallback);
    }
    void store(bool& v, Pending&, const DxfCodePair& p, std::int32_t, bool) const {
        v = rules_.flag_as_boolean ? boolean_or_false(p) : set_or_nonzero(p);
    }
    void store(std::int16_t& v, Pending&, const DxfCodePair& p, std::int32_t, std::int16_t) const {
        v = rules_.short_from_long ? support::saturating_cast<std::int16_t>(long_or_zero(p))
                                   : short_or_zero(p);
    }
    static void store(Matrix16& m, Pending& pending, const DxfCodePair& p, std::int32_t, const Matrix16&) {
        if (pending.count >= 16) return;
        const std::size_t k = pending.count++;
        m[4 * (k % 4) + k / 4] = real_or_zero(p);
    }
    static void store(Vector3&, Pending& pending, const DxfCodePair& p, std::int32_t group, const Vector3&) {
        if (auto v = p.as_double())
            (p.code == group ? pending.x : p.code == group + 10 ? pending.y : pending.z) = *v;
    }

    const R* fallback_;
    GroupRules rules_;
    std::array<Pending, std::tuple_size_v<std::remove_cvref_t<decltype(kTable)>>> pending_{};
};

const SweepOptions kSweepDefaults{};

// The sweep options the extruded and swept surfaces share.
struct SweepGroups {
    GroupTake<SweepOptions, entity_groups::kSweepOptions> groups{kSweepDefaults};

    bool take(SweepOptions& o, const DxfCodePair& p) { return groups.take(o, p); }
    void finish(SweepOptions& o) const { groups.finish(o); }
};

struct ExtrudedReader {
    explicit ExtrudedReader(DxfStreamReader& stream) : profile(stream) {}

    Embedded profile;
    PointBuilder sweep_vector{10};
    MatrixGroup transform;
    SweepGroups sweep;

    bool take(ExtrudedSurfaceData& d, const DxfCodePair& p) {
        if (take_profile(profile, p) || sweep_vector.take(p)) return true;
        if (p.code == 40) {
            transform.take(p);
            return true;
        }
        return sweep.take(d.sweep, p);
    }
    void finish(ExtrudedSurfaceData& d, DxfVersion v) {
        d.profile = profile.build(v);
        d.sweep_vector = sweep_vector.get().value_or(Vector3{});
        transform.apply(d.extrusion_transform);
        sweep.finish(d.sweep);
    }
};

// A missing axis is the z axis.
const RevolvedSurfaceData kRevolvedDefaults = [] {
    RevolvedSurfaceData d;
    d.axis_vector = {0, 0, 1};
    return d;
}();

struct RevolvedReader {
    explicit RevolvedReader(DxfStreamReader& stream) : profile(stream) {}

    Embedded profile;
    GroupTake<RevolvedSurfaceData, entity_groups::kRevolved> groups{kRevolvedDefaults};

    bool take(RevolvedSurfaceData& d, const DxfCodePair& p) { return take_profile(profile, p) || groups.take(d, p); }
    void finish(RevolvedSurfaceData& d, DxfVersion v) {
        // Without a body the two numbers stay as the file gave them, so
        // that they are written back.
        profile.finish_sat();
        if (!profile.sat.empty() || !profile.bytes.empty()) {
            d.profile = profile.build(v);
        } else {
            d.profile_id1 = profile.id;
            d.profile_id2 = profile.bits;
        }
        groups.finish(d);
    }
};

// The sweep curve comes first: one to three leading 90 groups (an
// optional leading value, the identifier, the bit size) and its bytes or
// SAT text; the path follows from its 91 group on.
struct SweptReader {
    enum class State : std::uint8_t { Start, SweepData, PathIdentifier, PathData, SweepSat, PathSat };
    explicit SweptReader(DxfStreamReader& stream) : sweep_curve(stream), path(stream) {}

    State state = State::Start;
    std::array<std::int32_t, 3> leading{};
    std::size_t leading_count = 0;
    Embedded sweep_curve, path;
    MatrixGroup sweep_transform, path_transform;
    SweepGroups sweep;

    // The leading 90 values as identifier and size of the sweep curve.
    void settle(SweptSurfaceData& d) {
        switch (leading_count) {
            case 1: sweep_curve.id = leading[0]; break;
            case 2:
                sweep_curve.id = leading[0];
                sweep_curve.bits = std::max(leading[1], 0);
                break;
            case 3:
                d.leading_value = leading[0];
                sweep_curve.id = leading[1];
                sweep_curve.bits = std::max(leading[2], 0);
                break;
            default: break;
        }
        leading_count = 0;
    }

    bool take(SweptSurfaceData& d, const DxfCodePair& p) {
        switch (p.code) {
            case 90:
                if (state == State::Start && leading_count < leading.size()) {
                    leading[leading_count++] = long_or_zero(p);
                } else if (state == State::SweepData) {
                    path.id = long_or_zero(p);
                    state = State::PathIdentifier;
                } else {
                    path.bits = size_or_zero(p);
                    state = State::PathData;
                }
                return true;
            case 91:
                if (state == State::Start) settle(d);
                path.id = long_or_zero(p);
                state = State::PathIdentifier;
                return true;
            case 310:
                if (state == State::Start) {
                    settle(d);
                    state = State::SweepData;
                }
                append_hex_bytes(state == State::SweepData ? sweep_curve.bytes : path.bytes, trim_white_space(p.value));
                return true;
            case 70:
                if (state == State::Start && leading_count > 0) {
                    sweep_curve.id = leading[leading_count - 1];
                    if (leading_count > 1) d.leading_value = leading[0];
                    leading_count = 0;
                    state = State::SweepSat;
                    sweep_curve.sat_text.open();
                    return true;
                }
                if (state == State::PathIdentifier) {
                    state = State::PathSat;
                    path.sat_text.open();
                    return true;
                }
                return sweep.take(d.sweep, p);
            case 1:
            case 3:
                if (state == State::SweepSat) sweep_curve.sat_text.add(p);
                else if (state == State::PathSat) path.sat_text.add(p);
                else return false;
                return true;
            case 40: sweep_transform.take(p); return true;
            case 41: path_transform.take(p); return true;
            default: return sweep.take(d.sweep, p);
        }
    }
    void finish(SweptSurfaceData& d, DxfVersion v) {
        if (state == State::Start) settle(d);
        d.profile = sweep_curve.build(v);
        d.path_profile = path.build(v);
        sweep_transform.apply(d.sweep_entity_transform);
        path_transform.apply(d.path_entity_transform);
        sweep.finish(d.sweep);
    }
};

// Cross sections (90), guides (91) and the path (92), each opened by its
// identifier group; the options follow the plane-normal lofting type (70).
const LoftOptions kLoftDefaults{};

struct LoftedReader {
    struct Entry {
        std::int32_t code = 0;
        Embedded curve;
    };
    explicit LoftedReader(DxfStreamReader& stream) : stream_(&stream) {}

    DxfStreamReader* stream_;
    std::vector<Entry> entries;
    bool entry_open = false, text_mode = false, after_lofting_type = false;
    MatrixGroup transform;
    // The lofting type comes as a 32-bit value.
    GroupTake<LoftOptions, entity_groups::kLoftOptions> options{kLoftDefaults,
                                                                {.flag_as_boolean = false, .short_from_long = true}};

    bool take(LoftedSurfaceData& d, const DxfCodePair& p) {
        LoftOptions& o = d.options;
        switch (p.code) {
            case 40: transform.take(p); return true;
            case 90:
                if (entry_open) {
                    entries.back().curve.bits = size_or_zero(p);
                    entry_open = false;
                    return true;
                }
                [[fallthrough]];
            case 91:
            case 92:
                if (after_lofting_type) return false;
                // No group reaches the entry before: its text ends.
                if (!entries.empty()) entries.back().curve.finish_sat();
                entries.push_back(Entry{p.code, Embedded{*stream_}});
                entries.back().curve.id = long_or_zero(p);
                entry_open = true;
                text_mode = false;
                return true;
            case 70:
                if (entry_open) {
                    text_mode = true;
                    entry_open = false;
                    entries.back().curve.sat_text.open();
                } else {
                    options.take(o, p);
                    after_lofting_type = true;
                    text_mode = false;
                }
                return true;
            case 1:
            case 3:
                if (!text_mode || entries.empty()) return false;
                entries.back().curve.sat_text.add(p);
                return true;
            case 310:
                if (!after_lofting_type) {
                    if (!entries.empty()) append_hex_bytes(entries.back().curve.bytes, trim_white_space(p.value));
                } else if (auto h = p.as_handle()) {
                    (d.path_handle.is_null() ? d.cross_section_handles : d.guide_handles).push_back(*h);
                }
                return true;
            case 350:
                if (auto h = p.as_handle()) d.path_handle = *h;
                return true;
            default: return options.take(o, p);
        }
    }

    void finish(LoftedSurfaceData& d, const EntityCommon& common, DxfVersion v) {
        transform.apply(d.loft_transform);
        for (Entry& e : entries) {
            e.curve.finish_sat();
            // Bytes short of the bit size leave the entry out.
            if (e.curve.sat.empty() &&
                e.curve.bytes.size() < (static_cast<std::uint64_t>(std::max(e.curve.bits, 0)) + 7) / 8)
                continue;
            EmbeddedEntity entity = e.curve.build(v);
            if (!entity) continue;
            if (e.code == 90) d.cross_sections.push_back(std::move(entity));
            else if (e.code == 91) d.guides.push_back(std::move(entity));
            else d.path = std::move(entity);
        }
        take_loft_references(d, common);
    }

    // The handles this library writes in its own extended data: a 1070 of
    // 1, the counts of cross sections and guides and a path flag (1071),
    // then exactly that many handles. Anything else changes nothing.
    static void take_loft_references(LoftedSurfaceData& d, const EntityCommon& common) {
        const ExtendedDataRecord* rec = common.extended_data().get_record(kLoftReferences);
        if (!rec || rec->values.size() < 4) return;
        const std::vector<XDataValue>& v = rec->values;
        auto integer = [&](std::size_t i, XDataValue::Kind kind) -> std::optional<std::int64_t> {
            if (v[i].kind() != kind) return std::nullopt;
            return v[i].as_integer();
        };
        const auto version = integer(0, XDataValue::Kind::Integer16);
        const auto sections = integer(1, XDataValue::Kind::Integer32);
        const auto guides = integer(2, XDataValue::Kind::Integer32);
        const auto path = integer(3, XDataValue::Kind::Integer32);
        if (version != 1 || !sections || *sections < 0 || !guides || *guides < 0 || !path || (*path != 0 && *path != 1))
            return;
        if (static_cast<std::uint64_t>(v.size() - 4) != static_cast<std::uint64_t>(*sections + *guides + *path)) return;
        std::vector<Handle> handles;
        for (std::size_t i = 4; i < v.size(); ++i) {
            if (v[i].kind() != XDataValue::Kind::DatabaseHandle) return;
            handles.push_back(v[i].as_handle().value_or(Handle{}));
        }
        const auto n_sections = static_cast<std::size_t>(*sections), n_guides = static_cast<std::size_t>(*guides);
        d.cross_section_handles.assign(handles.begin(), handles.begin() + static_cast<std::ptrdiff_t>(n_sections));
        d.guide_handles.assign(handles.begin() + static_cast<std::ptrdiff_t>(n_sections),
                               handles.begin() + static_cast<std::ptrdiff_t>(n_sections + n_guides));
        d.path_handle = *path == 1 ? handles.back() : Handle{};
    }
};

const NurbsSurfaceData kNurbsDefaults{};

struct NurbsReader {
    GroupTake<NurbsSurfaceData, entity_groups::kNurbs> groups{kNurbsDefaults, {.flag_as_boolean = false}};

    bool take(NurbsSurfaceData& d, const DxfCodePair& p) { return groups.take(d, p); }
    void finish(NurbsSurfaceData& d, DxfVersion) const { groups.finish(d); }
};

// The plane surface's one value (90), written back as it came.
struct PlaneReader {
    std::optional<std::int32_t> value;
    bool take(std::monostate&, const DxfCodePair& p) {
        if (p.code != 90) return false;
        value = long_or_zero(p);
        return true;
    }
    void finish(std::monostate&, DxfVersion) const {}
};

struct GenericReader {
    bool take(std::monostate&, const DxfCodePair&) const { return false; }
    void finish(std::monostate&, DxfVersion) const {}
};

template <typename Data, typename KindReader>
DxfResult<Surface> read_surface_of(SectionReader& section, Surface start, KindReader kind, DxfVersion version) {
    std::string marker;
    ModelerSatText sat(section.stream);
    std::int16_t modeler_format = 1;
    auto s = read_record(section, std::move(start), [&](Surface& e, const DxfCodePair& p) {
        if (p.code == 100) {
            marker = p.value;
            return true;
        }
        if (marker == "AcDbEntity") return false;
        if (marker == "AcDbSurface") {
            if (p.code != 71 && p.code != 72) return false;
            (p.code == 71 ? e.u_isolines : e.v_isolines) = static_cast<std::uint16_t>(short_or_zero(p));
            return true;
        }
        if (marker == "AcDbModelerGeometry") {
            if (p.code == 1 || p.code == 3) sat.add(p);
            else if (p.code == 70) modeler_format = p.as_i16().value_or(1);
            else return false;
            return true;
        }
        return kind.take(std::get<Data>(e.surface_data), p);
    });
    if (!s) return s;
    s->acis_data.sat = sat.finish(modeler_format);
    s->acis_data.modeler_version = modeler_format == 2 ? 2 : 1;
    Data& d = std::get<Data>(s->surface_data);
    if constexpr (std::is_same_v<Data, LoftedSurfaceData>) kind.finish(d, s->common, version);
    else kind.finish(d, version);
    if constexpr (std::is_same_v<KindReader, PlaneReader>) s->plane_value = kind.value;
    return s;
}

}  // namespace

void ModelerSatText::add(const DxfCodePair& p) {
    if (p.code == 1) end_line();
    line_.add(p);
}

void ModelerSatText::end_line() {
    if (!line_.any()) return;
    sat_ += line_.take();
    sat_ += '\n';
}

std::string ModelerSatText::finish(std::int16_t modeler_format) {
    end_line();
    std::string sat = std::exchange(sat_, {});
    // A record without a model still carries one empty 1 group: empty
    // lines alone are no model.
    if (sat.find_first_not_of('\n') == std::string::npos) return {};
    if (modeler_format == 1) sat = AcisData::decode_sat_impl(sat);
    return AcisData::strip_sat_terminator(sat);
}

DxfResult<Surface> read_surface_entity(SectionReader& section, std::string_view type_name, DxfVersion version) {
    const SurfaceKind kind = surface_kind_from_dxf_name(type_name);
    Surface start = Surface::make(kind);
    switch (kind) {
        case SurfaceKind::Extruded:
            return read_surface_of<ExtrudedSurfaceData>(section, std::move(start),
                                                        ExtrudedReader{section.stream}, version);
        case SurfaceKind::Lofted:
            return read_surface_of<LoftedSurfaceData>(section, std::move(start), LoftedReader{section.stream},
                                                      version);
        case SurfaceKind::Revolved:
            return read_surface_of<RevolvedSurfaceData>(section, std::move(start),
                                                        RevolvedReader{section.stream}, version);
        case SurfaceKind::Swept:
            return read_surface_of<SweptSurfaceData>(section, std::move(start), SweptReader{section.stream},
                                                     version);
        case SurfaceKind::Nurbs:
            return read_surface_of<NurbsSurfaceData>(section, std::move(start), NurbsReader{}, version);
        case SurfaceKind::Plane:
            return read_surface_of<std::monostate>(section, std::move(start), PlaneReader{}, version);
        case SurfaceKind::Generic: break;
    }
    return read_surface_of<std::monostate>(section, std::move(start), GenericReader{}, version);
}

}  // namespace plotwerk::io::dxf::reader
