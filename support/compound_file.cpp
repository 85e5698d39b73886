#include "support/compound_file.hpp"
#include "support/compound_file_lenient.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace support::cfb {

namespace {

constexpr std::uint32_t kMaxRegular = 0xFFFFFFFAu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFree = 0xFFFFFFFFu;
constexpr std::size_t kHeaderDifat = 109;
constexpr std::size_t kDirEntrySize = 128;
constexpr std::uint32_t kMiniSectorSize = 64;
// Storages nest far less deeply than this in any real file.
constexpr std::size_t kMaxDepth = 64;

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

std::unexpected<Error> fail(std::string message) { return std::unexpected(Error{std::move(message)}); }

// The fields of the 512-byte header that the reader uses.
struct Header {
    std::uint16_t minor = 0, major = 0, byte_order = 0, sector_shift = 0, mini_shift = 0;
    std::uint32_t directory_start = 0, mini_cutoff = 0, minifat_start = 0, minifat_sectors = 0;
    std::uint32_t difat_start = 0, difat_sectors = 0, fat_sectors = 0;
    std::array<std::uint32_t, kHeaderDifat> difat{};
};

// The caller has checked that the file holds the whole header.
Header read_header(std::span<const std::byte> b) {
    ByteCursor c(b, 24);
    Header h;
    h.minor = c.u16().value_or(0);
    h.major = c.u16().value_or(0);
    h.byte_order = c.u16().value_or(0);
    h.sector_shift = c.u16().value_or(0);
    h.mini_shift = c.u16().value_or(0);
    c.seek(44);
    h.fat_sectors = c.u32().value_or(0);
    h.directory_start = c.u32().value_or(0);
    c.skip(4);  // transaction signature
    h.mini_cutoff = c.u32().value_or(0);
    h.minifat_start = c.u32().value_or(0);
    h.minifat_sectors = c.u32().value_or(0);
    h.difat_start = c.u32().value_or(0);
    h.difat_sectors = c.u32().value_or(0);
    for (auto& e : h.difat) e = c.u32().value_or(0);
    return h;
}

// Appends every whole little-endian u32 of the sector.
void append_u32s(std::span<const std::byte> sector, std::vector<std::uint32_t>& out) {
    ByteCursor c(sector);
    while (const auto v = c.u32()) out.push_back(*v);
}

char16_t fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool same_name(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// Every whole 128-byte entry of the directory's bytes.
std::vector<DirEntry> parse_entries(std::span<const std::byte> dir, std::uint16_t major) {
    std::vector<DirEntry> out;
    for (std::size_t off = 0; off + kDirEntrySize <= dir.size(); off += kDirEntrySize) {
        std::span<const std::byte> e(dir.data() + off, kDirEntrySize);
        DirEntry d;
        ByteCursor c(e, 64);
        const std::uint16_t name_len = c.u16().value_or(0);
        if (name_len >= 2 && name_len <= 64) {
            ByteCursor name(e);
            for (std::size_t i = 0; i < name_len / 2 - 1u; ++i)
                d.name_units.push_back(static_cast<char16_t>(name.u16().value_or(0)));
        }
        d.name = text::utf16_lossy(d.name_units);
        const std::uint8_t t = c.u8().value_or(0);
        d.type = (t == 1 || t == 2 || t == 5) ? static_cast<EntryType>(t) : EntryType::Unknown;
        c.skip(1);  // colour
        d.left = c.u32().value_or(0);
        d.right = c.u32().value_or(0);
        d.child = c.u32().value_or(0);
        for (auto& v : d.clsid) v = c.u8().value_or(0);
        d.state_bits = c.u32().value_or(0);
        for (auto& v : d.times) v = c.u8().value_or(0);
        d.start_sector = c.u32().value_or(0);
        d.size = major < 4 ? c.u32().value_or(0) : c.u64().value_or(0);
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace

std::expected<std::span<const std::byte>, Error> CompoundFile::sector(std::uint32_t n) const {
    if (n >= sector_count_) return fail(fmt::format("Tried to seek to sector {}, but sector count is only {}", n, sector_count_));
    const std::uint64_t start = (static_cast<std::uint64_t>(n) + 1) * sector_size_;
    const std::uint64_t end = std::min<std::uint64_t>(start + sector_size_, bytes_.size());
    return std::span<const std::byte>(bytes_).subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

namespace {

// Follows a sector chain through a table, checking each sector for reserved
// values, the sector count and repeats. The chain's length is bounded by the
// number of sectors, so a loop always ends in the repeat check.
template <typename Next, typename Visit>
std::expected<void, Error> follow_chain(std::string_view label, std::uint32_t start, std::uint32_t count, Next&& next,
                                        Visit&& visit) {
    std::vector<bool> seen(count, false);
    std::uint32_t s = start;
    while (s != kEndOfChain && s != kFree) {
        if (s > kMaxRegular) return fail(fmt::format("{} chain includes invalid sector index {}", label, s));
        if (s >= count) return fail(fmt::format("{} chain includes sector index {}, but sector count is only {}", label, s, count));
        if (seen[s]) return fail(fmt::format("{} chain includes duplicate sector index {}", label, s));
        seen[s] = true;
        auto ok = visit(s);
        if (!ok) return std::unexpected(ok.error());
        if (!*ok) break;
        s = next(s);
    }
    return {};
}

}  // namespace

std::expected<CompoundFile, Error> CompoundFile::open(std::vector<std::byte> bytes) {
    auto owned = std::make_shared<const std::vector<std::byte>>(std::move(bytes));
    const std::span<const std::byte> view(*owned);
    return open_shared(std::move(owned), view);
}

std::expected<CompoundFile, Error> CompoundFile::open_shared(BytesOwner owner, std::span<const std::byte> bytes) {
    CompoundFile f;
    f.owner_ = std::move(owner);
    f.bytes_ = bytes;
    std::span<const std::byte> b(f.bytes_);
    const std::uint64_t len = b.size();
    if (len < 512) return fail(fmt::format("Invalid CFB file ({} bytes is too small)", len));
    if (std::memcmp(b.data(), kSignature, 8) != 0) return fail("Invalid CFB file (wrong magic number)");
    const Header h = read_header(b);
    const std::uint16_t bom = h.byte_order;
    if (bom != 0xFFFE) return fail(fmt::format("Invalid CFB byte order mark (expected 0x{:04X}, found 0x{:04X})", 0xFFFE, bom));
    f.minor_ = h.minor;
    f.major_ = h.major;
    if (f.major_ != 3 && f.major_ != 4) return fail(fmt::format("CFB version {} is not supported", f.major_));
    const std::uint16_t shift = h.sector_shift;
    const std::uint16_t want_shift = f.major_ == 3 ? 9 : 12;
    if (shift != want_shift)
        return fail(fmt::format("Incorrect sector shift for CFB version {} (expected {}, found {})", f.major_, want_shift, shift));
    const std::uint16_t mini_shift = h.mini_shift;
    if (mini_shift != 6) return fail(fmt::format("Incorrect mini sector shift (expected {}, found {})", 6, mini_shift));
    const std::uint32_t cutoff = h.mini_cutoff;
    if (cutoff != 4096) return fail(fmt::format("Incorrect mini stream cutoff (expected {}, found {})", 4096, cutoff));
    f.mini_cutoff_ = cutoff;
    f.sector_size_ = 1u << shift;
    const std::uint64_t ss = f.sector_size_;
    if (len > ss * (0x100000000ull - 5)) return fail(fmt::format("Invalid CFB file ({} bytes is too large)", len));
    if (len < ss) return fail(fmt::format("Invalid CFB file (length of {} < sector length of {})", len, ss));
    // A partial last sector still counts; its missing tail reads as absent.
    f.sector_count_ = static_cast<std::uint32_t>((len - ss + ss - 1) / ss);
    const std::uint32_t count = f.sector_count_;

    // DIFAT: the header's 109 entries, then the DIFAT sector chain.
    std::vector<std::uint32_t> difat;
    for (const std::uint32_t e : h.difat) {
        if (e == kFree) continue;
        if (e > kMaxRegular) return fail(fmt::format("Initial DIFAT array refers to invalid sector index 0x{:08X}", e));
        difat.push_back(e);
    }
    const std::uint32_t per_sector = f.sector_size_ / 4;
    {
        const std::uint32_t first = h.difat_start;
        const std::uint32_t declared = h.difat_sectors;
        std::uint32_t taken = 0;
        std::vector<bool> seen(count, false);
        std::uint32_t s = first;
        while (s != kEndOfChain && s != kFree && taken < declared) {
            if (s > kMaxRegular) return fail(fmt::format("DIFAT chain includes invalid sector index {}", s));
            if (s >= count) return fail(fmt::format("DIFAT chain includes sector index {}, but sector count is only {}", s, count));
            if (seen[s]) return fail(fmt::format("DIFAT chain includes duplicate sector index {}", s));
            seen[s] = true;
            auto sec = f.sector(s);
            if (!sec) return std::unexpected(sec.error());
            const std::size_t n = sec->size() / 4;
            ByteCursor entries(*sec);
            for (std::size_t i = 0; i + 1 < per_sector && i < n; ++i) {
                const std::uint32_t e = entries.u32().value_or(0);
                if (e == kFree) continue;
                if (e > kMaxRegular) return fail(fmt::format("DIFAT refers to invalid sector index {}", e));
                difat.push_back(e);
            }
            s = n >= per_sector ? read_le_at<std::uint32_t>(*sec, 4 * (per_sector - 1)).value_or(0) : kEndOfChain;
            ++taken;
        }
    }
    for (std::uint32_t e : difat)
        if (e >= count) return fail(fmt::format("DIFAT refers to sector {}, but sector count is only {}", e, count));

    // FAT: the sectors the DIFAT names, in order, until it has an entry for
    // every sector of the file. A DIFAT that names one FAT sector many times
    // could otherwise make the table far larger than the file.
    f.fat_.reserve(std::min<std::uint64_t>(static_cast<std::uint64_t>(difat.size()) * per_sector, count + per_sector));
    for (std::uint32_t e : difat) {
        if (f.fat_.size() >= count) break;
        auto sec = f.sector(e);
        if (!sec) return std::unexpected(sec.error());
        append_u32s(*sec, f.fat_);
    }
    auto fat_next = [&f](std::uint32_t s) { return s < f.fat_.size() ? f.fat_[s] : kEndOfChain; };

    // Directory.
    std::vector<std::byte> dir;
    auto dir_ok = follow_chain("Directory", h.directory_start, count, fat_next, [&](std::uint32_t s) -> std::expected<bool, Error> {
        auto sec = f.sector(s);
        if (!sec) return std::unexpected(sec.error());
        dir.insert(dir.end(), sec->begin(), sec->end());
        return true;
    });
    if (!dir_ok) return std::unexpected(dir_ok.error());
    f.entries_ = parse_entries(dir, f.major_);
    if (f.entries_.empty() || f.entries_[0].type != EntryType::Root) return fail("Root directory entry is missing");

    // MiniFAT and the mini stream.
    const std::uint32_t minifat_sectors = h.minifat_sectors;
    std::uint32_t minifat_taken = 0;
    auto mf_ok = follow_chain("MiniFAT", h.minifat_start, count, fat_next, [&](std::uint32_t s) -> std::expected<bool, Error> {
        if (minifat_taken++ >= minifat_sectors) return false;
        auto sec = f.sector(s);
        if (!sec) return std::unexpected(sec.error());
        append_u32s(*sec, f.minifat_);
        return true;
    });
    if (!mf_ok) return std::unexpected(mf_ok.error());
    const DirEntry& root = f.entries_[0];
    if (root.size > 0 && root.start_sector != kEndOfChain) {
        if (root.size > static_cast<std::uint64_t>(count) * ss) return fail("Mini stream is larger than the file");
        auto mini = f.read_chain(root.start_sector, root.size);
        if (!mini) return std::unexpected(mini.error());
        if (mini->size() < root.size) return fail("Mini stream chain ends early");
        f.mini_stream_ = std::move(*mini);
    }
    return f;
}

std::expected<std::vector<std::byte>, Error> CompoundFile::read_chain(std::uint32_t start, std::uint64_t max_bytes) const {
    std::vector<std::byte> out;
    auto fat_next = [this](std::uint32_t s) { return s < fat_.size() ? fat_[s] : kEndOfChain; };
    auto ok = follow_chain("Sector", start, sector_count_, fat_next, [&](std::uint32_t s) -> std::expected<bool, Error> {
        if (out.size() >= max_bytes) return false;
        auto sec = sector(s);
        if (!sec) return std::unexpected(sec.error());
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(sec->size(), max_bytes - out.size()));
        out.insert(out.end(), sec->begin(), sec->begin() + static_cast<std::ptrdiff_t>(take));
        return true;
    });
    if (!ok) return std::unexpected(ok.error());
    return out;
}

std::expected<void, Error> CompoundFile::read_into(std::uint32_t index, PieceSink& sink) const {
    if (index >= entries_.size()) return fail(fmt::format("Directory entry {} does not exist", index));
    const DirEntry& e = entries_[index];
    if (e.type != EntryType::Stream) return fail(fmt::format("Directory entry {} is not a stream", index));
    std::uint64_t left = e.size;
    if (left == 0) return {};
    if (left < mini_cutoff_) {
        if (left > mini_stream_.size()) return fail("Stream is larger than the mini stream");
        std::vector<bool> seen(mini_stream_.size() / kMiniSectorSize, false);
        std::uint32_t s = e.start_sector;
        while (left > 0) {
            if (s > kMaxRegular) return fail(fmt::format("Mini chain includes invalid sector index {}", s));
            const std::uint64_t at = static_cast<std::uint64_t>(s) * kMiniSectorSize;
            if (s >= seen.size() || at >= mini_stream_.size())
                return fail(fmt::format("Mini chain includes sector index {}, but mini sector count is only {}", s, seen.size()));
            if (seen[s]) return fail(fmt::format("Mini chain includes duplicate sector index {}", s));
            seen[s] = true;
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, kMiniSectorSize));
            if (!sink.take(std::span<const std::byte>(mini_stream_).subspan(static_cast<std::size_t>(at), take))) return {};
            left -= take;
            s = s < minifat_.size() ? minifat_[s] : kEndOfChain;
        }
        return {};
    }
    if (left > static_cast<std::uint64_t>(sector_count_) * sector_size_) return fail("Stream is larger than the file");
    std::vector<bool> seen(sector_count_, false);
    std::uint32_t s = e.start_sector;
    while (left > 0) {
        if (s == kEndOfChain || s == kFree) return fail("Stream chain ends before the stream does");
        if (s > kMaxRegular) return fail(fmt::format("Stream chain includes invalid sector index {}", s));
        auto sec = sector(s);
        if (!sec) return std::unexpected(sec.error());
        if (seen[s]) return fail(fmt::format("Stream chain includes duplicate sector index {}", s));
        seen[s] = true;
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, sec->size()));
        if (take == 0) return fail("Stream runs past the end of the file");
        if (!sink.take(sec->first(take))) return {};
        left -= take;
        s = s < fat_.size() ? fat_[s] : kEndOfChain;
    }
    return {};
}

