/*
 * Moves the AC1009 header between its fixed-offset byte image and the variable records, and writes
 * the aux header. A Codec holds the image, a position and a direction; slot tables pair an offset
 * with a codec step, and code_variables and legacy_state walk them the same way for both
 * directions. Reading checks version, variable count, CRC and sentinel before it decodes. Writing
 * lays defaults, a stored image, fixed words and variables over one another in that order, then
 * adds CRC and sentinel. A text that does not fit is kept as the codec's failure and becomes the
 * error result of write_header.
 */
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

// Byte offsets of the table locators, in the order of kAc1009TableNames. A locator takes 10 bytes,
// so the first five fill 44 to 93 and end where the variable slots begin; the others sit in gaps
// between variables.
constexpr std::array<std::size_t, 10> kLocatorOffsets = {44, 54, 64, 74, 84, 1007, 1280, 1298, 1314, 1695};
// Length of a 205-variable image. A 204-variable image has 1723 bytes and is padded with zeros to
// this length before decoding, so that the slot offsets stay inside the buffer.
constexpr std::size_t kImageLength = 1725;

// The two-way cursor: each step reads a field into a variable or writes the
// variable into the field, at a fixed position.
class Codec {
public:
    // The steps do not check bounds, so the buffer must cover the offsets they use; callers here
    // pass kImageLength bytes.
    Codec(std::vector<std::uint8_t> buffer, bool reading, LegacyEncoding encoding)
        : buf(std::move(buffer)), reading(reading), enc(std::move(encoding)) {}

    std::vector<std::uint8_t> buf;
    std::size_t pos = 0;
    bool reading;
    LegacyEncoding enc;
    // The first text that could not be stored. Later steps leave it in place, so the reported
    // error is the earliest one.
    std::optional<DxfError> failure;

    Codec& at(std::size_t p) {
        pos = p;
        return *this;
    }
    // Copies bytes instead of casting a pointer because fields sit at unaligned offsets, such as
    // the double at 419. It moves pos on, so adjacent fields can be read without another at().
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
    // Reduces the variable to 0 or 1 in both directions: a 7 is written as 1, and the variable
    // itself becomes 1.
    void short_flag(std::int16_t& v) {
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
    // The field holds a colour index, so other colours go out as their approximate index. c is
    // assigned on reading alone, which keeps the caller's exact colour when writing.
    void color(Color& c) {
        std::int16_t n = static_cast<std::int16_t>(c.approximate_index());
        i16(n);
        if (reading) c = Color::from_index(n);
    }
    // A date is a day count followed by the milliseconds within the day. 2.5 is written as day 2
    // and 43200000 ms, and reads back as 2 + 43200000 / 86400000.0.
    void date(double& v) {
        std::uint32_t day = 0, ms = 0;
        if (!reading) {
            const double d = std::floor(v);
            // Clamped before the cast, since converting an out-of-range double to an integer is
            // undefined. A negative date gives day 0.
            day = d <= 0 ? 0 : d >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(d);
            const double frac = std::round((v - std::trunc(v)) * 86400000.0);
            // An infinite date makes the fraction a NaN; the negated comparison sends that to 0
            // along with negative fractions.
            ms = !(frac > 0) ? 0 : frac >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(frac);
        }
        u32(day);
        u32(ms);
        if (reading) v = day + ms / 86400000.0;
    }
    // Handles are stored with the most significant byte first, unlike the words le16 reads, so the
    // bytes are moved one by one: 0x1234 becomes six zero bytes, then 0x12 and 0x34.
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
    // Stops at a NUL or after n bytes, so a field filled to its last byte is read without a
    // terminator.
    std::string read_bytes(std::size_t from, std::size_t n) const {
        std::size_t len = 0;
        while (len < n && buf[from + len] != 0) ++len;
        return std::string(reinterpret_cast<const char*>(buf.data() + from), len);
    }
    std::string decode(const std::string& bytes) const {
        return r12::decode_text(std::as_bytes(std::span(bytes.data(), bytes.size())), enc, true);
    }
    // When writing, n includes the NUL: a 33-byte field takes at most 32 bytes, counted after
    // encoding and not in characters. pos moves on by n even if the text is refused.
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
                // Clears the whole field first, so that the tail of a longer text from a stored
                // image cannot remain behind the new one.
                std::fill_n(buf.begin() + static_cast<std::ptrdiff_t>(pos), n, 0);
                std::copy(bytes.begin(), bytes.end(), buf.begin() + static_cast<std::ptrdiff_t>(pos));
            }
        }
        pos += n;
    }
    // The menu name is split over two fields, 15 bytes at 404 and 45 at 508, so it ignores pos. A
    // 20-byte name puts 15 bytes in the first and 5 in the second. The parts are joined before
    // decoding, so a multi-byte character cut at the split still decodes whole.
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
    // On reading, the number computed from the old name is overwritten by raw and turned back into
    // a name. A code page passed to the reader changes how texts decode, but not this variable.
    void code_page(std::string& name) {
        std::uint16_t number = dwg_code_page_index(name);
        raw(number);
        if (reading) name = std::string(dwg_code_page_name(number));
    }
    // Two bytes each for size, count and flags, then four for the address. write_header stores the
    // same layout field by field, so both must change together.
    void locator(TableLocator& t) {
        raw(t.record_size);
        raw(t.record_count);
        raw(t.flags);
        raw(t.address);
    }
};

