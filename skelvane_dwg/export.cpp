#include "skelvane_dwg/export.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "skelvane_dwg/export_ahead.hpp"
#include "skelvane_dwg/export_convert.hpp"
#include "skelvane_dwg/export_steps.hpp"
#include "support/text.hpp"

namespace skelvane_dwg::export_ {

namespace {

using plotwerk::CadDocument;
using plotwerk::Handle;
using plotwerk::Vector3;

bool is_wide(char32_t c) noexcept {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60);
}

// The arrowhead blocks a dimension style may need, appended when no block of
// that name exists yet.
void add_arrowhead_blocks(const exchange::Document& doc, std::vector<exchange::Block>& blocks) {
    auto uses = [&](exchange::Ends ends) {
        for (const auto& s : doc.dimension_styles)
            if (s.ends == ends) return true;
        return false;
    };
    auto exists = [&](std::string_view name) {
        for (const auto& b : blocks)
            if (support::text::equals_ignore_ascii_case(b.name, name)) return true;
        return false;
    };
    if (uses(exchange::Ends::Dot) && !exists("_DOTSMALL")) {
        exchange::Polyline dot;
        dot.points = {{-0.25, 0, 0}, {0.25, 0, 0}};
        dot.bulges = {1, 1};
        dot.closed = true;
        dot.width = 0.5;
        exchange::Entity e;
        e.shape = std::move(dot);
        exchange::Block b;
        b.name = "_DOTSMALL";
        b.entities.push_back(std::move(e));
        blocks.push_back(std::move(b));
    }
    if (uses(exchange::Ends::None) && !exists("_NONE")) {
        exchange::Block b;
        b.name = "_NONE";
        blocks.push_back(std::move(b));
    }
}

void set_header(const exchange::Document& doc, CadDocument& cad) {
    auto& h = cad.header;
    h.insunits = doc.units;
    h.lunits = doc.length_format;
    h.luprec = doc.length_precision;
    h.measurement = (doc.units >= 4 && doc.units <= 7) ? 1 : 0;
    h.ltscale = doc.linetype_scale;
}

// One box per block of the final list, filled in the block order so that an
// insert finds the finished box of the block it inserts.
std::vector<Box> block_boxes(const exchange::Document& doc, const std::vector<exchange::Block>& blocks) {
    std::vector<Box> boxes(blocks.size());
    for (std::size_t index : doc.block_order) {
        if (index >= blocks.size()) continue;
        Box box;
        for (const auto& e : blocks[index].entities) entity_bounds(e.shape, boxes, box);
        boxes[index] = box;
    }
    return boxes;
}

std::expected<void, std::string> add_block_records(CadDocument& cad, const std::vector<exchange::Block>& blocks,
                                                   Names& names) {
    for (const auto& block : blocks) {
        auto fail = [&](const plotwerk::DxfError& e) {
            return std::unexpected(fmt::format("cannot add the block \"{}\": {}", block.name, e.to_string()));
        };
        plotwerk::BlockRecord record = plotwerk::BlockRecord::make(block.name);
        record.anonymous = block.name.starts_with('*');
        for (Handle* slot : {&record.handle, &record.block_entity_handle, &record.block_end_handle}) {
            auto h = cad.allocate_handle();
            if (!h) return fail(h.error());
            *slot = *h;
        }
        if (auto r = cad.block_records.add(std::move(record)); !r) return fail(r.error());
        names.blocks.push_back(block.name);
    }
    return {};
}

std::expected<void, std::string> add_field_definition(CadDocument& cad, const Names& names,
                                                      const exchange::Field& field) {
    auto def = plotwerk::AttributeDefinition::make(field.tag, field.prompt, percent_rule(field.value));
    FieldPlacement at = field_placement(field);
    def.insertion_point = at.first;
    def.alignment_point = at.second;
    def.horizontal_alignment = static_cast<std::uint8_t>(at.align);
    def.height = field.height;
    def.rotation = field.rotation * kDegrees;
    def.width_factor = field.look.width_factor;
    def.oblique_angle = field.look.oblique * kDegrees;
    def.flags.invisible = field.invisible;
    def.style = plotwerk::InternedName(names.text_style(field.look.style));
    def.common.layer = names.layers.empty() ? plotwerk::InternedName("0") : names.layers[0];
    def.common.color = plotwerk::Color::by_block();
    if (auto r = cad.add_entity(std::move(def)); !r)
        return std::unexpected(fmt::format("cannot add a field: {}", r.error().to_string()));
    return {};
}

// Converts a block's entities (through `add_entities`) and fields into
// model space, then moves them into the block's own record.
template <typename AddEntities>
std::expected<void, std::string> fill_block(CadDocument& cad, const Names& names, exchange::Block& block,
                                            AddEntities&& add_entities) {
    if (auto r = add_entities(); !r) return r;
    for (const auto& field : block.attributes)
        if (auto r = add_field_definition(cad, names, field); !r) return r;
    plotwerk::BlockRecord* model = cad.block_records.get_mut("*Model_Space");
    if (!model) return std::unexpected(std::string("the document has no model space"));
    std::vector<Handle> moved = std::move(model->entity_handles);
    model->entity_handles.clear();
    plotwerk::BlockRecord* record = cad.block_records.get_mut(block.name);
    if (!record) return std::unexpected(std::string("a block went missing"));
    const Handle owner = record->handle;
    for (Handle h : moved)
        if (plotwerk::EntityType* e = cad.get_entity_mut(h)) e->common_mut().owner_handle = owner;
    // The entity lookups above leave the table alone, so the record is still
    // where it was.
    record->entity_handles = std::move(moved);
    return {};
}

// A dimension of model space draws through the next block of the pictures
// handed over with `begin`, while there is one.
void point_at_picture(exchange::Entity& entity, std::size_t& next, std::size_t end) {
    if (auto* dim = exchange::get_if<exchange::Dimension>(&entity.shape)) {
        dim->parts.clear();
        if (next < end) dim->block = next++;
    }
}

// The records whose entity may be lent: kinds the drawing-wide steps of
// the writer have no use for (no objects; of the sub-records, only an
// insert's attributes, which take their handles when written; a dimension's
// block is made and held apart).
bool lendable_kind(const exchange::Shape& shape) {
    return exchange::get_if<exchange::Line>(&shape) || exchange::get_if<exchange::Point>(&shape) ||
           exchange::get_if<exchange::XLine>(&shape) || exchange::get_if<exchange::Circle>(&shape) ||
           exchange::get_if<exchange::Arc>(&shape) || exchange::get_if<exchange::Ellipse>(&shape) ||
           exchange::get_if<exchange::Polyline>(&shape) || exchange::get_if<exchange::Text>(&shape) ||
           exchange::get_if<exchange::MText>(&shape) || exchange::get_if<exchange::Hatch>(&shape) ||
           exchange::get_if<exchange::Insert>(&shape) || exchange::get_if<exchange::Dimension>(&shape);
}

// Whether a record converts to one entity of those kinds (a polyline out
// of its plane stays held: its vertices have handles of their own).
bool lent_as_one(const exchange::Shape& shape) {
    if (const auto* p = exchange::get_if<exchange::Polyline>(&shape)) return is_planar(*p);
    return lendable_kind(shape);
}

// Whether a record of that kind (the index of its shape) is lent whatever
// it holds, and asks nothing of its record when listed: lent, and neither a
// polyline (lent when planar) nor an insert (which lists its attributes).
bool lent_by_kind(std::size_t kind) {
    static const auto kinds = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<bool, sizeof...(I)>{[] {
            const exchange::Shape shape(std::in_place_index<I>);
            return lendable_kind(shape) && !exchange::get_if<exchange::Polyline>(&shape) &&
                   !exchange::get_if<exchange::Insert>(&shape);
        }()...};
    }(std::make_index_sequence<std::variant_size_v<exchange::Shape>>());
    return kind < kinds.size() && kinds[kind];
}

}  // namespace