std::expected<std::vector<std::byte>, Error> CompoundFile::read_stream(std::uint32_t index) const {
    std::vector<std::byte> out;
    if (index < entries_.size())
        out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entries_[index].size, bytes_.size())));
    auto ok = read_pieces(index, [&](std::span<const std::byte> p) {
        out.insert(out.end(), p.begin(), p.end());
        return true;
    });
    if (!ok) return std::unexpected(ok.error());
    return out;
}

namespace {

// Children of a storage in tree order: an in-order walk of the sibling tree
// with an explicit stack; every entry is visited at most once, so a damaged
// tree cannot loop.
std::vector<std::uint32_t> children_of(const std::vector<DirEntry>& entries, std::uint32_t storage) {
    std::vector<std::uint32_t> out;
    if (storage >= entries.size()) return out;
    const std::size_t n = entries.size();
    std::vector<bool> seen(n, false);
    std::vector<std::uint32_t> stack;
    std::uint32_t cur = entries[storage].child;
    while (cur != kNoStream || !stack.empty()) {
        while (cur != kNoStream && cur < n && !seen[cur]) {
            seen[cur] = true;
            stack.push_back(cur);
            cur = entries[cur].left;
        }
        if (stack.empty()) break;
        const std::uint32_t at = stack.back();
        stack.pop_back();
        if (entries[at].type != EntryType::Unknown && entries[at].type != EntryType::Root) out.push_back(at);
        cur = entries[at].right;
    }
    return out;
}

}  // namespace

