// The online testing dialog against two simulated analysers on 127.0.1.170 and 127.0.1.171: connecting both,
// the six quotients (one over a user sum) against the simulators' own powers, the live list, store runs
// read back, one simulator killed mid-run, and the dialog's state after a failed start.
#include "app/shell/online/tests/OnLineBench.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace onlinetest;
using online::COnLineTestingDlg;

namespace {

// Drives the dialog through its own buttons and lists, as a user would, and compares what it shows
// and stores with values taken from the simulators' encoders. Rig sets up the devices and the
// dialog, and Pump runs the event loop on the test's thread until a condition holds, since frames
// reach the dialog only while events are processed. Stored runs are read back by RunFolders and
// ReadRun, which build on Split and ReadFile. A run's files may be read only after the run has
// ended and WaitWriters has returned, because other threads write them.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("OnLineTestingTests"));

// Binary mode keeps the GBK bytes and line feeds as they were written. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps empty fields: "a,b," gives "a", "b" and "", and an empty text gives one empty field. The
// result is therefore never empty, which lets callers use back() without a check.
std::vector<std::string> Split(const std::string& text, char by)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find(by, at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return out;
        at = end + 1;
    }
}

// Every data line of the run's files, as column name -> text (names as written, GBK).
std::vector<std::map<std::string, std::string>> ReadRun(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    // Sorts by the number after the last underscore of the file name, because by text 10 would
    // come before 2 and the rows would leave their stored order. std::stoi throws on a file name
    // that does not end in a number.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        const auto number = [](const fs::path& p) { return std::stoi(Split(p.stem().string(), '_').back()); };
        return number(a) < number(b);
    });
    std::vector<std::map<std::string, std::string>> rows;
    for (const auto& file : files) {
        auto lines = Split(ReadFile(file), '\n');
        EXPECT_TRUE(lines.back().empty()) << file; // the last line ends with its line feed
        lines.pop_back();
        const auto names = Split(lines.at(0), ',');
        for (std::size_t k = 1; k < lines.size(); ++k) {
            const auto cells = Split(lines[k], ',');
            EXPECT_EQ(cells.size(), names.size()) << file << " line " << k;
            std::map<std::string, std::string> row;
            // The last field of a line is left out of the map: with 5 names only columns 0 to 3
            // are kept. The size check above still counts it, and the second bound keeps a short
            // line from being read past its end.
            for (std::size_t c = 0; c + 1 < names.size() && c < cells.size(); ++c)
                row[names[c]] = cells[c];
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<fs::path> RunFolders(const fs::path& root)
{
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(root))
        out.push_back(entry.path());
    // Directory order is unspecified, so the folders are sorted by path. The tests take index 0 as
    // the first run and index 1 as the second, which relies on folder names that sort in the order
    // the runs began.
    std::sort(out.begin(), out.end());
    return out;
}

// The member order matters. Boxes comes first, so its asker is in place before the dialog exists
// and is removed last. The dialog comes last, so it is destroyed while the analysers and
// statusBar, which its callbacks use, are still alive.
struct Rig {
    Rig()
        : a("127.0.1.170", 4, true, L"QW760mini", L"QW760mini QW-IP 127.0.1.170"),
          b("127.0.1.171", 6, false, L"QW760", L"QW760 QW-IP 127.0.1.171"),
          other("127.0.1.172", 6, false, L"QW760", L"USB analyser"),
          dlg(online::OnLineHost{[this] {
                                     // The analyser that must not be offered stands in the middle,
                                     // so index 1 of the dialog's lists is b while index 1 of this
                                     // vector is not. It has a network address like the others;
                                     // its name, without "QW-IP", sets it apart.
                                     return std::vector<IDevice*>{&a.device, &other.device, &b.device};
                                 },
                                 [this](const std::wstring& t) { statusBar.push_back(t); }})
    {
        dlg.show();
    }
    // The controls' object names are their numbers as text. An unknown number gives a null
    // pointer.
    QPushButton* Button(int id) { return dlg.findChild<QPushButton*>(QString::number(id)); }
    QComboBox* List(int id) { return dlg.findChild<QComboBox*>(QString::number(id)); }

    Boxes boxes;
    Analyser a, b, other;
    std::vector<std::wstring> statusBar;
    COnLineTestingDlg dlg;
};

} // namespace

