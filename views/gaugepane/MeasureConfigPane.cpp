/*
 * Builds the configuration form of the gauge pane and carries values between its controls and one
 * settings record, m_settings. Edits and lists are kept in maps under numeric ids, and the same
 * ids serve as object names. OnInitialUpdate fills the fixed lists and loads the default file;
 * FillDeviceLists adds channels, switch states and current ranges once a device is connected.
 * RefreshControls copies the record to the controls and ReadControls copies it back, so typed text
 * must be read before a refresh overwrites it. OnOk goes through OnApply, which passes record and
 * list choices to ApplySettings, and then asks the owner for the next pane.
 */
#include "views/gaugepane/MeasureConfigPane.h"

#include "app/device/IDevController.h"
#include "base/records/QwInfo.h"
#include "app/sdk/IDevice.h"
#include "app/sdk/IPMDevController.h"
#include "base/MemBuffer.h"
#include "base/SmartPtr.h"
#include "compat/winmsg/WinMsg.h"
#include "views/gaugepane/core/StandbyTables.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

namespace gaugepane {

namespace wm = compat::winmsg;

namespace {

QString Q(const std::wstring& text)
{
    return QString::fromStdWString(text);
}
QString Q(const wchar_t* text)
{
    return QString::fromWCharArray(text);
}
// The id doubles as the object name, and CheckEditText turns that name back into a number to find
// the edit's rule, so it must stay a plain decimal.
QString Id(int id)
{
    return QString::number(id);
}

// The configuration file's asker, the same for loading and saving but for its kind and its name.
std::vector<std::wstring> AskConfigFile(wm::FileQuestionKind kind, const wchar_t* name)
{
    wm::FileQuestion q;
    q.kind = kind;
    q.start = L"IEC62301View_Config.icfg";
    q.filter = L"配置文件 (*.icfg)";
    q.defaultSuffix = L"icfg";
    q.name = name;
    // The callers take an empty result as no file chosen and leave without a message.
    return wm::AskFiles(q);
}

} // namespace

// The lists are created empty here and filled later by OnInitialUpdate and FillDeviceLists. The
// signal connections come last because they look the controls up in m_edits and m_combos, which
// the layout code above them fills.
MeasureConfigPane::MeasureConfigPane(QWidget* parent, const std::wstring& model, int viewMode,
                                     std::function<void(int)> showPane)
    : QWidget(parent), m_file(&m_settings), m_showPane(std::move(showPane)), m_model(model)
{
    setObjectName(QStringLiteral("MeasureConfig"));
    setAutoFillBackground(true);
    // The family picks the branch in RefillRanges and FillDeviceLists: 0 works through the
    // analyser controller, 1 through the power meter's.
    m_settings.family = IsAnalyserModel(model) ? 0 : 1;
    m_settings.viewMode = viewMode;

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);

    auto* control = new QGroupBox(QStringLiteral("测试控制设置"), this);
    auto* cg = new QGridLayout(control);
    cg->addWidget(new QLabel(QStringLiteral("测试方法："), control), 0, 0);
    cg->addWidget(AddCombo(5107), 0, 1, 1, 6);
    // The first three ids are the hour, minute and second edits, the last three their spin
    // buttons. The edit ids are not in numeric order: in the stability row 5136 is hours and 5135
    // minutes.
    auto timeRow = [&](int row, const char* label, int h, int m, int s, int sh, int sm, int ss) {
        cg->addWidget(new QLabel(QString::fromUtf8(label), control), row, 0);
        int column = 1;
        // Each unit takes two grid columns, the edit with its spin and then the unit's label, so
        // hours, minutes and seconds start at columns 1, 3 and 5. The last number is the spin's
        // upper limit: 11 hours, 59 minutes or seconds.
        for (auto [edit, spin, unit, high] :
             {std::tuple{h, sh, "时", 11}, std::tuple{m, sm, "分", 59}, std::tuple{s, ss, "秒", 59}}) {
            auto* box = new QHBoxLayout;
            box->setSpacing(0);
            box->addWidget(AddEdit(edit));
            box->addWidget(AddSpin(spin, edit, 0, high));
            cg->addLayout(box, row, column++);
            cg->addWidget(new QLabel(QString::fromUtf8(unit), control), row, column++);
        }
    };
    timeRow(1, "电源稳定性测试时间：", 5136, 5135, 5137, 5141, 5142, 5143);
    timeRow(2, "功耗测试时间：", 5138, 5139, 5140, 5144, 5145, 5146);
    top->addWidget(control);

