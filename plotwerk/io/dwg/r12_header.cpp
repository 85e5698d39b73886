#include "plotwerk/io/dwg/r12_header.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dwg/r12_record.hpp"

namespace plotwerk::io::dwg {

namespace {

using r12::format_error;

constexpr std::array<std::size_t, 10> kLocatorOffsets = {44, 54, 64, 74, 84, 1007, 1280, 1298, 1314, 1695};
constexpr std::size_t kImageLength = 1725;

// The two-way cursor: each step reads a field into a variable or writes the
// variable into the field, at a fixed position.
class Codec {
public:
    Codec(std::vector<std::uint8_t> buffer, bool reading, LegacyEncoding encoding)
        : buf(std::move(buffer)), reading(reading), enc(std::move(encoding)) {}

    std::vector<std::uint8_t> buf;
    std::size_t pos = 0;
    bool reading;
    LegacyEncoding enc;
    std::optional<DxfError> failure;

    Codec& at(std::size_t p) {
        pos = p;
        return *this;
    }
    template <typename T>
    void raw(T& v) {
        if (reading) std::memcpy(&v, buf.data() + pos, sizeof(T));
        else std::memcpy(buf.data() + pos, &v, sizeof(T));
        pos += sizeof(T);
    }
    void i16(std::int16_t& v) { raw(v); }
    void i32(std::int32_t& v) { raw(v); }
    void u32(std::uint32_t& v) { raw(v); }
    void real(double& v) { raw(v); }
    void point2(Vector2& p) {
        real(p.x);
        real(p.y);
    }
    void point3(Vector3& p) {
        real(p.x);
        real(p.y);
        real(p.z);
    }
    void flag(bool& v) {
        std::int16_t w = v ? 1 : 0;
        i16(w);
        v = w != 0;
    }
    void flag(std::int16_t& v) {
        bool on = v != 0;
        flag(on);
        v = on ? 1 : 0;
    }
    void byte_flag(bool& v) {
        std::uint8_t b = v ? 1 : 0;
        raw(b);
        v = b != 0;
    }
    void byte(std::int16_t& v) {
        std::uint8_t b = static_cast<std::uint8_t>(v);
        raw(b);
        v = b;
    }
    void widened(std::int32_t& v) {
        std::int16_t w = static_cast<std::int16_t>(v);
        i16(w);
        v = w;
    }
    void color(Color& c) {
        std::int16_t n = static_cast<std::int16_t>(c.approximate_index());
        i16(n);
        if (reading) c = Color::from_index(n);
    }
    void date(double& v) {
        std::uint32_t day = 0, ms = 0;
        if (!reading) {
            const double d = std::floor(v);
            day = d <= 0 ? 0 : d >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(d);
            const double frac = std::round((v - std::trunc(v)) * 86400000.0);
            ms = !(frac > 0) ? 0 : frac >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(frac);
        }
        u32(day);
        u32(ms);
        if (reading) v = day + ms / 86400000.0;
    }
    void handle(Handle& h) {
        std::uint64_t v = h.value;
        if (reading) {
            v = 0;
            for (int i = 0; i < 8; ++i) v = (v << 8) | buf[pos + i];
            h = Handle(v);
        } else {
            for (int i = 0; i < 8; ++i) buf[pos + i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
        }
        pos += 8;
    }
    std::string read_bytes(std::size_t from, std::size_t n) const {
        std::size_t len = 0;
        while (len < n && buf[from + len] != 0) ++len;
        return std::string(reinterpret_cast<const char*>(buf.data() + from), len);
    }
    std::string decode(const std::string& bytes) const {
        return r12::decode_text(std::as_bytes(std::span(bytes.data(), bytes.size())), enc, true);
    }
    void text(std::string& s, std::size_t n) {
        if (reading) {
            s = decode(read_bytes(pos, n));
        } else if (!failure) {
            auto bytes = encode_legacy_string(s, enc);
            if (std::find(bytes.begin(), bytes.end(), 0) != bytes.end() || bytes.size() >= n) {
                failure = format_error(fmt::format(
                    "AC1009 header string at {:#x} must fit in {} encoded bytes without NUL (got {})", pos, n - 1,
                    bytes.size()));
            } else {
                std::fill_n(buf.begin() + static_cast<std::ptrdiff_t>(pos), n, 0);
                std::copy(bytes.begin(), bytes.end(), buf.begin() + static_cast<std::ptrdiff_t>(pos));
            }
        }
        pos += n;
    }
    void menu(std::string& s) {
        if (reading) {
            s = decode(read_bytes(404, 15) + read_bytes(508, 45));
            return;
        }
        if (failure) return;
        auto bytes = encode_legacy_string(s, enc);
        if (std::find(bytes.begin(), bytes.end(), 0) != bytes.end() || bytes.size() > 60) {
            failure = format_error(
                fmt::format("AC1009 MENU must fit in 60 encoded bytes without NUL (got {})", bytes.size()));
            return;
        }
        std::fill_n(buf.begin() + 404, 15, 0);
        std::fill_n(buf.begin() + 508, 45, 0);
        const std::size_t first = std::min<std::size_t>(bytes.size(), 15);
        std::copy_n(bytes.begin(), first, buf.begin() + 404);
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end(), buf.begin() + 508);
    }
    void locator(TableLocator& t) {
        raw(t.record_size);
        raw(t.record_count);
        raw(t.flags);
        raw(t.address);
    }
};

void code_variables(Codec& c, HeaderVariables& v, HeaderReferences& refs, std::uint16_t count) {
    c.at(94).point3(v.insbase);
    c.at(118).flag(v.plinegen);
    c.at(120).point3(v.extmin);
    c.point3(v.extmax);
    c.at(168).point2(v.limmin);
    c.point2(v.limmax);
    c.at(296).flag(v.orthomode);
    c.flag(v.regenmode);
    c.flag(v.fillmode);
    c.flag(v.qtextmode);
    c.i16(v.dragmode);
    c.at(306).real(v.ltscale);
    c.real(v.textsize);
    c.real(v.tracewid);
    c.at(330).i16(refs.layer);
    c.at(342).flag(v.psltscale);
    c.at(344).i16(v.treedepth);
    c.at(356).i16(v.lunits);
    c.i16(v.luprec);
    c.at(378).real(v.sketchinc);
    c.real(v.filletrad);
    c.at(394).i16(v.aunits);
    c.i16(v.auprec);
    c.at(398).i16(refs.text_style);
    c.at(400).widened(v.osmode);
    c.at(402).i16(v.attmode);
    c.menu(v.menu);
    c.at(419).real(v.dimscale);
    c.real(v.dimasz);
    c.real(v.dimexo);
    c.real(v.dimdli);
    c.real(v.dimexe);
    c.real(v.dimtp);
    c.real(v.dimtm);
    c.real(v.dimtxt);
    c.real(v.dimcen);
    c.real(v.dimtsz);
    c.at(499).byte_flag(v.dimtol);
    c.byte_flag(v.dimlim);
    c.byte_flag(v.dimtih);
    c.byte_flag(v.dimtoh);
    c.byte_flag(v.dimse1);
    c.byte_flag(v.dimse2);
    c.at(505).byte(v.dimtad);
    c.at(506).byte_flag(v.limcheck);
    c.at(553).real(v.elevation);
    c.real(v.thickness);
    c.at(739).flag(v.blipmode);
    c.at(741).byte(v.dimzin);
    c.at(742).real(v.dimrnd);
    c.real(v.dimdle);
    c.at(758).text(v.dimblk, 33);
    c.at(793).i16(v.coords);
    c.at(795).color(v.cecolor);
    c.at(797).i16(refs.linetype);
    c.at(799).date(v.tdcreate);
    c.date(v.tdupdate);
    c.date(v.tdindwg);
    c.date(v.tdusrtimer);
    c.at(831).flag(v.usrtimer);
    c.at(835).flag(v.skpoly);
    c.at(851).real(v.angbase);
    c.at(859).i16(v.angdir);
    c.at(861).i16(v.pdmode);
    c.at(863).real(v.pdsize);
    c.real(v.plinewid);
    c.at(879).i16(v.useri1);
    c.i16(v.useri2);
    c.i16(v.useri3);
    c.i16(v.useri4);
    c.i16(v.useri5);
    c.at(889).real(v.userr1);
    c.real(v.userr2);
    c.real(v.userr3);
    c.real(v.userr4);
    c.real(v.userr5);
    c.at(929).byte_flag(v.dimalt);
    c.at(930).byte(v.dimaltd);
    c.at(931).byte_flag(v.dimaso);
    c.byte_flag(v.dimsho);
    c.at(933).text(v.dimpost, 16);
    c.at(949).text(v.dimapost, 16);
    c.at(965).real(v.dimaltf);
    c.real(v.dimlfac);
    c.at(981).i16(v.splinesegs);
    c.at(983).flag(v.splframe);
    c.flag(v.attreq);
    c.flag(v.attdia);
    c.at(989).real(v.chamfera);
    c.real(v.chamferb);
    c.at(1005).flag(v.mirrtext);
    {
        std::uint16_t number = dwg_code_page_index(v.dwgcodepage);
        c.at(1017).raw(number);
        if (c.reading) v.dwgcodepage = std::string(dwg_code_page_name(number));
    }
    c.at(1019).point3(v.ucsorg);
    c.point3(v.ucsxdir);
    c.point3(v.ucsydir);
    c.at(1115).real(v.lenslength);
    c.real(v.viewtwist);
    c.at(1149).byte_flag(v.dimtofl);
    c.at(1150).text(v.dimblk1, 33);
    c.at(1183).text(v.dimblk2, 33);
    c.at(1216).byte_flag(v.dimsah);
    c.byte_flag(v.dimtix);
    c.byte_flag(v.dimsoxd);
    c.at(1219).real(v.dimtvp);
    {
        std::int16_t one = 1;
        c.at(1260).i16(one);
    }
    c.at(1262).handle(v.handle_seed);
    c.at(1270).i16(v.surfu);
    c.i16(v.surfv);
    c.i16(v.surftype);
    c.i16(v.surftab1);
    c.i16(v.surftab2);
    c.at(1292).i16(v.splinetype);
    c.at(1296).i16(refs.ucs);
    c.at(1308).flag(v.worldview);
    c.at(1329).color(v.dimclrd);
    c.color(v.dimclre);
    c.color(v.dimclrt);
    c.at(1335).i16(v.shadedge);
    c.i16(v.shadedif);
    c.at(1503).real(v.dimtfac);
    c.at(1511).point3(v.pucsorg);
    c.point3(v.pucsxdir);
    c.point3(v.pucsydir);
    c.at(1583).i16(refs.paper_ucs);
    c.at(1585).flag(v.tilemode);
    c.flag(v.plimcheck);
    c.at(1591).point3(v.pextmin);
    c.point3(v.pextmax);
    c.at(1639).point2(v.plimmin);
    c.point2(v.plimmax);
    c.at(1671).point3(v.pinsbase);
    c.at(1705).i16(v.maxactvp);
    c.at(1707).real(v.dimgap);
    c.at(1715).real(v.pelevation);
    if (count == 205) c.at(1723).flag(v.visretain);
}

void legacy_state(Codec& c, LegacyHeaderState& s) {
    c.at(200).point3(s.viewctr);
    c.at(224).real(s.viewsize);
    c.at(232).i16(s.snapmode);
    c.at(234).point2(s.snapunit);
    c.point2(s.snapbase);
    c.at(266).real(s.snapang);
    c.at(274).i16(s.snapstyle);
    c.i16(s.snapisopair);
    c.at(280).point2(s.gridunit);
    c.at(348).real(s.view_aspect);
    c.at(360).i16(s.axismode);
    c.at(362).point2(s.axisunit);
    c.at(569).point3(s.viewdir);
    c.at(791).i16(s.viewres);
    c.at(833).i16(s.fastzoom);
    c.at(1091).point3(s.target);
    c.at(1131).real(s.frontz);
    c.real(s.backz);
    c.at(1147).i16(s.viewmode);
    c.at(1290).i16(s.flatland);
    c.at(1294).i16(s.ucsicon);
    c.at(1341).i16(s.unitmode);
    c.at(1343).real(s.real1);
    c.real(s.real2);
    c.real(s.real3);
    c.real(s.real4);
    for (std::string* t : {&s.text1, &s.text2, &s.text3}) {
        if (c.reading) {
            c.text(*t, 32);
            continue;
        }
        auto bytes = encode_legacy_string(*t, c.enc);
        if (bytes.size() > 32 || std::find(bytes.begin(), bytes.end(), 0) != bytes.end()) {
            if (!c.failure) c.failure = format_error("AC1009 user-unit name exceeds 32 encoded bytes or contains NUL");
        } else {
            std::fill_n(c.buf.begin() + static_cast<std::ptrdiff_t>(c.pos), 32, 0);
            std::copy(bytes.begin(), bytes.end(), c.buf.begin() + static_cast<std::ptrdiff_t>(c.pos));
        }
        c.pos += 32;
    }
}

LegacyEncoding header_encoding(std::uint16_t number, std::optional<std::string_view> code_page) {
    if (code_page) {
        if (auto e = encoding_from_code_page(*code_page)) return *e;
    }
    return encoding_from_dwg_code_page(number);
}

std::uint16_t le16(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(b[at]) | (std::to_integer<unsigned>(b[at + 1]) << 8));
}

}  // namespace