std::vector<std::uint32_t> CompoundFile::children(std::uint32_t storage) const { return children_of(entries_, storage); }

std::vector<WalkItem> CompoundFile::walk() const {
    std::vector<WalkItem> out;
    std::vector<bool> listed(entries_.size(), false);
    struct Frame {
        std::uint32_t storage;
        std::string path;
        std::size_t depth;
    };
    std::vector<Frame> todo{{0, "", 0}};
    while (!todo.empty()) {
        Frame fr = std::move(todo.back());
        todo.pop_back();
        auto kids = children(fr.storage);
        std::vector<Frame> sub;
        for (std::uint32_t k : kids) {
            if (listed[k]) continue;
            listed[k] = true;
            std::string path = fr.path + "/" + entries_[k].name;
            if (entries_[k].type == EntryType::Storage && fr.depth + 1 < kMaxDepth) sub.push_back({k, path, fr.depth + 1});
            out.push_back({k, std::move(path)});
        }
        for (auto it = sub.rbegin(); it != sub.rend(); ++it) todo.push_back(std::move(*it));
    }
    return out;
}

std::optional<std::uint32_t> CompoundFile::find(std::string_view path) const {
    if (path.empty() || path.front() != '/') return std::nullopt;
    std::uint32_t cur = 0;
    path.remove_prefix(1);
    if (path.empty()) return cur;
    std::size_t depth = 0;
    while (true) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part.empty() || ++depth > kMaxDepth) return std::nullopt;
        if (!text::is_valid_utf8(part)) return std::nullopt;
        const std::u16string units = text::to_utf16(part);
        if (entries_[cur].type != EntryType::Storage && entries_[cur].type != EntryType::Root) return std::nullopt;
        std::optional<std::uint32_t> next;
        for (std::uint32_t k : children(cur)) {
            if (same_name(entries_[k].name_units, units)) {
                next = k;
                break;
            }
        }
        if (!next) return std::nullopt;
        cur = *next;
        if (slash == std::string_view::npos) return cur;
        path.remove_prefix(slash + 1);
    }
}

