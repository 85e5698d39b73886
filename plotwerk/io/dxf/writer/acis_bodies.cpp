/*
 * Turns ACIS models, held as SAT text or SAB bytes, into the groups of a DXF record.
 * write_modeler_body finds the kind of entity, writes its head and then chooses by DXF version:
 * either the text goes into the record through write_acis_data, or the bytes from
 * sab_for_data_store are queued under the entity's handle and the record holds a nil GUID. Text is
 * wrapped first, then encoded where needed, and last split into groups.
 */
#include "plotwerk/io/dxf/writer/acis_bodies.hpp"

#include <charconv>

#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

constexpr std::string_view kNilGuid = "{00000000-0000-0000-0000-000000000000}";
constexpr std::size_t kMaxGroupBytes = 2049;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The longest prefix of at most n bytes that ends on a UTF-8 character
// boundary (at least one byte, so that the cut always moves on).
std::size_t utf8_cut(std::string_view s, std::size_t n) {
    if (s.size() <= n) return s.size();
    // s[cut] is the first byte after the cut, so a continuation byte there means a character would
    // be split. With n = 2049 and a two-byte character at 2048 and 2049, the cut moves back to
    // 2048.
    std::size_t cut = n;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    // Only continuation bytes were found, so the cut stays at n; returning 0 would keep the
    // caller's loop from ending.
    return cut == 0 ? n : cut;
}

}  // namespace

// f is where the current piece starts, s the last blank seen and i the scan position. The pieces
// are views into the line, so its buffer must outlive them. An empty line gives one empty piece.
std::vector<std::string_view> wrap_sat_line(std::string_view line) {
    std::vector<std::string_view> pieces;
    std::size_t f = 0, s = 0, i = 0;
    bool blank = false;
    while (i < line.size()) {
        if (line[i] == '@' && (i == 0 || line[i - 1] == ' ')) {
            std::size_t d = i + 1;
            while (d < line.size() && is_digit(line[d])) ++d;
            std::uint64_t n = 0;
            if (std::from_chars(line.data() + i + 1, line.data() + d, n).ec != std::errc()) n = 0;
            const std::uint64_t digits = d - i - 1;
            // Jumps over '@', the digits, one blank and n bytes. For "@5 hello x" at i = 0 this
            // gives 0 + 1 + 5 + 2 = 8, the blank after the string, which may again serve as a cut.
            const std::uint64_t next = i + digits + n + 2;
            // A count beyond the line, or a string that reaches its end, stops the scan and leaves
            // the rest in the last piece. Testing n first also catches counts so large that next
            // wraps around.
            if (n > line.size() || next >= line.size()) break;
            i = static_cast<std::size_t>(next);
            continue;
        }
        if (line[i] == ' ') {
            s = i;
            blank = true;
        }
        // Cuts at the last blank, which opens the next piece so that joining loses nothing. With
        // blanks at 230 and 250 the first piece is bytes 0 to 229. Without a blank since the last
        // cut, the piece grows past 240.
        if (i - f >= 240 && blank && s > f) {
            pieces.push_back(line.substr(f, s - f));
            f = s;
            blank = false;
        }
        ++i;
    }
    pieces.push_back(line.substr(f));
    return pieces;
}

