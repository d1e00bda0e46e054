#pragma once

// Compares two frames as their readers see them: time stamp, damage mark, and each of the three records
// byte for byte (slots inside a record are offsets within its own block, so a frame over a pool and one
// on the heap compare alike). Used by the frame tests and the frame fuzzer.

#include "app/record/Frame.h"

#include <cstddef>
#include <span>
#include <string>

namespace fuzzsupport {

// Empty when both frames hold the same; otherwise what differs first.
inline std::string FrameDifference(const qwdata::qwdata_frame& a, const qwdata::qwdata_frame& b)
{
    const QW_FRAME& x = *a.frame();
    const QW_FRAME& y = *b.frame();
    if (!(x.frame_time == y.frame_time))
        return "time stamps differ";
    if (x.damaged != y.damaged)
        return "damage marks differ";
    auto compare = [](const char* name, const auto* r, const auto* s) -> std::string {
        if (!r != !s)
            return std::string(name) + (r ? " only in the first" : " only in the second");
        if (!r)
            return {};
        const std::span<const uint8_t> p = r->bytes(), q = s->bytes();
        if (p.size() != q.size())
            return std::string(name) + " sizes differ: " + std::to_string(p.size()) + " and " +
                   std::to_string(q.size());
        for (size_t k = 0; k < p.size(); ++k)
            if (p[k] != q[k])
                return std::string(name) + " differs at byte " + std::to_string(k);
        return {};
    };
    std::string d = compare("header record", x.hdr, y.hdr);
    if (d.empty())
        d = compare("sample record", x.data, y.data);
    if (d.empty())
        d = compare("processed record", x.ex, y.ex);
    return d;
}

} // namespace fuzzsupport
