// The parts an object hands out through QueryInterface, by interface id: the devices and their controllers
// answer from one table.
#pragma once

#include <map>

namespace device {

class InterfaceTable {
public:
    void Add(int id, void* part) { m_parts[id] = part; }
    // The part of an id into *out (null when there is none); true when there is one.
    bool Answer(int id, void** out) const
    {
        const auto found = m_parts.find(id);
        void* part = found == m_parts.end() ? nullptr : found->second;
        if (out)
            *out = part;
        return part != nullptr;
    }

private:
    std::map<int, void*> m_parts;
};

} // namespace device