void R12Header::apply_variables(HeaderVariables& vars, std::optional<std::string_view> code_page) const {
    std::vector<std::uint8_t> image = raw_header;
    image.resize(kImageLength, 0);
    Codec c(std::move(image), true, header_encoding(code_page_number, code_page));
    HeaderReferences refs = references;
    code_variables(c, vars, refs, variable_count);
    LegacyHeaderState state;
    legacy_state(c, state);
    vars.legacy = std::move(state);
}

DxfResult<R12Header> read_header_with_code_page(std::span<const std::byte> file,
                                                std::optional<std::string_view> code_page) {
    auto ch = [&](std::size_t i) { return static_cast<char>(file[i]); };
    if (file.size() < 1741 || ch(0) != 'A' || (ch(1) != 'C' && ch(1) != 'D') || ch(2) != '1' || ch(3) != '0' ||
        ch(4) != '0' || ch(5) != '9')
        return std::unexpected(format_error("Invalid AC1009 header"));
    R12Header h;
    h.variable_count = le16(file, 17);
    if (h.variable_count != 204 && h.variable_count != 205)
        return std::unexpected(format_error(fmt::format("Unsupported AC1009 header variable count: {}", h.variable_count)));
    const std::size_t n = h.variable_count == 205 ? 1725 : 1723;
    if (r12::crc(file.first(n)) != le16(file, n)) return std::unexpected(format_error("AC1009 header CRC mismatch"));
    const auto& sentinel = r12::begin_sentinel(r12::kEntitiesSentinel);
    if (file.size() < n + 18 || std::memcmp(file.data() + n + 2, sentinel.data(), 16) != 0)
        return std::unexpected(format_error("Missing AC1009 entity sentinel"));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    h.raw_header.assign(bytes, bytes + n);
    h.byte_11 = bytes[11];
    h.code_page_number = le16(file, 1017);

    std::vector<std::uint8_t> image = h.raw_header;
    image.resize(kImageLength, 0);
    Codec c(std::move(image), true, header_encoding(h.code_page_number, code_page));
    auto& s = h.sections;
    c.at(20).u32(s.entities_start);
    c.u32(s.entities_end);
    c.u32(s.blocks_start);
    c.u32(s.blocks_size);
    c.u32(s.extras_start);
    c.u32(s.extras_size);
    s.blocks_size &= 0x3FFFFFFF;
    s.extras_size &= 0x3FFFFFFF;
    for (std::size_t i = 0; i < 10; ++i) {
        TableLocator& t = h.tables[i];
        c.at(kLocatorOffsets[i]).locator(t);
        if (t.record_count == 0) continue;
        if (t.record_size == 0 ||
            std::uint64_t{t.address} + std::uint64_t{t.record_size} * t.record_count > file.size())
            return std::unexpected(format_error("AC1009 table exceeds file bounds"));
    }
    code_variables(c, h.variables, h.references, h.variable_count);
    LegacyHeaderState state;
    legacy_state(c, state);
    h.variables.legacy = std::move(state);
    if (s.entities_start < n + 18 || s.entities_end < s.entities_start || file.size() < s.entities_end)
        return std::unexpected(format_error("Invalid AC1009 entity bounds"));
    return h;
}