// SAT text wins over SAB when both are present. SAB that cannot be read leaves the text empty,
// which is written as a single empty group 1.
DxfResult<void> write_acis_data(DxfStreamWriter& w, const AcisData& data) {
    std::string text;
    bool from_sab = false;
    if (!data.sat.empty()) {
        text = data.sat;
    } else if (!data.sab.empty()) {
        if (auto read = acis::SabReader::read_with_consumed(data.sab)) {
            text = acis::SatWriter::write(read->document);
            from_sab = true;
        }
    }
    if (text.empty()) return w.write_string(1, "");
    text = AcisData::strip_sat_terminator(text);
    text += "End-of-ACIS-data\n";

    auto lines = [](std::string_view t, auto&& each) {
        std::size_t pos = 0;
        while (pos < t.size()) {
            std::size_t nl = t.find('\n', pos);
            if (nl == std::string_view::npos) nl = t.size();
            std::string_view line = t.substr(pos, nl - pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            each(line);
            pos = nl + 1;
        }
    };
    bool long_line = false;
    // One line of 256 bytes or more sends the whole text through wrapping, so a line of 250 bytes
    // is then cut too, if it has a usable blank.
    lines(text, [&](std::string_view l) { long_line = long_line || l.size() >= 256; });
    if (long_line) {
        std::string wrapped;
        wrapped.reserve(text.size() + text.size() / 200);
        lines(text, [&](std::string_view l) {
            for (std::string_view piece : wrap_sat_line(l)) {
                wrapped += piece;
                wrapped += '\n';
            }
        });
        text = std::move(wrapped);
    }
    // Encoding has to follow wrapping, which looks for plain blanks and '@' marks.
    if (data.modeler_version == 1 || from_sab) text = AcisData::encode_sat_impl(text);
    DxfResult<void> status{};
    lines(text, [&](std::string_view l) {
        if (!status) return;
        std::int32_t code = 1;
        // The body runs at least once so that an empty line still gets its group 1. A line of 5000
        // ASCII bytes becomes 2049 in group 1, then 2049 and 902 in group 3.
        do {
            const std::size_t cut = utf8_cut(l, kMaxGroupBytes);
            status = w.write_string(code, l.substr(0, cut));
            l.remove_prefix(cut);
            code = 3;
        } while (status && !l.empty());
    });
    return status;
}

std::optional<std::vector<std::uint8_t>> sab_for_data_store(const AcisData& data) {
    if (data.is_binary && !data.sab.empty()) return data.sab_for_save();
    if (data.sat.empty()) return std::nullopt;
    auto doc = acis::SatParser::parse(data.sat);
    if (!doc) return std::nullopt;
    doc->strip_for_sab();
    auto sab = acis::SabWriter::write(*doc);
    if (!sab) return std::nullopt;
    return std::move(*sab);
}

std::optional<DxfResult<void>> write_modeler_body(SectionWriter& s, const EntityType& entity, Handle owner) {
    const ModelerGeometry* geometry = nullptr;
    const Surface* surface = nullptr;
    std::string_view name;
    if (const Solid3D* v = entity.get_if<Solid3D>()) geometry = v, name = "3DSOLID";
    else if (const Region* r = entity.get_if<Region>()) geometry = r, name = "REGION";
    else if (const Body* b = entity.get_if<Body>()) geometry = b, name = "BODY";
    else if ((surface = entity.get_if<Surface>())) {
        name = surface_kind_dxf_name(surface->kind);
    } else {
        return std::nullopt;
    }
    // Exactly one of the two pointers is set here, since other entities have returned before
    // anything was written.
    const EntityCommon& common = geometry ? geometry->common : surface->common;
    const AcisData& acis = geometry ? geometry->acis_data : surface->acis_data;
    StickyWriter& w = s.write_entity_head(name, common, owner, "AcDbModelerGeometry");
    std::optional<std::vector<std::uint8_t>> sab;
    if (s.at_least(DxfVersion::AC1027)) sab = sab_for_data_store(acis);
    // A model that SAB cannot hold keeps its SAT form at any version.
    const bool keep_sat = s.at_least(DxfVersion::AC1027) && !sab && !acis.sat.empty() &&
                          acis::SatParser::parse(acis.sat).has_value();
    if (!s.at_least(DxfVersion::AC1027) || keep_sat) {
        w.write_i16(70, 1);
        write_acis_data(w, acis);
    } else {
        w.write_bool(290, false);
        w.write_string(2, kNilGuid);
        // The handle is the link between the record and its bytes: the ACDSDATA record repeats it
        // in group 320.
        if (sab) s.queue_sab_data(common.handle, std::move(*sab));
    }
    if (entity.get_if<Solid3D>() && s.at_least(DxfVersion::AC1021)) {
        w.write_string(100, "AcDb3dSolid");
        // geometry is set whenever the entity is a Solid3D. A solid without history gets a null
        // handle, so group 350 is present either way.
        w.write_handle(350, geometry->history_handle.value_or(Handle{}));
    }
    if (surface) {
        w.write_string(100, "AcDbSurface");
        w.write_i16(71, static_cast<std::int16_t>(surface->u_isolines));
        w.write_i16(72, static_cast<std::int16_t>(surface->v_isolines));
        write_surface_data(s, *surface);
    }
    return w.status();
}

}  // namespace plotwerk::io::dxf::writer