// Each field of the image is a slot: its offset and the step that moves the
// value between the image and the record. Both directions walk the same
// slots, so a field is placed once.
template <typename R, typename T>
R record_of(T R::*);
// Recovers the class from a member pointer, so a table entry need name just the member. record_of
// appears only inside decltype and needs no definition.
template <auto M>
using Record = decltype(record_of(M));

template <typename R>
struct Slot {
    std::uint16_t at;
    void (*step)(Codec&, R&);
};

// Turns a codec operation and a member into a plain function at compile time, which a constexpr
// table can point to. The operation takes the member by reference, so pairing real with a 16-bit
// member does not compile.
template <auto Op, auto M>
void step(Codec& c, Record<M>& r) {
    (c.*Op)(r.*M);
}
template <auto M>
constexpr auto real = &step<&Codec::real, M>;
template <auto M>
constexpr auto point2 = &step<&Codec::point2, M>;
template <auto M>
constexpr auto point3 = &step<&Codec::point3, M>;
template <auto M>
constexpr auto i16 = &step<&Codec::i16, M>;
template <auto M>
constexpr auto flag = &step<&Codec::flag, M>;
template <auto M>
constexpr auto short_flag = &step<&Codec::short_flag, M>;
template <auto M>
constexpr auto byte_flag = &step<&Codec::byte_flag, M>;
template <auto M>
constexpr auto byte = &step<&Codec::byte, M>;
template <auto M>
constexpr auto widened = &step<&Codec::widened, M>;
template <auto M>
constexpr auto color = &step<&Codec::color, M>;
template <auto M>
constexpr auto date = &step<&Codec::date, M>;
template <auto M>
constexpr auto handle = &step<&Codec::handle, M>;
template <auto M>
constexpr auto menu = &step<&Codec::menu, M>;
template <auto M>
constexpr auto code_page = &step<&Codec::code_page, M>;
template <auto M, std::size_t N>
void text(Codec& c, Record<M>& r) {
    c.text(r.*M, N);
}
// Block names take 32 bytes and a NUL, dimension text suffixes 15 and a NUL.
template <auto M>
constexpr auto block_name = &text<M, 33>;
template <auto M>
constexpr auto suffix = &text<M, 16>;

using H = HeaderVariables;
using L = LegacyHeaderState;

