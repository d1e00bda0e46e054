/*
 * Fills a reading with numbers that follow by rule from its index, element and column, so that a
 * test can name the expected lines of a file by their first and last index.
 */
#pragma once

// The synthetic readings of the store tests; read_pm_csv.py knows the same rule.
#include "app/scpi/PmMeasureData.h"
#include "base/SmartPtr.h"

namespace pmview::test {

inline Utility::SmartPtr<qw40::MeasureData> MakeReading(int i, unsigned elements = 3)
{
    Utility::SmartPtr<qw40::MeasureData> m(new qw40::MeasureData(elements));
    for (size_t e = 0; e < m->normal.size(); ++e) {
        // For i = 7, e = 1 and j = 2 this gives 107.002, and the loop below gives 19.25.
        for (int j = 0; j < qw40::kNormalCount; ++j)
            m->normal[e][j] = i + 100.0 * static_cast<double>(e) + 0.001 * j;
        for (int j = 0; j < qw40::kIntegCount; ++j)
            m->integ[e][j] = i + 10.0 * static_cast<double>(e) + 0.25 + j;
    }
    for (size_t e = 0; e < m->harmonics.size(); ++e) {
        auto& h = m->harmonics[e];
        // For i = 7, r = 3 and c = 2 this gives 7.32, the same for each element.
        for (int r = 0; r < qw40::kHarmonicRows; ++r)
            for (int c = 0; c < qw40::kHarmonicColumns; ++c)
                h.table[r][c] = i + 0.01 * (10 * r + c);
        h.orderCount = 50;
        h.thdU = 1.5 + static_cast<double>(e);
        h.thdI = 2.5 + static_cast<double>(e);
    }
    return m;
}

} // namespace pmview::test
