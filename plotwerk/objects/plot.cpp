/*
 * Converts the stored plot flag word and scale code to and from their typed forms. One table pairs
 * each flag with its bit, so reading and writing cannot disagree.
 */
#include "plotwerk/objects/plot.hpp"

namespace plotwerk {

namespace {
struct FlagBit {
    bool PlotFlags::*flag;
    std::uint32_t bit;
};
constexpr FlagBit kPlotFlagBits[] = {
    {&PlotFlags::plot_viewport_borders, 1},      {&PlotFlags::show_plot_styles, 2},
    {&PlotFlags::plot_centered, 4},              {&PlotFlags::plot_hidden, 8},
    {&PlotFlags::use_standard_scale, 16},        {&PlotFlags::plot_plot_styles, 32},
    {&PlotFlags::scale_line_weights, 64},        {&PlotFlags::print_line_weights, 128},
    {&PlotFlags::draw_viewports_first, 512},     {&PlotFlags::model_type, 1024},
    {&PlotFlags::update_paper, 2048},            {&PlotFlags::zoom_to_paper_on_update, 4096},
    {&PlotFlags::initializing, 8192},            {&PlotFlags::prev_plot_init, 16384},
};
}  // namespace

PlotFlags PlotFlags::from_bits(std::uint32_t bits) noexcept {
    PlotFlags f;
    for (const auto& fb : kPlotFlagBits) f.*fb.flag = (bits & fb.bit) != 0;
    // Bits 16 and up are dropped here: 0x18104 sets plot_centered, leaves raw at 0x8100 and is
    // written back as 0x8104.
    f.raw = bits & 0x8100u;
    return f;
}

std::uint32_t PlotFlags::to_bits() const noexcept {
    // The mask keeps a raw bit that belongs to a flag from switching it on.
    std::uint32_t bits = raw & 0xFFFF8100u;
    for (const auto& fb : kPlotFlagBits)
        if (this->*fb.flag) bits |= fb.bit;
    return bits;
}

ScaledType ScaledType::from_code(std::uint32_t code) noexcept {
    std::uint16_t c = static_cast<std::uint16_t>(code & 0xFFFFu);
    if (c == 0) return {0};
    // The high half is already gone, so 0x10010 gives 16, while 5 falls through to 1.
    if (c >= 16 && c <= 31) return {c};
    return {1};
}

}  // namespace plotwerk
