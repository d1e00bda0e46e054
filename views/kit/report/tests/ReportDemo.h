#pragma once

// What the report views' demo tests share: a data folder of the run's own with the view's stored item
// configuration, the first cells of a table the demo dumped, the screenshot's place in the build folder
// and the red pixels of a picture.
#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tabulon_tests {

// <test data folder>/<name>: run/ private to the user (the demo's runtime folder) and Config/Current made.
struct DemoFolder {
    explicit DemoFolder(const std::string& name)
        : root(std::filesystem::path(std::getenv("ORVIX_DATA_DIR")) / name)
    {
        namespace fs = std::filesystem;
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all);
        fs::create_directories(root / "Config" / "Current");
    }
    // The program folder's configuration file shipped (relative to the program folder) stored as
    // Config/Current/name, with the line from made to: the configuration a user saved.
    void StoreConfiguration(const std::string& shipped, const std::string& name, const std::string& from,
                            const std::string& to) const
    {
        std::ifstream in(Utility::GetProgramFolder() + "/" + shipped);
        std::stringstream text;
        text << in.rdbuf();
        std::string xml = text.str();
        const size_t at = xml.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            xml.replace(at, from.size(), to);
        std::ofstream(root / "Config" / "Current" / name) << xml;
    }
    std::filesystem::path root;
};

// The first cells of the rows of the table the demo dumped as "dump <name>" (its header left out, up to
// "dump end"); none without the dump.
inline std::vector<std::string> DumpedFirstCells(const std::string& out, const std::string& name)
{
    std::vector<std::string> cells;
    const size_t begin = out.find("dump " + name + "\n");
    if (begin == std::string::npos)
        return cells;
    std::istringstream lines(out.substr(begin));
    std::string line;
    std::getline(lines, line); // "dump <name>"
    std::getline(lines, line); // the header
    while (std::getline(lines, line) && line != "dump end")
        cells.push_back(line.substr(0, line.find('\t')));
    return cells;
}

// The build folder's screenshots/<name>, with no picture of an earlier run left in its place.
inline std::filesystem::path FreshScreenshot(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    fs::remove(shots / name);
    return shots / name;
}

// The pixels of image from row top down and from column 0 to left of width whose red is above 200 and
// whose green and blue are below dark.
inline int RedPixels(const QImage& image, int top, int width, int dark)
{
    int red = 0;
    for (int y = top; y < image.height(); ++y)
        for (int x = 0; x < width && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < dark && c.blue() < dark)
                ++red;
        }
    return red;
}

} // namespace tabulon_tests