DxfResult<std::vector<std::uint8_t>> write_header(const HeaderVariables& vars, const SectionLayout& layout,
                                                  const std::array<TableLocator, 10>& tables,
                                                  const HeaderReferences& refs, std::uint8_t byte_11,
                                                  const std::vector<std::uint8_t>* raw_header) {
    std::vector<std::uint8_t> buf(kImageLength, 0);
    r12::store_u32(buf, 332, 15);
    r12::store_u16(buf, 1310, 5);
    r12::store_u16(buf, 1312, 1);
    {
        // Legacy view defaults for drawings that carry no legacy state.
        Codec d(std::move(buf), false, LegacyEncoding::windows_1252());
        LegacyHeaderState defaults;
        defaults.view_aspect = 0.0;
        defaults.viewdir = {0, 0, 1};
        legacy_state(d, defaults);
        buf = std::move(d.buf);
    }
    if (raw_header) std::copy_n(raw_header->begin(), std::min(raw_header->size(), kImageLength), buf.begin());
    const bool short_image = raw_header && raw_header->size() == 1723;
    const std::uint16_t count = short_image ? 204 : 205;
    const std::size_t n = short_image ? 1723 : 1725;
    const bool keep_version = raw_header && raw_header->size() >= 6 &&
                              (std::memcmp(raw_header->data(), "AC1009", 6) == 0 ||
                               std::memcmp(raw_header->data(), "AD1009", 6) == 0);
    if (!keep_version) std::memcpy(buf.data(), "AC1009", 6);
    std::fill_n(buf.begin() + 6, 5, 0);
    buf[11] = byte_11;
    buf[12] = 1;
    r12::store_u16(buf, 13, 3);
    r12::store_u16(buf, 15, 5);
    r12::store_u16(buf, 17, count);
    buf[19] = 0;
    r12::store_u32(buf, 20, layout.entities_start);
    r12::store_u32(buf, 24, layout.entities_end);
    r12::store_u32(buf, 28, layout.blocks_start);
    r12::store_u32(buf, 32, layout.blocks_size | 0x40000000u);
    r12::store_u32(buf, 36, layout.extras_start);
    r12::store_u32(buf, 40, layout.extras_size | 0x80000000u);
    for (std::size_t i = 0; i < 10; ++i) {
        TableLocator t = tables[i];
        const std::size_t at = kLocatorOffsets[i];
        if (t.flags == 0 && raw_header && raw_header->size() >= at + 6)
            t.flags = static_cast<std::uint16_t>((*raw_header)[at + 4] | ((*raw_header)[at + 5] << 8));
        r12::store_u16(buf, at, t.record_size);
        r12::store_u16(buf, at + 2, t.record_count);
        r12::store_u16(buf, at + 4, t.flags);
        r12::store_u32(buf, at + 6, t.address);
    }
    Codec c(std::move(buf), false, encoding_from_dwg_code_page(dwg_code_page_index(vars.dwgcodepage)));
    HeaderVariables copy = vars;
    HeaderReferences r = refs;
    code_variables(c, copy, r, count);
    if (copy.legacy) legacy_state(c, *copy.legacy);
    if (c.failure) return std::unexpected(*c.failure);
    std::vector<std::uint8_t> out(c.buf.begin(), c.buf.begin() + static_cast<std::ptrdiff_t>(n));
    r12::append_u16(out, r12::crc(std::span<const std::uint8_t>(out)));
    const auto& sentinel = r12::begin_sentinel(r12::kEntitiesSentinel);
    out.insert(out.end(), sentinel.begin(), sentinel.end());
    return out;
}