// The order of entries is free because walk sets the position for each, but their byte ranges must
// not overlap: insbase takes three doubles, 94 to 117, and plinegen follows at 118.
constexpr Slot<H> kVariableSlots[] = {
    {94, point3<&H::insbase>},
    {118, flag<&H::plinegen>},
    {120, point3<&H::extmin>},
    {144, point3<&H::extmax>},
    {168, point2<&H::limmin>},
    {184, point2<&H::limmax>},
    {296, flag<&H::orthomode>},
    {298, flag<&H::regenmode>},
    {300, flag<&H::fillmode>},
    {302, flag<&H::qtextmode>},
    {304, i16<&H::dragmode>},
    {306, real<&H::ltscale>},
    {314, real<&H::textsize>},
    {322, real<&H::tracewid>},
    {342, flag<&H::psltscale>},
    {344, i16<&H::treedepth>},
    {356, i16<&H::lunits>},
    {358, i16<&H::luprec>},
    {378, real<&H::sketchinc>},
    {386, real<&H::filletrad>},
    {394, i16<&H::aunits>},
    {396, i16<&H::auprec>},
    {400, widened<&H::osmode>},
    {402, i16<&H::attmode>},
    {404, menu<&H::menu>},
    {419, real<&H::dimscale>},
    {427, real<&H::dimasz>},
    {435, real<&H::dimexo>},
    {443, real<&H::dimdli>},
    {451, real<&H::dimexe>},
    {459, real<&H::dimtp>},
    {467, real<&H::dimtm>},
    {475, real<&H::dimtxt>},
    {483, real<&H::dimcen>},
    {491, real<&H::dimtsz>},
    {499, byte_flag<&H::dimtol>},
    {500, byte_flag<&H::dimlim>},
    {501, byte_flag<&H::dimtih>},
    {502, byte_flag<&H::dimtoh>},
    {503, byte_flag<&H::dimse1>},
    {504, byte_flag<&H::dimse2>},
    {505, byte<&H::dimtad>},
    {506, byte_flag<&H::limcheck>},
    {553, real<&H::elevation>},
    {561, real<&H::thickness>},
    {739, flag<&H::blipmode>},
    {741, byte<&H::dimzin>},
    {742, real<&H::dimrnd>},
    {750, real<&H::dimdle>},
    {758, block_name<&H::dimblk>},
    {793, i16<&H::coords>},
    {795, color<&H::cecolor>},
    {799, date<&H::tdcreate>},
    {807, date<&H::tdupdate>},
    {815, date<&H::tdindwg>},
    {823, date<&H::tdusrtimer>},
    {831, flag<&H::usrtimer>},
    {835, short_flag<&H::skpoly>},
    {851, real<&H::angbase>},
    {859, i16<&H::angdir>},
    {861, i16<&H::pdmode>},
    {863, real<&H::pdsize>},
    {871, real<&H::plinewid>},
    {879, i16<&H::useri1>},
    {881, i16<&H::useri2>},
    {883, i16<&H::useri3>},
    {885, i16<&H::useri4>},
    {887, i16<&H::useri5>},
    {889, real<&H::userr1>},
    {897, real<&H::userr2>},
    {905, real<&H::userr3>},
    {913, real<&H::userr4>},
    {921, real<&H::userr5>},
    {929, byte_flag<&H::dimalt>},
    {930, byte<&H::dimaltd>},
    {931, byte_flag<&H::dimaso>},
    {932, byte_flag<&H::dimsho>},
    {933, suffix<&H::dimpost>},
    {949, suffix<&H::dimapost>},
    {965, real<&H::dimaltf>},
    {973, real<&H::dimlfac>},
    {981, i16<&H::splinesegs>},
    {983, flag<&H::splframe>},
    {985, flag<&H::attreq>},
    {987, flag<&H::attdia>},
    {989, real<&H::chamfera>},
    {997, real<&H::chamferb>},
    {1005, flag<&H::mirrtext>},
    {1017, code_page<&H::dwgcodepage>},
    {1019, point3<&H::ucsorg>},
    {1043, point3<&H::ucsxdir>},
    {1067, point3<&H::ucsydir>},
    {1115, real<&H::lenslength>},
    {1123, real<&H::viewtwist>},
    {1149, byte_flag<&H::dimtofl>},
    {1150, block_name<&H::dimblk1>},
    {1183, block_name<&H::dimblk2>},
    {1216, byte_flag<&H::dimsah>},
    {1217, byte_flag<&H::dimtix>},
    {1218, byte_flag<&H::dimsoxd>},
    {1219, real<&H::dimtvp>},
    {1262, handle<&H::handle_seed>},
    {1270, i16<&H::surfu>},
    {1272, i16<&H::surfv>},
    {1274, i16<&H::surftype>},
    {1276, i16<&H::surftab1>},
    {1278, i16<&H::surftab2>},
    {1292, i16<&H::splinetype>},
    {1308, flag<&H::worldview>},
    {1329, color<&H::dimclrd>},
    {1331, color<&H::dimclre>},
    {1333, color<&H::dimclrt>},
    {1335, i16<&H::shadedge>},
    {1337, i16<&H::shadedif>},
    {1341, i16<&H::unitmode>},
    {1503, real<&H::dimtfac>},
    {1511, point3<&H::pucsorg>},
    {1535, point3<&H::pucsxdir>},
    {1559, point3<&H::pucsydir>},
    {1585, flag<&H::tilemode>},
    {1587, flag<&H::plimcheck>},
    {1591, point3<&H::pextmin>},
    {1615, point3<&H::pextmax>},
    {1639, point2<&H::plimmin>},
    {1655, point2<&H::plimmax>},
    {1671, point3<&H::pinsbase>},
    {1705, i16<&H::maxactvp>},
    {1707, real<&H::dimgap>},
    {1715, real<&H::pelevation>},
};

