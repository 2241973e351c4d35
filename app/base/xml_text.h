#pragma once
// Text put into XML we write by hand (attribute values, the service's mail line): the five
// markup characters as entities; everything else as it is.
#include <string>
#include <string_view>

namespace velq {

// "&", "<", ">", '"' as entities, and "'" too when `apostrophe` (values quoted either way).
std::string XmlEscape(std::string_view text, bool apostrophe = true);

} // namespace velq
