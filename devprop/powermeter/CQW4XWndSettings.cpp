/*
 * Sends the user's changes to the power meter and shows what the meter then answers. The option
 * and list handlers write a value, read it again and select the answer; the options do the read on
 * the pool through ReadBackOption, the lists on the calling thread. The crest factor last read
 * picks the range tables, and the step handlers do nothing unless it is 3 or 6. m_voltage,
 * m_current, m_sensor and m_external hold the last ranges read, from which the next step starts.
 * Integration and connection settings come from dialogs.
 */
#include "devprop/powermeter/CQW4XWnd.h"

#include "app/sdk/IPMDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/ListFill.h"
#include "devprop/PanelHelpers.h"
#include "devprop/dialogs/CDevIPAddress.h"
#include "devprop/dialogs/CIntegSet.h"
#include "devprop/powermeter/CConfigeration.h"
#include "devprop/powermeter/CStorageSetting.h"
#include "devprop/powermeter/CQW4XWndShared.h"
#include "devprop/powermeter/RangeSteps.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace devprop {

namespace winmsg = compat::winmsg;

namespace {

// Both arrays must have the same length: SetRangeButtons picks one with a conditional expression,
// where arrays of different lengths would decay to pointers, and a range-based for can't walk a
// pointer.
const char* const kVoltageButtons[] = {"vmax", "vcurrent", "vmin", "vup", "vdown"};
const char* const kCurrentButtons[] = {"cmax", "ccurrent", "cmin", "cup", "cdown"};

// The items the storage reset stores, in the order they are sent, with their harmonic orders. The meter
// has no storage word for the distortion factors over all orders (items 34, 35, 36, which the controller
// refuses): it stores their per-order forms (45, 46, 47), so the reset leaves them out.
struct ResetItem {
    int code;
    int order;
};
constexpr ResetItem kResetItems[] = {
    {3, 0},   {5, 0},   {4, 0},   {7, 0},   {37, 0},  {9, 0},   {10, 0}, {11, 0}, {12, 0}, {13, 0},
    {14, 0},  {22, 0},  {23, 0},  {6, 0},   {15, 0},  {16, 0},  {17, 0}, {18, 0}, {19, 0}, {20, 0},
    {21, 0},  {27, 1},  {29, 0},  {30, 0},  {40, 0},  {41, 0},  {1, 0},  {2, 0},  {24, 0}, {42, 50},
    {43, 50}, {44, 50}, {45, 50}, {46, 50}, {47, 50}, {38, 50}, {39, 50}};
// The file size the storage reset sets: the smallest the storage dialog offers, 32 KB, in the bytes the
// meter counts its file size in.
constexpr int kResetFileSize = 32 * 1024;

} // namespace

// --- the setting handlers ---

void CQW4XWnd::ReadBackOption(std::function<int(IPMDevController*, int&)> get, std::function<void(int)> show)
{
    IPMDevController* pm = m_pm;
    QPointer<CQW4XWnd> self(this);
    m_pool.start([pm, self, get = std::move(get), show = std::move(show)] {
        // -1 stands for a read that brought nothing. The getter's result isn't looked at, so this
        // start value is all the show callback has to tell a failed read by.
        int value = -1;
        get(pm, value);
        if (!self)
            return;
        // Widgets may be touched only in the window's own thread, so the pool task queues the
        // result there. The show callbacks hold a bare this, hence the second test of self before
        // the call.
        QMetaObject::invokeMethod(
            self.data(),
            [self, show, value] {
                if (self)
                    show(value);
            },
            Qt::QueuedConnection);
    });
}

// The write is done before the task starts, so the pool reads the value in force after it. The
// names stand in the order of the meter's values: 0 selects rms, 1 vmean, 2 dc. The on/off
// handlers that follow work alike, with off first.
void CQW4XWnd::OnInputMode(int value, int)
{
    m_pm->SetInputMode(value);
    ReadBackOption([](IPMDevController* pm, int& v) { return pm->GetInputMode(v); },
                   [this](int v) {
                       SelectOption({"rms", "vmean", "dc"}, v);
                   });
}

