/*
 * Turns a list of paths and contents into the bytes of a complete compound file. The build first
 * makes a tree of nodes, then lays out the large streams, the mini stream, its allocation table,
 * the directory and the FAT, and finally puts the header in front. This order is required, because
 * each later part records the start sectors of earlier ones. The little-endian put helpers are
 * public so that tests can use them to alter a finished file.
 */
#pragma once
// Test-only writer of small compound files: streams given by path, storages
// implied by the paths, small streams in the mini stream. The header DIFAT
// holds every FAT sector, which limits the files to a few megabytes (v3)
// or a few hundred (v4).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace cfb_test {

struct StreamSpec {
    std::string path;  // "a/b/c", no leading slash
    std::vector<std::byte> data;
};

inline std::vector<std::byte> to_bytes(std::string_view s) {
    std::vector<std::byte> v(s.size());
    std::memcpy(v.data(), s.data(), s.size());
    return v;
}

class Writer {
public:
    // Any version other than 4 gets 512-byte sectors.
    explicit Writer(int version = 3) : version_(version), ss_(version == 4 ? 4096 : 512) {}

    std::vector<std::byte> build(const std::vector<StreamSpec>& streams) const {
        // Directory: entry 0 root; storages and streams after it.
        struct Node {
            std::string name;
            int type;  // 1 storage, 2 stream, 5 root
            std::vector<std::size_t> kids;
            // Points into the caller's list, which outlives the build, so the contents aren't
            // copied into the tree.
            const std::vector<std::byte>* data = nullptr;
            std::uint32_t start = 0xFFFFFFFE;
            std::uint64_t size = 0;
        };
        std::vector<Node> nodes{{"Root Entry", 5, {}, nullptr}};
        for (const auto& s : streams) {
            std::size_t cur = 0;
            std::size_t pos = 0;
            // Walks one path part per turn and creates the nodes that don't exist yet.
            // "Partitions/5" first finds the slash at 10 and makes the storage "Partitions", then
            // continues at 11 and makes the stream "5". A path given twice finds the existing node
            // and keeps the first data.
            while (true) {
                const std::size_t slash = s.path.find('/', pos);
                const std::string part = s.path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
                const bool last = slash == std::string::npos;
                std::size_t found = SIZE_MAX;
                for (std::size_t k : nodes[cur].kids)
                    if (nodes[k].name == part) found = k;
                if (found == SIZE_MAX) {
                    // Nodes are addressed by index throughout, because this push_back can move the
                    // vector and would invalidate references into it.
                    nodes.push_back({part, last ? 2 : 1, {}, last ? &s.data : nullptr});
                    found = nodes.size() - 1;
                    nodes[cur].kids.push_back(found);
                }
                cur = found;
                if (last) break;
                pos = slash + 1;
            }
        }
        // Data sectors of the big streams, then the mini stream.
        std::vector<std::uint32_t> fat;
        std::vector<std::byte> body;
        // Appends data as a chain of whole sectors and returns the first sector number, or the
        // end-of-chain mark for empty data. Afterwards body again holds exactly fat.size()
        // sectors, with the last one padded with zeros. 5000 bytes take (5000 + 511) / 512 = 10
        // sectors.
        auto add_chain = [&](const std::byte* p, std::size_t n) -> std::uint32_t {
            if (n == 0) return 0xFFFFFFFE;
            const std::uint32_t first = static_cast<std::uint32_t>(fat.size());
            const std::size_t sectors = (n + ss_ - 1) / ss_;
            for (std::size_t i = 0; i < sectors; ++i)
                fat.push_back(i + 1 < sectors ? static_cast<std::uint32_t>(fat.size() + 1) : 0xFFFFFFFE);
            body.insert(body.end(), p, p + n);
            body.resize(fat.size() * ss_);
            return first;
        };
        std::vector<std::byte> mini;
        std::vector<std::uint32_t> minifat;
        for (auto& n : nodes) {
            if (n.type != 2) continue;
            n.size = n.data->size();
            // Has to agree with the cutoff written at header offset 56, since a reader uses that
            // to decide where a stream is stored.
            if (n.size >= 4096) {
                n.start = add_chain(n.data->data(), n.data->size());
            } else if (n.size > 0) {
                n.start = static_cast<std::uint32_t>(minifat.size());
                // Mini sectors are 64 bytes: a stream of 100 bytes takes two and is padded to 128.
                const std::size_t ms = (n.size + 63) / 64;
                for (std::size_t i = 0; i < ms; ++i)
                    minifat.push_back(i + 1 < ms ? static_cast<std::uint32_t>(minifat.size() + 1) : 0xFFFFFFFE);
                mini.insert(mini.end(), n.data->begin(), n.data->end());
                mini.resize(minifat.size() * 64);
            }
        }
        // The root entry describes the mini stream, so this must wait until all small streams have
        // been collected.
        nodes[0].start = add_chain(mini.data(), mini.size());
        nodes[0].size = mini.size();
        std::vector<std::byte> mf(minifat.size() * 4);
        for (std::size_t i = 0; i < minifat.size(); ++i) put32(mf, i * 4, minifat[i]);
        const std::uint32_t minifat_start = add_chain(mf.data(), mf.size());
        const std::uint32_t minifat_sectors = static_cast<std::uint32_t>((mf.size() + ss_ - 1) / ss_);
        // Directory entries; siblings chained to the right.
        std::vector<std::byte> dir(((nodes.size() * 128 + ss_ - 1) / ss_) * ss_);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const std::size_t at = i * 128;
            // Widens each char to one UTF-16 unit, which is right for ASCII names only.
            std::u16string u(nodes[i].name.begin(), nodes[i].name.end());
            for (std::size_t k = 0; k < u.size() && k < 31; ++k) put16(dir, at + 2 * k, u[k]);
            // The length is in bytes and includes the terminator, so the name "5" gives 4. At most
            // 31 characters are kept.
            put16(dir, at + 64, static_cast<std::uint16_t>((std::min<std::size_t>(u.size(), 31) + 1) * 2));
            dir[at + 66] = static_cast<std::byte>(nodes[i].type);
            dir[at + 67] = std::byte{1};
            put32(dir, at + 68, 0xFFFFFFFF);
            put32(dir, at + 72, 0xFFFFFFFF);
            // A parent refers only to its first child; the others are reached through the right
            // links.
            put32(dir, at + 76, nodes[i].kids.empty() ? 0xFFFFFFFF : static_cast<std::uint32_t>(nodes[i].kids[0]));
            put32(dir, at + 116, nodes[i].start);
            put32(dir, at + 120, static_cast<std::uint32_t>(nodes[i].size));
            put32(dir, at + 124, static_cast<std::uint32_t>(nodes[i].size >> 32));
        }
        // Runs after the loop above, which resets each right link to none and would otherwise wipe
        // out this chain.
        for (auto& n : nodes)
            for (std::size_t k = 0; k + 1 < n.kids.size(); ++k) put32(dir, n.kids[k] * 128 + 72, static_cast<std::uint32_t>(n.kids[k + 1]));
        for (std::size_t i = nodes.size(); i < dir.size() / 128; ++i) {
            put32(dir, i * 128 + 68, 0xFFFFFFFF);
            put32(dir, i * 128 + 72, 0xFFFFFFFF);
            put32(dir, i * 128 + 76, 0xFFFFFFFF);
        }
        const std::uint32_t dir_start = add_chain(dir.data(), dir.size());
        // FAT sectors, which also need FAT entries of their own.
        const std::size_t per = ss_ / 4;
        // The FAT also describes its own sectors, so its size is found by trying. 152 sectors need
        // 2: with one, 153 entries exceed 128; with two, 154 fit into 256.
        std::size_t fat_sectors = 1;
        while ((fat.size() + fat_sectors + per - 1) / per > fat_sectors) ++fat_sectors;
        const std::uint32_t fat_first = static_cast<std::uint32_t>(fat.size());
        for (std::size_t i = 0; i < fat_sectors; ++i) fat.push_back(0xFFFFFFFD);
        fat.resize(fat_sectors * per, 0xFFFFFFFF);
        std::vector<std::byte> fatb(fat.size() * 4);
        for (std::size_t i = 0; i < fat.size(); ++i) put32(fatb, i * 4, fat[i]);
        // Added without add_chain, because FAT sectors carry a mark of their own and aren't
        // linked.
        body.insert(body.end(), fatb.begin(), fatb.end());
        // Header.
        std::vector<std::byte> out(ss_);
        const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        std::memcpy(out.data(), sig, 8);
        put16(out, 24, 0x3E);
        put16(out, 26, static_cast<std::uint16_t>(version_));
        put16(out, 28, 0xFFFE);
        put16(out, 30, version_ == 4 ? 12 : 9);
        put16(out, 32, 6);
        put32(out, 44, static_cast<std::uint32_t>(fat_sectors));
        put32(out, 48, dir_start);
        put32(out, 56, 4096);
        put32(out, 60, minifat_start);
        put32(out, 64, minifat_sectors);
        put32(out, 68, 0xFFFFFFFE);
        put32(out, 72, 0);
        for (std::size_t i = 0; i < 109; ++i)
            put32(out, 76 + 4 * i, i < fat_sectors ? static_cast<std::uint32_t>(fat_first + i) : 0xFFFFFFFF);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    // Low byte first; the buffer must already reach past the last byte written, as neither helper
    // enlarges it.
    static void put16(std::vector<std::byte>& b, std::size_t at, std::uint16_t v) {
        b[at] = static_cast<std::byte>(v & 0xFF);
        b[at + 1] = static_cast<std::byte>(v >> 8);
    }
    static void put32(std::vector<std::byte>& b, std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::byte>((v >> (8 * k)) & 0xFF);
    }

private:
    int version_;
    std::size_t ss_;
};

}  // namespace cfb_test
