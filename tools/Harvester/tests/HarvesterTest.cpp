// The import tools as the report views drive them: Harvester.so and Harvester_75.so loaded from the program
// folder, their dialog's local button pressed, the file question and the result box answered. Recordings:
// the fixture script's QW760 files and the simulated QW750's own storage files.
#include "tools/Harvester/ImportDialog.h"

#include "app/device/CQwInfo.h"
#include "app/sdk/tests/StubDevice.h"
#include "app/shell/sdk/ITools.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/module/DllLoader.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/SimProcess.h"
#include "views/kit/report/core/Qw75Reader.h"
#include "views/kit/report/core/tests/RecordingFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace tabulon;
namespace fs = std::filesystem;
namespace winmsg = compat::winmsg;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("HarvesterTests"));

class Device final : public sdktest::StubDevice {
public:
    explicit Device(std::wstring model) : m_model(std::move(model)) {}
    std::wstring GetModel() override { return m_model; }

private:
    std::wstring m_model;
};

// One tool loaded as a view loads it; its imports answered as a user would: the local button pressed, the
// next prepared file list picked, every box answered OK and kept.
class Tool {
public:
    explicit Tool(const char* library) : m_library(std::string(library))
    {
        const auto get = m_library.function<GetToolInterfaceFunction>("GetInterface");
        EXPECT_NE(get, nullptr) << m_library.error();
        m_tool = get ? get() : nullptr;
        if (m_tool)
            m_tool->Init();
        m_previousFiles = winmsg::SetFileAsker([this](const winmsg::FileQuestion& question) {
            filters.push_back(question.filter);
            if (answers.empty())
                return std::vector<std::wstring>{};
            std::vector<std::wstring> files;
            for (const std::string& path : answers.front())
                files.push_back(Utility::stringToWstring(path));
            answers.erase(answers.begin());
            return files;
        });
        m_previousAsker = winmsg::SetAsker([this](const winmsg::Question& question) {
            boxes.push_back(question.text);
            return winmsg::IDOK;
        });
        m_clicker.setInterval(10);
        QObject::connect(&m_clicker, &QTimer::timeout, []() {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QStringLiteral("HarvesterDlg") ||
                modal->property("pressed").toBool())
                return;
            if (auto* button = modal->findChild<QAbstractButton*>(QStringLiteral("8000"))) {
                modal->setProperty("pressed", true);
                button->click();
            }
        });
        m_clicker.start();
    }
    ~Tool()
    {
        winmsg::SetFileAsker(m_previousFiles);
        winmsg::SetAsker(m_previousAsker);
        if (m_tool)
            m_tool->Exit();
    }

    // One import of files for that device: what OnNotify hands back.
    template <class Reader>
    Reader* Import(IDevice& device, const void* info, const std::vector<std::string>& files)
    {
        answers.push_back(files);
        m_tool->OnMessage(0, reinterpret_cast<std::intptr_t>(info));
        return reinterpret_cast<Reader*>(m_tool->OnNotify(nullptr, &device));
    }

    ITools* operator->() const { return m_tool; }
    std::vector<std::vector<std::string>> answers;
    std::vector<std::wstring> filters;
    std::vector<std::wstring> boxes;

private:
    dll_loader m_library;
    ITools* m_tool = nullptr;
    winmsg::FileAsker m_previousFiles;
    winmsg::Asker m_previousAsker;
    QTimer m_clicker;
};

// A QW750 recording of the simulator's storage: frames records over files files; the paths in order.
std::vector<std::string> SimulatedRecording(const TempFolder& folder, int frames, int files,
                                            const std::string& name = "qw750")
{
    const std::string dir = folder.path(name);
    EXPECT_EQ(support::SimProcess::runToEnd({"--model", "QW750", "--samples", "4", "--write-recording", dir,
                                             "--frames", std::to_string(frames), "--files",
                                             std::to_string(files), "--store-name", "run"}),
              0);
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

TEST(Harvester, ImportsTwoAnalyserFilesAsOneRecordingAndAGapIsReported)
{
    Tool tool("Harvester.dll");
    ASSERT_NE(tool.operator->(), nullptr);
    EXPECT_EQ(tool->GetVersion(), L"0.0.0.123");
    TempFolder folder;
    Device device(L"QW760");
    const QwInfo info = AnalyserInfo();

    const auto files = MakeRecording(folder, "rec", 2, "--frames 7");
    // Picked in reverse order: the reader orders them by name.
    QW_multi_file_reader* reader = tool.Import<QW_multi_file_reader>(device, &info, {files[1], files[0]});
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetFrameCount(), 14u);
    EXPECT_EQ(reader->GetFileList(), files);
    EXPECT_EQ(tool.boxes, std::vector<std::wstring>{L"数据导入成功!"});
    EXPECT_EQ(tool.filters.at(0), L"qwd数据文件 (*.qwd);;csv数据文件 (*.csv)");

    // A view keeps the first reader; the next import, of files with a gap of a minute, drops only the
    // tool's reference, and the view reads on (under the address sanitizer: no finding).
    QwReaderRef view(reader);
    const auto gapped = MakeRecording(folder, "gap", 2, "--frames 5 --gap-ms 60000");
    QW_multi_file_reader* second = tool.Import<QW_multi_file_reader>(device, &info, gapped);
    ASSERT_NE(second, nullptr); // handed back although it failed
    EXPECT_NE(second, reader);
    EXPECT_EQ(tool.boxes.back(), L"数据文件不连续!");
    uint32_t read = 0;
    for (uint32_t k = 0; k < view->GetFrameCount(); ++k)
        read += view->GetFrame(k) != nullptr;
    EXPECT_EQ(read, 14u);
}

