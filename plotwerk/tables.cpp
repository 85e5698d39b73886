/*
 * Recognises layout blocks by name and builds the extended data for insertion units.
 */
#include "plotwerk/tables.hpp"

#include "support/text.hpp"

namespace plotwerk {


bool BlockRecord::is_model_space() const noexcept { return support::text::equals_ignore_ascii_case(name, "*Model_Space"); }

bool BlockRecord::is_paper_space() const noexcept {
    // Only the first 12 characters count, so "*Paper_Space0" passes too; the size test rejects
    // shorter names first.
    return name.size() >= 12 && support::text::equals_ignore_ascii_case(std::string_view(name).substr(0, 12), "*Paper_Space");
}

std::vector<XDataValue> BlockRecord::design_center_units_values(std::int16_t units) {
    return {XDataValue::string("DesignCenter Data"), XDataValue::control_string("{"), XDataValue::integer16(1),
            XDataValue::integer16(units), XDataValue::control_string("}")};
}

}  // namespace plotwerk
