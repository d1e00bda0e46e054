// The panel's pieces without an instrument: the option tables and their list operations, the numeric
// edit, the family decision, the element bookkeeping of the analyser window, the range menus, the panel
// component and the panel window with devices that are not connected.
#include "app/device/QwDevice.h"
#include "app/sdk/DeviceCreateInfo.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "devprop/CMyEdit.h"
#include "devprop/ExPortWnd.h"
#include "devprop/OptionTables.h"
#include "devprop/PanelHelpers.h"
#include "devprop/RangeMenus.h"
#include "devprop/Traitbox.h"
#include "devprop/qw750/CNewQWDevWnd.h"
#include "devprop/analyser/CQWDevWnd.h"
#include "devprop/analyser/ElementGroups.h"
#include "app/sdk/tests/StubDevice.h"
#include "tests/support/OffscreenQt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using namespace devprop;
namespace winmsg = compat::winmsg;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("TraitboxTests"));

std::unique_ptr<device::QwDevice> MakeDevice(const wchar_t* model, int comtype = 0)
{
    auto device = std::make_unique<device::QwDevice>();
    DeviceCreateInfo info;
    info.id = L"Name1";
    info.name = L"QW-IP:127.0.1.97";
    info.model = model;
    info.comtype = comtype;
    info.ethernet.SetHost("127.0.1.97");
    info.ethernet.port = 9988;
    EXPECT_TRUE(device->Create(&info));
    return device;
}

// Keeps its listeners by key, so that a test sees which subscriptions are live and can raise an event as
// the device's thread would.
class ListenedDevice : public sdktest::StubDevice {
public:
    std::string Subscribe(DevEvent event, std::function<void(void*)> listener) override
    {
        const std::string id = "key" + std::to_string(++m_next);
        m_listeners[id] = {event, std::move(listener)};
        return id;
    }
    int Unsubscribe(const std::string& id) override { return m_listeners.erase(id) ? 0 : 1; }
    size_t Live() const { return m_listeners.size(); }
    void Raise(DevEvent event)
    {
        for (auto& [id, listener] : m_listeners)
            if (listener.first == event)
                listener.second(nullptr);
    }

private:
    int m_next = 0;
    std::map<std::string, std::pair<DevEvent, std::function<void(void*)>>> m_listeners;
};

} // namespace

TEST(OptionTables, CodesAndPositionsFollowTableOrder)
{
    // SyncSourceItems has no EXT: its fifteenth entry is NONE with code 15.
    EXPECT_EQ(SyncSourceItems.size(), 15u);
    EXPECT_EQ(CodeOfChoice(SyncSourceItems, 14), 15);
    EXPECT_EQ(PositionOfCode(SyncSourceItems, 14), -1);
    EXPECT_EQ(PositionOfCode(SyncSourceItemsExt, 14), 14);
    // The line filters are not sorted by code: position 3 is OFF (0), code 5 is position 2.
    EXPECT_EQ(CodeOfChoice(LineFilterItems, 3), 0);
    EXPECT_EQ(PositionOfCode(LineFilterItems, 5), 2);
    // A list that leaves out the 10 ms rate: its first position is 50 ms.
    EXPECT_EQ(CodeOfChoice(UpdateRateItems, 0, 1), 50);
    EXPECT_EQ(PositionOfCode(UpdateRateItems, 10, 1), -1);
    EXPECT_EQ(PositionOfCode(UpdateRateItems, 20000, 1), 9);
    EXPECT_EQ(CodeOfChoice(UpdateRateItems, 10, 1), std::nullopt);
    EXPECT_EQ(CodeOfChoice(UpdateRateItems, -1), std::nullopt);
    EXPECT_EQ(UpdateRateItemsCustom.back().value, 0);
    EXPECT_EQ(UpdateRateItemsCustom.size(), UpdateRateItems.size() + 1);
    // All elements (0) sorts last; the list without it has the seven elements.
    EXPECT_EQ(ElementItems.back().value, 0);
    EXPECT_EQ(ElementItemsNoAll.size(), 7u);
    EXPECT_EQ(ElementItemsNoAll.back().value, 7);
    // Float ranges match the decimal readings within 1e-6.
    EXPECT_EQ(PositionOfCode(VoltageRangeItems, 0.3f), 0);
    EXPECT_EQ(PositionOfCode(VoltageRangeItems, 15.0f), -1);
    // The high-current ranges share the check boxes of 1 A to 5 A with the low-current ones.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(CurrentRangeCheckItemsHigh[i].checkId, CurrentRangeCheckItems[6 + i].checkId);
    EXPECT_EQ(GpibTimeoutTexts.size(), 18u);
    EXPECT_EQ(std::u16string(GpibTimeoutTexts[kGpibTimeoutDefault]), u"10s");
}

