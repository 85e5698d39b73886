#include "plotwerk/io/dxf/reader/undeclared_names.hpp"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "plotwerk/current_records.hpp"
#include "plotwerk/io/dxf/dimstyle_fields.hpp"
#include "plotwerk/io/dxf/header_fields.hpp"
#include "plotwerk/io/dxf/reader/read_notes.hpp"
#include "plotwerk/passes/dim_header.hpp"
#include "plotwerk/table_key.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The names a drawing uses and its table lacks, each once, in the order of
// first use.
template <typename Table>
class Missing {
public:
    explicit Missing(const Table& table) : table_(table) {}

    void need(std::string_view name) {
        // Most records use the name of the one before them.
        if (name.empty() || name == last_) return;
        last_ = name;
        if (table_.get(name) || !seen_.insert(table_key(name)).second) return;
        names_.emplace_back(name);
    }
    const std::vector<std::string>& names() const noexcept { return names_; }

private:
    const Table& table_;
    std::string last_;
    absl::flat_hash_set<std::string> seen_;
    std::vector<std::string> names_;
};

// Adds a record made by make(name) under a new handle for each name.
template <typename Table, typename Make>
DxfResult<void> add_made(CadDocument& doc, Table& table, const std::vector<std::string>& names, Make&& make) {
    for (const std::string& name : names) {
        auto record = make(name);
        auto h = doc.allocate_handle();
        if (!h) return std::unexpected(std::move(h.error()));
        record.handle = *h;
        if (auto added = table.add(std::move(record)); !added) return added;
    }
    return {};
}

// Layers: names are interned, so a name is known by its text's address;
// most entities stand on the layer of the one before them.
class MissingLayers {
public:
    explicit MissingLayers(const Table<Layer>& layers) : layers_(layers) {}

    void need(const InternedName& layer) {
        const std::string* name = &layer.str();
        if (name == last_ || name->empty()) return;
        last_ = name;
        // Most drawings take a few layers by turns: a name met lately is
        // known without a probe of the set.
        if (std::ranges::find(recent_, name) != recent_.end()) return;
        recent_[next_recent_++ % recent_.size()] = name;
        if (!known_.insert(name).second || layers_.get(*name)) return;
        // A name of another letter case than one made before is that layer.
        if (made_keys_.insert(table_key(*name)).second) names_.push_back(*name);
    }
    // A layer named as plain text (the header's current layer, a layer
    // name of extended data): only a text other than the last is interned.
    void need_text(std::string_view layer) {
        if (last_ && *last_ == layer) return;
        need(InternedName(layer));
    }
    const std::vector<std::string>& names() const noexcept { return names_; }

private:
    const Table<Layer>& layers_;
    absl::flat_hash_set<const std::string*> known_;
    const std::string* last_ = nullptr;
    std::array<const std::string*, 4> recent_{};
    std::size_t next_recent_ = 0;
    std::vector<std::string> names_;
    absl::flat_hash_set<std::string> made_keys_;
};

// Multiline styles, kept among the objects: a name is known when a style
// of the drawing has it, and a multiline whose style handle names no style
// goes by its name.
class MissingMLineStyles {
public:
    explicit MissingMLineStyles(const CadDocument& doc) : doc_(doc) {}

    // Whether the name is one to make.
    bool need(std::string_view name) {
        if (name.empty()) return false;
        std::string key = table_key(name);
        if (missing_.contains(key)) return true;
        if (!found_.insert(key).second) return false;
        // The styles stay as they are until the missing ones are made.
        if (!styles_) styles_.emplace(doc_, doc_.header, RecordKind::MLineStyle);
        if (styles_->find(name)) return false;
        found_.erase(key);
        missing_.insert(std::move(key));
        names_.emplace_back(name);
        return true;
    }
    // A multiline without a style handle, or whose handle names no style
    // and whose name none either, takes the handle of the style its name
    // names once the styles are made; one whose handle names nothing while
    // its name names a style keeps the handle, as read.
    void need(MLine& m) {
        const bool handle_less = !m.style_handle || m.style_handle->is_null();
        if (!handle_less && current_records::names_record(doc_, RecordKind::MLineStyle, *m.style_handle)) return;
        if (need(m.style_name) || (handle_less && !m.style_name.empty())) unstyled_.push_back(&m);
    }
    const std::vector<std::string>& names() const noexcept { return names_; }
    // The multilines that take the handle of the style their name names.
    const std::vector<MLine*>& unstyled() const noexcept { return unstyled_; }

private:
    const CadDocument& doc_;
    std::optional<current_records::ObjectsByName> styles_;
    absl::flat_hash_set<std::string> found_;
    absl::flat_hash_set<std::string> missing_;
    std::vector<std::string> names_;
    std::vector<MLine*> unstyled_;
};