void CQW4XWnd::OnMaxHold(int value, int)
{
    m_pm->SetMeasureMaxHold(value);
    ReadBackOption([](IPMDevController* pm, int& v) { return pm->GetMeasureMaxHold(v); },
                   [this](int v) {
                       SelectOption({"maxholdoff", "maxholdon"}, v);
                   });
}

void CQW4XWnd::OnAveragingState(int value, int)
{
    m_pm->SetMeasureAveragingState(value);
    ReadBackOption([](IPMDevController* pm, int& v) { return pm->GetMeasureAveragingState(v); },
                   [this](int v) {
                       SelectOption({"avgoff", "avgon"}, v);
                   });
}

void CQW4XWnd::OnFrequencyFilter(int value, int)
{
    m_pm->SetInputFilterFrequency(value);
    ReadBackOption([](IPMDevController* pm, int& v) { return pm->GetInputFilterFrequency(v); },
                   [this](int v) {
                       SelectOption({"freoff", "freon"}, v);
                   });
}

void CQW4XWnd::OnScalingState(int value, int)
{
    m_pm->SetInputScalingState(value);
    ReadBackOption([](IPMDevController* pm, int& v) { return pm->GetInputScalingState(v); },
                   [this](int v) {
                       SelectOption({"scaloff", "scalon"}, v);
                   });
}

// The meter answers with the factor itself, so it is turned into a button position: 3 gives 0 and
// 6 gives 1. m_crest also decides which range tables and menus later calls use; a failed read
// leaves it unchanged.
void CQW4XWnd::OnCrestFactor(int value, int)
{
    m_pm->SetInputCrestFactor(value);
    ReadBackOption([](IPMDevController* pm, int& v) { return pm->GetInputCrestFactor(v); },
                   [this](int v) {
                       if (v == -1) {
                           SelectOption({"cf3", "cf6"}, -1);
                           return;
                       }
                       m_crest = v;
                       m_ranges.SetCrestFactor(v);
                       if (v == 3 || v == 6) {
                           SelectOption({"cf3", "cf6"}, v == 3 ? 0 : 1);
                           m_config->UpdateRangeLabels(v);
                       }
                   });
}

// The list row is itself the meter's code here, as in OnSynchronize, OnAveragingType and OnThd, so
// neither direction needs a conversion. -1, which is no row, stands for a failed read.
void CQW4XWnd::OnWiring(int, int position)
{
    m_pm->SetInputWiring(position);
    int v = -1;
    m_pm->GetInputWiring(v);
    SelectList("wiringtype", v);
}

void CQW4XWnd::OnSynchronize(int, int position)
{
    m_pm->SetInputSynchronize(position);
    int v = -1;
    m_pm->GetInputSynchronize(v);
    SelectList("synsrc", v);
}

// Which code a row means depends on the model, so the mapping is applied both ways, and without a
// model nothing is sent. OnPllSource follows the same path.
void CQW4XWnd::OnMath(int, int position)
{
    const Qw4XModel* model = Model();
    if (!model)
        return;
    m_pm->SetMath(MathIndexToCode(*model, position));
    int v = -1;
    m_pm->GetMath(v);
    SelectList("math", MathCodeToIndex(*model, v));
}

void CQW4XWnd::OnAveragingType(int, int position)
{
    m_pm->SetMeasureAveragingType(position);
    int v = -1;
    m_pm->GetMeasureAveragingType(v);
    SelectList("avgtype", v);
}

void CQW4XWnd::OnAveragingCount(int, int position)
{
    if (position < 0 || position > 3)
        return;
    // The rows stand for 8, 16, 32 and 64: row 2 sends 8 << 2 = 32. The loop below turns the count
    // into a row again, and another count leaves shown at -1.
    m_pm->SetMeasureAveragingCount(8 << position);
    int v = -1;
    m_pm->GetMeasureAveragingCount(v);
    int shown = -1;
    for (int p = 0; p < 4; ++p)
        if (v == 8 << p)
            shown = p;
    SelectList("avgcount", shown);
}

