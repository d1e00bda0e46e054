// What read_report.py finds in a standby-power report, for the tests that read a written report back.
// GAUGEPANE_READ_REPORT names the reader.
#pragma once

#include "tests/support/CommandOutput.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace gaugepane_tests {

// Runs a Python reader on a saved report and sorts its line-based output into one struct by each
// line's leading keyword, keeping paragraphs, tables and rows in the order printed.
struct ReportDocument {
    std::string header;
    std::map<std::string, std::string> bookmarks;
    std::vector<std::string> paragraphs;
    std::vector<std::vector<std::string>> tables; // rows as "cell|cell"
    int pictures = 0;
};

// Lines with an unknown keyword are skipped, so empty output gives an empty document rather than
// an error; a row joins the table opened last.
inline ReportDocument ReadReport(const std::filesystem::path& path)
{
    ReportDocument d;
    std::istringstream in(
        support::CommandOutput("/usr/bin/python3 " GAUGEPANE_READ_REPORT " '" + path.string() + "'"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("header ", 0) == 0)
            d.header = line.substr(7);
        else if (line.rfind("bookmark ", 0) == 0) {
            // The first '=' ends the name, so the text may hold more: "bookmark rated_voltage=230"
            // has eq 22, giving 13 characters of name from 9 on, then "230".
            const size_t eq = line.find('=');
            d.bookmarks[line.substr(9, eq - 9)] = line.substr(eq + 1);
        } else if (line.rfind("paragraph ", 0) == 0)
            d.paragraphs.push_back(line.substr(10));
        else if (line.rfind("table ", 0) == 0)
            d.tables.emplace_back();
        else if (line.rfind("row ", 0) == 0 && !d.tables.empty())
            d.tables.back().push_back(line.substr(4));
        else if (line.rfind("pictures ", 0) == 0)
            d.pictures = std::atoi(line.c_str() + 9);
    }
    return d;
}

} // namespace gaugepane_tests
