/*
 * Builds the settings form and moves its values between the edits, the members, the test view's
 * record and the settings file. LoadSettings goes from the file through the record and the members
 * to the edits; Apply goes back the other way and then tells the view. The wiring has its own
 * path: a device refresh, a loaded recording or a click on an element changes the wiring or the
 * installed elements, RecomputeGroups then derives the groups and the DC channel list, and
 * paintEvent draws the brackets from m_wiring.
 */
#include "views/lvrt/settings/SettingDlg.h"

#include "app/sdk/IDevice.h"
#include "base/MemBuffer.h"
#include "base/SmartPtr.h"
#include "base/catalogue/ElementGroups.h"
#include "views/lvrt/settings/SettingsFile.h"
#include "views/lvrt/settings/WireType.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

namespace lvrt {

namespace {

constexpr int kElementIds[7] = {1047, 10069, 10070, 10071, 10072, 10073, 10089};
constexpr int kEditIds[5] = {1023, 1024, 1025, 1026, 1027};

// One row per edit, in the order of kEditIds and m_edits. ToControls and FromControls address the
// edits by the same positions, so a row cannot move alone.
struct EditRow {
    const wchar_t* label;
    const wchar_t* unit;
};
constexpr EditRow kEditRows[5] = {
    {L"额定相电压", L"V"}, {L"额定功率", L"KW"},    {L"无功电流注入值", L"A"},
    {L"电压跌落至", L"V"}, {L"自动测试时长", L"S"},
};

// %g keeps six significant digits and drops trailing zeros: 220.0 shows as 220 and 342.94606 as
// 342.946. Apply reads the edits back, so the digits shown are the ones stored.
QString Number(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return QString::fromLatin1(buffer);
}

void Box(const wchar_t* text, const wchar_t* caption, unsigned type)
{
    compat::winmsg::MessageBox(nullptr, text, caption, type);
}

} // namespace

CSettingDlg::CSettingDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("10068"));
    setWindowFlags(Qt::Widget);

    auto* layout = new QVBoxLayout(this);
    auto* mode = new QGroupBox(QStringLiteral("测试方式"), this);
    auto* modeRow = new QHBoxLayout(mode);
    m_online = new QRadioButton(QStringLiteral("在线测试"), mode);
    m_online->setObjectName(QStringLiteral("1060"));
    m_offline = new QRadioButton(QStringLiteral("离线测试"), mode);
    m_offline->setObjectName(QStringLiteral("1061"));
    m_loadFiles = new QPushButton(QStringLiteral("加载文件"), mode);
    m_loadFiles->setObjectName(QStringLiteral("1062"));
    modeRow->addWidget(m_online);
    modeRow->addWidget(m_offline);
    modeRow->addStretch();
    modeRow->addWidget(m_loadFiles);
    layout->addWidget(mode);

    auto* wiring = new QGroupBox(QStringLiteral("接线方式设置"), this);
    wiring->setObjectName(QStringLiteral("wiringGroup"));
    auto* wiringRow = new QHBoxLayout(wiring);
    // Room above the buttons for the group brackets and names.
    wiringRow->setContentsMargins(12, 40, 12, 10);
    wiringRow->addWidget(new QLabel(QStringLiteral("单元:"), wiring));
    for (int k = 0; k < 7; ++k) {
        m_elementButtons[k] = new QPushButton(QString::number(k + 1), wiring);
        m_elementButtons[k]->setObjectName(QString::number(kElementIds[k]));
        m_elementButtons[k]->setFixedSize(44, 30);
        wiringRow->addWidget(m_elementButtons[k]);
        connect(m_elementButtons[k], &QPushButton::clicked, this, [this, k] { ElementClicked(k); });
    }
    wiringRow->addStretch();
    layout->addWidget(wiring);

    auto* params = new QGroupBox(QStringLiteral("测试参数"), this);
    auto* grid = new QGridLayout(params);
    for (int k = 0; k < 5; ++k) {
        // Two fields per row, three columns each (label, edit, unit): field 3 lands in row 1 from
        // column 3, field 4 in row 2 from column 0, which leaves the right half of row 2 for the
        // DC channel.
        grid->addWidget(new QLabel(QString::fromWCharArray(kEditRows[k].label), params), k / 2, (k % 2) * 3);
        m_edits[k] = new QLineEdit(params);
        m_edits[k]->setObjectName(QString::number(kEditIds[k]));
        m_edits[k]->setValidator(new QDoubleValidator(m_edits[k]));
        if (kEditIds[k] == 1026)
            m_edits[k]->setToolTip(QString::fromWCharArray(
                L"正序线电压低于此值即判为跌落（默认为额定相电压的90%换算成线电压）"));
        grid->addWidget(m_edits[k], k / 2, (k % 2) * 3 + 1);
        grid->addWidget(new QLabel(QString::fromWCharArray(kEditRows[k].unit), params), k / 2,
                        (k % 2) * 3 + 2);
    }
    // The threshold's default is taken from the rated voltage: while nobody typed a threshold of their
    // own, a new rated voltage brings its own default with it.
    connect(m_edits[3], &QLineEdit::textEdited, this, [this] { m_dropFollowsRated = false; });
    // Unlike textEdited, textChanged also fires for setText, so a voltage set by ToControls comes
    // through here too. Writing the threshold with setText leaves the flag set: typing 230 gives
    // 358.535, and the next rated voltage is still followed.
    connect(m_edits[0], &QLineEdit::textChanged, this, [this](const QString& text) {
        bool ok = false;
        const double rated = text.toDouble(&ok);
        if (ok && m_dropFollowsRated)
            m_edits[3]->setText(Number(DefaultDropVoltage(rated)));
    });
    grid->addWidget(new QLabel(QStringLiteral("直流通道"), params), 2, 3);
    m_dcChannel = new QComboBox(params);
    m_dcChannel->setObjectName(QStringLiteral("1048"));
    grid->addWidget(m_dcChannel, 2, 4);
    grid->addWidget(new QLabel(QStringLiteral("测试数据缓存路径"), params), 3, 0);
    m_folder = new QLineEdit(params);
    m_folder->setObjectName(QStringLiteral("9067"));
    m_folder->setReadOnly(true);
    grid->addWidget(m_folder, 3, 1, 1, 4);
    auto* choose = new QPushButton(QStringLiteral("..."), params);
    choose->setObjectName(QStringLiteral("9069"));
    choose->setFixedWidth(32);
    grid->addWidget(choose, 3, 5);
    layout->addWidget(params);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* apply = new QPushButton(QStringLiteral("应用"), this);
    apply->setObjectName(QStringLiteral("1042"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("1043"));
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    m_wiringDialog = new CWireType(this);

    // clicked is raised by a click, not by setChecked, so the constructor and SetOfflineMode
    // change the mode shown without posting a message.
    connect(m_online, &QRadioButton::clicked, this, [this] {
        m_loadFiles->setEnabled(false);
        Send(kMsgTestMode, true, 1);
    });
    connect(m_offline, &QRadioButton::clicked, this, [this] {
        m_loadFiles->setEnabled(true);
        Send(kMsgTestMode, true, 0);
    });
    connect(m_loadFiles, &QPushButton::clicked, this, [this] { Send(kMsgLoadFiles, true, 0); });
    connect(choose, &QPushButton::clicked, this, [this] { ChooseFolder(); });
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });

    // The form starts in offline mode, every element single.
    m_offline->setChecked(true);
    m_elementButtons[6]->setEnabled(false);
    ToControls();
    RecomputeGroups();
}