// What the entities name that the tables lack, gathered in one walk over
// them; each kind in the order of first use. No table that a kind is
// looked up in changes before that kind is made.
struct EntityNames {
    explicit EntityNames(const CadDocument& doc)
        : layers(doc.layers), line_types(doc.line_types), blocks(doc.block_records), text_styles(doc.text_styles),
          dim_styles(doc.dim_styles), applications(doc.app_ids), mline_styles(doc) {
        // The header's current records first, then the text styles of the
        // dimension styles, before any entity.
        const HeaderVariables& h = doc.header;
        layers.need_text(h.clayer);
        for (const std::string* name : {&h.celtype, &h.dimltype, &h.dimltex1, &h.dimltex2}) line_types.need(*name);
        text_styles.need(h.textstyle);
        text_styles.need(h.dimtxsty);
        dim_styles.need(h.dimstyle);
        // A new drawing's header names the Standard multiline style, which a
        // file whose objects hold none need not mean.
        if (!support::text::equals_ignore_ascii_case(h.cmlstyle, "Standard")) mline_styles.need(h.cmlstyle);
        for (const DimStyle& d : doc.dim_styles) text_styles.need(d.text_style_name);
        for (const SharedEntity& e : doc.entities) take(*e);
        take_filed_extended_data(doc);
    }

    MissingLayers layers;
    Missing<Table<LineType>> line_types;  // after those of the layers
    Missing<Table<BlockRecord>> blocks;
    bool blocks_by_inserts = false;
    bool blocks_by_dimensions = false;
    Missing<Table<TextStyle>> text_styles;
    Missing<Table<DimStyle>> dim_styles;
    Missing<Table<AppId>> applications;  // those of the entities, then of the records and objects
    MissingMLineStyles mline_styles;

private:
    // The applications of extended data, and the layers its layer names
    // (1003) name.
    void need_extended_data(const ExtendedData& data) {
        for (const ExtendedDataRecord& r : data.records()) {
            applications.need(r.application_name);
            for (const XDataValue& v : r.values)
                if (v.kind() == XDataValue::Kind::LayerName) layers.need_text(*v.as_text());
        }
    }
    // Table records and objects, in the order of their handles; then the
    // records that wait for their handles, in the order read.
    void take_filed_extended_data(const CadDocument& doc) {
        std::vector<std::pair<Handle, const ExtendedData*>> filed;
        filed.reserve(doc.object_xdata.size());
        for (const auto& [h, data] : doc.object_xdata) filed.emplace_back(h, &data);
        std::sort(filed.begin(), filed.end(),
                  [](const auto& a, const auto& b) { return a.first.value < b.first.value; });
        for (const auto& [h, data] : filed) need_extended_data(*data);
        if (doc.waiting_records)
            for (const CadDocument::WaitingRecord& w : *doc.waiting_records)
                if (w.filed.xdata) need_extended_data(*w.filed.xdata);
    }

    void need_common(const EntityCommon& c) {
        layers.need(c.layer);
        line_types.need(c.linetype.str());
        if (c.xdata.allocated()) need_extended_data(c.extended_data());
    }
    // A vertex's own layer (none: its polyline's) and line type.
    void need_vertex(const VertexRecord& v) {
        layers.need(v.layer);
        if (const VertexFields* f = v.own.get()) line_types.need(f->linetype.str());
    }
    void need_block(std::string_view name, bool& by) {
        const std::size_t before = blocks.names().size();
        blocks.need(name);
        by = by || blocks.names().size() > before;
    }