std::string Summary::text() const {
    auto counted = [](std::uint64_t n, std::string_view one, std::string_view many) {
        return fmt::format("{} {}", n, n == 1 ? one : many);
    };
    std::string out = fmt::format("wrote {}, {}, {}", counted(entities, "entity", "entities"), counted(blocks, "block", "blocks"),
                                  counted(layers, "layer", "layers"));
    if (skipped.empty()) return out;
    // The most frequent reasons first, ties by their text; the reasons past
    // those named, counted together as "other", last.
    std::vector<std::pair<std::string_view, std::uint64_t>> reasons(skipped.begin(), skipped.end());
    std::sort(reasons.begin(), reasons.end(), [](const auto& a, const auto& b) {
        const bool a_other = a.first == exchange::kOtherReasons, b_other = b.first == exchange::kOtherReasons;
        if (a_other != b_other) return b_other;
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });
    std::uint64_t total = 0;
    std::string list;
    for (const auto& [reason, count] : reasons) {
        total += count;
        if (!list.empty()) list += ", ";
        list += fmt::format("{} {}", count, reason);
    }
    out += fmt::format("; skipped {}: {}", total, list);
    return out;
}

std::string_view Names::text_style(std::string_view key) const {
    auto it = text_styles.find(absl::string_view(key.data(), key.size()));
    return it == text_styles.end() ? std::string_view("Standard") : std::string_view(it->second);
}

