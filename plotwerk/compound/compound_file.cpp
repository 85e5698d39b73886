/*
 * Splits bytes that may hold a compound file into leading bytes, a tree of storages and trailing
 * bytes, and joins these again. StructuredStoragePayload::decode looks for the file signature,
 * opens the image there and has a TreeReader walk the directory from the root. A stream goes to
 * the VBA or property-set decoders where its name or first bytes call for them, and otherwise
 * becomes numbered BinaryRecord chunks. The reader's visited marks, byte count and decompression
 * budget run through the whole walk, so a reader serves one reading. When no tree can be read, the
 * whole input is kept as leading chunks.
 */
#include "plotwerk/compound/compound_file.hpp"

#include <algorithm>
#include <cstring>

#include "support/compound_file_lenient.hpp"
#include "support/text.hpp"

namespace plotwerk::compound {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace byte_writer;

namespace cfb = support::cfb;

// Storages nest far less deeply than this in any real file.
constexpr std::size_t kMaxDepth = 256;

bool is_dir_name(std::string_view name) { return support::text::equals_ignore_ascii_case(name, "dir"); }

// Tries the codecs in turn and ends with raw chunks, which take anything. A decoder that gives
// nothing is no error: the bytes simply pass on to the next choice.
CompoundStreamContent decode_content(std::string_view name, std::span<const std::uint8_t> bytes, DecompressBudget& budget) {
    if (is_dir_name(name))
        if (auto d = VbaDirectoryStream::decode(bytes, &budget)) return {std::move(*d)};
    const bool property_name = !name.empty() && name.front() == '\x05';
    const bool property_mark = bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    // Either sign is enough to try the property-set decoder, the control character 5 that begins
    // such stream names or the byte-order bytes FE FF that begin their data.
    if (property_name || property_mark)
        if (auto p = CompoundPropertySetStream::decode(bytes)) return {std::move(*p)};
    return {BinaryRecord::split(bytes)};
}

// Reads the tree of a leniently opened file. Every entry is taken once, so
// a cycle or a shared child cannot repeat a subtree; the stream bytes read
// are capped at what distinct sectors could hold, so cross-linked chains
// cannot multiply them either.
class TreeReader {
public:
    // Keeps a reference, so the file must outlive the reader. The cap applies to all streams
    // together, not to each one.
    TreeReader(const cfb::LenientCompoundFile& file, std::uint64_t byte_cap)
        : file_(file), visited_(file.entries().size(), false), cap_(byte_cap) {}

    bool over_cap() const noexcept { return over_cap_; }