TEST(OnLineTesting, TwoAnalysersGiveQuotientsLiveAndStoredAndADisconnectionIsShown)
{
    Watchdog watchdog(240s, "online test");
    Rig rig;
    ASSERT_TRUE(rig.a.sim.started() && rig.b.sim.started());
    // Only the Ethernet analysers are offered.
    ASSERT_EQ(rig.List(1019)->count(), 2);
    EXPECT_EQ(rig.List(1020)->itemText(1).toStdWString(), L"QW760 QW-IP 127.0.1.171");

    // The same device twice is refused.
    rig.Button(1039)->click();
    EXPECT_FALSE(rig.dlg.IsConnected());
    ASSERT_FALSE(rig.boxes.Texts().empty());
    EXPECT_EQ(rig.boxes.Texts().back(), L"请选择不同的设备!");

    rig.List(1020)->setCurrentIndex(1);
    rig.Button(1039)->click();
    ASSERT_TRUE(rig.dlg.IsConnected());
    EXPECT_EQ(rig.Button(1039)->text(), "断 开");
    EXPECT_FALSE(rig.Button(1036)->isEnabled());
    EXPECT_TRUE(rig.Button(1035)->isEnabled());
    EXPECT_EQ(rig.dlg.CanRemoveDevice(L"QW760 QW-IP 127.0.1.171"), 0);
    EXPECT_EQ(rig.dlg.CanRemoveDevice(L"USB analyser"), 1);

    ChooseFormulas(rig.dlg.Formulas());
    const fs::path root = fs::path(std::getenv("ORVIX_DATA_DIR")) / "store";
    // Clears what an earlier execution left, since the folder counts of 1 and 2 below must come
    // from this test's runs alone.
    fs::remove_all(root);
    auto& settings = rig.dlg.StoreSettingsDlg().settings;
    settings.mode = online::kEndless;
    settings.split = 1;
    settings.perFile = 4;
    settings.folder = root.string() + "/";
    // Switches on every quotient and normal value, so that the columns looked up by name below are
    // in the file. The elements and groups are left as the connection set them.
    for (int& on : settings.eta)
        on = 1;
    for (int& on : settings.normal)
        on = 1;
    rig.dlg.StorePanel().ApplySettings();
    // The layout of the connection ticked the installed elements; groups of device 1 (4 elements) too.
    EXPECT_EQ(settings.elements[0][3], 1);
    EXPECT_EQ(settings.elements[0][4], 0);
    EXPECT_EQ(settings.elements[1][5], 1);
    EXPECT_EQ(settings.groups[0][0], 1);

    // The simulated signals are steady, so these six values hold for every frame of both runs.
    const auto eta = ExpectedEta(rig.a.oracle, rig.b.oracle);

    // Run 1: both analysers stay.
    rig.Button(1035)->click();
    ASSERT_TRUE(rig.dlg.IsRunning());
    EXPECT_TRUE(rig.Button(1036)->isEnabled());
    EXPECT_FALSE(rig.Button(1039)->isEnabled());
    ASSERT_TRUE(Pump([&] { return rig.dlg.FramesShown() >= 9; }));
    auto& list = rig.dlg.ListView();
    // A frame that was counted need not have been painted yet, so drawing is waited for separately
    // before cells are read.
    ASSERT_TRUE(Pump([&] { return list.Drawn() >= 2; }));
    EXPECT_EQ(list.CellText(51588, 1, 1).toStdString(), Text(rig.a.oracle.U(0)));
    // An element's column is its index plus one: P(3) is in column 4, and P(5) of device 2 in
    // column 6. Group sums start at column 8, so the third group, index 2, is in column 10.
    EXPECT_EQ(list.CellText(51588, 3, 4).toStdString(), Text(rig.a.oracle.P(3)));
    EXPECT_EQ(list.CellText(51588, 3, 5).toStdString(), "------"); // device 1 has 4 elements
    EXPECT_EQ(list.CellText(51588, 3, 8).toStdString(), Text(rig.a.oracle.SigmaP(0)));
    EXPECT_EQ(list.CellText(51588, 7, 6).toStdString(), Text(rig.b.oracle.P(5)));
    EXPECT_EQ(list.CellText(51588, 7, 10).toStdString(), "------"); // device 2's third group is empty
    EXPECT_EQ(list.CellText(51590, 0, 1).toStdString(), Text(rig.a.oracle.Pm()));
    EXPECT_EQ(list.CellText(51590, 1, 2).toStdString(), "------"); // device 2 has no motor card
    for (int q = 0; q < 6; ++q)
        EXPECT_EQ(list.CellText(51589, 0, q).toStdString(), Text(eta[static_cast<std::size_t>(q)]))
            << "η" << q + 1;
    // Checks the expected value itself: the user sum divided by the operand "1" must be the plain
    // sum of the three powers. The tolerance allows for rounding.
    EXPECT_NEAR(eta[4], rig.a.oracle.P(0) + rig.a.oracle.P(1) + rig.b.oracle.P(2), 1e-9);
    rig.Button(1036)->click();
    EXPECT_FALSE(rig.dlg.IsRunning());
    EXPECT_TRUE(rig.dlg.IsConnected());
    // Read after the stop and with no events run in between, so it is the final count of the run.
    const int run1Frames = rig.dlg.FramesShown();
    rig.dlg.Store().WaitWriters(); // the last flush of the run is written on its own thread

    auto folders = RunFolders(root);
    ASSERT_EQ(folders.size(), 1u);
    const fs::path run1 = folders[0];
    const auto rows1 = ReadRun(run1);
    // Equal counts mean that no shown frame was dropped or stored twice.
    EXPECT_EQ(static_cast<int>(rows1.size()), run1Frames)
        << "dropped " << rig.dlg.Store().Dropped() << " " << rig.dlg.StorePanel().Text(6013).toStdString();
    // The column names are compared as GBK bytes; these two are η.
    const std::string etaName = "\xA6\xC7";
    for (const auto& row : rows1) {
        for (int q = 0; q < 6; ++q)
            EXPECT_EQ(row.at(etaName + std::to_string(q + 1)), Text(eta[static_cast<std::size_t>(q)]));
        EXPECT_EQ(row.at("P1-dev1"), Text(rig.a.oracle.P(0)));
        EXPECT_EQ(row.at("P6-dev2"), Text(rig.b.oracle.P(5)));
        // The literal is split because a hex escape takes in every hex digit that follows, so the
        // A would become part of it.
        EXPECT_EQ(row.at("P\xA1\xC6"
                         "A-dev1"),
                  Text(rig.a.oracle.SigmaP(0)));
        EXPECT_EQ(row.at("Pm-dev1"), Text(rig.a.oracle.Pm()));
        EXPECT_EQ(row.count("P5-dev1"), 0u);
    }
    // Keeps the bytes of run 1's files, to show later that run 2 did not change them.
    std::map<fs::path, std::string> before;
    for (const auto& entry : fs::directory_iterator(run1))
        before[entry.path()] = ReadFile(entry.path());

    // Run 2: the second analyser goes away mid-run.
    rig.Button(1035)->click();
    ASSERT_TRUE(rig.dlg.IsRunning());
    // Taken before any event of the new run is processed. The difference from it counts run 2's
    // frames alone, even if the counter goes on from run 1.
    const int start2 = rig.dlg.FramesShown();
    ASSERT_TRUE(Pump([&] { return rig.dlg.FramesShown() >= start2 + 6; }));
    rig.b.sim.stop();
    // No button is pressed here: the dialog has to notice the lost analyser and end the run by
    // itself.
    ASSERT_TRUE(Pump([&] { return !rig.dlg.IsConnected(); }, 120s));
    EXPECT_FALSE(rig.dlg.IsRunning());
    EXPECT_NE(rig.dlg.StatusText().toStdWString().find(L"QW760 QW-IP 127.0.1.171 连接已断开"),
              std::wstring::npos)
        << rig.dlg.StatusText().toStdString();
    EXPECT_FALSE(rig.statusBar.empty());
    EXPECT_EQ(rig.Button(1039)->text(), "连 接");
    EXPECT_FALSE(rig.Button(1035)->isEnabled());
    EXPECT_TRUE(rig.List(1019)->isEnabled());
    const int run2Frames = rig.dlg.FramesShown() - start2;
    rig.dlg.Store().WaitWriters();

    folders = RunFolders(root);
    ASSERT_EQ(folders.size(), 2u);
    for (const auto& [path, text] : before)
        EXPECT_EQ(ReadFile(path), text) << path;
    const auto rows2 = ReadRun(folders[1]);
    // Every frame shown was stored whole: both devices' values in every line.
    EXPECT_EQ(static_cast<int>(rows2.size()), run2Frames);
    for (const auto& row : rows2) {
        EXPECT_EQ(row.at("P1-dev2"), Text(rig.b.oracle.P(0)));
        EXPECT_EQ(row.at("P1-dev1"), Text(rig.a.oracle.P(0)));
        EXPECT_EQ(row.at(etaName + "5"), Text(eta[4]));
    }
}