std::string percent_rule(std::string_view text) {
    if (text.find("%%") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '%')
            out += "%%%";
        else
            out.push_back(c);
    }
    return out;
}

double advance_width(std::string_view text, double height) noexcept {
    double sum = 0;
    // Character by character, in order; an ASCII byte is one narrow character.
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            sum += 0.6;
            ++i;
            continue;
        }
        const support::text::CodePoint cp = support::text::decode_at(text, i);
        sum += is_wide(cp.value) ? 1.0 : 0.6;
        i += std::max<std::size_t>(cp.length, 1);
    }
    return sum * height;
}

plotwerk::Color cad_color(std::uint32_t packed) noexcept {
    const auto index = static_cast<std::uint8_t>(packed >> 24);
    if (index != 0) return plotwerk::Color::index(index);
    const auto r = static_cast<std::uint8_t>(packed), g = static_cast<std::uint8_t>(packed >> 8),
               b = static_cast<std::uint8_t>(packed >> 16);
    struct Named {
        std::uint8_t r, g, b, index;
    };
    static constexpr Named named[] = {
        {255, 0, 0, 1},   {255, 255, 0, 2},   {0, 255, 0, 3},     {0, 255, 255, 4},
        {0, 0, 255, 5},   {255, 0, 255, 6},   {255, 255, 255, 7}, {128, 128, 128, 8},
        {192, 192, 192, 9},
    };
    for (const auto& n : named)
        if (n.r == r && n.g == g && n.b == b) return plotwerk::Color::index(n.index);
    return plotwerk::Color::rgb(r, g, b);
}

FieldPlacement field_placement(const exchange::Field& field) {
    const double width = advance_width(field.value, field.height);
    double offset = 0;
    if (field.align == exchange::Align::Center) offset = width / 2;
    if (field.align == exchange::Align::Right) offset = width;
    const double r = field.rotation * kDegrees;
    const auto& p = field.position;
    return {Vector3{p[0] - offset * std::cos(r), p[1] - offset * std::sin(r), p[2]}, Vector3{p[0], p[1], p[2]},
            field.align};
}

void lift_dimension_pictures(std::span<exchange::Entity> list, std::size_t exchange_blocks,
                             std::vector<exchange::Block>& lifted) {
    for (auto& e : list) {
        auto* dim = exchange::get_if<exchange::Dimension>(&e.shape);
        if (!dim) continue;
        exchange::Block block;
        block.name = fmt::format("*D{}", lifted.size() + 1);
        block.entities = std::move(dim->parts);
        dim->parts.clear();
        dim->block = exchange_blocks + lifted.size();
        lifted.push_back(std::move(block));
    }
}

void Builder::begin(exchange::Document& doc, exchange::Pictures pictures) {
    begun_ = true;
    if (auto r = start(doc, std::move(pictures)); !r) error_ = std::move(r.error());
}