void CQW4XWnd::OnLineFilter(int, int position)
{
    const Qw4XModel* model = Model();
    if (!model)
        return;
    m_pm->SetInputFilterLine(LineFilterIndexToCode(*model, position));
    int v = -1;
    m_pm->GetInputFilterLine(v);
    SelectList("linefilter", v == -1 ? -1 : LineFilterValueToIndex(*model, v));
}

void CQW4XWnd::OnRate(int, int position)
{
    // Rows 0 to 7 send their text, and row 8, one past the last text, turns on the automatic rate.
    // The rate is read and shown whatever the row.
    if (position >= 0 && position < 8) {
        // The length passed counts the terminating zero: 100MS gives 5 + 1 = 6.
        const int capacity = static_cast<int>(std::strlen(kRateTexts[position])) + 1;
        m_pm->SetRate(kRateTexts[position], &capacity);
    } else if (position == 8) {
        m_pm->SetRateAuto(1);
    }
    int ms = -1;
    m_pm->GetRate(&ms);
    ShowRate(ms, true);
}

void CQW4XWnd::OnMaxOrder(int, int position)
{
    // Rows count from 0 and orders from 1: row 49 sends order 50, and a read of 50 selects row 49.
    m_pm->SetHarmonicsOrder(position + 1);
    int v = -1;
    m_pm->GetHarmonicsOrder(&v);
    SelectList("maxorder", v == -1 ? -1 : v - 1);
}

void CQW4XWnd::OnPllSource(int, int position)
{
    const Qw4XModel* model = Model();
    if (!model)
        return;
    m_pm->SetHarmonicsPllSource(PllIndexToCode(*model, position));
    int v = -1;
    m_pm->GetHarmonicsPllSource(v);
    SelectList("pll", PllCodeToIndex(*model, v));
}

void CQW4XWnd::OnThd(int, int position)
{
    m_pm->SetHarmonicsThd(position);
    int v = -1;
    m_pm->GetHarmonicsThd(v);
    SelectList("thd", v);
}

void CQW4XWnd::OnParamSave(int, int)
{
    auto* panels = Find<QComboBox>("filesave");
    // A list without a current row gives -1, and a missing list counts as row 0, so both save to
    // panel 1. Row 2 saves to panel 3.
    m_pm->SetStorePanel((panels ? std::max(0, panels->currentIndex()) : 0) + 1);
}

void CQW4XWnd::OnStartStorage(int, int)
{
    if (m_storageFlash.isActive())
        return;
    m_pm->SetStoreState(1);
    int state = 0;
    m_pm->GetStoreState(state);
    if (state == 1) {
        ShowStoring();
    } else {
        m_storageTicks = 0;
        m_storageFlash.start();
    }
}

void CQW4XWnd::OnStopStorage(int, int)
{
    int state = 0;
    m_pm->GetStoreState(state);
    if (state != 1)
        return;
    m_pm->SetStoreState(0);
    SetText("startstorage", QStringLiteral("存储"));
    Enable("startstorage", true);
    Enable("stopstorage", false);
    Enable("storageset", true);
    Enable("storagereset", true);
}

void CQW4XWnd::OnStorageSet(int, int)
{
    CStorageSetting dialog(m_pm, parentWidget());
    RunDeviceDialog(dialog);
}

void CQW4XWnd::OnStorageReset(int, int)
{
    // Raw storage is stopped before the items change. The items are switched on for channel 1
    // alone; those outside the table are not written.
    m_pm->StoreRawStop();
    for (const ResetItem& item : kResetItems)
        m_pm->SetStoreItem(item.code, 1, 1, {item.order});
    m_pm->SetStoreFileSize(kResetFileSize);
}

// --- ranges ---

const std::vector<RangeEntry>* CQW4XWnd::VoltageTable()
{
    if (m_crest == 3)
        return &m_ranges.Table(RangeTable::Voltage3);
    if (m_crest == 6)
        return &m_ranges.Table(RangeTable::Voltage6);
    return nullptr;
}

const std::vector<RangeEntry>* CQW4XWnd::CurrentTable(bool external)
{
    if (m_crest == 3)
        return &m_ranges.Table(external ? RangeTable::Sensor3 : RangeTable::Current3);
    if (m_crest == 6)
        return &m_ranges.Table(external ? RangeTable::Sensor6 : RangeTable::Current6);
    return nullptr;
}