namespace {

constexpr std::uint32_t kFirstMarker = 0xFFFFFFFCu;

// Walks a chain leniently: pieces of `unit` bytes at base + n * unit of
// `data`, the next number from `table`. Ends at a marker, a number seen
// before, a piece not inside the data (a piece cut by the data's end is
// taken only when `whole` is false), after table size + 1 steps, once
// max_bytes are taken, or when `take` answers false.
template <typename Take>
void walk_lenient(std::span<const std::byte> data, std::uint64_t base, std::uint64_t unit, bool whole,
                  const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t max_bytes, Take&& take) {
    std::vector<bool> seen;
    std::uint64_t taken = 0;
    std::uint64_t steps = 0;
    for (std::uint32_t s = start; s < kFirstMarker && taken < max_bytes && steps <= table.size(); ++steps) {
        const std::uint64_t at = base + static_cast<std::uint64_t>(s) * unit;
        if (at >= data.size() || (whole && data.size() - at < unit)) break;
        if (s >= seen.size()) seen.resize(std::max<std::size_t>(s + 1, seen.size() * 2), false);
        if (seen[s]) break;
        seen[s] = true;
        const std::uint64_t n = std::min({unit, data.size() - at, max_bytes - taken});
        if (!take(data.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(n)))) break;
        taken += n;
        s = s < table.size() ? table[s] : kEndOfChain;
    }
}

}  // namespace