// The drawing's current layer, text style and linetype and its two UCS, as
// record numbers.
constexpr std::pair<std::uint16_t, std::int16_t HeaderReferences::*> kReferenceWords[] = {
    {330, &HeaderReferences::layer}, {398, &HeaderReferences::text_style}, {797, &HeaderReferences::linetype},
    {1296, &HeaderReferences::ucs}, {1583, &HeaderReferences::paper_ucs},
};

// The three user-unit names fill 32 bytes each, with no room kept for a NUL.
void unit_names(Codec& c, L& s) {
    // Expects pos at 1375 and leaves it 96 bytes further on. Reading can share Codec::text, but
    // writing cannot, because text refuses a 32-byte string for a 32-byte field.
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

// These fields lie in gaps between the variable slots. The last one, real4, ends at 1374, just
// before the unit names.
constexpr Slot<L> kLegacySlots[] = {
    {200, point3<&L::viewctr>},   {224, real<&L::viewsize>},   {232, i16<&L::snapmode>},
    {234, point2<&L::snapunit>},  {250, point2<&L::snapbase>}, {266, real<&L::snapang>},
    {274, i16<&L::snapstyle>},    {276, i16<&L::snapisopair>}, {280, point2<&L::gridunit>},
    {348, real<&L::view_aspect>}, {360, i16<&L::axismode>},    {362, point2<&L::axisunit>},
    {569, point3<&L::viewdir>},   {791, i16<&L::viewres>},     {833, i16<&L::fastzoom>},
    {1091, point3<&L::target>},   {1131, real<&L::frontz>},    {1139, real<&L::backz>},
    {1147, i16<&L::viewmode>},    {1290, i16<&L::flatland>},   {1294, i16<&L::ucsicon>},
    {1343, real<&L::real1>},      {1351, real<&L::real2>},     {1359, real<&L::real3>},
    {1367, real<&L::real4>},
};

// Setting the position before each step means that a step which does not advance it, such as menu,
// cannot displace the next field.
template <typename R>
void walk(Codec& c, R& r, std::span<const Slot<R>> slots) {
    for (const Slot<R>& s : slots) s.step(c.at(s.at), r);
}

void code_variables(Codec& c, HeaderVariables& v, HeaderReferences& refs, std::uint16_t count) {
    walk<H>(c, v, kVariableSlots);
    for (auto [at, word] : kReferenceWords) c.at(at).i16(refs.*word);
    std::int16_t one = 1;  // a word the image always holds as 1
    c.at(1260).i16(one);
    // A 204-variable image ends at 1723, where this word would start, so visretain is then left
    // out of the image and keeps its value in v.
    if (count == 205) c.at(1723).flag(v.visretain);
}

void legacy_state(Codec& c, LegacyHeaderState& s) {
    walk<L>(c, s, kLegacySlots);
    unit_names(c.at(1375), s);
}

// An unknown code-page name is not an error; the number from the image decides instead.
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

// Decodes again from raw_header, so texts can be read under another code page without the file.
// references is copied because the codec needs a mutable object. vars.legacy is replaced as a
// whole.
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
    // 1741 is the shortest complete header: 1723 image bytes, 2 for the CRC and 16 for the
    // sentinel. Testing it first keeps the fixed reads below, such as the code page at 1017,
    // inside the file.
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
    // A 205-variable header needs 1743 bytes, two more than the first size test proved, so the
    // length is tested again before the comparison.
    if (file.size() < n + 18 || std::memcmp(file.data() + n + 2, sentinel.data(), 16) != 0)
        return std::unexpected(format_error("Missing AC1009 entity sentinel"));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    h.raw_header.assign(bytes, bytes + n);
    h.byte_11 = bytes[11];
    h.code_page_number = le16(file, 1017);

    // A padded copy is decoded while raw_header keeps its exact length, by which write_header
    // tells a 204-variable image from a 205-variable one.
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
    // The top two bits are marks and not part of the size; write_header sets 0x40000000 for blocks
    // and 0x80000000 for extras.
    s.blocks_size &= 0x3FFFFFFF;
    s.extras_size &= 0x3FFFFFFF;
    for (std::size_t i = 0; i < 10; ++i) {
        TableLocator& t = h.tables[i];
        c.at(kLocatorOffsets[i]).locator(t);
        if (t.record_count == 0) continue;
        // Computed in 64 bits, because the sum can pass 32 bits and would wrap to a small value. A
        // table that ends exactly at the end of the file is accepted.
        if (t.record_size == 0 ||
            std::uint64_t{t.address} + std::uint64_t{t.record_size} * t.record_count > file.size())
            return std::unexpected(format_error("AC1009 table exceeds file bounds"));
    }
    code_variables(c, h.variables, h.references, h.variable_count);
    LegacyHeaderState state;
    legacy_state(c, state);
    h.variables.legacy = std::move(state);
    // Entities may not start before the sentinel ends, at 1743 or 1741. An empty section, with
    // start equal to end, passes.
    if (s.entities_start < n + 18 || s.entities_end < s.entities_start || file.size() < s.entities_end)
        return std::unexpected(format_error("Invalid AC1009 entity bounds"));
    return h;
}