// A recording of two files whose second is cut short, four bytes of no record file or nothing at all after a
// good one, and those alone: the file that does not read is named with the reason, not taken for a gap in
// time nor answered with the bare check-your-files text.
TEST(Harvester, ADamagedFileIsNamedWithItsReason)
{
    Tool tool("Harvester.dll");
    ASSERT_NE(tool.operator->(), nullptr);
    TempFolder folder;
    Device device(L"QW760");
    const QwInfo info = AnalyserInfo();
    const auto pair = MakeRecording(folder, "pair", 2, "--frames 6");
    ASSERT_EQ(pair.size(), 2u);
    const auto cutTo = [&](const std::string& name, uintmax_t size) {
        const std::string path = folder.path(name);
        fs::copy_file(pair[1], path);
        fs::resize_file(path, size);
        return path;
    };
    const uintmax_t size = fs::file_size(pair[1]);
    const std::string truncated = cutTo("pair_cut.qwd", size - 100);
    const std::string bogus = cutTo("pair_bogus.qwd", 4);
    const std::string empty = cutTo("pair_empty.qwd", 0);
    const std::wstring failed = L"数据导入失败!\r\n";
    const auto named = [](const std::string& path) { return UTF8ToUnicode(path.c_str()) + L": "; };
    const std::wstring cut = L"size " + std::to_wstring(size - 100) + L": ";
    struct Case {
        std::vector<std::string> files;
        std::wstring box; // the box starts with this
    };
    const std::vector<Case> cases = {
        {{pair[0], truncated}, failed + named(truncated) + cut},
        {{pair[0], bogus}, failed + named(bogus) + L"shorter than its header"},
        {{pair[0], empty}, failed + named(empty) + L"empty file"},
        {{truncated}, failed + named(truncated) + cut},
        {{bogus}, failed + named(bogus) + L"shorter than its header"},
        {{empty}, failed + named(empty) + L"empty file"},
        {pair, L"数据导入成功!"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(tool.Import<QW_multi_file_reader>(device, &info, c.files), nullptr) << c.files.back();
        EXPECT_EQ(tool.boxes.back().substr(0, c.box.size()), c.box) << c.files.back();
        if (c.box.ends_with(L": ")) // the cut file's reason goes on: where its last record runs off
            EXPECT_NE(tool.boxes.back().find(L"runs past the end"), std::wstring::npos) << c.files.back();
        else
            EXPECT_EQ(tool.boxes.back(), c.box) << c.files.back();
    }
}

TEST(Harvester75, ImportsTheSimulatedStorageOfTwoFiles)
{
    Tool tool("Harvester_75.dll");
    ASSERT_NE(tool.operator->(), nullptr);
    EXPECT_EQ(tool->GetVersion(), L"0.0.0.123");
    TempFolder folder;
    const auto files = SimulatedRecording(folder, 120, 2);
    ASSERT_EQ(files.size(), 2u);
    Device device(L"QW750");
    CQwInfo host;

    QW75_multi_file_reader* reader = tool.Import<QW75_multi_file_reader>(device, &host, {files[1], files[0]});
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->IsOpened());
    EXPECT_EQ(reader->GetFrameCount(), 120u);
    EXPECT_EQ(reader->GetFileList(), files);
    EXPECT_EQ(reader->FrameCountOf(files[0]), 60);
    EXPECT_EQ(reader->FrameCountOf(files[1]), 60);
    EXPECT_EQ(reader->HostInfo(), &host);
    EXPECT_GT(reader->FileInfo().ElementCount(), 0u);
    int frames = 0;
    while (reader->Records().NextRecord())
        ++frames;
    EXPECT_EQ(frames, 120);
    EXPECT_EQ(tool.boxes, std::vector<std::wstring>{L"数据导入成功!"});
    EXPECT_EQ(tool.filters.at(0), L"qwd数据文件 (*.qwd)");
}