std::vector<std::byte> LenientCompoundFile::chain(std::uint32_t start, std::uint64_t max_bytes) const {
    std::vector<std::byte> out;
    walk_lenient(bytes_, sector_size_, sector_size_, true, fat_, start, max_bytes, [&](std::span<const std::byte> p) {
        out.insert(out.end(), p.begin(), p.end());
        return true;
    });
    return out;
}

void LenientCompoundFile::read_stream_pieces(std::uint32_t index,
                                             const std::function<bool(std::span<const std::byte>)>& piece) const {
    if (index >= entries_.size()) return;
    const DirEntry& e = entries_[index];
    if (e.type != EntryType::Stream || e.size == 0) return;
    if (e.size < mini_cutoff_)
        walk_lenient(mini_stream_, 0, mini_sector_size_, false, minifat_, e.start_sector, e.size, piece);
    else
        walk_lenient(bytes_, sector_size_, sector_size_, true, fat_, e.start_sector, e.size, piece);
}

std::vector<std::byte> LenientCompoundFile::read_stream(std::uint32_t index) const {
    std::vector<std::byte> out;
    read_stream_pieces(index, [&](std::span<const std::byte> p) {
        out.insert(out.end(), p.begin(), p.end());
        return true;
    });
    return out;
}

std::vector<std::uint32_t> LenientCompoundFile::children(std::uint32_t storage) const { return children_of(entries_, storage); }

