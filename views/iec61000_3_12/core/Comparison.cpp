/*
 * Compares saved tests order by order after checking that they were taken under equal conditions.
 * CompareTests first rejects a wrong number of tests, then any test that differs from the first,
 * and only then fills the rows, so rows mean something only when the status is ok. DeviationText
 * turns a finished row into display text.
 */
#include "views/iec61000_3_12/core/Comparison.h"

#include "views/iec61000_3_12/core/TestFile.h"

#include <cstdio>

namespace iec312 {

double DeviationBound(int order)
{
    return order <= 7 ? 5.0 : 10.0;
}

Comparison CompareTests(const std::vector<const CHarmonicTestFile*>& tests)
{
    Comparison out;
    if (tests.size() < 2 || tests.size() > 10) {
        out.status = Comparison::Status::count;
        return out;
    }
    // The first test is the reference. The conditions are compared exactly, without tolerance, so
    // even a slightly different impedance or rated current ends the comparison.
    const TestSettings& first = tests.front()->Settings();
    for (const CHarmonicTestFile* t : tests) {
        const TestSettings& s = t->Settings();
        if (s.standard.testTimeMs != first.standard.testTimeMs ||
            s.standard.limitTable != first.standard.limitTable ||
            s.standard.impedance != first.standard.impedance ||
            s.standard.ratedCurrent != first.standard.ratedCurrent || s.Supply() != first.Supply()) {
            out.status = Comparison::Status::conditions;
            return out;
        }
    }
    const double count = static_cast<double>(tests.size());
    for (int n = 1; n <= 40; ++n) {
        double sum = 0, largest = 0, smallest = 0;
        for (size_t k = 0; k < tests.size(); ++k) {
            const double x = tests[k]->UnitAverage(0, n);
            sum += x;
            if (x > largest)
                largest = x;
            // The first test always sets the smallest value; starting from 0 alone, no positive
            // current could ever replace it.
            if (k == 0 || x < smallest)
                smallest = x;
        }
        ComparisonRow& r = out.rows[static_cast<size_t>(n)];
        r.average = sum / count;
        // A mean of 0 has no deviation: the formula would divide by it.
        r.hasDeviation = r.average != 0;
        if (r.hasDeviation) {
            // Averages of 1.00, 1.00 and 1.12 A have the mean 1.04 A and deviate by +7.69 % and
            // -3.85 %. Order 5, with its bound of 5 %, gets maxOver; order 9, with 10 %, does not.
            r.maxDeviation = (largest - r.average) / r.average * 100;
            r.minDeviation = (smallest - r.average) / r.average * 100;
            r.maxOver = r.maxDeviation > DeviationBound(n);
            r.minOver = r.minDeviation < -DeviationBound(n);
        }
    }
    return out;
}

std::string DeviationText(const ComparisonRow& row, bool maximum)
{
    if (!row.hasDeviation)
        return "------";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %%", maximum ? row.maxDeviation : row.minDeviation);
    return text;
}

} // namespace iec312
