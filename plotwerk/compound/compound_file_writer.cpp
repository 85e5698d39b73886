// Lays a storage tree out as a version 3 compound file: 512-byte sectors,
// 64-byte mini sectors below 4096 bytes, sibling trees balanced over the
// children sorted the way the format orders names.

#include <algorithm>

#include "plotwerk/compound/compound_file.hpp"
#include "support/text.hpp"

namespace plotwerk::compound {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace byte_writer;

// These values take the top of the 32-bit range so that no real sector number collides with them.
// kNone does double duty: it marks a free FAT cell and also an absent sibling or child in a
// directory entry.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFatSector = 0xFFFFFFFDu;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFCu;
constexpr std::size_t kSector = 512;
constexpr std::size_t kMiniSector = 64;
constexpr std::size_t kCutoff = 4096;
// A sector holds 128 four-byte sector numbers.
constexpr std::size_t kPerSector = kSector / 4;
// The header's own list of FAT sectors starts at byte 76, and 76 + 4 * 109 = 512, so it fills the
// header exactly.
constexpr std::size_t kHeaderFat = 109;
// With its closing zero, a name of 31 units takes 64 bytes, the whole name field of a directory
// entry.
constexpr std::size_t kMaxNameUnits = 31;

// One directory entry before it is written. Its index in the encoder's list is its number in the
// directory, and left, right and child hold such indices. Only streams carry data; start and size
// keep their defaults until finish has placed the bytes.
struct FlatEntry {
    std::u16string name;
    std::uint8_t type = 0;
    std::uint8_t colour = 1;
    std::array<std::uint8_t, 16> clsid{};
    std::array<std::uint8_t, 16> times{};
    std::uint32_t state_bits = 0;
    std::uint32_t left = kNone, right = kNone, child = kNone;
    Bytes data;
    std::uint32_t start = kEndOfChain;
    std::uint64_t size = 0;
};

// The format's name order: shorter names first, then the upper-cased names
// byte by byte.
struct NameKey {
    // Counted in UTF-16 units, not in the bytes of `upper`, so "B" sorts before "AA".
    std::size_t units;
    std::string upper;
    bool operator<(const NameKey& o) const { return units != o.units ? units < o.units : upper < o.upper; }
};

NameKey key_of(const std::u16string& name) { return {name.size(), support::text::to_upper(support::text::utf16_lossy(name))}; }

// Rounds the quotient up: 513 bytes need 2 sectors of 512, and 0 bytes need none.
std::size_t ceil_div(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

// Builds one file: add_storage runs once for the root, then finish runs once. sectors_ and fat_
// grow in step, so fat_[i] always describes sectors_[i] until finish pads the table to whole
// sectors.
class CompoundEncoder {
public:
    // The storage is added before its children, which makes the root entry 0, where finish expects
    // it. The code holds on to the index and not to a reference, because adding children can move
    // the elements of flat_.
    std::uint32_t add_storage(const CompoundStorage& s, bool root) {
        const std::uint32_t self = add(s.name, root ? 5 : 1, s.clsid, s.times, s.state_bits, {});
        std::vector<std::uint32_t> kids;
        for (const CompoundEntry& e : s.entries) {
            if (const auto* st = std::get_if<CompoundStorage>(&e.value)) {
                kids.push_back(add_storage(*st, false));
            } else {
                const auto& stream = std::get<CompoundStream>(e.value);
                kids.push_back(add(stream.name, 2, stream.clsid, stream.times, stream.state_bits, stream.content.encode()));
            }
        }
        // Keys are computed once per child, and the sort moves indices, so no comparison has to
        // convert names again.
        std::vector<NameKey> keys;
        keys.reserve(kids.size());
        std::vector<std::size_t> order(kids.size());
        for (std::size_t i = 0; i < kids.size(); ++i) {
            keys.push_back(key_of(flat_[kids[i]].name));
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        std::vector<std::uint32_t> sorted;
        for (std::size_t i : order) sorted.push_back(kids[i]);
        // Colouring is a second walk because the deepest level is known only when the whole tree
        // has been built.
        std::size_t deepest = 0;
        const std::uint32_t top = build(sorted, 0, sorted.size(), 0, deepest);
        colour_deepest(top, 0, deepest);
        // A storage points to just the root of its children's tree; an empty one gets kNone here.
        flat_[self].child = top;
        return self;
    }

    // The order of steps matters: stream contents are placed first, as that sets each entry's
    // start and size, and the directory is serialised after them. The FAT comes last because it
    // has to describe every other sector.
    Bytes finish(const CompoundFile& file) {
        Bytes mini;
        std::vector<std::uint32_t> mini_fat;
        for (FlatEntry& e : flat_) {
            // An empty stream takes no sector and keeps size 0 and the end-of-chain start.
            if (e.type != 2 || e.data.empty()) continue;
            e.size = e.data.size();
            if (e.data.size() >= kCutoff) {
                e.start = allocate_chain(e.data);
                continue;
            }
            // Each small stream starts on a mini sector boundary, and its cells link to the next
            // one. With 64 bytes already in `mini`, a stream of 100 bytes starts at mini sector 1,
            // the buffer is padded to 192, and the cells added are 2 and end of chain.
            const std::size_t first = mini.size() / kMiniSector;
            append_bytes(mini, e.data);
            mini.resize(ceil_div(mini.size(), kMiniSector) * kMiniSector, 0);
            const std::size_t last = mini.size() / kMiniSector;
            for (std::size_t n = first; n < last; ++n) mini_fat.push_back(n + 1 < last ? static_cast<std::uint32_t>(n + 1) : kEndOfChain);
            e.start = static_cast<std::uint32_t>(first);
        }
        // The root entry has no data of its own; its start and size locate the mini stream.
        // Without small streams this leaves end of chain and 0.
        flat_[0].start = allocate_chain(mini);
        flat_[0].size = mini.size();
        // Unused cells in the last sector must read as free, and the whole-sector size is what the
        // header's count is divided from.
        mini_fat.resize(ceil_div(mini_fat.size(), kPerSector) * kPerSector, kNone);
        Bytes mini_fat_bytes;
        for (std::uint32_t v : mini_fat) append_le(mini_fat_bytes, v);
        const std::uint32_t mini_fat_start = allocate_chain(mini_fat_bytes);
        Bytes dir;
        for (const FlatEntry& e : flat_) append_entry(dir, e);
        // A sector holds four entries of 128 bytes, so five entries are padded with zeros to
        // eight.
        dir.resize(ceil_div(flat_.size(), 4) * 4 * 128, 0);
        const std::uint32_t dir_start = allocate_chain(dir);

        // The FAT also has to cover its own sectors and the DIFAT's, so the counts depend on each
        // other. Starting from a lower bound, they grow until a round changes nothing. With t =
        // 128, u starts at 1, becomes ceil(129 / 128) = 2, and the next round confirms 2.
        const std::size_t t = sectors_.size();
        // Beyond the 109 numbers in the header, each DIFAT sector lists 127, since its last cell
        // links to the next. So 236 FAT sectors need one DIFAT sector and 237 need two.
        auto difat_for = [](std::size_t u) { return u <= kHeaderFat ? 0 : ceil_div(u - kHeaderFat, kPerSector - 1); };
        std::size_t u = std::max<std::size_t>(ceil_div(t, kPerSector), 1);
        std::size_t w = difat_for(u);
        for (;;) {
            const std::size_t u2 = std::max<std::size_t>(ceil_div(t + w + u, kPerSector), 1);
            const std::size_t w2 = difat_for(u2);
            if (u2 == u && w2 == w) break;
            u = u2;
            w = w2;
        }
        const std::size_t difat_first = sectors_.size();
        for (std::size_t i = 0; i < w; ++i) add_sector(kDifatSector);
        const std::size_t fat_first = sectors_.size();
        for (std::size_t i = 0; i < u; ++i) add_sector(kFatSector);
        // This can only add cells: the loop above ended with u * 128 at least t + w + u, the
        // number of sectors now present.
        fat_.resize(u * kPerSector, kNone);
        for (std::size_t i = 0; i < u; ++i)
            for (std::size_t k = 0; k < kPerSector; ++k) put_le(sectors_[fat_first + i], 4 * k, fat_[i * kPerSector + k]);
        for (std::size_t i = 0; i < w; ++i) {
            Bytes& s = sectors_[difat_first + i];
            for (std::size_t k = 0; k + 1 < kPerSector; ++k) {
                const std::size_t fat_index = kHeaderFat + i * (kPerSector - 1) + k;
                put_le(s, 4 * k, fat_index < u ? static_cast<std::uint32_t>(fat_first + fat_index) : kNone);
            }
            put_le(s, 4 * (kPerSector - 1), i + 1 < w ? static_cast<std::uint32_t>(difat_first + i + 1) : kEndOfChain);
        }

        // The header fills the 512 bytes in front of sector 0, so sector n begins at (n + 1) *
        // 512.
        Bytes out(kSector, 0);
        std::copy(kCompoundFileSignature.begin(), kCompoundFileSignature.end(), out.begin());
        put_le(out, 24, file.minor_version);
        // The version is fixed at 3 whatever file.major_version says, because the layout uses
        // 512-byte sectors.
        put_le(out, 26, std::uint16_t{3});
        put_le(out, 28, std::uint16_t{0xFFFE});
        // Sector sizes are stored as powers of two: 2^9 = 512 here and 2^6 = 64 for mini sectors
        // below.
        put_le(out, 30, std::uint16_t{9});
        put_le(out, 32, std::uint16_t{6});
        put_le(out, 44, static_cast<std::uint32_t>(u));
        put_le(out, 48, dir_start);
        put_le(out, 52, file.transaction_signature);
        // A reader uses this value to decide which of the two tables a stream's start refers to,
        // so it must be the limit applied above.
        put_le(out, 56, static_cast<std::uint32_t>(kCutoff));
        put_le(out, 60, mini_fat_start);
        put_le(out, 64, static_cast<std::uint32_t>(mini_fat_bytes.size() / kSector));
        put_le(out, 68, w ? static_cast<std::uint32_t>(difat_first) : kEndOfChain);
        put_le(out, 72, static_cast<std::uint32_t>(w));
        for (std::size_t i = 0; i < kHeaderFat; ++i)
            put_le(out, 76 + 4 * i, i < u ? static_cast<std::uint32_t>(fat_first + i) : kNone);
        out.reserve(out.size() + sectors_.size() * kSector);
        for (const Bytes& s : sectors_) append_bytes(out, s);
        return out;
    }

private:
    std::uint32_t add(const std::string& name, std::uint8_t type, const std::array<std::uint8_t, 16>& clsid,
                      const std::array<std::uint8_t, 16>& times, std::uint32_t state_bits, Bytes data) {
        FlatEntry e;
        e.name = support::text::to_utf16(name);
        // A longer name would run into the length field that follows the name at byte 64.
        if (e.name.size() > kMaxNameUnits) e.name.resize(kMaxNameUnits);
        e.type = type;
        e.clsid = clsid;
        e.times = times;
        e.state_bits = state_bits;
        e.data = std::move(data);
        flat_.push_back(std::move(e));
        return static_cast<std::uint32_t>(flat_.size() - 1);
    }

    // A balanced tree over sorted[lo, hi): the middle is the root.
    std::uint32_t build(const std::vector<std::uint32_t>& sorted, std::size_t lo, std::size_t hi, std::size_t depth,
                        std::size_t& deepest) {
        if (lo >= hi) return kNone;
        // Children before the middle go left and those after it right, which keeps the tree in
        // search order. Of five children, the third is the root, the second and fifth are below
        // it, and the first and fourth are at depth 2.
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::uint32_t node = sorted[mid];
        deepest = std::max(deepest, depth);
        flat_[node].left = build(sorted, lo, mid, depth + 1, deepest);
        flat_[node].right = build(sorted, mid + 1, hi, depth + 1, deepest);
        return node;
    }

    // The nodes at the deepest level are red (unless that is the root's),
    // every other node black.
    void colour_deepest(std::uint32_t node, std::size_t depth, std::size_t deepest) {
        if (node == kNone) return;
        // Halving leaves gaps on the deepest level only, so with just that level red, every path
        // down passes the same number of black nodes.
        flat_[node].colour = depth == deepest && depth > 0 ? 0 : 1;
        colour_deepest(flat_[node].left, depth + 1, deepest);
        colour_deepest(flat_[node].right, depth + 1, deepest);
    }

    std::size_t add_sector(std::uint32_t fat_entry) {
        sectors_.emplace_back(kSector, 0);
        fat_.push_back(fat_entry);
        return sectors_.size() - 1;
    }

    // Places the bytes in consecutive new sectors and returns the first one's number. Each cell
    // starts as end of chain and is overwritten once a further sector follows. 1000 bytes take two
    // sectors, the last 24 bytes staying zero.
    std::uint32_t allocate_chain(std::span<const std::uint8_t> bytes) {
        if (bytes.empty()) return kEndOfChain;
        const std::size_t first = sectors_.size();
        for (std::size_t pos = 0; pos < bytes.size(); pos += kSector) {
            const std::size_t s = add_sector(kEndOfChain);
            const std::size_t n = std::min(kSector, bytes.size() - pos);
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(pos), n, sectors_[s].begin());
            if (s > first) fat_[s - 1] = static_cast<std::uint32_t>(s);
        }
        return static_cast<std::uint32_t>(first);
    }

    static void append_entry(Bytes& dir, const FlatEntry& e) {
        const std::size_t at = dir.size();
        dir.resize(at + 128, 0);
        for (std::size_t i = 0; i < e.name.size(); ++i) put_le(dir, at + 2 * i, static_cast<std::uint16_t>(e.name[i]));
        // The length is in bytes and includes the closing zero: "Root Entry" has 10 units and
        // gives 22.
        put_le(dir, at + 64, static_cast<std::uint16_t>(2 * (e.name.size() + 1)));
        dir[at + 66] = e.type;
        dir[at + 67] = e.colour;
        put_le(dir, at + 68, e.left);
        put_le(dir, at + 72, e.right);
        put_le(dir, at + 76, e.child);
        std::copy(e.clsid.begin(), e.clsid.end(), dir.begin() + static_cast<std::ptrdiff_t>(at + 80));
        put_le(dir, at + 96, e.state_bits);
        std::copy(e.times.begin(), e.times.end(), dir.begin() + static_cast<std::ptrdiff_t>(at + 100));
        put_le(dir, at + 116, e.start);
        put_le(dir, at + 120, e.size);
    }

    std::vector<FlatEntry> flat_;
    std::vector<Bytes> sectors_;
    std::vector<std::uint32_t> fat_;
};

}  // namespace

Bytes CompoundStreamContent::encode() const {
    return std::visit(
        []<typename T>(const T& v) -> Bytes {
            if constexpr (std::is_same_v<T, std::vector<BinaryRecord>>)
                return BinaryRecord::join(v);
            else
                return v.encode();
        },
        value);
}

Bytes CompoundFile::encode() const {
    // The shortcut dereferences as_read untested, so unchanged() must be true only when as_read is
    // set.
    if (unchanged()) return BinaryRecord::join(as_read->image);
    CompoundEncoder encoder;
    encoder.add_storage(root, true);
    return encoder.finish(*this);
}

}  // namespace plotwerk::compound