TEST(NumericEdit, LetsThroughDigitsOnePointAndBackspace)
{
    struct Case {
        char16_t typed;
        const char* text;
        bool selection;
        bool accepted;
    } cases[] = {
        {u'.', "", false, false},       {u'.', "12", false, true},          {u'.', "1.2", false, false},
        {u'.', "12", true, false},      {u'5', "1234567890", false, false}, {u'5', "1234567890", true, true},
        {8, "1234567890", false, true}, {u'-', "", false, false},           {u'e', "1", false, false},
        {u'7', "", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AcceptsCharacter(c.typed, QString::fromLatin1(c.text), c.selection), c.accepted)
            << char(c.typed) << " into " << c.text << (c.selection ? " (selected)" : "");

    QLineEdit edit;
    new CMyEdit(&edit);
    for (const char* key : {"1", ".", "a", ".", "5", "-"}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
        QCoreApplication::sendEvent(&edit, &press);
    }
    EXPECT_EQ(edit.text(), QStringLiteral("1.5"));
}

// The dialog's own keys pass the numeric edit as they pass any edit: Tab and Backtab move the focus on,
// Return presses the default button, Esc cancels.
TEST(NumericEdit, LeavesTheDialogsKeysToTheDialog)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        const char* focus; // the dialog's control with the focus afterwards (null: not looked at)
        int result;        // the dialog's result afterwards (-1: still open)
    } cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, "\t", "after", -1},
        {Qt::Key_Backtab, Qt::ShiftModifier, "\t", "before", -1},
        {Qt::Key_Return, Qt::NoModifier, "\r", nullptr, QDialog::Accepted},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", nullptr, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        QDialog dialog;
        auto* before = new QLineEdit(&dialog);
        before->setObjectName(QStringLiteral("before"));
        auto* edit = new QLineEdit(&dialog);
        edit->setObjectName(QStringLiteral("edit"));
        new CMyEdit(edit);
        auto* after = new QPushButton(QStringLiteral("OK"), &dialog);
        after->setObjectName(QStringLiteral("after"));
        after->setDefault(true);
        QObject::connect(after, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.setResult(-1);
        dialog.show();
        edit->setFocus();
        ASSERT_EQ(dialog.focusWidget(), edit);
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString::fromLatin1(c.text));
        QCoreApplication::sendEvent(edit, &press);
        if (c.focus) {
            EXPECT_EQ(dialog.focusWidget() ? dialog.focusWidget()->objectName().toStdString() : "", c.focus)
                << c.key;
        }
        EXPECT_EQ(dialog.result(), c.result) << c.key;
        EXPECT_EQ(edit->text(), QString()) << c.key;
    }
}

TEST(PanelHelpers, FormatsLikePrintf)
{
    EXPECT_EQ(FormatStdString(nullptr), "");
    EXPECT_EQ(FormatStdString("%s%d?", "X", 2), "X2?");
    EXPECT_EQ(FormatStdString("%d.%d.%d.%d", 10, 0, 0, 254), "10.0.0.254");
}

TEST(PanelWindow, PicksTheFamilyByModelText)
{
    struct Case {
        const wchar_t* model;
        Family family;
    } cases[] = {
        {L"QW760", Family::Analyser},  {L"QW760mini", Family::Analyser}, {L"QW730", Family::Analyser},
        {L"QW750", Family::Qw750},     {L"QW780", Family::Qw750},        {L"QW41H", Family::PowerMeter},
        {L"QW46", Family::PowerMeter}, {L"MXR900", Family::Recorder},    {L"XYZ", Family::None}};
    for (const Case& c : cases)
        EXPECT_EQ(FamilyOf(c.model), c.family) << QString::fromWCharArray(c.model).toStdString();
}