CSettingDlg::~CSettingDlg()
{
    // No refresh may reach a form that is gone.
    if (m_device && !m_configSubscription.empty())
        m_device->Unsubscribe(m_configSubscription);
}

// A posted message lets the click handler return before the view acts; a sent one comes back only
// after the view has handled it, so callers that send must have the record and their members
// finished first. Without a view the message is dropped.
void CSettingDlg::Send(unsigned message, bool post, int wParam)
{
    if (!m_view)
        return;
    if (post)
        compat::winmsg::PostMessage(m_view, message, static_cast<compat::winmsg::WPARAM>(wParam), 0);
    else
        compat::winmsg::SendMessage(m_view, message, static_cast<compat::winmsg::WPARAM>(wParam), 0);
}

// The pointer is kept: Apply, ChooseFolder and RecomputeGroups write through it later, so the
// record must outlive its use by the form.
void CSettingDlg::LoadSettings(TestSettings* settings)
{
    if (!settings)
        return;
    m_settings = settings;
    m_iniPath = SettingsFilePath();
    LoadSettingsFile(*settings, m_iniPath);
    m_ratedVoltage = settings->ratedVoltage;
    m_ratedPowerKw = settings->ratedPower / 1000;
    m_reactiveCurrent = settings->reactiveCurrent;
    m_dropVoltage = settings->dropVoltage;
    m_autoStopSeconds = static_cast<unsigned>(settings->autoStopSeconds);
    m_dataDirPath = settings->dataDirPath;
    std::error_code ec;
    std::filesystem::create_directories(m_dataDirPath, ec);
    ToControls();
    update();
    settings->lightLoad = 1;
}