DxfResult<std::vector<std::uint8_t>> write_header(const HeaderVariables& vars, const SectionLayout& layout,
                                                  const std::array<TableLocator, 10>& tables,
                                                  const HeaderReferences& refs, std::uint8_t byte_11,
                                                  const std::vector<std::uint8_t>* raw_header) {
    std::vector<std::uint8_t> buf(kImageLength, 0);
    // No slot covers these three fields, so a stored image replaces them with its own values in
    // the copy below.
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
    // A short image leaves the defaults standing behind its end, and a long one is cut at 1725
    // bytes.
    if (raw_header) std::copy_n(raw_header->begin(), std::min(raw_header->size(), kImageLength), buf.begin());
    const bool short_image = raw_header && raw_header->size() == 1723;
    const std::uint16_t count = short_image ? 204 : 205;
    const std::size_t n = short_image ? 1723 : 1725;
    // Keeps either tag the reader accepts, so a stored AD1009 stays AD1009.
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
        // Zero flags fall back to the word in the stored image, four bytes into the locator;
        // nonzero flags from the caller win.
        if (t.flags == 0 && raw_header && raw_header->size() >= at + 6)
            t.flags = static_cast<std::uint16_t>((*raw_header)[at + 4] | ((*raw_header)[at + 5] << 8));
        r12::store_u16(buf, at, t.record_size);
        r12::store_u16(buf, at + 2, t.record_count);
        r12::store_u16(buf, at + 4, t.flags);
        r12::store_u32(buf, at + 6, t.address);
    }
    // Texts are encoded for the same code page whose number goes to offset 1017, so the reader
    // picks the matching decoder from the image.
    Codec c(std::move(buf), false, encoding_from_dwg_code_page(dwg_code_page_index(vars.dwgcodepage)));
    // Copies, because the steps take mutable references and some change the value, as short_flag
    // does.
    HeaderVariables copy = vars;
    HeaderReferences r = refs;
    code_variables(c, copy, r, count);
    // Without legacy state, the view fields of the stored image or the defaults set above remain.
    if (copy.legacy) legacy_state(c, *copy.legacy);
    if (c.failure) return std::unexpected(*c.failure);
    // Cut to n before the CRC is computed, because the reader checks exactly n bytes and expects
    // the CRC at offset n with the sentinel right after it.
    std::vector<std::uint8_t> out(c.buf.begin(), c.buf.begin() + static_cast<std::ptrdiff_t>(n));
    r12::append_u16(out, r12::crc(std::span<const std::uint8_t>(out)));
    const auto& sentinel = r12::begin_sentinel(r12::kEntitiesSentinel);
    out.insert(out.end(), sentinel.begin(), sentinel.end());
    return out;
}

std::vector<std::uint8_t> write_auxheader(const SectionLayout& layout, const std::array<TableLocator, 10>& tables,
                                          std::uint64_t next_handle, std::uint32_t own_offset) {
    // Runs parallel to tables. The numbers skip 4, so they cannot be derived from the index.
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
    // Covers the 136 bytes between the 16-byte opening mark and this CRC: 4 + 16 + 2 + 8 + 2 + 10
    // * 10 + 4. Adding a field above changes that count.
    r12::append_u16(out, r12::crc(std::span<const std::uint8_t>(out).subspan(16, 136)));
    // The closing mark is the opening one with its bits inverted, which brings the length to 16 +
    // 136 + 2 + 16 = 170.
    for (std::uint8_t b : r12::kAuxBegin) out.push_back(static_cast<std::uint8_t>(~b));
    return out;
}

}  // namespace plotwerk::io::dwg