TEST(AnalyserWindow, GroupsElementsByWiringWithinTheElementCount)
{
    // 3P4W on elements 1 to 3 and 1P2W on element 4.
    const std::int32_t mixed[] = {3, 3, 3, 0};
    GroupedElements g = BuildGroupedElementList(mixed, 4);
    ASSERT_EQ(g.entries.size(), 3u);
    EXPECT_EQ(g.entries[0], QStringLiteral("单元∑A[1,2,3]"));
    EXPECT_EQ(g.entries[1], QStringLiteral("通道4"));
    EXPECT_EQ(g.entries[2], QStringLiteral("所有单元"));
    EXPECT_EQ(g.groups[0].first, 0);
    EXPECT_EQ(g.groups[0].last, 2);
    EXPECT_EQ(g.groups[2].last, 3);
    // Two groups of two: the second is ∑B.
    const std::int32_t pairs[] = {1, 1, 2, 2};
    g = BuildGroupedElementList(pairs, 4);
    ASSERT_EQ(g.entries.size(), 3u);
    EXPECT_EQ(g.entries[1], QStringLiteral("单元∑B[3,4]"));
    // A three-element wiring that starts at the last element ends at it: no group reaches element 5 or 6.
    const std::int32_t late[] = {0, 0, 0, 3};
    g = BuildGroupedElementList(late, 4);
    ASSERT_EQ(g.groups.size(), 5u);
    EXPECT_EQ(g.groups[3].first, 3);
    EXPECT_EQ(g.groups[3].last, 3);
    EXPECT_EQ(g.entries[3], QStringLiteral("单元∑A[4]"));
    const std::int32_t latePair[] = {0, 0, 1};
    g = BuildGroupedElementList(latePair, 3);
    EXPECT_EQ(g.groups[2].last, 2);
}

TEST(AnalyserWindow, ChannelListsCoverTheFittedElementsOnly)
{
    const std::uint8_t fitted[] = {1, 0, 1};
    // Positions 0..3 are U1, I1, U3, I3.
    const int codes[] = {0, 1, 4, 5};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(ChannelCodeOfPosition(fitted, p), codes[p]);
        EXPECT_EQ(PositionOfChannelCode(fitted, codes[p]), p);
    }
    EXPECT_EQ(ChannelCodeOfPosition(fitted, 4), -1);
    EXPECT_EQ(PositionOfChannelCode(fitted, 2), -1); // U2: element 2 is empty
    EXPECT_EQ(PositionOfChannelCode(fitted, 15), -1);
}

TEST(AnalyserWindow, CurrentRangeRowsAndTheirTexts)
{
    struct Case {
        float minimum;
        int row;
        const char* texts;
    } cases[] = {
        {0.003f, 0, "3mA 10mA 100mA 300mA 1A 2A"},
        {0.01f, 1, "10mA 30mA 100mA 300mA 1A 3A 5A"},
        {0.3f, 2, "300mA 1A 3A 10A 15A 30A"},
        {1.0f, 3, "1A 3A 5A 15A 30A 50A"},
        {0.005f, -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CurrentRangeSetOf(c.minimum), c.row) << c.minimum;
        if (c.row < 0)
            continue;
        QStringList texts;
        for (float v : CurrentRangeSets()[static_cast<size_t>(c.row)])
            texts << CurrentRangeText(v, false);
        EXPECT_EQ(texts.join(QLatin1Char(' ')).toStdString(), c.texts);
    }
    EXPECT_EQ(CurrentRangeText(0.03f, true), QStringLiteral("30mV"));
    EXPECT_EQ(CurrentRangeText(10.0f, true), QStringLiteral("10V"));
}