TEST(Harvester75, FailuresReadAsTheirTextsAndOtherModelsAreOfferedNoFileTypes)
{
    Tool tool("Harvester_75.dll");
    ASSERT_NE(tool.operator->(), nullptr);
    TempFolder folder;
    const auto files = SimulatedRecording(folder, 6, 1);
    ASSERT_EQ(files.size(), 1u);
    Device other(L"QW760");
    CQwInfo host;

    struct Case {
        std::vector<std::string> files;
        std::wstring box;
    };
    const std::string missing = folder.path("none.qwd");
    const std::string text = folder.path("notes.txt");
    {
        std::ofstream(text) << "x";
    }
    const std::string damaged = folder.path("damaged.qwd");
    {
        std::ofstream(damaged) << std::string(600, 'x');
    }
    // A recording of two files whose second is cut short, four bytes of no record file or nothing at all
    // after a good one: the file that does not read is named with the reason, not taken for a gap in time.
    const auto pair = SimulatedRecording(folder, 6, 2, "pair");
    ASSERT_EQ(pair.size(), 2u);
    const auto cutTo = [&](const std::string& name, uintmax_t size) {
        const std::string path = folder.path(name);
        fs::copy_file(pair[1], path);
        fs::resize_file(path, size);
        return path;
    };
    const std::string truncated = cutTo("pair_cut.qwd", fs::file_size(pair[1]) - 100);
    const std::string bogus = cutTo("pair_bogus.qwd", 4);
    const std::string empty = cutTo("pair_empty.qwd", 0);
    const std::wstring failed = L"数据导入失败!\r\n";
    const auto named = [](const std::string& path) { return UTF8ToUnicode(path.c_str()) + L": "; };
    const std::vector<Case> cases = {
        {{files[0], missing}, L"数据导入失败!"}, // a missing file
        {{files[0], text}, L"数据导入失败!"},    // another extension
        {{damaged}, failed + named(damaged) + L"not a record file (magic)"},
        {{pair[0], truncated}, failed + named(truncated) + L"size "},
        {{pair[0], bogus}, failed + named(bogus) + L"shorter than its header"},
        {{pair[0], empty}, failed + named(empty) + L"empty file"},
        {{truncated}, failed + named(truncated) + L"size "},
        {{empty}, failed + named(empty) + L"empty file"},
        {{files[0]}, L"数据导入成功!"},
    };
    for (const Case& c : cases) {
        QW75_multi_file_reader* reader = tool.Import<QW75_multi_file_reader>(other, &host, c.files);
        ASSERT_NE(reader, nullptr) << c.files.back();
        // The truncated file's reason goes on with its sizes: "size <file> is not index offset <offset> ...".
        EXPECT_EQ(tool.boxes.back().substr(0, c.box.size()), c.box) << c.files.back();
        if (c.box.ends_with(L"size "))
            EXPECT_NE(tool.boxes.back().find(L" is not index offset "), std::wstring::npos) << c.files.back();
        else
            EXPECT_EQ(tool.boxes.back(), c.box) << c.files.back();
        EXPECT_EQ(reader->IsOpened(), c.box == L"数据导入成功!") << c.files.back();
    }
    EXPECT_EQ(tool.filters.at(0), L""); // no file types for a model other than the QW750
}

// The dialog stays up while its import runs, so nobody is handed a reader still being filled; once the
// result is shown it ends with OK.
TEST(HarvesterDialog, RefusesToCloseWhileItsImportRuns)
{
    TempFolder folder;
    const auto files = SimulatedRecording(folder, 4, 1);
    Device device(L"QW750");
    CQwInfo host;
    Qw75ReaderRef slot;
    harvester::ImportDialog dialog(&device, &host, &slot, nullptr);
    bool shownWhileBusy = false;
    const auto previous = winmsg::SetFileAsker([&](const winmsg::FileQuestion&) {
        dialog.reject(); // the close box while the import is starting
        shownWhileBusy = dialog.isVisible();
        return std::vector<std::wstring>{Utility::stringToWstring(files[0])};
    });
    const auto asker = winmsg::SetAsker([](const winmsg::Question&) { return winmsg::IDOK; });
    dialog.show();
    dialog.findChild<QAbstractButton*>(QStringLiteral("8000"))->click();
    EXPECT_TRUE(shownWhileBusy);
    dialog.reject(); // while the worker runs
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !dialog.isVisible(); }, 20000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->GetFrameCount(), 4u);
    winmsg::SetFileAsker(previous);
    winmsg::SetAsker(asker);
}

// The dialog as a user sees it: its face and both buttons drawn from the skin pictures; a pressed button
// takes its veil. Written to the build folder's screenshots/harvester-dialog.png.
TEST(HarvesterDialog, IsDrawnFromTheSkinPictures)
{
    ASSERT_FALSE(harvester::SkinPicture(QStringLiteral("background.png")).isNull());
    Device device(L"QW750");
    Qw75ReaderRef slot;
    harvester::ImportDialog dialog(&device, nullptr, &slot, nullptr);
    dialog.show();
    auto* local = dialog.findChild<harvester::SkinButton*>(QStringLiteral("8000"));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->toolTip(), QStringLiteral("从本地导入数据"));
    const QImage normal = local->grab().toImage();
    // The icon stands about the centre, over the backdrop the corners show.
    EXPECT_NE(normal.pixel(65, 45), normal.pixel(2, 2));
    local->setDown(true);
    EXPECT_EQ(local->State(), 1);
    const QImage pressed = local->grab().toImage();
    EXPECT_NE(pressed.pixel(2, 50), normal.pixel(2, 50)); // the pressed veil
    local->setDown(false);
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString((shots / "harvester-dialog.png").string())));
}