    // Nothing has two meanings, told apart by over_cap_. An entry that is out of range, already
    // visited or nested too deeply is just left out by its parent; once the byte cap is passed,
    // every level returns nothing and the whole tree is given up.
    std::optional<CompoundStorage> storage(std::uint32_t index, bool root, std::size_t depth) {
        const auto& entries = file_.entries();
        if (index >= entries.size() || visited_[index] || depth > kMaxDepth) return std::nullopt;
        // Marked before the children are walked, so a child that points back to this storage finds
        // it taken.
        visited_[index] = true;
        const cfb::DirEntry& e = entries[index];
        CompoundStorage s;
        s.name = root && e.name.empty() ? "Root Entry" : e.name;
        s.clsid = e.clsid;
        s.times = e.times;
        s.state_bits = e.state_bits;
        const std::vector<std::uint32_t> children = file_.children(index);

        // A VBA project: its directory tells where each module's source starts.
        std::optional<VbaDirectoryStream> directory;
        std::vector<VbaModuleDescriptor> modules;
        const bool vba = support::text::equals_ignore_ascii_case(e.name, "VBA");
        std::optional<std::uint32_t> dir_index;
        if (vba)
            for (std::uint32_t k : children)
                if (entries[k].type == cfb::EntryType::Stream && is_dir_name(entries[k].name)) {
                    dir_index = k;
                    break;
                }
        std::optional<Bytes> dir_bytes;
        if (dir_index) {
            // The directory stream is read ahead of the other children because a module may come
            // before it in their order, and a module can be decoded only with the source offset
            // and code page found here.
            dir_bytes = stream(*dir_index);
            if (!dir_bytes) return std::nullopt;
            directory = VbaDirectoryStream::decode(*dir_bytes, &budget_);
            // If the directory does not decode, modules stays empty and the streams of this
            // storage go through decode_content like those of any other.
            if (directory) modules = directory->module_descriptors();
        }

        for (std::uint32_t k : children) {
            const cfb::DirEntry& c = entries[k];
            if (c.type == cfb::EntryType::Storage) {
                if (auto sub = storage(k, false, depth + 1)) s.entries.push_back({std::move(*sub)});
                // The flag separates a skipped child from a walk that ran over its cap; without
                // this test the loop would go on with the next child.
                if (over_cap_) return std::nullopt;
                continue;
            }
            if (c.type != cfb::EntryType::Stream) continue;
            // The directory stream was marked as visited when it was read ahead, so it needs the
            // exception or it would be missing from the entries. Without one, dir_index is empty
            // and equals no k.
            if (k != dir_index && visited_[k]) continue;
            // The bytes read ahead are moved in here, which spares a second read that would count
            // against the cap again.
            std::optional<Bytes> bytes = k == dir_index ? std::move(dir_bytes) : stream(k);
            // stream() gives nothing only beyond the cap, so the tree is dropped rather than
            // returned with streams missing.
            if (!bytes) return std::nullopt;
            CompoundStream out{c.name, {}, c.clsid, c.times, c.state_bits};
            out.content = content(c.name, *bytes, k == dir_index ? directory : std::nullopt, vba ? &modules : nullptr);
            s.entries.push_back({std::move(out)});
        }
        return s;
    }

private:
    // The stream's bytes; nothing once the reads pass the cap.
    std::optional<Bytes> stream(std::uint32_t index) {
        visited_[index] = true;
        if (over_cap_) return std::nullopt;
        Bytes out;
        file_.read_stream_pieces(index, [&](std::span<const std::byte> p) {
            read_ += p.size();
            // Tested before the copy, so a piece that passes the cap is counted but never stored.
            // read_ is not reset between streams.
            if (read_ > cap_) return false;
            const auto* b = reinterpret_cast<const std::uint8_t*>(p.data());
            out.insert(out.end(), b, b + p.size());
            return true;
        });
        if (read_ > cap_) {
            // The flag stays set, so later calls return before they read anything.
            over_cap_ = true;
            return std::nullopt;
        }
        return out;
    }

    CompoundStreamContent content(const std::string& name, const Bytes& bytes, const std::optional<VbaDirectoryStream>& directory,
                                  const std::vector<VbaModuleDescriptor>* modules) {
        // The directory has been decoded already by storage(); copying it avoids spending the
        // budget on it twice.
        if (directory) return {*directory};
        if (modules)
            for (const VbaModuleDescriptor& m : *modules)
                if (support::text::equals_ignore_ascii_case(m.stream_name, name)) {
                    if (auto mod = VbaModuleStream::decode(bytes, m.source_offset, m.code_page, &budget_)) return {std::move(*mod)};
                    // The first descriptor with this stream name decides. If its module does not
                    // decode, the stream falls to decode_content, which keeps its bytes at least
                    // as chunks.
                    break;
                }
        return decode_content(name, bytes, budget_);
    }

    const cfb::LenientCompoundFile& file_;
    std::vector<bool> visited_;
    std::uint64_t cap_;
    std::uint64_t read_ = 0;
    bool over_cap_ = false;
    // One budget is handed to the VBA decoders of all streams instead of a fresh one for each.
    DecompressBudget budget_;
};

}  // namespace

