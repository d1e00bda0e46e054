#pragma once

// The comparison view of a harmonic test (3-2 or 3-12) in LiveViewDemo, driven as a user drives it: the
// stored tests added with "添加其他测试", each ticked by a click on its box, "开始分析", the comparison
// document exported (command 501) to document, the deviations table dumped and the window written to shot.
// The run is checked to have ended by itself with every box ticked, no warning about the choice, the
// document written, the export's progress closed at the end and the screenshot taken.

#include "tests/support/DemoProgram.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace overtonia::demo {

struct ComparisonView {
    std::string plugin; // the view plug-in
    std::string files;  // the file list's id
    std::string table;  // the deviations table's id
};

inline support::DemoRun RunComparison(const support::XServer& x, const std::filesystem::path& root,
                                      const ComparisonView& view, const std::vector<std::string>& tests,
                                      const std::filesystem::path& document,
                                      const std::filesystem::path& shot)
{
    std::string imported;
    for (const std::string& path : tests)
        imported += (imported.empty() ? "" : ",") + path;
    std::vector<std::string> args = {"--model",  "QW760",        "--plugin", view.plugin,
                                     "--view",   "对比测试视图", "--save",   document.string(),
                                     "--import", imported,       "--press",  "添加其他测试"};
    for (const std::string& path : tests)
        args.insert(args.end(),
                    {"--do", "tick:" + view.files + "=" + std::filesystem::path(path).filename().string()});
    args.insert(args.end(), {"--press", "开始分析", "--command", "501", "--seconds", "1", "--dump",
                             view.table, "--screenshot", shot.string()});
    const support::DemoRun run = support::RunLiveViewDemo(x, root, args, {}, std::chrono::seconds(240));
    std::printf("%s", run.out.c_str());
    EXPECT_EQ(run.code, 0);
    for (const std::string& path : tests)
        EXPECT_TRUE(
            run.Says("tick " + view.files + "=" + std::filesystem::path(path).filename().string() + " on"));
    EXPECT_EQ(run.out.find("box 对比文件"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(document));
    EXPECT_NE(run.out.find("\nclose "), std::string::npos) << "the export's progress was left open";
    EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
    return run;
}

} // namespace overtonia::demo