    void take(EntityType& e) {
        need_common(e.common());
        if (const Insert* insert = e.get_if<Insert>()) {
            for (const AttributeEntity& a : insert->attributes) need_common(a.common);
            need_block(insert->block_name, blocks_by_inserts);
            for (const AttributeEntity& a : insert->attributes) text_styles.need(a.style.str());
        } else if (const Polyline2D* p2 = e.get_if<Polyline2D>()) {
            for (const Vertex2D& v : p2->vertices) need_vertex(v.record);
        } else if (const Polyline3D* p = e.get_if<Polyline3D>()) {
            for (const Vertex3DPolyline& v : p->vertices) need_vertex(v.record);
        } else if (const PolygonMesh* m = e.get_if<PolygonMesh>()) {
            for (const PolygonMeshVertex& v : m->vertices) need_vertex(v.record);
        } else if (const PolyfaceMesh* f = e.get_if<PolyfaceMesh>()) {
            for (const PolyfaceVertex& v : f->vertices) need_common(v.common);
            for (const PolyfaceFace& face : f->faces) need_common(face.common);
        } else if (const Dimension* d = e.get_if<Dimension>()) {
            need_block(d->base().block_name, blocks_by_dimensions);
            dim_styles.need(d->base().style_name);
        } else if (const Text* t = e.get_if<Text>()) {
            text_styles.need(t->style);
        } else if (const MText* mt = e.get_if<MText>()) {
            text_styles.need(mt->style);
        } else if (const AttributeDefinition* ad = e.get_if<AttributeDefinition>()) {
            text_styles.need(ad->style.str());
        } else if (const AttributeEntity* ae = e.get_if<AttributeEntity>()) {
            text_styles.need(ae->style.str());
        } else if (const Tolerance* tol = e.get_if<Tolerance>()) {
            dim_styles.need(tol->dimension_style);
        } else if (const Leader* l = e.get_if<Leader>()) {
            dim_styles.need(l->dimension_style);
        } else if (MLine* m = e.get_if_mut<MLine>()) {
            mline_styles.need(*m);
        }
    }
};

DxfResult<void> add_layers(CadDocument& doc, const EntityNames& named) {
    const auto& names = named.layers.names();
    if (auto r = add_made(doc, doc.layers, names, [](const std::string& n) { return Layer::make(n); }); !r) return r;
    say_made(doc, DefinedKind::Layer, names);
    return {};
}

DxfResult<void> add_line_types(CadDocument& doc, const EntityNames& named) {
    // The layers first, those just made among them; the table is the same
    // one the entities' names were looked up in, so each of those that is
    // left is missing still.
    Missing missing(doc.line_types);
    for (const Layer& layer : std::as_const(doc.layers)) missing.need(layer.line_type);
    for (const std::string& name : named.line_types.names()) missing.need(name);
    const auto& names = missing.names();
    if (auto r = add_made(doc, doc.line_types, names, [](const std::string& n) { return LineType::make(n); }); !r)
        return r;
    say_made(doc, DefinedKind::LineType, names);
    return {};
}

// Blocks: each made with its own handle and those of its begin and end, as
// every block has; a dimension's anonymous block is anonymous.
DxfResult<void> add_blocks(CadDocument& doc, const EntityNames& named) {
    const auto& names = named.blocks.names();
    for (const std::string& name : names) {
        BlockRecord b = BlockRecord::make(name);
        b.anonymous = name.starts_with('*');
        for (Handle* slot : {&b.handle, &b.block_entity_handle, &b.block_end_handle}) {
            auto h = doc.allocate_handle();
            if (!h) return std::unexpected(std::move(h.error()));
            *slot = *h;
        }
        if (auto added = doc.block_records.add(std::move(b)); !added) return added;
    }
    const bool by_inserts = named.blocks_by_inserts, by_dimensions = named.blocks_by_dimensions;
    say_made(doc, DefinedKind::Block, names,
             by_inserts && by_dimensions ? "inserts and dimensions" : by_dimensions ? "dimensions" : "inserts");
    return {};
}

DxfResult<void> add_text_styles(CadDocument& doc, const EntityNames& named) {
    const auto& names = named.text_styles.names();
    auto made = [](const std::string& n) {
        TextStyle s = TextStyle::make(n);
        s.font_file = "txt";  // as a new drawing's Standard style
        return s;
    };
    if (auto r = add_made(doc, doc.text_styles, names, made); !r) return r;
    say_made(doc, DefinedKind::TextStyle, names);
    return {};
}