std::expected<LenientCompoundFile, Error> LenientCompoundFile::open(std::span<const std::byte> bytes) {
    LenientCompoundFile f;
    f.bytes_ = bytes;
    const std::span<const std::byte> b = f.bytes_;
    const std::uint64_t len = b.size();
    if (len < 512 || std::memcmp(b.data(), kSignature, 8) != 0) return fail("No compound-file header");
    const Header h = read_header(b);
    if (h.sector_shift < 9 || h.sector_shift > 12 || h.mini_shift < 6 || h.mini_shift >= h.sector_shift)
        return fail(fmt::format("Unusable sector shifts {} and {}", h.sector_shift, h.mini_shift));
    f.minor_ = h.minor;
    f.major_ = h.major;
    f.sector_size_ = 1u << h.sector_shift;
    f.mini_sector_size_ = 1u << h.mini_shift;
    f.mini_cutoff_ = h.mini_cutoff;
    f.transaction_ = read_le_at<std::uint32_t>(b, 52).value_or(0);
    const std::uint64_t ss = f.sector_size_;
    if (len < ss) return fail("Less than one sector of data");
    const std::uint64_t sector_count = (len - 1) / ss;  // a partial last sector counts
    const std::uint32_t per_sector = f.sector_size_ / 4;
    // A table sector must start inside the data; one cut by the data's end
    // gives the entries it holds.
    auto table_sector = [&](std::uint32_t n) -> std::optional<std::span<const std::byte>> {
        if (n >= sector_count) return std::nullopt;
        const std::uint64_t start = (static_cast<std::uint64_t>(n) + 1) * ss;
        return b.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(std::min<std::uint64_t>(ss, len - start)));
    };

    std::vector<std::uint32_t> difat;
    for (const std::uint32_t e : h.difat)
        if (e < kFirstMarker) difat.push_back(e);
    std::uint32_t next = h.difat_start;
    const std::uint64_t difat_steps = std::min<std::uint64_t>(h.difat_sectors, len / ss);
    for (std::uint64_t i = 0; i < difat_steps && next < kFirstMarker; ++i) {
        const auto sec = table_sector(next);
        if (!sec) return fail(fmt::format("DIFAT sector {} lies outside the data", next));
        ByteCursor c(*sec);
        for (std::uint32_t k = 0; k + 1 < per_sector; ++k) {
            const auto v = c.u32();
            if (!v) break;
            if (*v < kFirstMarker) difat.push_back(*v);
        }
        next = read_le_at<std::uint32_t>(*sec, 4 * (per_sector - 1)).value_or(kEndOfChain);
    }
    // Entries past the sector count name sectors outside the data, so the
    // table never needs more than that (and a DIFAT naming one FAT sector
    // many times cannot grow it further).
    const std::uint64_t fat_cap = sector_count + per_sector;
    const std::size_t fat_sectors = std::min<std::size_t>(h.fat_sectors, difat.size());
    for (std::size_t i = 0; i < fat_sectors && f.fat_.size() < fat_cap; ++i) {
        const auto sec = table_sector(difat[i]);
        if (!sec) return fail(fmt::format("FAT sector {} lies outside the data", difat[i]));
        append_u32s(*sec, f.fat_);
    }

    const std::vector<std::byte> dir = f.chain(h.directory_start, len);
    f.entries_ = parse_entries(dir, f.major_);
    const std::uint64_t minifat_bytes = static_cast<std::uint64_t>(h.minifat_sectors) * ss;
    append_u32s(f.chain(h.minifat_start, minifat_bytes), f.minifat_);
    const auto root = std::find_if(f.entries_.begin(), f.entries_.end(), [](const DirEntry& e) { return e.type == EntryType::Root; });
    if (root == f.entries_.end()) return fail("Root directory entry is missing");
    f.root_ = static_cast<std::uint32_t>(root - f.entries_.begin());
    if (root->size > 0) f.mini_stream_ = f.chain(root->start_sector, root->size);
    return f;
}

std::uint64_t LenientCompoundFile::extent() const noexcept {
    std::uint64_t last = 0;  // sectors in use, up to the last FAT entry that is not free
    for (std::size_t i = fat_.size(); i > 0; --i)
        if (fat_[i - 1] != kFree) {
            last = i;
            break;
        }
    return std::min<std::uint64_t>(bytes_.size(), static_cast<std::uint64_t>(sector_size_) * (last + 1));
}

}  // namespace support::cfb