    auto* input = new QGroupBox(QStringLiteral("仪器参数设置"), this);
    auto* ig = new QGridLayout(input);
    ig->addWidget(new QLabel(QStringLiteral("测试通道："), input), 0, 0);
    ig->addWidget(AddCombo(5102), 0, 1);
    ig->addWidget(new QLabel(QStringLiteral("电流量程："), input), 1, 0);
    ig->addWidget(AddCombo(5105), 1, 1);
    ig->addWidget(new QLabel(QStringLiteral("互感器开关："), input), 2, 0);
    ig->addWidget(AddCombo(5103), 2, 1);
    ig->addWidget(new QLabel(QStringLiteral("互感器系数："), input), 3, 0);
    ig->addWidget(AddEdit(5104), 3, 1);
    top->addWidget(input);

    auto* appliance = new QGroupBox(QStringLiteral("待测设备重要信息设置"), this);
    auto* ag = new QGridLayout(appliance);
    ag->addWidget(new QLabel(QStringLiteral("区域："), appliance), 0, 0);
    ag->addWidget(AddCombo(5023), 0, 1);
    ag->addWidget(new QLabel(QStringLiteral("标准建议"), appliance), 0, 2);
    const char* labels[] = {"额定电压(V)：", "额定频率(Hz)：", "额定电流(A)：", "额定功率(W)："};
    // Paired with the labels by position, and i + 1 is the grid row: 5096, the frequency, is at
    // index 1 and lands in row 2.
    const int ids[] = {5018, 5096, 5019, 5020};
    for (int i = 0; i < 4; ++i) {
        ag->addWidget(new QLabel(QString::fromUtf8(labels[i]), appliance), i + 1, 0);
        ag->addWidget(AddEdit(ids[i]), i + 1, 1);
    }
    ag->addWidget(new QLabel(QStringLiteral("[100~480]"), appliance), 1, 2);
    ag->addWidget(new QLabel(QStringLiteral("测试模式："), appliance), 5, 0);
    ag->addWidget(AddCombo(5024), 5, 1);
    layout->addWidget(appliance);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto button = [&](int id, const char* caption, bool visible, void (MeasureConfigPane::*handler)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(Id(id));
        b->setVisible(visible);
        if (handler)
            connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
        return b;
    };
    button(5114, "确 定", true, &MeasureConfigPane::OnOk);
    button(5115, "取 消", false, &MeasureConfigPane::OnCancel);
    // The button is kept in m_apply because its enabled state is the pane's changed flag, which
    // works while the button is hidden. OnApply returns an ApplyOutcome and so does not fit the
    // helper's void handler type; a lambda connects it instead and drops the result.
    m_apply = button(5116, "应 用", false, nullptr);
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApply(); });
    button(5117, "导 入 配 置", false, &MeasureConfigPane::OnImport);
    button(5118, "导 出 配 置", false, &MeasureConfigPane::OnExport);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    // Changes of the lists.
    connect(m_combos[5023], &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means no selection; it must not reach the table.
        if (index < 0 || index >= static_cast<int>(RegionPresetTable.size()))
            return;
        // RefreshControls below rewrites the edits from m_settings, so numbers typed but not yet
        // taken over are read first. The preset's voltage and frequency then replace the ones just
        // read.
        ReadControls();
        m_settings.ratedVoltage = RegionPresetTable[index].voltage;
        m_settings.ratedFrequency = RegionPresetTable[index].frequency;
        // The last row of the table is the one that leaves voltage and frequency to the user;
        // choosing another row locks both edits to the preset's numbers.
        const bool custom = index == static_cast<int>(RegionPresetTable.size()) - 1;
        m_edits[5018]->setReadOnly(!custom);
        m_edits[5096]->setReadOnly(!custom);
        SetChanged(true);
        RefreshControls();
    });
    connect(m_combos[5024], &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(TestModeNames.size()))
            m_settings.testMode = TestModeNames[index];
        SetChanged(true);
    });
    connect(m_combos[5107], &QComboBox::currentIndexChanged, this, [this](int index) {
        m_settings.method = index;
        SetChanged(true);
    });
    connect(m_combos[5102], &QComboBox::currentIndexChanged, this, [this](int) {
        ReadControls();
        // Channels are numbered from 1 and elements from 0: channel 3 gives element 2. With no
        // channel selected the number is 0, and the max keeps the element at 0 instead of -1.
        m_settings.element = std::max(0, ChannelNumber() - 1);
        RefillRanges();
        SetChanged(true);
    });
    connect(m_combos[5103], &QComboBox::currentIndexChanged, this, [this](int index) {
        m_settings.transformerSwitch = index;
        // The switch decides which range table applies, so the old range texts are replaced at
        // once and the selection goes back to the first one.
        RefillRanges();
        SetChanged(true);
    });
    connect(m_combos[5105], &QComboBox::currentIndexChanged, this, [this](int) { SetChanged(true); });
    // textEdited fires for the user's typing but not for setText, so RefreshControls can fill
    // these edits without marking the pane as changed. The transformer ratio, 5104, is not in this
    // list; CheckEditText deals with it.
    for (int id : {5018, 5096, 5019, 5020, 5136, 5135, 5137, 5138, 5139, 5140})
        connect(m_edits[id], &QLineEdit::textEdited, this, [this] { SetChanged(true); });
}

