/*
 * Cuts named sections into pages, compresses them on request, writes them one after another and
 * closes the file with two maps and a header. Both ways of adding a section go through write_page,
 * which appends a record to the section's descriptor and to the file-wide pages_. write_file must
 * come last: it numbers the section map and the page map after the data pages, writes them, and
 * then seeks back to offset 0 for the header. Positions are stored relative to 0x100, the header's
 * length, so the caller must start the first page no earlier than that.
 */
#include "plotwerk/io/dwg/file_headers/file_header_ac18.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#include "plotwerk/io/dwg/checksum.hpp"
#include "plotwerk/io/dwg/compressor_pool.hpp"
#include "plotwerk/io/dwg/crc.hpp"
#include "support/system.hpp"

namespace plotwerk::io::dwg {
namespace {

// The filler is the front of the magic sequence, so n must not exceed its length; fill_for asks
// for 31 bytes at most.
std::span<const std::byte> fill_bytes(std::size_t n) { return std::span(checksum::magic_sequence()).first(n); }

// Bytes missing to the next multiple of 32, by unsigned wrap-around: a length of 100 gives 28, and
// 96 gives 0 rather than 32.
std::size_t fill_for(std::size_t length) { return (0u - length) & 31u; }

// Overwrites bytes that must already exist, unlike put_le, which appends; used for fields whose
// value is known only after the buffer is laid out.
void set_le32(std::span<std::byte> b, std::size_t off, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b[off + i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}
void set_le64(std::span<std::byte> b, std::size_t off, std::uint64_t v) {
    for (std::size_t i = 0; i < 8; ++i) b[off + i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}

}  // namespace

DwgFileHeaderWriterAC18::DwgFileHeaderWriterAC18(std::string version_text, std::uint16_t code_page,
                                                 std::uint8_t maintenance_version)
    : version_text_(std::move(version_text)), code_page_(code_page), maintenance_(maintenance_version) {}

// Appends exactly 32 bytes (six 32-bit fields and one 64-bit one). write_page relies on that
// length for size_on_disk and for the mask, so a field added here has to be matched there.
void DwgFileHeaderWriterAC18::write_data_section_header(std::vector<std::byte>& buffer,
                                                        const DwgSectionDescriptor& descriptor,
                                                        const DwgAc18PageRecord& page, std::uint32_t page_type) {
    put_le<std::uint32_t>(buffer, page_type);
    put_le<std::uint32_t>(buffer, descriptor.section_number);
    put_le<std::uint32_t>(buffer, static_cast<std::uint32_t>(page.compressed_size));
    put_le<std::uint32_t>(buffer, page.page_size_field);
    put_le<std::uint64_t>(buffer, page.start_offset);
    put_le<std::uint32_t>(buffer, page.header_checksum);
    put_le<std::uint32_t>(buffer, page.data_checksum);
}

DwgSectionDescriptor DwgFileHeaderWriterAC18::new_descriptor(std::string_view name, std::size_t size,
                                                              bool compressed, std::size_t page_size) {
    DwgSectionDescriptor d;
    d.name = std::string(name);
    d.size = size;
    d.max_page_size = static_cast<std::uint32_t>(page_size);
    d.compressed = compressed ? 2 : 1;
    // The number is used up here, even if the section later replaces one of the same name or
    // add_section fails.
    d.section_number = section_counter_++;
    return d;
}

// Page numbers start at 1 and run on across sections in the order of writing. For 100 compressed
// bytes the fill is 28 and size_on_disk is 32 + 100 + 28 = 160.
void DwgFileHeaderWriterAC18::write_page(OutputCursor& out, DwgSectionDescriptor& d, std::uint64_t start_offset,
                                         std::size_t decompressed_size, std::span<const std::byte> page_data,
                                         std::uint32_t data_checksum) {
    // Uncompressed pages get no fill because add_section refuses lengths that are not a multiple
    // of 32.
    const std::size_t fill = d.compressed == 2 ? fill_for(page_data.size()) : 0;
    DwgAc18PageRecord rec;
    rec.start_offset = start_offset;
    rec.compressed_size = page_data.size();
    rec.decompressed_size = decompressed_size;
    // Taken before anything is written: the mask below and first_page_address both need the
    // position of the page header, not of its data.
    rec.file_position = out.position();
    rec.size_on_disk = 32 + page_data.size() + fill;
    rec.page_size_field = static_cast<std::uint32_t>(rec.size_on_disk);
    rec.number = static_cast<std::int32_t>(pages_.size() + 1);
    rec.data_checksum = data_checksum;
    std::vector<std::byte> header;
    header.reserve(32);
    write_data_section_header(header, d, rec, kAc18DataPageType);
    // The header's checksum covers the header itself and is seeded with the data checksum. So the
    // header is built once to be summed, then again with the result in its field.
    rec.header_checksum = dwg_ac18_page_checksum(rec.data_checksum, header);
    header.clear();
    write_data_section_header(header, d, rec, kAc18DataPageType);
    // Masked last, since the checksum is taken over the plain header. The mask depends on the file
    // position, so a page cannot be moved without masking it anew.
    checksum::apply_mask(header, 32, rec.file_position);
    out.write(header);
    out.write(page_data);
    if (fill) out.write(fill_bytes(fill));
    d.pages.push_back(rec);
    pages_.push_back(rec);
    ++d.page_count;
}

// A section of a known name takes the old one's place in the order. The old pages are already in
// the file and stay in pages_, so later page numbers do not shift.
void DwgFileHeaderWriterAC18::enter(DwgSectionDescriptor d) {
    auto it = std::find_if(descriptors_.begin(), descriptors_.end(), [&](const auto& x) { return x.name == d.name; });
    if (it != descriptors_.end()) {
        *it = std::move(d);
    } else {
        descriptors_.push_back(std::move(d));
    }
}

DxfResult<void> DwgFileHeaderWriterAC18::add_section(OutputCursor& out, std::string_view name,
                                                     std::span<const std::byte> data, bool compressed,
                                                     std::size_t page_size) {
    // The variable only has to exist; even an empty value turns on the timing line.
    const bool perf = std::getenv("PERF") != nullptr;
    support::system::Stopwatch watch;
    DwgSectionDescriptor d = new_descriptor(name, data.size(), compressed, page_size);

    struct Piece {
        std::size_t index;
        std::span<const std::byte> data;
    };
    std::vector<Piece> pieces;
    // A page size of 0 gives a section without pages, which still gets its descriptor and so its
    // entry in the section map.
    const std::size_t count = page_size == 0 ? 0 : PageCompressorPool::page_count(data, page_size);
    for (std::size_t i = 0; i < count; ++i)
        pieces.push_back({i, data.subspan(i * page_size, std::min(page_size, data.size() - i * page_size))});

    // A page is its piece of the data, the last one padded with zero bytes;
    // only that one is copied. The pages are compressed a batch at a time,
    // by several workers for a large section (compressed_pages), then
    // written in order.
    std::vector<std::byte> buffer;
    std::vector<std::span<const std::byte>> batch;
    for (std::size_t first = 0; first < pieces.size(); first += kPageBatch) {
        const std::size_t batch_size = std::min(kPageBatch, pieces.size() - first);
        batch.clear();
        for (std::size_t k = first; k < first + batch_size; ++k) {
            std::span<const std::byte> page = pieces[k].data;
            if (page.size() != page_size) {
                // One buffer is enough because just the last piece can be shorter than page_size.
                // With pages of 0x7400 (29696) bytes and 70000 bytes of data, piece 2 starts at
                // 59392 and holds 10608; the rest is zeros.
                buffer.assign(page_size, std::byte{0});
                std::copy(page.begin(), page.end(), buffer.begin());
                page = buffer;
            }
            batch.push_back(page);
        }
        // Fills packed_ from index 0 for every batch, so the pages of this batch must be written
        // before the next one overwrites them.
        if (compressed) compressed_pages(batch);
        for (std::size_t k = 0; k < batch_size; ++k) {
            const Piece& piece = pieces[first + k];
            const std::span<const std::byte> page_data = compressed ? std::span<const std::byte>(packed_[k].bytes) : batch[k];
            // Pages are padded to page_size by now, so this really tests page_size. It fails on
            // the first page, before any byte of the section is written, and the section is not
            // entered.
            if (!compressed && page_data.size() % 32 != 0)
                return std::unexpected(DxfError::invalid_format("Uncompressed page has non-zero compression padding"));
            // The decompressed size is that of the piece without its padding, while the checksum
            // covers the bytes as stored.
            write_page(out, d, piece.index * page_size, piece.data.size(), page_data,
                       compressed ? packed_[k].checksum : dwg_ac18_page_checksum(0, page_data));
        }
    }
    // Read before d is moved into descriptors_, for the timing line below.
    const std::size_t page_total = d.pages.size();
    enter(std::move(d));
    if (perf) {
        fmt::print(stderr, "[perf] dwg-write-section name={} format=ac18 time={:.1f}ms bytes={} pages={} compressed={}\n",
                   name, watch.elapsed_ms(), data.size(), page_total, compressed);
    }
    return {};
}

// Takes pages that were compressed and summed beforehand; page i must hold the data from i *
// page_size on.
void DwgFileHeaderWriterAC18::add_compressed_section(OutputCursor& out, std::string_view name, std::size_t size,
                                                     std::size_t page_size, std::vector<CompressedPage> pages) {
    DwgSectionDescriptor d = new_descriptor(name, size, true, page_size);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::uint64_t start = static_cast<std::uint64_t>(i) * page_size;
        // The last page counts only what is left of size. A start beyond size would wrap the
        // unsigned difference and record a full page.
        write_page(out, d, start, std::min<std::uint64_t>(page_size, size - start), pages[i].bytes, pages[i].checksum);
        // Swapping with an empty vector gives the memory back at once, where clear() would keep
        // the capacity, so a large section shrinks as it is written.
        std::vector<std::byte>().swap(pages[i].bytes);
    }
    enter(std::move(d));
}

void DwgFileHeaderWriterAC18::compressed_pages(std::span<const std::span<const std::byte>> pages) {
    // Only ever grows, so the byte buffers are reused between batches; entries past the current
    // batch hold old pages.
    if (packed_.size() < pages.size()) packed_.resize(pages.size());
    // A page's compressed form depends on its bytes alone (each page starts
    // from an empty table), so the file is the same however the pages are
    // shared out. Small batches are not worth a thread.
    const unsigned online = support::system::online_processors();
    // The caller counts as one worker. With 4 * kPagesPerWorker pages and 8 processors the result
    // is 4, unless kMaxWorkers is lower; an unknown processor count (0) means no helper.
    const std::size_t workers = pages.size() < kPagesPerWorker
                                    ? 1
                                    : std::min<std::size_t>({online == 0 ? 1 : online, kMaxWorkers,
                                                             pages.size() / kPagesPerWorker});
    while (helpers_.list.size() + 1 < workers) helpers_.list.push_back(std::make_unique<Helper>());
    // Hands out each index once, so no two threads write the same packed_ entry and no lock is
    // needed. Faster workers simply take more pages.
    std::atomic<std::size_t> next{0};
    const auto work = [&](DwgLZ77AC18Compressor& compressor, DwgLZ77AC18Compressor::Table& table) {
        for (std::size_t k = next.fetch_add(1); k < pages.size(); k = next.fetch_add(1)) {
            const std::span<const std::byte> c = compressor.compress_in_place(table, pages[k], 0, pages[k].size());
            packed_[k].bytes.assign(c.begin(), c.end());
            packed_[k].checksum = dwg_ac18_page_checksum(0, c);
        }
    };
    // What a helper meets (running out of memory) reaches the caller as if
    // the pages had been compressed here.
    std::vector<std::exception_ptr> failures(workers);
    {
        // Every helper started is joined when this scope ends; one that
        // cannot be started leaves its share to the others.
        std::vector<std::jthread> threads;
        for (std::size_t w = 1; w < workers; ++w) {
            Helper& h = *helpers_.list[w - 1];
            try {
                threads.emplace_back([&work, &h, &failure = failures[w]] {
                    try {
                        work(h.compressor, h.table);
                    } catch (...) {
                        // An exception leaving a thread's function would end the process, so it is
                        // parked in this worker's own slot of failures.
                        failure = std::current_exception();
                    }
                });
            } catch (const std::system_error&) {
                break;
            }
        }
        try {
            work(compressor_, table_);
        } catch (...) {
            failures[0] = std::current_exception();
            // Moves the counter past the end so that the helpers take no further pages; the
            // exception is rethrown only once they are joined.
            next = pages.size();
        }
    }
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
}

// Writes a map page: a 20-byte header, unmasked, then the compressed data. The checksum is taken
// with its own field at 0, the header's sum seeding that of the data, and then set at offset 16.
// No fill is written; the returned length lets the caller add it.
std::size_t DwgFileHeaderWriterAC18::compress_checksum(OutputCursor& out, std::uint32_t page_type,
                                                       std::span<const std::byte> data) {
    const auto compressed = compressor_.compress(table_, data, 0, data.size());
    std::vector<std::byte> header;
    put_le<std::uint32_t>(header, page_type);
    put_le<std::uint32_t>(header, static_cast<std::uint32_t>(data.size()));
    put_le<std::uint32_t>(header, static_cast<std::uint32_t>(compressed.size()));
    put_le<std::uint32_t>(header, 2);
    put_le<std::uint32_t>(header, 0);
    const std::uint32_t sum = dwg_ac18_page_checksum(dwg_ac18_page_checksum(0, header), compressed);
    set_le32(header, 16, sum);
    out.write(header);
    out.write(compressed);
    return header.size() + compressed.size();
}

// A 20-byte head, then 96 bytes per section and 16 per page: a section with 3 pages takes 144.
// Needs section_map_number_ to be set already.
void DwgFileHeaderWriterAC18::write_descriptors(OutputCursor& out) {
    std::vector<std::byte> map;
    const auto count = static_cast<std::uint32_t>(descriptors_.size());
    for (std::uint32_t v : {count, 2u, 0x7400u, 0u, count}) put_le<std::uint32_t>(map, v);
    for (const auto& d : descriptors_) {
        put_le<std::uint64_t>(map, d.size);
        put_le<std::uint32_t>(map, d.page_count);
        put_le<std::uint32_t>(map, d.max_page_size);
        put_le<std::uint32_t>(map, 1);
        put_le<std::uint32_t>(map, d.compressed);
        put_le<std::uint32_t>(map, d.section_number);
        put_le<std::uint32_t>(map, d.encrypted);
        std::array<std::byte, 64> name{};
        // A name of 64 bytes or more is cut to 64 and then has no terminating zero.
        const std::size_t n = std::min<std::size_t>(d.name.size(), 64);
        for (std::size_t i = 0; i < n; ++i) name[i] = static_cast<std::byte>(d.name[i]);
        map.insert(map.end(), name.begin(), name.end());
        for (const auto& p : d.pages) {
            if (p.number <= 0) continue;
            put_le<std::uint32_t>(map, static_cast<std::uint32_t>(p.number));
            put_le<std::uint32_t>(map, static_cast<std::uint32_t>(p.compressed_size));
            put_le<std::uint64_t>(map, p.start_offset);
        }
    }
    DwgAc18PageRecord rec;
    rec.file_position = out.position();
    const std::size_t written = compress_checksum(out, kAc18SectionMapType, map);
    const std::size_t fill = fill_for(written);
    if (fill) out.write(fill_bytes(fill));
    rec.size_on_disk = written + fill;
    rec.number = static_cast<std::int32_t>(section_map_number_);
    pages_.push_back(rec);
}

DxfResult<void> DwgFileHeaderWriterAC18::write_file(OutputCursor& out) {
    const auto n = static_cast<std::uint32_t>(pages_.size());
    // With 10 data pages the section map is page 11 and the page map page 12. These are set first
    // because write_descriptors puts its number into pages_.
    section_map_number_ = n + 1;
    page_map_number_ = n + 2;
    total_pages_ = n + 2;
    last_page_number_ = n + 2;
    write_descriptors(out);

    DwgAc18PageRecord own;
    own.number = static_cast<std::int32_t>(page_map_number_);
    // The page map lists itself, so its size must be fixed before it is compressed. It is taken
    // from the uncompressed length, 8 bytes per entry rounded up to 32: 12 entries give 96, 13
    // give 128.
    own.size_on_disk = (8u * static_cast<std::uint64_t>(n + 2) + 31u) & ~std::uint64_t{31};
    own.file_position = out.position();
    pages_.push_back(own);
    std::vector<std::byte> map;
    for (const auto& p : pages_) {
        put_le<std::int32_t>(map, p.number);
        put_le<std::uint32_t>(map, static_cast<std::uint32_t>(p.size_on_disk));
    }
    page_map_position_ = out.position();
    page_map_recorded_size_ = own.size_on_disk;
    compress_checksum(out, kAc18PageMapType, map);
    second_header_position_ = out.position();

    // Built only now, as it reads the page numbers and positions set above.
    const auto inner = build_inner_file_header();
    out.write(inner);

    std::vector<std::byte> header(0x100, std::byte{0});
    for (std::size_t i = 0; i < 6 && i < version_text_.size(); ++i) header[i] = static_cast<std::byte>(version_text_[i]);
    header[0x0B] = static_cast<std::byte>(maintenance_);
    header[0x0C] = std::byte{3};
    set_le32(header, 0x0D, static_cast<std::uint32_t>(first_page_address("AcDb:Preview")));
    header[0x11] = std::byte{0x21};
    header[0x12] = static_cast<std::byte>(maintenance_);
    header[0x13] = static_cast<std::byte>(code_page_ & 0xFF);
    // Low byte first: code page 1252 (0x04E4) is stored as E4 04.
    header[0x14] = static_cast<std::byte>(code_page_ >> 8);
    set_le32(header, 0x20, static_cast<std::uint32_t>(first_page_address("AcDb:SummaryInfo")));
    set_le32(header, 0x28, 0x80);
    set_le32(header, 0x2C, static_cast<std::uint32_t>(first_page_address("AcDb:AppInfo")));
    // The 108 inner bytes fill 0x80 to 0xEB, and the last 20 of the magic sequence fill 0xEC to
    // 0xFF, so the two lengths depend on each other.
    std::copy(inner.begin(), inner.end(), header.begin() + 0x80);
    const auto& seq = checksum::magic_sequence();
    std::copy(seq.end() - 20, seq.end(), header.begin() + 0xEC);
    // The header goes to the front last, when the addresses are known; the cursor then returns to
    // the end of the file.
    const std::size_t end = out.position();
    out.seek(0);
    out.write(header);
    out.seek(end);
    return {};
}

// The address of the data, 0x20 past the page header. A section that is absent or has no pages
// gives 0.
std::uint64_t DwgFileHeaderWriterAC18::first_page_address(std::string_view name) const {
    for (const auto& d : descriptors_)
        if (d.name == name && !d.pages.empty()) return d.pages.front().file_position + 0x20;
    return 0;
}

std::vector<std::byte> DwgFileHeaderWriterAC18::build_inner_file_header() const {
    std::vector<std::byte> h(108, std::byte{0});
    const char id[] = "AcFssFcAJMB";
    for (std::size_t i = 0; i < 11; ++i) h[i] = static_cast<std::byte>(id[i]);
    set_le32(h, 0x10, 0x6C);
    set_le32(h, 0x14, 4);
    set_le32(h, 0x24, 1);
    set_le32(h, 0x28, last_page_number_);
    set_le64(h, 0x2C, page_map_position_ + page_map_recorded_size_ - 0x100);
    set_le64(h, 0x34, second_header_position_);
    set_le32(h, 0x40, total_pages_);
    set_le32(h, 0x44, 0x20);
    set_le32(h, 0x48, 0x80);
    set_le32(h, 0x4C, 0x40);
    set_le32(h, 0x50, page_map_number_);
    set_le64(h, 0x54, page_map_position_ - 0x100);
    set_le32(h, 0x5C, section_map_number_);
    set_le32(h, 0x60, total_pages_);
    // The CRC is computed over all 108 bytes while its own field is still zero, and before the XOR
    // below. Any field set after this line would not be covered.
    set_le32(h, 0x68, dwg_crc32(h));
    const auto& seq = checksum::magic_sequence();
    for (std::size_t i = 0; i < h.size(); ++i) h[i] ^= seq[i];
    return h;
}

}  // namespace plotwerk::io::dwg
