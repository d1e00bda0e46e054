#pragma once

// How a view object answers QueryInterface: from its table of parts, one row per interface id, so that
// every part of the object (each of its interface bases) answers with the same table.

#include <initializer_list>
#include <utility>

namespace views {

struct ViewPart {
    int id;
    void* part;
};

// The row of id: its part written to out (when out is not null) and true; an id without a row writes null
// and gives false.
inline bool AnswerPart(int id, void** out, std::initializer_list<ViewPart> parts)
{
    void* found = nullptr;
    for (const ViewPart& row : parts)
        if (row.id == id) {
            found = row.part;
            break;
        }
    if (out)
        *out = found;
    return found != nullptr;
}

} // namespace views