TEST(RangeMenus, AChoiceTogglesItsRangeTellsTheDialogAndReopens)
{
    winmsg::HeadlessWindow dialog;
    RangeMenus menus;
    menus.SetDialogWindow(dialog.hwnd());
    menus.SetCrestFactor(3);
    // "600V", the second item of menu 7012.
    ASSERT_EQ(RangeMenus::CommandId(7012, 1), 32785);
    QAction* item = menus.Menu(7012)->actions().at(1);
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(menus.Table(RangeTable::Voltage3)[1].inUse);
    EXPECT_TRUE(menus.Table(RangeTable::Voltage6)[1].inUse);
    auto posted = dialog.WaitPosted(std::chrono::seconds(1));
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->message, RangeMenus::kRangeMarked);
    EXPECT_EQ(posted->wParam, 2u);
    EXPECT_EQ(posted->lParam, RangeMenus::kVoltageKind);
    // Choosing it again marks the range in use again.
    EXPECT_TRUE(menus.OnRangeMenuCommand(32785));
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(menus.Table(RangeTable::Voltage3)[1].inUse);
    ASSERT_TRUE(dialog.WaitPosted(std::chrono::seconds(1)));

    // With a crest factor of neither 3 nor 6 only the mark and the message change.
    menus.SetCrestFactor(4);
    EXPECT_TRUE(menus.OnRangeMenuCommand(32842));
    EXPECT_FALSE(menus.Menu(7012)->actions().at(0)->isChecked());
    EXPECT_TRUE(menus.Table(RangeTable::Voltage3)[0].inUse);
    EXPECT_TRUE(menus.Table(RangeTable::Voltage6)[0].inUse);
    EXPECT_TRUE(dialog.WaitPosted(std::chrono::seconds(1)));

    // The last sensor item of the crest-factor-6 menu: position 10, kind 3.
    EXPECT_TRUE(menus.OnRangeMenuCommand(32840));
    EXPECT_FALSE(menus.Table(RangeTable::Sensor6)[9].inUse);
    posted = dialog.WaitPosted(std::chrono::seconds(1));
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->wParam, 10u);
    EXPECT_EQ(posted->lParam, RangeMenus::kSensorKind);
    EXPECT_FALSE(menus.OnRangeMenuCommand(12345));
    // Message 1055's step: the menus of crest factor 6 take their tables' marks.
    menus.Table(RangeTable::Current6)[0].inUse = false;
    menus.SyncChecks(6);
    EXPECT_FALSE(menus.Menu(7015)->actions().at(0)->isChecked());
}

TEST(PanelComponent, LifecycleAndTheDeviceItShows)
{
    winmsg::HeadlessUser user;
    Traitbox& panel = TheTraitbox();
    EXPECT_EQ(&panel, &TheTraitbox());
    EXPECT_EQ(panel.GetVersion(), L"0.0.0.123");
    EXPECT_EQ(panel.GetWindow(), nullptr);
    EXPECT_EQ(panel.GetMessageHook(), nullptr);
    ASSERT_EQ(panel.Init(), 1);
    // The font is staged beside the program: no box.
    EXPECT_TRUE(user.Questions().empty());
    ASSERT_NE(panel.GetWindow(), nullptr);
    MessageHook hook = panel.GetMessageHook();
    ASSERT_NE(hook, nullptr);
    winmsg::MSG msg;
    EXPECT_EQ(hook(&msg), 0);

    auto qw750 = MakeDevice(L"QW750");
    auto qw760 = MakeDevice(L"QW760");
    ExPortWnd* window = panel.Panel();
    window->resize(400, 500);
    panel.AttachDevice(qw750.get());
    EXPECT_FALSE(window->Qw750Window()->isHidden());
    EXPECT_EQ(window->Qw750Window()->Device(), qw750.get());
    panel.AttachDevice(qw760.get());
    EXPECT_TRUE(window->Qw750Window()->isHidden());
    EXPECT_FALSE(window->AnalyserWindow()->isHidden());
    // Hidden, it lets go of its device: a detach of that device no longer reaches the panel.
    EXPECT_EQ(window->Qw750Window()->Device(), nullptr);
    EXPECT_EQ(window->AnalyserWindow()->Device(), qw760.get());
    EXPECT_EQ(window->AnalyserWindow()->size(), window->size());

    // Another device changes nothing; the shown one is forgotten and its window stays visible.
    panel.DetachDevice(qw750.get());
    EXPECT_EQ(window->CurrentDevice(), qw760.get());
    panel.DetachDevice(qw760.get());
    EXPECT_EQ(window->CurrentDevice(), nullptr);
    EXPECT_EQ(window->AnalyserWindow()->Device(), nullptr);
    EXPECT_EQ(window->Qw750Window()->Device(), nullptr);
    EXPECT_FALSE(window->AnalyserWindow()->isHidden());
    panel.AttachDevice(qw760.get());
    EXPECT_EQ(window->AnalyserWindow()->Device(), qw760.get());

    EXPECT_EQ(panel.Exit(), 1);
    EXPECT_EQ(panel.GetWindow(), nullptr);
    EXPECT_EQ(panel.GetMessageHook(), nullptr);
    EXPECT_EQ(panel.GetVersion(), L"0.0.0.123");
    EXPECT_TRUE(user.Questions().empty());
    qw750->Close(true);
    qw760->Close(true);
}

