// Reading the attributes of a ribbon layout, shared by the ribbon widget and the toolbar manager that merges
// the layouts.
#pragma once

#include <pugixml.hpp>

#include <cstdlib>

namespace compat::ui {

// An integer attribute as the layouts write them; fallback when it is missing or does not start with a
// number.
inline int IntAttr(const pugi::xml_node& node, const char* name, int fallback)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        return fallback;
    const char* text = attribute.value();
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text)
        return fallback;
    return static_cast<int>(value);
}

} // namespace compat::ui