// The event filter installed here is what makes the check run when the edit loses the focus; an
// edit created another way would go unchecked.
QLineEdit* MeasureConfigPane::AddEdit(int id)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(Id(id));
    edit->installEventFilter(this);
    m_edits[id] = edit;
    return edit;
}

QComboBox* MeasureConfigPane::AddCombo(int id)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(Id(id));
    m_combos[id] = combo;
    return combo;
}

QWidget* MeasureConfigPane::AddSpin(int id, int editId, int low, int high)
{
    // A spin button beside its buddy edit: it sets the edit's number and wraps at the range's ends.
    auto* spin = new QWidget(this);
    spin->setObjectName(Id(id));
    auto* column = new QVBoxLayout(spin);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int step : {1, -1}) {
        auto* b = new QToolButton(spin);
        b->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        b->setFixedSize(16, 11);
        connect(b, &QToolButton::clicked, this, [this, editId, step, low, high] {
            QLineEdit* edit = m_edits[editId];
            // Text that is no number counts as 0. With the range 0 to 59, a step up from 59 gives
            // 60 and wraps to 0, and a step down from 0 gives -1 and wraps to 59.
            int value = edit->text().toInt() + step;
            if (value > high)
                value = low;
            if (value < low)
                value = high;
            edit->setText(QString::number(value));
            // setText raises no textEdited and no focus change, so the number is handed to the
            // settings here.
            TakeEditValue(m_settings, editId, value);
        });
        column->addWidget(b);
    }
    return spin;
}

// Runs the edit's rule and, when it holds, puts the checked value into the settings. A failed
// check shows the rule's message, returns the focus to the edit and leaves the settings as they
// were.
bool MeasureConfigPane::CheckEditText(QLineEdit* edit)
{
    const int id = edit->objectName().toInt();
    const EditCheck check = CheckEdit(id, edit->text().toStdWString());
    if (!check.ok) {
        wm::MessageBox(nullptr, check.message, check.title, wm::MB_ICONWARNING);
        edit->setFocus();
        return false;
    }
    TakeEditValue(m_settings, id, check.value);
    // Leaving the ratio edit with a valid number marks the pane as changed, even when the number
    // is the same as before.
    if (id == kEditRatio)
        SetChanged(true);
    return true;
}

bool MeasureConfigPane::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !m_checking)
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            // The warning box takes the focus itself; its own focus change is no second leaving.
            m_checking = true;
            CheckEditText(edit);
            m_checking = false;
        }
    // The event is passed on after the check, so the edit still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