std::vector<BinaryRecord> BinaryRecord::split(std::span<const std::uint8_t> bytes, std::size_t chunk) {
    // With a chunk of 0 the position below would never advance.
    chunk = std::max<std::size_t>(chunk, 1);
    std::vector<BinaryRecord> out;
    std::uint32_t number = 0;
    for (std::size_t pos = 0; pos < bytes.size(); pos += chunk) {
        // The last record takes what is left: 10000 bytes at 4096 give 4096, 4096 and 1808. Empty
        // input gives no records.
        const std::size_t n = std::min(chunk, bytes.size() - pos);
        out.push_back({number++, std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                                                           bytes.begin() + static_cast<std::ptrdiff_t>(pos + n))});
    }
    return out;
}

std::vector<std::uint8_t> BinaryRecord::join(const std::vector<BinaryRecord>& records) {
    // Sorting pointers leaves the caller's records in their order and moves no byte runs around;
    // the bytes are copied once, at the end.
    std::vector<const BinaryRecord*> order;
    order.reserve(records.size());
    for (const BinaryRecord& r : records) order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [](const BinaryRecord* a, const BinaryRecord* b) { return a->number < b->number; });
    std::vector<std::uint8_t> out;
    for (const BinaryRecord* r : order) out.insert(out.end(), r->bytes.begin(), r->bytes.end());
    return out;
}

CompoundStreamContent CompoundStreamContent::decode(std::string_view name, std::span<const std::uint8_t> bytes) {
    // A stream decoded alone gets its own budget and has no module descriptors, so VBA module
    // source is not decoded on this path.
    DecompressBudget budget;
    return decode_content(name, bytes, budget);
}

StructuredStoragePayload StructuredStoragePayload::decode(std::span<const std::uint8_t> bytes) {
    StructuredStoragePayload p;
    const auto it = std::search(bytes.begin(), bytes.end(), kCompoundFileSignature.begin(), kCompoundFileSignature.end());
    // The fallback for every failure: all input goes into leading and storage stays empty, so
    // encode() gives the same bytes back. It must run before p receives any other part.
    auto raw = [&] {
        p.leading = BinaryRecord::split(bytes);
        return p;
    };
    if (it == bytes.end()) return raw();
    const auto at = static_cast<std::size_t>(it - bytes.begin());
    const auto image = bytes.subspan(at);
    const auto file = cfb::LenientCompoundFile::open(std::as_bytes(image));
    if (!file) return raw();
    const std::uint64_t extent = file->extent();
    // Streams can lie in ordinary sectors or in the mini stream, so the cap adds the two sizes.
    TreeReader reader(*file, extent + file->mini_stream_size());
    auto root = reader.storage(file->root_index(), true, 0);
    if (!root) return raw();
    CompoundFile cf;
    cf.root = std::move(*root);
    cf.transaction_signature = file->transaction_signature();
    cf.minor_version = file->minor_version();
    cf.major_version = file->major_version();
    const auto used = image.first(static_cast<std::size_t>(extent));
    // Taken once all the fields above are set, since unchanged() compares against these copies.
    // The tree is held twice, along with the image's own bytes.
    cf.as_read = CompoundFile::AsRead{cf.root, cf.transaction_signature, cf.minor_version, cf.major_version, BinaryRecord::split(used)};
    p.leading = BinaryRecord::split(bytes.first(at));
    p.storage = std::move(cf);
    // The three parts meet without gap or overlap: for 5000 bytes with the signature at 100 and an
    // extent of 4608, leading has 100 bytes, the image 4608 and trailing 292.
    p.trailing = BinaryRecord::split(image.subspan(used.size()));
    return p;
}

Bytes StructuredStoragePayload::encode() const {
    Bytes out = BinaryRecord::join(leading);
    if (storage) append_bytes(out, storage->encode());
    append_bytes(out, BinaryRecord::join(trailing));
    return out;
}

// Compares by value, so an edit that was undone counts as unchanged. A file that was not read from
// bytes has no as_read and gives false.
bool CompoundFile::unchanged() const {
    return as_read && as_read->root == root && as_read->transaction_signature == transaction_signature &&
           as_read->minor_version == minor_version && as_read->major_version == major_version;
}

}  // namespace plotwerk::compound