TEST(AnalyserWindow, ClearingForgetsDeviceAndController)
{
    QWidget panel;
    CQWDevWnd window(&panel);
    auto first = MakeDevice(L"QW760");
    auto second = MakeDevice(L"QW760");
    window.AttachDevice(first.get());
    window.AttachDevice(second.get());
    window.ClearDevice();
    EXPECT_EQ(window.Device(), nullptr);
    EXPECT_EQ(window.Controller(), nullptr);
    first->Close(true);
    second->Close(true);
}

// The window's subscriptions belong to the shown device only: another device's attach, a detach and the
// panel's Exit end them, and an event of a device no longer shown that was posted before is dropped.
TEST(AnalyserWindow, SubscriptionsFollowTheShownDeviceOnly)
{
    QWidget panel;
    CQWDevWnd window(&panel);
    auto* state = window.findChild<QLabel*>(QStringLiteral("state"));
    ASSERT_NE(state, nullptr);
    ListenedDevice first, second;
    window.AttachDevice(&first);
    const size_t keys = first.Live();
    EXPECT_GT(keys, 0u);
    window.AttachDevice(&first); // attached again: the same number of keys, not twice as many
    EXPECT_EQ(first.Live(), keys);

    // Posted while the first device was shown, handled after the second came: dropped, so the window does
    // not report the second device connected.
    first.Raise(DevEvent::Connected);
    window.AttachDevice(&second);
    EXPECT_EQ(first.Live(), 0u);
    EXPECT_EQ(second.Live(), keys);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_NE(state->text(), QStringLiteral("已连接"));
    // The shown device's own event does arrive.
    second.Raise(DevEvent::Connected);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(state->text(), QStringLiteral("已连接"));

    window.ClearDevice();
    EXPECT_EQ(second.Live(), 0u);
    second.Raise(DevEvent::Connected);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Device(), nullptr);
}

TEST(PanelComponent, ExitEndsTheShownDevicesSubscriptions)
{
    winmsg::HeadlessUser user;
    Traitbox& panel = TheTraitbox();
    ASSERT_EQ(panel.Init(), 1);
    ListenedDevice device;
    panel.AttachDevice(&device);
    EXPECT_GT(device.Live(), 0u);
    EXPECT_EQ(panel.Exit(), 1);
    EXPECT_EQ(device.Live(), 0u);
}

// The panel's detach while one of the window's dialogs is open (the device leaves the tree meanwhile):
// the dialog closes with it, and the window does not reach for the device once the dialog is gone.
TEST(AnalyserWindow, DetachClosesTheOpenDialog)
{
    winmsg::HeadlessUser user;
    for (const char* name : {"configConnect", "configInteg"}) {
        QWidget panel;
        CQWDevWnd window(&panel);
        auto device = MakeDevice(L"QW760");
        window.AttachDevice(device.get());
        auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->setEnabled(true);
        bool openAtDetach = false;
        QWidget* openAfterDetach = nullptr;
        QTimer::singleShot(0, &window, [&] {
            openAtDetach = QApplication::activeModalWidget() != nullptr;
            window.ClearDevice();
            QTimer::singleShot(0, &window, [&] {
                // Closed by the detach; should it still be open, close it so that the test ends.
                openAfterDetach = QApplication::activeModalWidget();
                if (auto* dialog = qobject_cast<QDialog*>(openAfterDetach))
                    dialog->reject();
            });
        });
        button->click();
        EXPECT_TRUE(openAtDetach) << name;
        EXPECT_EQ(openAfterDetach, nullptr) << name;
        EXPECT_EQ(window.Device(), nullptr) << name;
        device->Close(true);
    }
}

// Selecting a device of another family moves the panel to that family's window: the analyser window lets
// go of the device it showed (the tree may delete that device later, and its detach then no longer reaches
// the panel, which shows the other device by then).
TEST(PanelComponent, AnotherFamilysDeviceEndsTheAnalyserWindowsHold)
{
    winmsg::HeadlessUser user;
    Traitbox& panel = TheTraitbox();
    ASSERT_EQ(panel.Init(), 1);
    auto* window = dynamic_cast<ExPortWnd*>(panel.GetWindow());
    ASSERT_NE(window, nullptr);
    ListenedDevice analyser;
    auto qw750 = MakeDevice(L"QW750");
    panel.AttachDevice(&analyser);
    EXPECT_GT(analyser.Live(), 0u);
    panel.AttachDevice(qw750.get());
    EXPECT_EQ(analyser.Live(), 0u);
    EXPECT_EQ(window->AnalyserWindow()->Device(), nullptr);
    EXPECT_EQ(panel.Exit(), 1);
    qw750->Close(true);
}
