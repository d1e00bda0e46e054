/*
 * Reads a text file of named number rows and hands the rows to tests by name. The constructor
 * parses the file into a map, and keeps the names in a separate list because the map would lose
 * the file's order. The typed readers go through row(), which reports an unknown name and yields
 * an empty row. Problems are raised as non-fatal gtest failures, so the calling test carries on
 * with empty or default values.
 */
#include "math/tests/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace math::test {

Fixture::Fixture(const std::string& fileName)
{
    const std::string path = std::string(NUMBRA_FIXTURE_DIR) + "/" + fileName;
    std::ifstream in(path);
    if (!in) {
        ADD_FAILURE() << "missing fixture " << path;
        return;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string name;
        words >> name;
        std::vector<double> values;
        std::string word;
        while (words >> word) {
            char* end = nullptr;
            // strtod reads repr() output exactly (shortest round-trip digits).
            values.push_back(std::strtod(word.c_str(), &end));
            // strtod stops at the first character it cannot use: for "1.5x" end points at the x,
            // and the word is refused.
            if (*end != '\0') {
                ADD_FAILURE() << path << ": bad number '" << word << "' in row " << name;
                return;
            }
        }
        // A repeated name is listed twice here, while the map keeps its last numbers.
        m_order.push_back(name);
        m_rows[name] = std::move(values);
    }
}

const std::vector<double>& Fixture::row(const std::string& name) const
{
    // Static, so that the returned reference outlives the call.
    static const std::vector<double> empty;
    auto it = m_rows.find(name);
    if (it == m_rows.end()) {
        ADD_FAILURE() << "fixture has no row " << name;
        return empty;
    }
    return it->second;
}

double Fixture::value(const std::string& name) const
{
    const auto& r = row(name);
    EXPECT_EQ(r.size(), 1u) << name;
    return r.empty() ? 0.0 : r[0];
}

std::vector<float> Fixture::floats(const std::string& name) const
{
    std::vector<float> out;
    for (double v : row(name)) {
        out.push_back(static_cast<float>(v));
        // Widening back must restore the number: 0.5 passes, 0.1 does not.
        EXPECT_EQ(static_cast<double>(out.back()), v) << name << " holds a value that is not a float32";
    }
    return out;
}

std::vector<MathComplex> Fixture::complexes(const std::string& name) const
{
    const auto& r = row(name);
    EXPECT_EQ(r.size() % 2, 0u) << name;
    std::vector<MathComplex> out;
    // With an odd count the last number has no partner and is left out.
    for (std::size_t i = 0; i + 1 < r.size(); i += 2)
        out.push_back({r[i], r[i + 1]});
    return out;
}

std::vector<std::string> Fixture::namesStartingWith(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const auto& n : m_order)
        if (n.compare(0, prefix.size(), prefix) == 0)
            out.push_back(n);
    return out;
}

} // namespace math::test