// The order matters. Setting the rated voltage can make its textChanged handler write a default
// into the threshold edit; the stored threshold is set afterwards and wins. With 230 V and a
// stored 300 V the edit may briefly hold 358.535 but ends at 300.
void CSettingDlg::ToControls()
{
    m_edits[0]->setText(Number(m_ratedVoltage));
    m_edits[1]->setText(Number(m_ratedPowerKw));
    m_edits[2]->setText(Number(m_reactiveCurrent));
    m_edits[3]->setText(Number(m_dropVoltage));
    // Compared as shown text, because the file's five decimals do not give the exact double back:
    // 342.94606 and the value computed for 220 V both read 342.946, so the threshold still counts
    // as the default.
    m_dropFollowsRated = Number(m_dropVoltage) == Number(DefaultDropVoltage(m_ratedVoltage));
    m_edits[4]->setText(QString::number(m_autoStopSeconds));
    m_folder->setText(QString::fromStdString(m_dataDirPath));
}

// Everything is parsed into locals and the members are assigned only after the last check, so a
// refused entry leaves the earlier values whole.
bool CSettingDlg::FromControls()
{
    double values[4];
    for (int k = 0; k < 4; ++k) {
        bool ok = false;
        values[k] = m_edits[k]->text().toDouble(&ok);
        if (!ok) {
            Box(L"请输入一个数字。", L"设置非法", compat::winmsg::MB_OK | compat::winmsg::MB_ICONWARNING);
            m_edits[k]->setFocus();
            return false;
        }
    }
    bool ok = false;
    // The edit's validator admits decimals, but toInt refuses them: 12.5 brings the message, and
    // so do 4 and 60.
    const int seconds = m_edits[4]->text().toInt(&ok);
    if (!ok || seconds < 5 || seconds > 59) {
        Box(L"请输入一个在 5 和 59 之间的整数。", L"设置非法",
            compat::winmsg::MB_OK | compat::winmsg::MB_ICONWARNING);
        m_edits[4]->setFocus();
        return false;
    }
    m_ratedVoltage = values[0];
    m_ratedPowerKw = values[1];
    m_reactiveCurrent = values[2];
    m_dropVoltage = values[3];
    m_autoStopSeconds = static_cast<unsigned>(seconds);
    return true;
}

// The record and the file are written before the message is sent, so the view finds the new values
// in the record while handling it. After a refused entry, or before LoadSettings, nothing is saved
// or sent.
void CSettingDlg::Apply()
{
    if (!FromControls() || !m_settings)
        return;
    // The record holds watts; the file keeps the kilowatts as typed.
    m_settings->ratedVoltage = m_ratedVoltage;
    m_settings->ratedPower = m_ratedPowerKw * 1000;
    m_settings->reactiveCurrent = m_reactiveCurrent;
    m_settings->autoStopSeconds = static_cast<int>(m_autoStopSeconds);
    m_settings->dropVoltage = m_dropVoltage;
    m_settings->dataDirPath = m_dataDirPath;
    SaveSettingsFile(*m_settings, m_iniPath.empty() ? SettingsFilePath() : m_iniPath);
    Box(L"配置信息已保存。", L"操作提示", compat::winmsg::MB_OK);
    Send(kMsgSettingsApplied, false, 0);
}

void CSettingDlg::Cancel()
{
    Send(kMsgSettingsCancelled, false, 0);
}