std::expected<void, std::string> Builder::start(exchange::Document& doc, exchange::Pictures pictures) {
    // 1-2. The final block list: exchange blocks, lifted dimension pictures
    // (of the blocks, then of model space), arrowheads.
    const std::size_t exchange_blocks = doc.blocks.size();
    std::vector<exchange::Block> lifted;
    for (auto& block : doc.blocks) lift_dimension_pictures(block.entities, exchange_blocks, lifted);
    next_picture_ = exchange_blocks + lifted.size();
    // Their parts are taken from the pictures when each is filled.
    for (std::size_t k = 0; k < pictures.counts.size(); ++k) {
        exchange::Block block;
        block.name = fmt::format("*D{}", lifted.size() + 1);
        lifted.push_back(std::move(block));
    }
    pictures_end_ = exchange_blocks + lifted.size();
    std::vector<exchange::Block> blocks = std::move(doc.blocks);
    doc.blocks.clear();
    for (auto& b : lifted) blocks.push_back(std::move(b));
    lifted = {};
    add_arrowhead_blocks(doc, blocks);

    // 3-4.
    CadDocument& cad = built_.document;
    cad.version = plotwerk::DxfVersion::AC1032;
    set_header(doc, cad);
    built_.summary.blocks = blocks.size();

    // Linetypes, text styles, layers, the current layer.
    if (auto r = add_tables(doc, cad, names_); !r) return r;

    // The boxes of the blocks, while their records are still whole;
    // model space's box grows as its records arrive.
    block_boxes_ = block_boxes(doc, blocks);

    // 7-8.
    if (auto r = add_block_records(cad, blocks, names_); !r) return r;
    if (auto r = add_dimension_styles(doc, cad, names_); !r) return r;
    built_.summary.layers = cad.layers.size();

    // 10-11. Each block's records are released once converted; those of
    // model space's dimension pictures may be lent: their records stay
    // with the writer.
    // A lent part of a kind that is lent whatever it holds is only listed,
    // not read.
    exchange::RecordStore::Cursor parts;
    std::size_t part = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const bool picture = i >= next_picture_ && i < pictures_end_;
        const bool lend = lend_ && picture;
        auto added = fill_block(cad, names_, blocks[i], [&]() -> std::expected<void, std::string> {
            if (picture) {
                const auto ended = [] { return std::unexpected(std::string("the dimension pictures ended early")); };
                for (std::size_t k = pictures.counts[i - next_picture_]; k > 0; --k, ++part) {
                    if (lend && part < pictures.kinds.size() && lent_by_kind(pictures.kinds[part])) {
                        if (!pictures.parts.skip(parts)) return ended();
                        if (auto r = list_lent(nullptr); !r) return r;
                        ++picture_lent_.count;
                        continue;
                    }
                    auto read = pictures.parts.read(parts);
                    if (!read) return ended();
                    if (auto r = add_record(std::move(*read), true, lend ? &picture_lent_ : nullptr, true); !r) return r;
                }
            }
            for (auto& e : blocks[i].entities)
                if (auto r = add_record(std::move(e), true, nullptr); !r) return r;
            return {};
        });
        if (!added) return added;
        blocks[i] = {};
    }
    if (lend_) picture_lent_.records = std::move(pictures.parts);
    return {};
}

std::expected<void, std::string> Builder::add_record(exchange::Entity&& entity, bool in_block, Lent* lent, bool kept) {
    CadDocument& cad = built_.document;
    if (lent && lent_as_one(entity.shape)) {
        if (auto r = list_lent(exchange::get_if<exchange::Insert>(&entity.shape)); !r) return r;
        // The record is kept for the writer, which makes its entity then.
        if (!kept) lent->records.add(entity);
        ++lent->count;
        return {};
    }
    auto made = make_entities(cad, names_, images_, std::move(entity), in_block);
    if (!made) return std::unexpected(std::move(made.error()));
    return add_made(cad, std::move(*made), std::nullopt);
}

std::expected<void, std::string> Builder::list_lent(const exchange::Insert* insert) {
    CadDocument& cad = built_.document;
    // What adding the entity to model space would do: a new handle, listed
    // by the owner it would get.
    auto h = cad.allocate_handle();
    if (!h) return std::unexpected(fmt::format("cannot add an entity: {}", h.error().to_string()));
    plotwerk::BlockRecord* owner = nullptr;
    if (const Handle model = cad.header.model_space_block_record; !model.is_null()) {
        if (model_record_ < cad.block_records.size() && cad.block_records.at(model_record_).handle == model) {
            owner = &cad.block_records.at(model_record_);
        } else if ((owner = cad.block_records.with_handle(model))) {
            model_record_ = static_cast<std::size_t>(owner - &*cad.block_records.begin());
        }
    }
    if (!owner) owner = cad.block_records.get_mut("*Model_Space");
    if (owner) owner->entity_handles.push_back(*h);
    next_handle_ = std::max(next_handle_, h->value + 1);
    // The writer hands out the handles of an insert's attributes and of
    // their end marker; a DWG writer lists the inserts of each block.
    if (insert) {
        if (!insert->attributes.empty()) extra_handles_ += insert->attributes.size() + 1;
        if (const Handle block = insert_block(insert->block); !block.is_null()) inserts_[block].push_back(*h);
    }
    return {};
}