TEST(OnLineTesting, AFailedStartShowsTheDevicesDisconnected)
{
    Watchdog watchdog(180s, "failed start");
    Rig rig;
    ASSERT_TRUE(rig.a.sim.started() && rig.b.sim.started());
    rig.List(1020)->setCurrentIndex(1);
    rig.Button(1039)->click();
    ASSERT_TRUE(rig.dlg.IsConnected());
    // Another view holds device 2 in a mode the online test cannot share.
    ASSERT_TRUE(rig.b.device.Connect(L"HarmonicView"));
    ASSERT_TRUE(rig.b.device.StartView(L"HarmonicView", 3, false));
    rig.Button(1035)->click();
    EXPECT_FALSE(rig.dlg.IsRunning());
    EXPECT_FALSE(rig.dlg.IsConnected());
    EXPECT_EQ(rig.Button(1039)->text(), "连 接");
    EXPECT_FALSE(rig.Button(1035)->isEnabled());
    EXPECT_FALSE(rig.Button(1036)->isEnabled());
    EXPECT_TRUE(rig.List(1019)->isEnabled());
    // Device 1 has no other user, so the failed start must leave it fully disconnected.
    EXPECT_FALSE(rig.a.device.IsConnected());
    // Device 2 stays connected for the other view only.
    EXPECT_TRUE(rig.b.device.IsConnected());
    // Gives back the other view's hold in the reverse order of taking it, before Rig closes the
    // device.
    rig.b.device.StopView(L"HarmonicView", 3);
    rig.b.device.Disconnect(L"HarmonicView");
}

TEST(OnLineTesting, WithoutEthernetAnalysersNothingIsOfferedOrConnected)
{
    Boxes boxes;
    // Created without a network address and with no simulator behind it, so it can only be listed,
    // never measured.
    device::QwDevice usb;
    DeviceCreateInfo info;
    info.name = L"QW760 USB";
    info.model = L"QW760";
    ASSERT_TRUE(usb.Create(&info));
    COnLineTestingDlg dlg(online::OnLineHost{[&] { return std::vector<IDevice*>{&usb}; }, {}});
    dlg.show();
    EXPECT_EQ(dlg.findChild<QComboBox*>("1019")->count(), 0);
    dlg.findChild<QPushButton*>("1039")->click();
    EXPECT_FALSE(dlg.IsConnected());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], L"选择设备异常,请尝试其他设备!");
    // Called directly, not through a button, to show that StartTest itself refuses to run without
    // a connection.
    dlg.StartTest();
    EXPECT_EQ(boxes.Texts().back(), L"设备已断开连接,请连接设备后重试!");
    EXPECT_FALSE(dlg.IsRunning());
    usb.Close(true);
}