void CQW4XWnd::ShowVoltageRead()
{
    double volts = 0;
    m_pm->GetInputVoltageRange(volts);
    m_voltage = volts;
    SetText("vunit", QStringLiteral("V"));
    SetText("vdisplay", QString::fromStdString(VoltageRangeText(volts)));
}

void CQW4XWnd::SetVoltageRange(double volts)
{
    m_pm->SetInputVoltageRange(VoltageRangeArgument(volts));
    ShowVoltageRead();
}

// Each input keeps its own last range: a sensor reading goes to m_sensor, a direct one to
// m_current, and the other is left alone so that OnExtSensor can return to it. Sensor ranges are
// in volts, direct ones in amperes.
void CQW4XWnd::ShowCurrentRead()
{
    double value = 0;
    bool external = false;
    m_pm->GetInputCurrentRange(&value, &external);
    (external ? m_sensor : m_current) = value;
    SetText("aunit", external ? QStringLiteral("V") : QStringLiteral("A"));
    m_external = external;
    bool milli = false;
    SetText("cdisplay", QString::fromStdString(CurrentRangeText(value, &milli)));
    SetText("aunitpre", QStringLiteral("m"));
    Enable("aunitpre", milli);
}

// Used when auto is switched off. Unlike ShowCurrentRead it sets m_external only if the sensor
// ratio reads as non-zero, so with a ratio of 0 later steps use the direct current table, even
// though the value itself still went to m_sensor.
void CQW4XWnd::ShowCurrentReadWithRatio()
{
    double value = 0;
    bool external = false;
    m_pm->GetInputCurrentRange(&value, &external);
    double ratio = 0;
    if (external)
        m_pm->GetInputCurrentSensorRatio(1, &ratio);
    (external ? m_sensor : m_current) = value;
    SetText("aunit", external ? QStringLiteral("V") : QStringLiteral("A"));
    m_external = external && ratio != 0;
    bool milli = false;
    SetText("cdisplay", QString::fromStdString(CurrentRangeText(value, &milli)));
    SetText("aunitpre", QStringLiteral("m"));
    Enable("aunitpre", milli);
}

void CQW4XWnd::SetCurrentRange(double value, bool external)
{
    const std::string text = CurrentRangeArgument(value, external);
    const int capacity = static_cast<int>(text.size()) + 1;
    m_pm->SetInputCurrentRange(text.c_str(), &capacity, external);
    ShowCurrentRead();
}

void CQW4XWnd::OnVoltageStep(int step, int)
{
    const std::vector<RangeEntry>* table = VoltageTable();
    if (!table)
        return;
    if (const auto position = StepRange(*table, m_voltage, static_cast<RangeStep>(step)))
        SetVoltageRange((*table)[*position].value);
}

void CQW4XWnd::OnCurrentStep(int step, int)
{
    const std::vector<RangeEntry>* table = CurrentTable(m_external);
    if (!table)
        return;
    const double present = m_external ? m_sensor : m_current;
    RangeStep s = static_cast<RangeStep>(step);
    // Up and down from nothing known act as largest and smallest.
    if (m_current == 0 && m_sensor == 0 && (s == RangeStep::Up || s == RangeStep::Down))
        s = s == RangeStep::Up ? RangeStep::Largest : RangeStep::Smallest;
    // An unknown range goes in as -1 instead of 0. This matters when only the other input's range
    // is known: with m_external set, m_sensor 0 and m_current 5, Up stays Up and starts from -1.
    if (const auto position = StepRange(*table, present == 0 ? -1 : present, s))
        SetCurrentRange((*table)[*position].value, m_external);
}

void CQW4XWnd::SetRangeButtons(bool voltage, bool enable)
{
    for (const char* name : voltage ? kVoltageButtons : kCurrentButtons)
        Enable(name, enable);
}