void MeasureConfigPane::OnInitialUpdate()
{
    // What the pane selects itself is no choice of the user's.
    const QSignalBlocker region(m_combos[5023]), mode(m_combos[5024]), method(m_combos[5107]);
    // The lists are filled on the first call only; a later call would otherwise add the same
    // entries twice. The default file is loaded again each time.
    if (m_combos[5023]->count() == 0) {
        for (const RegionPreset& preset : RegionPresetTable)
            m_combos[5023]->addItem(Q(preset.name));
        // Selects the row with free voltage and frequency. The region handler is blocked, so the
        // edits stay writable, as they were created.
        m_combos[5023]->setCurrentIndex(static_cast<int>(RegionPresetTable.size()) - 1);
        for (const wchar_t* mode : TestModeNames)
            m_combos[5024]->addItem(Q(mode));
        SelectMode();
        if (m_combos[5024]->currentIndex() < 0)
            m_combos[5024]->setCurrentIndex(0);
    }
    if (m_combos[5107]->count() == 0) {
        for (const wchar_t* name : MeasureMethodNames)
            m_combos[5107]->addItem(Q(name));
        m_combos[5107]->setCurrentIndex(0);
    }
    // Loading comes after the lists are filled: RefreshControls checks the method against the
    // list's count, and SelectMode looks the mode up by its text.
    m_file.LoadDefault();
    RefreshControls();
    SelectMode();
}

// Selects the settings' test mode by its text without running the list's handler. A mode that is
// not in the list leaves the selection as it is.
void MeasureConfigPane::SelectMode()
{
    const QSignalBlocker blocker(m_combos[5024]);
    const int index = m_combos[5024]->findText(Q(m_settings.testMode));
    if (index >= 0)
        m_combos[5024]->setCurrentIndex(index);
}

// Writes the edits and the test method from the settings. The mode has its own step, SelectMode,
// and the region, channel, switch and range lists are not touched.
void MeasureConfigPane::RefreshControls()
{
    const MeasureSettings& s = m_settings;
    m_edits[5018]->setText(QString::number(s.ratedVoltage));
    m_edits[5096]->setText(QString::number(s.ratedFrequency));
    // The %g form drops trailing zeros and keeps six significant digits: 5.0 shows as 5 and 0.25
    // as 0.25.
    m_edits[5019]->setText(QString::asprintf("%g", s.ratedCurrent));
    m_edits[5020]->setText(QString::asprintf("%g", s.ratedPower));
    m_edits[5136]->setText(QString::number(s.stabilityHours));
    m_edits[5135]->setText(QString::number(s.stabilityMinutes));
    m_edits[5137]->setText(QString::number(s.stabilitySeconds));
    m_edits[5138]->setText(QString::number(s.powerHours));
    m_edits[5139]->setText(QString::number(s.powerMinutes));
    m_edits[5140]->setText(QString::number(s.powerSeconds));
    m_edits[5104]->setText(QString::asprintf("%g", s.transformerRatio));
    // A method outside the list, or a list not yet filled, leaves the selection alone.
    if (s.method >= 0 && s.method < m_combos[5107]->count()) {
        const QSignalBlocker blocker(m_combos[5107]);
        m_combos[5107]->setCurrentIndex(s.method);
    }
}

void MeasureConfigPane::ReadControls()
{
    // The edits' numbers as they stand; the checks ran when each edit was left.
    MeasureSettings& s = m_settings;
    // Qt's conversions give 0 for empty text or text that is no number, so a cleared edit is read
    // as 0.
    s.ratedVoltage = m_edits[5018]->text().trimmed().toInt();
    s.ratedFrequency = m_edits[5096]->text().trimmed().toInt();
    s.ratedCurrent = m_edits[5019]->text().trimmed().toDouble();
    s.ratedPower = m_edits[5020]->text().trimmed().toDouble();
    s.stabilityHours = m_edits[5136]->text().trimmed().toInt();
    s.stabilityMinutes = m_edits[5135]->text().trimmed().toInt();
    s.stabilitySeconds = m_edits[5137]->text().trimmed().toInt();
    s.powerHours = m_edits[5138]->text().trimmed().toInt();
    s.powerMinutes = m_edits[5139]->text().trimmed().toInt();
    s.powerSeconds = m_edits[5140]->text().trimmed().toInt();
    s.transformerRatio = m_edits[5104]->text().trimmed().toDouble();
    // An empty list has index -1, which becomes method 0. The mode below is handled differently:
    // without a selection the settings keep the one they have.
    s.method = std::max(0, m_combos[5107]->currentIndex());
    if (m_combos[5024]->currentIndex() >= 0)
        s.testMode = m_combos[5024]->currentText().toStdWString();
}

