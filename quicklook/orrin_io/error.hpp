#pragma once
// The one error of the document code: a short lower-case message that speaks
// of the document as "it" ("it is damaged", "its first part ends beyond what
// was read"). The reading path does not use it; it only says "no preview".

#include <string>

namespace orrin {

struct Error {
    std::string message;
};

}  // namespace orrin