std::vector<std::uint8_t> write_auxheader(const SectionLayout& layout, const std::array<TableLocator, 10>& tables,
                                          std::uint64_t next_handle, std::uint32_t own_offset) {
    static constexpr std::array<std::uint16_t, 10> kAuxNumbers = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
    std::vector<std::uint8_t> out(r12::kAuxBegin.begin(), r12::kAuxBegin.end());
    r12::append_u32(out, 0x008A0010);
    r12::append_u32(out, layout.entities_start);
    r12::append_u32(out, layout.entities_end);
    r12::append_u32(out, layout.blocks_start);
    r12::append_u32(out, layout.extras_start);
    r12::append_u16(out, 1);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(next_handle >> (56 - 8 * i)));
    r12::append_u16(out, 10);
    for (std::size_t i = 0; i < 10; ++i) {
        r12::append_u16(out, kAuxNumbers[i]);
        r12::append_u16(out, tables[i].record_size);
        r12::append_u16(out, tables[i].record_count);
        r12::append_u32(out, tables[i].address);
    }
    r12::append_u32(out, own_offset);
    r12::append_u16(out, r12::crc(std::span<const std::uint8_t>(out).subspan(16, 136)));
    for (std::uint8_t b : r12::kAuxBegin) out.push_back(static_cast<std::uint8_t>(~b));
    return out;
}

}  // namespace plotwerk::io::dwg
