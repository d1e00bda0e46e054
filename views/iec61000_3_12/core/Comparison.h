#pragma once

// The repeatability comparison of saved 3-12 tests taken under the same conditions: per order 1..40 the
// mean of the first recorded unit's average currents over the tests and how far the largest and the
// smallest lie from it, in per cent; the bounds are 5 % for orders 1 to 7 and 10 % above.

#include <array>
#include <string>
#include <vector>

namespace iec312 {

class CHarmonicTestFile;

struct ComparisonRow {
    double average = 0;
    bool hasDeviation = false; // false where the mean is 0: no deviation is defined there
    double maxDeviation = 0, minDeviation = 0;
    bool maxOver = false, minOver = false; // drawn red
};

struct Comparison {
    enum class Status { ok, count, conditions } status = Status::ok;
    std::array<ComparisonRow, 41> rows{}; // index = order, 1..40
};

// Two to ten tests; each must agree with the first in evaluated test time, limit table, system impedance,
// rated line current and supply.
Comparison CompareTests(const std::vector<const CHarmonicTestFile*>& tests);
// "%.2f %"; "------" without deviation.
std::string DeviationText(const ComparisonRow& row, bool maximum);
// The bound of an order: 5 for 1..7, else 10.
double DeviationBound(int order);

} // namespace iec312
