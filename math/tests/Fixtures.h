#pragma once

#include "math/MathFunctionTable.h"

#include <map>
#include <string>
#include <vector>

namespace math::test {

// One reference file written by make_fixtures.py: named rows of numbers.
class Fixture {
public:
    // Reads fixtures/<fileName>; a missing or malformed file fails the calling test and leaves it empty.
    explicit Fixture(const std::string& fileName);

    bool has(const std::string& name) const { return m_rows.count(name) != 0; }
    const std::vector<double>& row(const std::string& name) const;     // empty (and a failure) when missing
    double value(const std::string& name) const;                       // the row's only value
    std::vector<float> floats(const std::string& name) const;          // float32 values, read back exactly
    std::vector<MathComplex> complexes(const std::string& name) const; // rows of re, im pairs
    // Names that start with prefix, in file order.
    std::vector<std::string> namesStartingWith(const std::string& prefix) const;

private:
    std::map<std::string, std::vector<double>> m_rows;
    std::vector<std::string> m_order;
};

} // namespace math::test