// The tick in m_checks is the state being left, and it changes only after the state is read back.
// A failed switch on clears it; a failed switch off returns early and leaves the tick, the AUTO
// text and the disabled buttons.
void CQW4XWnd::OnVoltageAuto(int, int)
{
    if (!m_checks[QStringLiteral("vauto")]) {
        m_pm->SetInputVoltageAuto(1);
        int state = -1;
        m_pm->GetInputVoltageAuto(state);
        if (state == 1) {
            SetCheck("vauto", true);
            SetText("vdisplay", QStringLiteral("AUTO"));
            SetText("vunit", QString());
            SetRangeButtons(true, false);
            m_voltagePending.reset();
        } else {
            SetCheck("vauto", false);
        }
        return;
    }
    m_pm->SetInputVoltageAuto(0);
    int state = -1;
    m_pm->GetInputVoltageAuto(state);
    if (state != 0)
        return;
    SetCheck("vauto", false);
    ShowVoltageRead();
    SetRangeButtons(true, true);
    m_voltagePending.reset();
}

void CQW4XWnd::OnCurrentAuto(int, int)
{
    if (!m_checks[QStringLiteral("cauto")]) {
        m_pm->SetInputCurrentAuto(1);
        int state = -1;
        m_pm->GetInputCurrentAuto(state);
        if (state == 1) {
            SetCheck("cauto", true);
            m_currentAuto = true;
            SetText("cdisplay", QStringLiteral("AUTO"));
            SetText("aunitpre", QString());
            SetText("aunit", QString());
            SetRangeButtons(false, false);
            m_currentPending.reset();
        } else {
            SetCheck("cauto", false);
            m_currentAuto = false;
        }
        return;
    }
    m_pm->SetInputCurrentAuto(0);
    int state = -1;
    m_pm->GetInputCurrentAuto(state);
    if (state != 0)
        return;
    SetCheck("cauto", false);
    m_currentAuto = false;
    ShowCurrentReadWithRatio();
    SetRangeButtons(false, true);
    m_currentPending.reset();
}

// Changes the input by sending a range for the new one, the last known if there is one. The tick
// follows m_external, which SetCurrentRange has just read back, so a switch the meter didn't take
// leaves it alone.
void CQW4XWnd::OnExtSensor(int, int)
{
    const bool toSensor = !m_checks[QStringLiteral("extsensor")];
    double target = toSensor ? m_sensor : m_current;
    if (target == 0) {
        // Nothing known of the other input's range: the entry of the new table at the position of the
        // first range in use of the table in force before the switch.
        const std::vector<RangeEntry>* before = CurrentTable(!toSensor);
        const std::vector<RangeEntry>* after = CurrentTable(toSensor);
        if (!before || !after)
            return;
        std::optional<size_t> first;
        for (size_t i = 0; i < before->size(); ++i)
            if ((*before)[i].inUse) {
                first = i;
                break;
            }
        if (!first || *first >= after->size())
            return;
        // If entry 2 is the first in use in the old table, entry 2 of the new table is sent. A
        // position past the new table's end has already returned.
        target = (*after)[*first].value;
    }
    SetCurrentRange(target, toSensor);
    if (m_external == toSensor)
        SetCheck("extsensor", toSensor);
    // The read inside SetCurrentRange has put a number in the display, which must not stay while
    // the range is automatic.
    if (m_currentAuto) {
        SetText("cdisplay", QStringLiteral("AUTO"));
        SetText("aunitpre", QString());
        SetText("aunit", QString());
    }
}

void CQW4XWnd::OpenRangeMenu(bool voltage)
{
    if (m_crest != 3 && m_crest != 6)
        return;
    const int six = m_crest == 6 ? 1 : 0;
    // The menus lie in pairs for crest factors 3 and 6: 7012 and 7013 for voltage, 7014 and 7015
    // for current, 7016 and 7017 for the sensor. The sensor at factor 6 gives 7016 + 1.
    const int menuId = voltage ? 7012 + six : (m_external ? 7016 : 7014) + six;
    QWidget* from = Control(voltage ? QStringLiteral("vcurrent") : QStringLiteral("ccurrent"));
    const QPoint point = from ? from->mapToGlobal(QPoint(0, from->height())) : QCursor::pos();
    m_ranges.SetCrestFactor(m_crest);
    m_ranges.SetMenuPoint(point);
    if (QMenu* menu = m_ranges.Menu(menuId))
        menu->popup(point);
}