// The header variables that are the current dimension style's values, by
// the group code of the DIMSTYLE record that holds each: every $DIM
// variable but the drawing's own settings ($DIMASO, $DIMSHO, $DIMASSOC),
// the style's name ($DIMSTYLE) and $DIMFIT, which the header keeps as
// $DIMATFIT. The records the style names (its text style, line types and
// arrow blocks) it takes by their handles.
constexpr std::pair<std::string_view, std::int16_t> kHeaderDimensionValues[] = {
    {"$DIMPOST", 3},    {"$DIMAPOST", 4},    {"$DIMBLK", 5},     {"$DIMBLK1", 6},    {"$DIMBLK2", 7},
    {"$DIMSCALE", 40},  {"$DIMASZ", 41},     {"$DIMEXO", 42},    {"$DIMDLI", 43},    {"$DIMEXE", 44},
    {"$DIMRND", 45},    {"$DIMDLE", 46},     {"$DIMTP", 47},     {"$DIMTM", 48},     {"$DIMFXL", 49},
    {"$DIMJOGANG", 50}, {"$DIMTFILL", 69},   {"$DIMTFILLCLR", 70}, {"$DIMTOL", 71},  {"$DIMLIM", 72},
    {"$DIMTIH", 73},    {"$DIMTOH", 74},     {"$DIMSE1", 75},    {"$DIMSE2", 76},    {"$DIMTAD", 77},
    {"$DIMZIN", 78},    {"$DIMAZIN", 79},    {"$DIMARCSYM", 90}, {"$DIMTXT", 140},   {"$DIMCEN", 141},
    {"$DIMTSZ", 142},   {"$DIMALTF", 143},   {"$DIMLFAC", 144},  {"$DIMTVP", 145},   {"$DIMTFAC", 146},
    {"$DIMGAP", 147},   {"$DIMALTRND", 148}, {"$DIMALT", 170},   {"$DIMALTD", 171},  {"$DIMTOFL", 172},
    {"$DIMSAH", 173},   {"$DIMTIX", 174},    {"$DIMSOXD", 175},  {"$DIMCLRD", 176},  {"$DIMCLRE", 177},
    {"$DIMCLRT", 178},  {"$DIMADEC", 179},   {"$DIMDEC", 271},   {"$DIMTDEC", 272},  {"$DIMALTU", 273},
    {"$DIMALTTD", 274}, {"$DIMAUNIT", 275},  {"$DIMFRAC", 276},  {"$DIMLUNIT", 277}, {"$DIMDSEP", 278},
    {"$DIMTMOVE", 279}, {"$DIMJUST", 280},   {"$DIMSD1", 281},   {"$DIMSD2", 282},   {"$DIMTOLJ", 283},
    {"$DIMTZIN", 284},  {"$DIMALTZ", 285},   {"$DIMALTTZ", 286}, {"$DIMUPT", 288},   {"$DIMATFIT", 289},
    {"$DIMFXLON", 290}, {"$DIMTXTDIRECTION", 295}, {"$DIMLWD", 371}, {"$DIMLWE", 372},
};

// The arrow blocks of the header and of a style.
constexpr std::pair<const CurrentRecord*, std::optional<Handle> DimStyle::*> kArrows[] = {
    {&current_records::of("$DIMBLK"), &DimStyle::dimblk_handle},
    {&current_records::of("$DIMBLK1"), &DimStyle::dimblk1_handle},
    {&current_records::of("$DIMBLK2"), &DimStyle::dimblk2_handle},
    {&current_records::of("$DIMLDRBLK"), &DimStyle::dimldrblk_handle},
};

// The class and value type of a member pointer (none for anything else).
template <typename M>
struct MemberOf {
    using Class = void;
    using Value = void;
};
template <typename V, typename C>
struct MemberOf<V C::*> {
    using Class = C;
    using Value = V;
};

// The DIMSTYLE field of a group code.
const dimstyle_fields::Field* dimstyle_field(std::int16_t code) {
    for (const dimstyle_fields::Field& f : dimstyle_fields::fields())
        if (f.code == code) return &f;
    return nullptr;
}

// A header value in a style's field of its kind: as it is, or an integer
// of another width clamped to the field's (the header keeps $DIMDSEP in
// 32 bits, a style in 16).
template <typename From, typename To>
void take_value(const From& from, To& to) {
    if constexpr (std::is_same_v<From, To>) to = from;
    else if constexpr (std::is_integral_v<From> && std::is_integral_v<To> && !std::is_same_v<From, bool> &&
                       !std::is_same_v<To, bool>)
        to = support::saturating_cast<To>(from);
}