void CSettingDlg::ChooseFolder()
{
    compat::winmsg::FileQuestion question;
    question.kind = compat::winmsg::FileQuestionKind::Folder;
    question.caption = L"请选择数据缓存文件夹（请确保所选位置有1.5G的磁盘空间）";
    question.start = std::wstring(m_dataDirPath.begin(), m_dataDirPath.end());
    question.name = L"LvrtCacheFolder";
    const auto chosen = compat::winmsg::AskFiles(question);
    if (chosen.empty())
        return;
    std::string folder = QString::fromStdWString(chosen.front()).toStdString();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    m_dataDirPath = folder;
    if (m_settings)
        m_settings->dataDirPath = folder;
    ToControls();
}

void CSettingDlg::SetDevice(int elementCount, IDevController* controller, IDevice* device)
{
    // The old subscription ends while m_device still names the device it belongs to. That device
    // must therefore exist until this call, or until the destructor, which does the same.
    if (m_device && !m_configSubscription.empty())
        m_device->Unsubscribe(m_configSubscription);
    m_configSubscription.clear();
    m_elementCount = elementCount;
    m_controller = controller;
    m_device = device;
    m_elementButtons[6]->setEnabled(elementCount == 7);
    if (!device)
        return;
    // The device may tell from its reading thread; the refresh touches the controls, so it is carried to
    // the form's thread (and dropped there when the form has gone by then).
    m_configSubscription = device->Subscribe(DevEvent::SettingsChanged, [this](void*) {
        QMetaObject::invokeMethod(
            this, [this] { OnDeviceConfigChanged(); }, Qt::QueuedConnection);
    });
    OnDeviceConfigChanged();
}

void CSettingDlg::OnDeviceConfigChanged()
{
    if (!m_device)
        return;
    // Block 2 of the device information: byte 4 allows groups of elements with different inputs.
    Utility::SmartPtr<Utility::MemBuffer> holder(new Utility::MemBuffer);
    Utility::MemBuffer* block = holder.get();
    // Index 4 needs a block of at least five bytes. If the read fails or the block is shorter, the
    // flag keeps its earlier value.
    if (m_device->GetInfoData(2, &block, 0) == 0 && block && block->GetSize() > 4)
        m_mixedElementsAllowed = static_cast<const unsigned char*>(block->GetBuffer())[4];
    // The list is cleared first so that elements the controller does not fill in count as absent.
    // Without a controller the earlier list stays in use.
    if (m_controller) {
        m_installed.fill(0);
        m_controller->GetElementInstalledList(m_installed.data(), 7);
    }
    m_elementMap.clear();
    for (int k = 0; k < 7; ++k) {
        const bool installed = k < m_elementCount && m_installed[k] != 0;
        if (installed)
            m_elementMap[k] = m_elementValue[k];
        m_elementButtons[k]->setEnabled(installed);
    }
    RecomputeGroups();
    update();
}

// Does for a recording what OnDeviceConfigChanged does for the instrument, but takes over the
// wiring as well and sends none of it to the device. The element count is untouched and still
// limits which elements go on.
void CSettingDlg::ApplyRecordWiring(const WiringKinds& wiring, const std::array<float, 7>& values,
                                    const std::array<bool, 7>& installed)
{
    m_wiring = wiring;
    m_elementValue = values;
    m_elementMap.clear();
    for (int k = 0; k < 7; ++k) {
        m_installed[k] = installed[k] ? 1 : 0;
        const bool on = k < m_elementCount && installed[k];
        if (on)
            m_elementMap[k] = values[k];
        m_elementButtons[k]->setEnabled(on);
    }
    RecomputeGroups();
    update();
}

void CSettingDlg::SetOfflineMode()
{
    m_offline->setChecked(true);
    m_online->setChecked(false);
    m_loadFiles->setEnabled(true);
}

void CSettingDlg::PositionWiringDialog()
{
    const QPoint corner = m_elementButtons[0]->mapToGlobal(QPoint(0, m_elementButtons[0]->height()));
    m_wiringDialog->m_x = corner.x() - 150;
    m_wiringDialog->m_y = corner.y() + 28;
}

