// Long runs of records (the model space's entities, the objects) formatted
// in parts on helper threads. A part is written by a writer of its own into
// its own bytes, its handle counter started where the records before it
// leave the file writer's (each record hands out the handles its caller
// counts for it); the parts are appended to the file in order. A part whose
// counter did not start where the file's stands is written again here, in
// turn, so the file is the one the writer makes on one thread whatever
// happens.

#include <iterator>
#include <optional>

#include "plotwerk/entity_in_order.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/notification.hpp"
#include "plotwerk/parallel_chunks.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

// Records per part: some tens of kilobytes for most drawings, so that the
// parts in flight stay a small, fixed buffer.
constexpr std::size_t kPartRecords = 256;
// Parts made ahead of the one appended next, per thread: one long record
// (a dictionary of thousands of entries) holds up the parts behind it, and
// the others go on being formatted meanwhile.
constexpr std::size_t kPartsAhead = 4;
// The records from which the parts are worth sharing out: as many as the
// reader's, so that the drawings below it are written on one thread and
// hold no more memory than there.
constexpr std::size_t kParallelRecords = 16 * kPartRecords;

struct Part {
    std::vector<std::uint8_t> bytes;
    std::vector<std::pair<Handle, std::vector<std::uint8_t>>> data_store;
    std::vector<ListCut> cuts;
    Handle start, end;
    std::optional<DxfError> error;
};

}  // namespace

unsigned SectionWriter::part_threads(std::size_t records) const {
    if (!parts_ || (parts_.threads == 0 && records < kParallelRecords)) return 1;
    return chunk_threads(records / part_size() + (records % part_size() != 0 ? 1 : 0), parts_.threads);
}

std::size_t SectionWriter::part_size() const noexcept {
    return parts_.records != 0 ? parts_.records : kPartRecords;
}

DxfResult<void> SectionWriter::write_in_parts(std::size_t records, unsigned threads, const PartHandles& handles,
                                              const PartRecord& record) {
    const std::size_t size = part_size();
    const std::size_t count = records / size + (records % size != 0 ? 1 : 0);
    const auto write_part = [&](SectionWriter& w, std::size_t k) {
        for (std::size_t i = k * size, end = std::min(records, i + size); i < end && !w.w_.failed(); ++i) record(w, i);
    };
    std::vector<Handle> starts(count);
    Handle counter = handle_counter();
    for (std::size_t k = 0; k < count; ++k) {
        starts[k] = counter;
        for (std::size_t i = k * size, end = std::min(records, i + size); i < end; ++i)
            counter = Handle(saturating_add(counter.value, handles(i)));
    }
    run_chunks_in_order<Part>(
        count, threads,
        [&](std::size_t k, Part& part) {
            part.bytes.clear();
            part.data_store.clear();
            part.cuts.clear();
            part.error.reset();
            DxfSink sink(part.bytes, DxfSink::InPlace{});
            const std::unique_ptr<DxfStreamWriter> encoder = parts_.encoder(sink);
            SectionWriter writer(*encoder, *this, starts[k]);
            write_part(writer, k);
            part.start = starts[k];
            part.end = writer.handle_counter();
            part.data_store = std::move(writer.data_store_);
            part.cuts = writer.w_.take_list_cuts();
            (void)sink.flush();  // never fails for a byte list
            if (writer.w_.failed()) part.error = writer.w_.status().error();
        },
        [&](std::size_t k, Part& part) {
            if (part.start != handle_counter()) {
                write_part(*this, k);
                return !w_.failed();
            }
            if (auto r = parts_.sink->append(std::span<const std::uint8_t>(part.bytes)); !r) {
                (void)w_.fail(std::move(r.error()));
                return false;
            }
            counter_.restart_at(part.end.value);
            data_store_.insert(data_store_.end(), std::make_move_iterator(part.data_store.begin()),
                               std::make_move_iterator(part.data_store.end()));
            w_.add_list_cuts(std::move(part.cuts));
            if (part.error) {
                (void)w_.fail(std::move(*part.error));
                return false;
            }
            return true;
        },
        kPartsAhead * threads);
    return w_.status();
}

DxfResult<void> SectionWriter::write_model_space_entities(const BlockRecord& model) {
    const std::span<const Handle> handles = model.entity_handles;
    // Lent entities come one at a time, in order.
    const unsigned threads = model_space_source_ ? 1 : part_threads(handles.size());
    if (threads > 1) {
        std::size_t hint = entity_hint_;
        return write_in_parts(
            handles.size(), threads,
            [&](std::size_t i) {
                const EntityType* e = entity_in_order(doc_, handles[i], hint);
                return e ? extra_handles(*e, version_) : 0;
            },
            [&](SectionWriter& w, std::size_t i) {
                if (const EntityType* e = w.entity_at(handles[i])) w.write_entity_with_owner(*e, model.handle);
            });
    }
    for (Handle h : handles) {
        auto e = listed_entity(h, model.handle);
        if (!e) return std::unexpected(std::move(e.error()));
        if (*e) write_entity_with_owner(**e, model.handle);
        if (w_.failed()) return w_.status();
    }
    return w_.status();
}

}  // namespace plotwerk::io::dxf::writer