// The Apply button's enabled state is the only record of a change. A new button is enabled, so the
// pane counts as changed from the start.
bool MeasureConfigPane::Changed() const
{
    return m_apply->isEnabled();
}
void MeasureConfigPane::SetChanged(bool on)
{
    m_apply->setEnabled(on);
}

// Gives the selected channel, counted from 1, or 0 when the list has no selection or its text is
// no number.
int MeasureConfigPane::ChannelNumber() const
{
    bool ok = false;
    const int n = m_combos.at(5102)->currentText().toInt(&ok);
    return ok ? n : 0;
}

// Finds the range table by the element's minimum range from the device information. Gives -1
// without that information or for an element outside its channel count; the negative test comes
// first because the cast would turn -1 into a huge number.
int MeasureConfigPane::ElementRangeTable(int element) const
{
    if (!m_info)
        return -1;
    if (element < 0 || static_cast<std::uint32_t>(element) >= m_info->channel())
        return -1;
    return FindRangeTable(m_info->get(qwinfo::c_min_range).value(static_cast<std::uint32_t>(element)));
}

// Rebuilds the current range list from the switch, the family and the channel. Its signal is
// blocked, so the rebuild itself does not mark a change; the callers decide that. When no texts
// are found the list stays empty and its index is -1.
void MeasureConfigPane::RefillRanges()
{
    QComboBox* ranges = m_combos[5105];
    const QSignalBlocker blocker(ranges);
    ranges->clear();
    std::vector<std::wstring> texts;
    const bool on = m_settings.transformerSwitch == 1;
    if (m_settings.family == 0) {
        texts =
            AnalyserRangeTexts(on ? kSensorRangeTable : ElementRangeTable(std::max(0, ChannelNumber() - 1)));
    } else if (m_device.meter) {
        int crest = 0;
        // The power meter's range texts depend on its crest factor, so without a successful
        // reading the list stays empty.
        if (m_device.meter->GetInputCrestFactor(crest) == 0)
            texts = PowerMeterRangeTexts(crest, on ? 4 : 0);
    }
    for (const std::wstring& text : texts)
        ranges->addItem(Q(text));
    if (ranges->count() > 0)
        ranges->setCurrentIndex(0);
}

void MeasureConfigPane::FillDeviceLists()
{
    // A filled switch list shows that the device lists were built already. Later calls stop here,
    // which keeps the user's selections.
    if (!m_device.device || !m_device.device->IsConnected() || m_combos[5103]->count() != 0)
        return;
    const QSignalBlocker switches(m_combos[5103]), channelList(m_combos[5102]);
    m_combos[5103]->addItem(QStringLiteral("关闭"));
    m_combos[5103]->addItem(QStringLiteral("开启"));
    m_combos[5103]->setCurrentIndex(0);
    QComboBox* channels = m_combos[5102];
    if (m_settings.family == 0) {
        // The element count from the device information, the installed elements (one byte each) from the
        // controller.
        Utility::SmartPtr<Utility::MemBuffer> countBuffer(new Utility::MemBuffer);
        // The call takes the pointer's address and may change it, so count is tested again
        // afterwards, while countBuffer keeps hold of the buffer made here. At least 4 bytes are
        // needed for the copy below.
        Utility::MemBuffer* count = countBuffer.get();
        if (m_device.analyser && m_device.device->GetInfoData(0, &count, 0) == 0 && count &&
            count->GetSize() >= 4) {
            std::int32_t n = 0;
            std::memcpy(&n, count->GetBuffer(), 4);
            // The clamp keeps a bad count from sizing the buffer: -1 gives no elements and 1000
            // gives 64. An empty buffer also skips the controller call.
            std::vector<std::uint8_t> installed(static_cast<std::size_t>(std::clamp(n, 0, 64)));
            if (!installed.empty() && m_device.analyser->GetElementInstalledList(
                                          installed.data(), static_cast<int>(installed.size())) == 0)
                for (std::size_t i = 0; i < installed.size(); ++i)
                    if (installed[i] == 1)
                        channels->addItem(QString::number(i + 1));
        }
    } else if (m_device.meter) {
        // n starts at 1, so channel 1 is offered even if the call leaves it unset.
        int n = 1, second = 0;
        m_device.meter->GetModelClass(&n, &second);
        // A QW45 measures on its elements 1 and 3.
        for (int k = 1; k <= n; k = (k == 1 && m_model == L"QW45") ? 3 : k + 1)
            channels->addItem(QString::number(k));
    }
    if (channels->count() > 0)
        channels->setCurrentIndex(0);
    // The blocked signals kept the switch handler from running, so its work is done here: the
    // switch is set to off before RefillRanges, which reads it to choose the table.
    m_settings.transformerSwitch = 0;
    RefillRanges();
    m_combos[5103]->setCurrentIndex(0);
    RefreshControls();
}