// A dimension style with the header's dimension values, and the records
// they name: its text style and line types where the drawing holds them,
// its arrows where the drawing holds their blocks.
DimStyle with_header_values(std::string name, const CadDocument& doc) {
    const HeaderVariables& h = doc.header;
    DimStyle d = DimStyle::make(std::move(name));
    for (const auto& [variable, code] : kHeaderDimensionValues) {
        const header_fields::Field* from = header_fields::find(variable);
        const dimstyle_fields::Field* to = dimstyle_field(code);
        if (!from || !to) continue;
        std::visit(
            [&](auto source, auto target) {
                using M = MemberOf<decltype(source)>;
                if constexpr (std::is_same_v<typename M::Class, HeaderVariables>) take_value(h.*source, d.*target);
            },
            from->member, to->member);
    }
    if (!h.dimtxsty.empty()) d.text_style_name = h.dimtxsty;
    for (const CurrentRecord& r : current_records::all())
        if (r.style_field) d.*r.style_field = current_records::record_named(doc, h, r.kind, h.*r.name);
    for (const auto& [row, field] : kArrows) {
        std::string arrow = h.*row->name;
        Handle block = h.*row->handle;
        passes::resolve_arrow_slot(doc.block_records, arrow, block);
        if (!block.is_null()) d.*field = block;
    }
    return d;
}

DxfResult<void> add_dimension_styles(CadDocument& doc, const EntityNames& named) {
    const auto& names = named.dim_styles.names();
    const std::string current = table_key(doc.header.dimstyle);
    bool current_made = false;
    auto made = [&](const std::string& n) {
        if (table_key(n) != current) return DimStyle::make(n);
        current_made = true;
        return with_header_values(n, doc);
    };
    if (auto r = add_made(doc, doc.dim_styles, names, made); !r) return r;
    say_made(doc, DefinedKind::DimensionStyle, names, {}, current_made);
    return {};
}

// Applications: the extended data of an application that no APPID
// declares could not be kept.
DxfResult<void> add_applications(CadDocument& doc, const EntityNames& named) {
    const auto& names = named.applications.names();
    if (auto r = add_made(doc, doc.app_ids, names, [](const std::string& n) { return AppId::make(n); }); !r) return r;
    say_made(doc, DefinedKind::Application, names);
    return {};
}

// The dictionary of multiline styles the root dictionary names, if any.
Dictionary* mline_style_dictionary(CadDocument& doc) {
    auto dictionary = [&](Handle h) -> Dictionary* {
        ObjectType* o = h.is_null() ? nullptr : doc.objects.find_mut(h);
        return o ? o->get_if_mut<Dictionary>() : nullptr;
    };
    const Dictionary* root = dictionary(doc.header.named_objects_dictionary);
    const std::optional<Handle> folder = root ? root->get("ACAD_MLINESTYLE") : std::nullopt;
    return folder ? dictionary(*folder) : nullptr;
}

// Multiline styles: each made as a new drawing's Standard style under its
// name, in the styles' dictionary; a multiline that names its style by
// name alone takes the style's handle, which is what a DWG names it by.
DxfResult<void> add_mline_styles(CadDocument& doc, const EntityNames& named) {
    const auto& names = named.mline_styles.names();
    for (const std::string& name : names) {
        MLineStyle style = MLineStyle::standard();
        style.name = name;
        auto h = doc.allocate_handle();
        if (!h) return std::unexpected(std::move(h.error()));
        style.handle = *h;
        if (Dictionary* folder = mline_style_dictionary(doc)) {
            folder->add_entry(name, *h);
            style.owner_handle = folder->handle;
        }
        doc.objects.insert_or_assign(*h, std::move(style));
    }
    // Many multilines name few styles: each name is looked up once, among
    // the styles as they stand now.
    if (!named.mline_styles.unstyled().empty()) {
        const current_records::ObjectsByName styles(doc, doc.header, RecordKind::MLineStyle);
        absl::flat_hash_map<std::string, std::optional<Handle>> style_of;
        for (MLine* m : named.mline_styles.unstyled()) {
            auto [it, fresh] = style_of.try_emplace(table_key(m->style_name));
            if (fresh) it->second = styles.find(m->style_name);
            if (it->second) m->style_handle = *it->second;
        }
    }
    say_made(doc, DefinedKind::MLineStyle, names);
    return {};
}

}  // namespace

DxfResult<void> add_undeclared_names(CadDocument& doc) {
    EntityNames named(doc);
    for (auto step : {add_layers, add_line_types, add_blocks, add_text_styles, add_dimension_styles, add_applications,
                      add_mline_styles})
        if (auto r = step(doc, named); !r) return r;
    return {};
}

}  // namespace plotwerk::io::dxf::reader
