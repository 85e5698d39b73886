#include "rvt/research/native_parameter_values.hpp"

namespace rvt::research::native_parameter_values {

std::expected<std::map<std::uint32_t, std::vector<ParameterRecord>>, rvt::error::Error> read_selected(
    RevitFile&, const std::set<std::uint32_t>&, NameFilter, int, int) {
    return std::unexpected(rvt::error::Error::invalid_input("the parameter records of elements are not read by this build"));
}

std::expected<std::map<std::uint32_t, std::string>, rvt::error::Error> system_type_names(
    RevitFile&, const std::map<std::uint32_t, std::string>&) {
    return std::unexpected(rvt::error::Error::invalid_input("the type names of elements are not read by this build"));
}

}  // namespace rvt::research::native_parameter_values