// The new kind is tried on a copy: ApplyWiring may refuse it, and then m_wiring, the device and
// the groups stay as they were.
void CSettingDlg::ElementClicked(int element)
{
    if (element == 0)
        ToControls();
    PositionWiringDialog();
    if (!m_device || !m_device->IsConnected()) {
        Box(L"设备未连接，请先连接设备。", L"操作提示", compat::winmsg::MB_OK);
        return;
    }
    m_wiringDialog->m_selection = m_wiring[element];
    if (m_wiringDialog->exec() != QDialog::Accepted)
        return;
    WiringKinds changed = m_wiring;
    if (!ApplyWiring(changed, m_elementCount, m_elementMap, m_mixedElementsAllowed != 0, element,
                     m_wiringDialog->m_selection)) {
        Box(L"接线方式有误,请核对后重新设置！", L"设置错误",
            compat::winmsg::MB_OK | compat::winmsg::MB_ICONERROR);
        return;
    }
    m_wiring = changed;
    if (m_sendWiring) {
        std::vector<int> list;
        // One entry per group, stepping by its size: a group of three followed by three single
        // elements visits 0, 3, 4 and 5 and gives four entries. A size of 0 would keep the loop
        // from ending.
        for (int g = 0; g < m_elementCount; g += catalogue::WiringGroupSize(m_wiring[g]))
            list.push_back(m_wiring[g]);
        m_sendWiring(list);
    }
    RecomputeGroups();
    update();
}

// Must run after the wiring or the installed elements change. The message goes out last, because
// the view handles it before Send returns and should find the record and the DC channel list
// already renewed.
void CSettingDlg::RecomputeGroups()
{
    const ThreePhaseGroups before = m_groups;
    m_groups = FindThreePhaseGroups(m_wiring, m_elementCount);
    if (m_settings) {
        m_settings->groupCount = m_groups.count;
        m_settings->groupFirstElement = m_groups.count > 0 ? m_groups.first : 0;
    }
    m_dcChannel->clear();
    for (int k = 0; k < m_elementCount && k < 7; ++k) {
        if (!m_installed[k] && m_device)
            continue;
        // Only the three elements of the first group are left out: with that group at 0 and six
        // installed elements, units 4 to 6 are offered.
        if (m_groups.count > 0 && k >= m_groups.first && k < m_groups.first + 3)
            continue;
        m_dcChannel->addItem(QStringLiteral("单元%1").arg(k + 1));
    }
    if (m_dcChannel->count() > 0)
        m_dcChannel->setCurrentIndex(0);
    // Sent when either group's place changed and at least one group is left; losing the last group
    // sends nothing.
    if (m_groups.count > 0 && (m_groups.first != before.first || m_groups.second != before.second))
        Send(kMsgGroupMoved, false, 0);
}

QStringList CSettingDlg::DcChannels() const
{
    QStringList out;
    for (int k = 0; k < m_dcChannel->count(); ++k)
        out << m_dcChannel->itemText(k);
    return out;
}

void CSettingDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (m_elementCount == 0)
        return;
    QPainter p(this);
    p.setPen(Qt::black);
    // The next group starts after group.last, which must not lie before g or the loop would not
    // end. The clamp to 6 serves the button index only, as there are seven buttons.
    for (int g = 0; g < m_elementCount && g < 7;) {
        const ELEMENT_GROUP group = catalogue::WiringGroupOf(m_wiring, g);
        const int last = std::min(group.last, 6);
        const QRect a(m_elementButtons[group.first]->mapTo(this, QPoint(0, 0)),
                      m_elementButtons[group.first]->size());
        const QRect b(m_elementButtons[last]->mapTo(this, QPoint(0, 0)), m_elementButtons[last]->size());
        // The bracket over the group's buttons with its kind between.
        const int top = a.top() - 34;
        // The bracket starts 34 pixels above the buttons and is 30 high, which leaves a gap of 4
        // and fits in the wiring row's top margin of 40.
        p.drawText(QRect(a.left(), top, 5, 30), Qt::AlignCenter, QStringLiteral("["));
        p.drawText(QRect(b.right() - 5, top, 5, 30), Qt::AlignCenter, QStringLiteral("]"));
        p.drawText(QRect(a.left() + 5, top, b.right() - a.left() - 10, 30), Qt::AlignCenter,
                   QString::fromStdWString(WiringKindName(group.wiring)));
        g = group.last + 1;
    }
}

} // namespace lvrt
