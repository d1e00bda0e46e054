// HarvestDemo: drives a data-import tool as a report view does, for trying it by hand and for tests that
// look at it from outside.
//
//   HarvestDemo --tool <Harvester|...> --device <model>@<address> [--elements n]
//               (--local <file>... | --device-import [--browse <folder>] [--download <row>...])
//               [--screenshot <png>]
//
// The tool's dialog is answered as a user would: "从本地导入数据" or "从设备导入数据"; in the device file
// browser the folder --browse is listed and the rows --download (numbered as the list shows them, ".." is
// 0) are downloaded. Every message box takes its default answer (OK, Yes) and is printed as "message
// <text>". With --screenshot the screen is written once the browser shows a download in progress (or,
// without --download, once the folder is listed). Prints "result <code>" (the import's code), then
// "file <path>" for each file the import read, "frames <n>" of the reader, or for a recorder "records <n>"
// of its record set.
#include "app/record/MXRRecordSet.h"
#include "app/sdk/IRecordSet.h"
#include "app/sdk/tests/StubDevice.h"
#include "app/shell/sdk/ITools.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/module/Module.h"
#include "compat/winmsg/WinMsg.h"
#include "tools/Harvester/ImportDialog.h"
#include "views/kit/report/core/MultiFileReader.h"
#include "views/kit/report/core/Qw75Reader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace winmsg = compat::winmsg;
namespace fs = std::filesystem;

namespace {

struct Options {
    std::string tool;
    std::wstring model;
    std::wstring address;
    int elements = 4;
    std::vector<std::wstring> local;
    bool deviceImport = false;
    std::wstring browse;
    std::vector<int> download;
    std::string screenshot;
};

// The instrument as the tool sees it: its model and address; a recorder's recording opens as the
// recorder device opens it (six elements on channel pairs).
class DemoDevice final : public sdktest::StubDevice {
public:
    DemoDevice(std::wstring model, std::wstring address)
        : m_model(std::move(model)), m_address(std::move(address))
    {
    }
    std::wstring GetModel() override { return m_model; }
    std::wstring GetIpAddress() override { return m_address; }
    int OpenRecordFile(const wchar_t* path, IRecordSet** out) override
    {
        QwInfo info = *QwInfo::Create(6, 1);
        record::MXRElementMap map{};
        for (int j = 0; j < 6; ++j) {
            map.entries[j][0] = static_cast<uint8_t>(2 * j);
            map.entries[j][1] = static_cast<uint8_t>(2 * j + 1);
            map.entries[j][2] = 1;
        }
        return record::CreateMXRRecordSet(this, out, nullptr, path, &info, map);
    }

private:
    std::wstring m_model;
    std::wstring m_address;
};

std::string Narrow(const std::wstring& text)
{
    return Utility::wstringToString(text, Utility::lenientConversion);
}

std::wstring Wide(const std::string& text)
{
    return Utility::stringToWstring(text, Utility::lenientConversion);
}

bool Parse(int argc, char** argv, Options& o)
{
    std::string list;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--tool") {
            o.tool = next();
            list.clear();
        } else if (a == "--device") {
            const std::string d = next();
            const auto at = d.find('@');
            if (at == std::string::npos)
                return false;
            o.model = Wide(d.substr(0, at));
            o.address = Wide(d.substr(at + 1));
            list.clear();
        } else if (a == "--elements") {
            o.elements = std::atoi(next().c_str());
            list.clear();
        } else if (a == "--local") {
            list = a;
        } else if (a == "--device-import") {
            o.deviceImport = true;
            list.clear();
        } else if (a == "--browse") {
            o.browse = Wide(next());
            list.clear();
        } else if (a == "--download") {
            list = a;
        } else if (a == "--screenshot") {
            o.screenshot = next();
            list.clear();
        } else if (list == "--local") {
            o.local.push_back(Wide(a));
        } else if (list == "--download") {
            // A row number as the list shows it; a name or anything else is no row (atoi would take it for
            // row 0, "..", and the browser would go on climbing).
            int row = -1;
            const auto [end, error] = std::from_chars(a.data(), a.data() + a.size(), row);
            if (error != std::errc() || end != a.data() + a.size() || row < 0)
                return false;
            o.download.push_back(row);
        } else {
            return false;
        }
    }
    return !o.tool.empty() && !o.model.empty() && (o.deviceImport || !o.local.empty());
}