// Reads the controls, adds the choices that live only in the lists, and lets ApplySettings do the
// work. The outcome goes back to OnOk, which decides whether the pane may be left.
ApplyOutcome MeasureConfigPane::OnApply()
{
    ReadControls();
    InputChoice choice;
    choice.channel = ChannelNumber();
    choice.transformerSwitch = m_combos[5103]->currentIndex();
    choice.rangeIndex = m_combos[5105]->currentIndex();
    // Without a channel the number is 0, and the max then looks up element 0.
    choice.elementRangeTable = ElementRangeTable(std::max(0, choice.channel - 1));
    const ApplyOutcome outcome = ApplySettings(m_settings, choice, m_device, nullptr);
    // A focus other than 0 is the id of the edit to return to; the inner test covers an id that
    // has no edit here.
    if (outcome.focus)
        if (QLineEdit* edit = m_edits[outcome.focus])
            edit->setFocus();
    // After any other outcome the pane stays changed, so the next OK applies again.
    if (outcome.result == kApplyDone)
        SetChanged(false);
    return outcome;
}

// Leaves for pane 2 unless applying failed. A stopped apply or a failed connection keeps the pane
// open with no message from here; a failed instrument setting gets its message first.
void MeasureConfigPane::OnOk()
{
    if (Changed()) {
        const int result = OnApply().result;
        if (result == kApplyStopped || result == kApplyConnectFailed)
            return;
        if (result == kApplyInstrumentFailed) {
            wm::MessageBox(nullptr, L"部分设备参数设置失败,导致无法继续执行\n(可能的原因为网络异常)",
                           L"设置设备参数提示", wm::MB_ICONERROR);
            return;
        }
    }
    // Marks the pane as changed again, so that OK runs OnApply the next time too, even if nothing
    // was edited in between.
    SetChanged(true);
    // Calling an empty std::function throws, so the callback is tested first.
    if (m_showPane)
        m_showPane(2);
}

// Goes to pane 0 without calling OnApply, so nothing is sent to the device from here.
void MeasureConfigPane::OnCancel()
{
    SetChanged(true);
    if (m_showPane)
        m_showPane(0);
}

void MeasureConfigPane::OnImport()
{
    const auto files = AskConfigFile(wm::FileQuestionKind::OpenFiles, L"5117");
    if (files.empty())
        return;
    // toStdString gives the path in UTF-8. Load returns 0 on success, and only then are the
    // controls refreshed.
    if (m_file.Load(QString::fromStdWString(files.front()).toStdString()) == 0) {
        RefreshControls();
        SelectMode();
        // Loaded values have not been applied yet, so the pane counts as changed.
        SetChanged(true);
        wm::MessageBox(nullptr, L"加载参数配置文件成功!", L"加载文件提示", wm::MB_OK);
    } else {
        wm::MessageBox(nullptr, L"加载参数配置文件失败!", L"加载文件提示", wm::MB_OK);
    }
}

void MeasureConfigPane::OnExport()
{
    // Takes the numbers as they stand in the edits, so the file also holds those that were never
    // applied. This happens before the question, so m_settings is updated even when no file is
    // chosen.
    ReadControls();
    const auto files = AskConfigFile(wm::FileQuestionKind::SaveFile, L"5118");
    if (files.empty())
        return;
    const bool saved = m_file.Save(QString::fromStdWString(files.front()).toStdString()) == 0;
    wm::MessageBox(nullptr, saved ? L"保存参数配置文件成功!" : L"保存参数配置文件失败!", L"保存文件提示",
                   wm::MB_OK);
}

} // namespace gaugepane