Handle Builder::insert_block(std::size_t block) {
    if (block < block_handles_.size() && !block_handles_[block].is_null()) return block_handles_[block];
    const std::string_view name = block < names_.blocks.size() ? std::string_view(names_.blocks[block]) : std::string_view();
    const plotwerk::BlockRecord* b = built_.document.block_records.get(name);
    if (!b || b->handle.is_null()) return {};
    if (block < names_.blocks.size()) {
        if (block_handles_.size() <= block) block_handles_.resize(names_.blocks.size());
        block_handles_[block] = b->handle;
    }
    return b->handle;
}

std::expected<plotwerk::EntityType, std::string> Builder::remake(Lent& lent, bool in_block) {
    while (true) {
        auto entity = lent.records.take();
        if (!entity)
            return std::unexpected(std::string(in_block ? "the dimension pictures ended early" : "model space ended early"));
        // The pictures keep every part; those whose entities stay held are
        // passed over.
        if (!lent_as_one(entity->shape)) continue;
        if (auto made = make_one_entity(names_, std::move(*entity), in_block)) return std::move(*made);
        return std::unexpected(std::string("a lent record made no entity"));
    }
}

void Builder::add(exchange::Entity&& entity) {
    if (error_) return;
    // A dimension of model space draws through the block its picture
    // went into.
    point_at_picture(entity, next_picture_, pictures_end_);
    entity_bounds(entity.shape, block_boxes_, model_box_);
    if (auto r = add_record(std::move(entity), false, lend_ ? &lent_ : nullptr); !r) error_ = std::move(r.error());
}

plotwerk::io::dxf::writer::ModelSpaceSource Builder::model_space_source(CadDocument& doc) {
    if (lent_.count == 0 && picture_lent_.count == 0) return {};
    plotwerk::io::dxf::writer::ModelSpaceSource source;
    source.extra_handles = extra_handles_;
    source.next_handle = next_handle_;
    // One write per build: the list goes to the source rather than being held twice.
    source.inserts = std::move(inserts_);
    const plotwerk::BlockRecord* model = doc.block_records.get("*Model_Space");
    const Handle model_space = model ? model->handle : Handle{};
    // A DXF asks for the pictures first (the blocks come first in its file),
    // a DWG for model space first: each list of lent records is taken in
    // its own order, each on a helper thread of its own, started when the
    // writer first asks for the list (so that a list does not wait, made
    // ahead, while the other is written).
    model_ahead_.reset();
    pictures_ahead_.reset();
    source.entity = [this, model_space](Handle h,
                                       Handle owner) -> plotwerk::DxfResult<const plotwerk::EntityType*> {
        const bool picture = owner != model_space;
        std::unique_ptr<MadeAhead>& ahead = picture ? pictures_ahead_ : model_ahead_;
        if (!ahead) {
            ahead = std::make_unique<MadeAhead>(
                [this, picture] { return picture ? remake(picture_lent_, true) : remake(lent_, false); });
        }
        auto& made = ahead->next();
        if (!made) return std::unexpected(plotwerk::DxfError::custom(made.error()));
        plotwerk::EntityCommon& c = made->common_mut();
        c.handle = h;
        c.owner_handle = owner;
        return &*made;
    };
    return source;
}

std::expected<Built, std::string> Builder::finish(exchange::Document doc) {
    if (!begun_) exchange::hand_over(doc, *this);
    if (error_) return std::unexpected(std::move(*error_));
    CadDocument& cad = built_.document;

    // The reasons records were skipped go into the summary as counted.
    for (const auto& [reason, count] : doc.skipped) built_.summary.skipped.emplace_back(reason, count);

    if (auto r = add_layouts(cad, names_, images_, std::move(doc.layouts)); !r) return std::unexpected(r.error());
    if (model_box_.present) frame(cad, model_box_);

    // The blocks' boxes served model space's records, which have all come.
    block_boxes_ = {};

    built_.summary.entities = lent_.count + picture_lent_.count;
    for (const auto& e : cad.entities)
        if (!plotwerk::is_block_marker(*e)) ++built_.summary.entities;
    return std::move(built_);
}

Builder::Builder() = default;
Builder::Builder(bool lend) : lend_(lend) {}
Builder::~Builder() = default;

std::expected<Built, std::string> build(exchange::Document doc) { return Builder().finish(std::move(doc)); }

}  // namespace skelvane_dwg::export_