void CQW4XWnd::OnShowConfig(int, int)
{
    m_config->SetController(m_pm);
    int crest = 3;
    if (m_pm)
        m_pm->GetInputCrestFactor(crest);
    m_config->UpdateRangeLabels(crest);
    m_config->adjustSize();
    const QPoint centre = mapToGlobal(rect().center());
    m_config->move(centre - QPoint(m_config->width() / 2, m_config->height() / 2));
    m_config->show();
    m_config->raise();
}

// --- integration and connection ---

void CQW4XWnd::OnIntegrateCommand(int command)
{
    if (!m_pm)
        return;
    // 0 means success, and a failed command is sent once more. The display changes only if the
    // state read next equals the command number, so both share one numbering.
    if (m_pm->IntegrateCommand(command) != 0 && m_pm->IntegrateCommand(command) != 0)
        return;
    int state = 0;
    if (m_pm->GetIntegrateState(state) != 0)
        return;
    if (state == command)
        ShowIntegrationState(state);
}

// The order of the writes is fixed: command 2 if the state is 1, then command 3, the timer and the
// mode. A failure returns at once, so steps already done stay in force. Timer and mode get a
// second try and are read back, and state 3 is shown only when both match the dialog.
void CQW4XWnd::OnIntegrationSettings()
{
    if (!m_pm)
        return;
    int hours = 0, minutes = 0, seconds = 0, mode = 0;
    if (m_pm->GetIntegrateTimer(&hours, &minutes, &seconds) != 0 || m_pm->GetIntegrateMode(mode) != 0)
        return;
    CIntegSet dialog(mode, hours, minutes, seconds, parentWidget());
    // m_pm is tested again because the first test was made before the dialog ran.
    if (RunDeviceDialog(dialog) != QDialog::Accepted || !m_pm)
        return;
    if (!Connected()) {
        ShowPanelBox(L"网络已断开连接,积分设置失败!", L"设置提示", winmsg::MB_ICONINFORMATION);
        return;
    }
    int state = 0;
    if (m_pm->GetIntegrateState(state) != 0)
        return;
    if (state == 1 && m_pm->IntegrateCommand(2) != 0)
        return;
    if (m_pm->IntegrateCommand(3) != 0)
        return;
    if (m_pm->SetIntegrateTimer(dialog.Hours(), dialog.Minutes(), dialog.Seconds()) != 0 &&
        m_pm->SetIntegrateTimer(dialog.Hours(), dialog.Minutes(), dialog.Seconds()) != 0)
        return;
    int h = -1, m = -1, s = -1;
    if (m_pm->GetIntegrateTimer(&h, &m, &s) != 0 || h != dialog.Hours() || m != dialog.Minutes() ||
        s != dialog.Seconds())
        return;
    if (m_pm->SetIntegrateMode(dialog.Mode()) != 0 && m_pm->SetIntegrateMode(dialog.Mode()) != 0)
        return;
    int readMode = -1;
    if (m_pm->GetIntegrateMode(readMode) != 0 || readMode != dialog.Mode())
        return;
    ShowIntegrationState(3);
}

void CQW4XWnd::ApplyConnectParams(const std::wstring&, CDevIPAddress* dialog)
{
    if (!m_pm || !dialog || !Device())
        return;
    const ConnectBlock block = GetDeviceConnectParams(*dialog);
    // The present name is read before the connection is replaced, since RenamedDevice builds the
    // new name from it and the new address parts.
    const std::wstring name = Device()->GetName();
    Device()->SetConnectInfo(block.model, block.comtype, block.ethernet, block.gpib, block.rs232, block.usb);
    Device()->SetName(RenamedDevice(name, block.comtype, block.ethernet.Host(), block.gpib.boardIndex,
                                    block.gpib.primaryAddress, block.rs232.comPort,
                                    block.usb.interfaceNumber));
}

void CQW4XWnd::OnConnectionSettings()
{
    if (!Device())
        return;
    CDevIPAddress dialog(parentWidget());
    dialog.SetDevice(Device());
    dialog.SetOwner(this);
    RunDeviceDialog(dialog);
}

} // namespace devprop
