#pragma once

// The limit values of the four equipment classes, read from the section "Limits" of the display
// configuration. Each class has a map from harmonic order to an entry; what an entry means (amperes,
// a numerator divided by the order, per cent of the fundamental, milliamperes per watt) is the evaluation's
// business (CQueryLimits). The values are configuration, never built in.

#include <map>
#include <string>

class DisplayConfiger;

namespace overtonia {

class HarmonicLimitTable {
public:
    static constexpr int kClasses = 4; // 0 A, 1 B, 2 C, 3 D

    // Reads the eight keys LimitsOdd{A,B,C,D} (orders 3, 5, 7, ...) and LimitsEven{A,B,C,D} (2, 4, 6, ...)
    // of the section "Limits": from current where it holds the key, else from defaults (the installation's
    // configuration). Nothing is ever written to either store. A key missing from both leaves its orders
    // without entries. Either store may be null. Returns true.
    bool Load(DisplayConfiger* current, DisplayConfiger* defaults = nullptr);
    // Adds the pieces of one key's text ("2.30:1.14:..."), consecutive orders from first rising by 2; a
    // piece that is not a number is the entry 0; an order that already has an entry keeps it.
    void AddKey(int classIndex, int firstOrder, const std::string& utf8);

    // The entry, or -1 for a class index outside 0..3 or an order without an entry.
    double Lookup(int classIndex, int order) const;

private:
    std::map<int, double> m_maps[kClasses];
};

} // namespace overtonia