QWidget* Visible(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

// Plays the user, one step each time it is called.
class User {
public:
    explicit User(const Options& o) : m_o(o) {}
    void Step()
    {
        if (QWidget* dialog = Visible("HarvesterDlg"); dialog && !m_clicked) {
            if (auto* button = dialog->findChild<QAbstractButton*>(m_o.deviceImport ? "8001" : "8000")) {
                m_clicked = true;
                QTimer::singleShot(0, button, &QAbstractButton::click);
            }
            return;
        }
        QWidget* browser = Visible("6000");
        if (!browser)
            return;
        auto* go = browser->findChild<QAbstractButton*>("6000");
        auto* files = browser->findChild<QTableView*>("6001");
        auto* box = browser->findChild<QComboBox*>("6002");
        if (!go || !files || !box || !go->isEnabled())
            return;
        if (!m_browsed) {
            m_browsed = true;
            if (!m_o.browse.empty()) {
                box->setEditText(QString::fromStdWString(m_o.browse));
                go->click();
            }
            return;
        }
        if (!m_downloaded && !m_o.download.empty()) {
            m_downloaded = true;
            QItemSelectionModel* selection = files->selectionModel();
            selection->clearSelection();
            for (int row : m_o.download)
                selection->select(files->model()->index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
            if (auto* download = browser->findChild<QAbstractButton*>("6005"))
                download->click();
            return;
        }
        if (!m_o.screenshot.empty() && !m_shot) {
            bool ready = m_o.download.empty();
            if (auto* list = browser->findChild<QTableWidget*>("6012"))
                for (int r = 0; r < list->rowCount(); ++r)
                    if (list->item(r, 3) && list->item(r, 3)->text().startsWith(QStringLiteral("正在下载")))
                        ready = true;
            if (ready) {
                m_shot = true;
                QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(m_o.screenshot));
                std::printf("screenshot %s\n", m_o.screenshot.c_str());
                std::fflush(stdout);
            }
        }
    }

private:
    const Options& m_o;
    bool m_clicked = false;
    bool m_browsed = false;
    bool m_downloaded = false;
    bool m_shot = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: HarvestDemo --tool <name> --device <model>@<address> [--elements n] "
                     "(--local <file>... | --device-import [--browse <folder>] [--download <row>...]) "
                     "[--screenshot <png>]\n");
        return 2;
    }
    int code = -1;
    winmsg::SetAsker([&code](const winmsg::Question& q) {
        std::printf("message %s\n", Narrow(q.text).c_str());
        std::fflush(stdout);
        for (int c = 0; c < 16; ++c)
            if (harvester::TextForResult(c).text == q.text && code < 0)
                code = c;
        const unsigned type = q.type & winmsg::MB_TYPEMASK;
        return type == winmsg::MB_YESNO || type == winmsg::MB_YESNOCANCEL ? winmsg::IDYES : winmsg::IDOK;
    });
    winmsg::SetFileAsker([&o](const winmsg::FileQuestion& q) {
        return q.kind == winmsg::FileQuestionKind::OpenFiles ? o.local : std::vector<std::wstring>{};
    });

    std::string error;
    compat::ModuleHandle library = compat::LoadModule(o.tool + ".dll", {}, &error);
    auto getInterface = compat::GetModuleFunction<ITools* (*)()>(library, "GetInterface", &error);
    if (!getInterface) {
        std::fprintf(stderr, "HarvestDemo: %s\n", error.c_str());
        return 1;
    }
    ITools* tool = getInterface();
    tool->Init();
    QwInfo info = *QwInfo::Create(static_cast<uint32_t>(o.elements), 0);
    info.setText(qwinfo::device_name, Narrow(o.model).c_str());
    for (int e = 0; e < o.elements; ++e)
        info.set(qwinfo::card_exist, static_cast<uint32_t>(e), int8_t{1});
    tool->OnMessage(0, reinterpret_cast<std::intptr_t>(&info));
    DemoDevice device(o.model, o.address);

    User user(o);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&user]() { user.Step(); });
    timer.start(50);
    const unsigned long handed = tool->OnNotify(nullptr, &device);
    timer.stop();

    std::printf("result %d\n", handed ? code : -1);
    if (handed && o.model == L"MXR900") {
        auto* set = reinterpret_cast<IRecordSet*>(handed);
        std::printf("records %u\n", set->GetRecordCount());
    } else if (handed) {
        // Each tool hands its own reader type: the value is read back as the type it was made from.
        const auto print = [](auto* reader) {
            for (const std::string& file : reader->GetFileList())
                std::printf("file %s\n", file.c_str());
            std::printf("frames %u\n", reader->GetFrameCount());
        };
        if (o.tool == "Harvester_75")
            print(reinterpret_cast<tabulon::QW75_multi_file_reader*>(handed));
        else
            print(reinterpret_cast<tabulon::QW_multi_file_reader*>(handed));
    }
    std::fflush(stdout);
    tool->Exit();
    return 0;
}
