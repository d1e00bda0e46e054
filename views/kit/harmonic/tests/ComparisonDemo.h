#pragma once

// What the demo tests of the harmonic tests (3-2 and 3-12) share in LiveViewDemo: a data folder of the
// test's own, a whole test in 新测试视图 up to its saving, and the comparison of saved tests.
//
// The comparison view driven as a user drives it: the
// stored tests added with "添加其他测试", each ticked by a click on its box, "开始分析", the comparison
// document exported (command 501) to document, the deviations table dumped and the window written to shot.
// The run is checked to have ended by itself with every box ticked, no warning about the choice, the
// document written, the export's progress closed at the end and the screenshot taken.

#include "base/ProgramFolder.h"
#include "tests/support/DemoDump.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"
#include "views/kit/harmonic/core/tests/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace overtonia::demo {

// The path the view says it saved to ("box 保存文件: 保存文件成功！保存路径为: <path>").
inline std::string SavedPath(const std::string& out)
{
    return support::TextAfter(out, "保存文件成功！保存路径为:");
}

// A data folder of the test's own under name, holding the program folder's configuration.
inline std::filesystem::path NewDataFolder(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path root = support::DataRoot(name);
    fs::create_directories(root);
    fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    return root;
}

// The run of a whole test in 新测试视图 of plugin up to its saving under name, on the scenario file and
// the standard's settings file (beforeImport: the steps between the settings' opening and the import):
// the arguments before the steps that look at the results.
inline std::vector<std::string> TestRun(const std::string& plugin, const std::filesystem::path& root,
                                        const std::string& name, const std::filesystem::path& scenario,
                                        const std::filesystem::path& cfg,
                                        const std::vector<std::string>& beforeImport = {})
{
    std::vector<std::string> args = {"--model",    "QW760",
                                     "--plugin",   plugin,
                                     "--view",     "新测试视图",
                                     "--sim-args", "--scenario " + scenario.string(),
                                     "--save",     (root / name).string(),
                                     "--command",  "101"};
    args.insert(args.end(), beforeImport.begin(), beforeImport.end());
    args.insert(args.end(), {"--import", cfg.string(), "--press", "导入标准配置", "--command", "102",
                             "--press", "开始", "--press", "确定"});
    return args;
}

// A whole test run (TestRun's arguments) and saved (command 402): the path the view saved to, empty (the
// test failed) when the run did not end well or said no path.
inline std::string SaveTest(const support::XServer& x, const std::filesystem::path& root,
                            std::vector<std::string> args)
{
    args.insert(args.end(), {"--command", "402", "--seconds", "1"});
    const support::DemoRun run = support::RunLiveViewDemo(x, root, args, {}, std::chrono::seconds(240));
    EXPECT_EQ(run.code, 0) << run.out;
    const std::string saved = run.code == 0 ? SavedPath(run.out) : std::string();
    EXPECT_FALSE(saved.empty()) << run.out;
    return saved;
}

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

// The saved tests moved out of the view's own folder, as tests from another PC would lie, and compared as
// RunComparison does, the document written to root/compare.docx and the window to the screenshot folder's
// shot.
inline support::DemoRun CompareElsewhere(const support::XServer& x, const std::filesystem::path& root,
                                         const ComparisonView& view, std::vector<std::string>& saved,
                                         const std::string& shot)
{
    overtonia::test_files::MoveInto(root / "elsewhere", saved);
    const std::filesystem::path picture = support::ScreenshotFolder() / shot;
    std::filesystem::remove(picture);
    return RunComparison(x, root, view, saved, root / "compare.docx", picture);
}

} // namespace overtonia::demo
