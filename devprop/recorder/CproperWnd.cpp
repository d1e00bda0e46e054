#include "devprop/recorder/CproperWnd.h"

#include "base/records/QwInfo.h"
#include "devprop/EditWatch.h"
#include "devprop/PanelHelpers.h"
#include "devprop/analyser/InfoPart.h"
#include "devprop/dialogs/CDevIPAddress.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstring>

namespace devprop {

namespace {

QString L1(const char* text)
{
    return QString::fromLatin1(text);
}

const char* const kLabels[] = {"mxrcombolabel",   "mxrsamplelabel",      "rangelabel",   "mxrlinefilterlabel",
                               "mxrmfilterlabel", "mxrtriggertypelabel", "mxrmaxvlabel", "mxrminvlabel",
                               "mxrmodelabel",    "mxrtrggerchlabel"};
const char* const kSettingLists[] = {"mxrcombo",   "mxrsample",      "range",   "mxrlinefilter",
                                     "mxrmfilter", "mxrtriggertype", "mxrmode", "qwquery"};
const char* const kSettingEdits[] = {"mxrmaxv", "mxrminv", "mxrtrggerch"};

// The two scales the recorder's channel takes here, as the controller's codes.
constexpr int kScaleCodes[] = {3, 2};

} // namespace

CproperWnd::CproperWnd(QWidget* panel) : AnalyserWindow(panel)
{
    setObjectName(QStringLiteral("CproperWnd"));
    // The window is taller than the panel: it scrolls.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor(191, 218, 255));
    page->setPalette(palette);
    scroll->setWidget(page);
    frame->addWidget(scroll);
    auto* outer = new QVBoxLayout(page);
    auto edit = [this](QWidget* parent, const char* name, bool readOnly = true) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(L1(name));
        e->setReadOnly(readOnly);
        if (!readOnly)
            new EditWatch(e, [this](const QString& name) { OnKillFocus(name); });
        return e;
    };
    auto list = [this](QWidget* parent, const char* name, const QStringList& items) {
        auto* l = new QComboBox(parent);
        l->setObjectName(L1(name));
        l->addItems(items);
        l->setCurrentIndex(-1);
        connect(l, &QComboBox::currentIndexChanged, this,
                [this, l](int position) { OnItemSelect(l->objectName(), position); });
        return l;
    };
    auto label = [](QWidget* parent, const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), parent);
        if (name)
            l->setObjectName(L1(name));
        return l;
    };
    QStringList channels, elements;
    for (int c = 1; c <= 12; ++c)
        channels << QStringLiteral("通道%1").arg(c);
    for (int e = 1; e <= 6; ++e)
        elements << QStringLiteral("单元%1").arg(e);

    auto* info = new QGroupBox(QStringLiteral("设备信息"), page);
    auto* g = new QGridLayout(info);
    int row = 0;
    auto line = [&](const char* text, QWidget* w) {
        g->addWidget(label(info, nullptr, text), row, 0);
        g->addWidget(w, row++, 1);
    };
    line("型号", edit(info, "qwtype"));
    line("名称", edit(info, "qwname", false));
    line("标识", edit(info, "qwid"));
    line("状态", edit(info, "qwstatu"));
    line("通道数", edit(info, "qwchcount"));
    line("最大接线组", edit(info, "maxlinecount"));
    line("软件版本", edit(info, "mxrversion"));
    line("硬件版本", edit(info, "mxrhwver"));
    line("板卡数", edit(info, "boardcount"));
    line("单元", list(info, "qwquery", elements));
    line("电压量程", edit(info, "qwurange"));
    line("电流量程", edit(info, "qwirange"));
    auto* connectSet = new QPushButton(QStringLiteral("连接参数设置"), info);
    connectSet->setObjectName(QStringLiteral("connect_set"));
    connect(connectSet, &QPushButton::clicked, this, [this] { OpenConnectionDialog(); });
    g->addWidget(connectSet, row++, 0, 1, 2);
    outer->addWidget(info);

    auto* channel = new QGroupBox(QStringLiteral("通道设置"), page);
    auto* c = new QGridLayout(channel);
    row = 0;
    auto setting = [&](const char* name, const char* text, QWidget* w) {
        c->addWidget(label(channel, name, text), row, 0);
        c->addWidget(w, row++, 1);
    };
    setting("mxrcombolabel", "通道", list(channel, "mxrcombo", channels));
    c->addWidget(label(channel, nullptr, "状态"), row, 0);
    c->addWidget(edit(channel, "mxrstatu"), row++, 1);
    setting("mxrsamplelabel", "采样率",
            list(channel, "mxrsample", {QStringLiteral("100kHz"), QStringLiteral("200kHz")}));
    setting("rangelabel", "测量电压",
            list(channel, "range", {"0.3V", "1V", "3V", "10V", "30V", "100V", "300V", "1000V"}));
    setting("mxrlinefilterlabel", "线路滤波",
            list(channel, "mxrlinefilter", {QStringLiteral("关闭"), "100kHz", "10kHz", "1kHz"}));
    setting("mxrmfilterlabel", "测量滤波", list(channel, "mxrmfilter", {QStringLiteral("关闭"), "500kHz"}));
    setting("mxrtriggertypelabel", "触发类型",
            list(channel, "mxrtriggertype",
                 {QStringLiteral("关闭"), QStringLiteral("上升沿"), QStringLiteral("下降沿"),
                  QStringLiteral("双沿"), QStringLiteral("高于上限"), QStringLiteral("低于下限"),
                  QStringLiteral("区间内"), QStringLiteral("区间外")}));
    setting("mxrmodelabel", "触发模式",
            list(channel, "mxrmode",
                 {QStringLiteral("自动"), QStringLiteral("正常"), QStringLiteral("单次"),
                  QStringLiteral("强制")}));
    setting("mxrmaxvlabel", "触发上限", edit(channel, "mxrmaxv", false));
    setting("mxrminvlabel", "触发下限", edit(channel, "mxrminv", false));
    setting("mxrtrggerchlabel", "触发通道", edit(channel, "mxrtrggerch", false));
    outer->addWidget(channel);

    auto* table = new QGroupBox(QStringLiteral("通道配对"), page);
    auto* t = new QGridLayout(table);
    for (int r = 1; r <= 6; ++r) {
        t->addWidget(new QLabel(QStringLiteral("%1").arg(r), table), r - 1, 0);
        t->addWidget(list(table, std::to_string(r * 10 + 1).c_str(), channels), r - 1, 1);
        t->addWidget(list(table, std::to_string(r * 10 + 2).c_str(), channels), r - 1, 2);
        t->addWidget(edit(table, std::to_string(r * 10 + 3).c_str(), false), r - 1, 3);
    }
    outer->addWidget(table);
    outer->addStretch(1);
    EnableControls(false);
}

IMXRDevController* CproperWnd::Recorder() const
{
    if (!Device())
        return nullptr;
    return sdk::QueryAs<IMXRDevController>(Device(), IID_DEV_CONTROLLER);
}

QComboBox* CproperWnd::List(const char* name) const
{
    return findChild<QComboBox*>(L1(name));
}

QLineEdit* CproperWnd::Edit(const char* name) const
{
    return findChild<QLineEdit*>(L1(name));
}

void CproperWnd::Select(QComboBox* list, int position)
{
    // A selection the window makes itself sends nothing.
    if (!list)
        return;
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

void CproperWnd::SetEdit(const char* name, const QString& text)
{
    if (QLineEdit* e = Edit(name))
        e->setText(text);
}

QString CproperWnd::VoltageText(double volts)
{
    return volts < 1 ? QString::fromStdString(FormatStdString("%f mV", volts * 1000))
                     : QString::fromStdString(FormatStdString("%f V", volts));
}

QString CproperWnd::CurrentText(double amperes)
{
    return amperes < 1 ? QString::fromStdString(FormatStdString("%f mA", amperes * 1000))
                       : QString::fromStdString(FormatStdString("%f A", amperes));
}

std::optional<double> CproperWnd::VoltsOf(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*([-+]?(\\d+\\.?\\d*|\\.\\d+))\\s*(mV|V)?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double value = match.captured(1).toDouble();
    return match.captured(3).compare(QLatin1String("mV"), Qt::CaseInsensitive) == 0 ? value / 1000 : value;
}

bool CproperWnd::IsTableNumber(const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("^-?\\d+$"));
    static const QRegularExpression decimal(QStringLiteral("^(-?\\d+)(\\.\\d+)?$"));
    return integer.match(text).hasMatch() || decimal.match(text).hasMatch();
}

void CproperWnd::AttachDevice(IDevice* device)
{
    // Attaching the shown device again subscribes anew in place of its old keys: one per event.
    if (!AttachTo(device, {DevEvent::NameChanged, DevEvent::ConnectInfoChanged, DevEvent::SettingsChanged,
                           DevEvent::Group3Changed, DevEvent::Group5Changed, DevEvent::Group6Changed,
                           DevEvent::Connected, DevEvent::Disconnected}))
        return;
    ClearDisplays();
    EnableControls(true);
    FillDeviceInfo();
    Select(List("qwquery"), 0);
    m_element = 0;
    ShowRanges(0);
    if (Recorder()) {
        ShowVersions();
        SelectChannel(0);
        ShowChannelTable();
    }
    EnableControls(device->IsConnected());
}

void CproperWnd::ClearDevice()
{
    AnalyserWindow::ClearDevice();
}

void CproperWnd::OnConnectionReport(bool)
{
    if (IDevice* device = Device())
        AttachDevice(device);
}

void CproperWnd::OnOtherEvent(DevEvent event)
{
    if (!Device())
        return;
    if (event == DevEvent::NameChanged)
        SetEdit("qwname", QString::fromStdWString(Device()->GetName()));
    else if (event == DevEvent::SettingsChanged)
        AttachDevice(Device());
}

void CproperWnd::ClearDisplays()
{
    for (const char* name : {"qwtype", "qwstatu", "qwchcount", "qwurange", "qwirange", "qwname", "qwid",
                             "mxrversion", "mxrhwver", "boardcount", "mxrmaxv", "mxrminv", "mxrtrggerch"})
        SetEdit(name, QString());
}

void CproperWnd::EnableControls(bool enable)
{
    for (const char* name : kLabels)
        if (auto* label = findChild<QWidget*>(L1(name)))
            label->setEnabled(enable);
    for (const char* name : kSettingLists)
        if (QComboBox* list = List(name))
            list->setEnabled(enable);
    for (const char* name : kSettingEdits)
        if (QLineEdit* e = Edit(name))
            e->setEnabled(enable);
    for (int r = 1; r <= 6; ++r)
        for (int column = 1; column <= 3; ++column)
            if (auto* control = findChild<QWidget*>(QString::number(r * 10 + column)))
                control->setEnabled(enable);
}

void CproperWnd::FillDeviceInfo()
{
    InfoPart count, groups;
    count.Read(Device(), 0);
    groups.Read(Device(), 1);
    const auto channels = count.Get(qwinfo::channel).value_or(0);
    const auto maxGroups = groups.Get(qwinfo::max_element_group).value_or(0);
    SetEdit("qwtype", QString::fromStdWString(Device()->GetModel()));
    m_name = QString::fromStdWString(Device()->GetName());
    SetEdit("qwname", m_name);
    SetEdit("qwid", QString::fromStdWString(Device()->GetId()));
    SetEdit("qwchcount", QString::number(channels));
    SetEdit("maxlinecount", QString::number(maxGroups));
    SetEdit("qwstatu", Device()->IsConnected() ? QStringLiteral("在线") : QStringLiteral("离线"));
}

void CproperWnd::ShowRanges(int element)
{
    InfoPart count, settings;
    count.Read(Device(), 0);
    settings.Read(Device(), 2);
    const std::uint32_t channels = count.Get(qwinfo::channel).value_or(0);
    const auto e = static_cast<std::uint32_t>(std::max(0, element));
    const auto voltage = settings.Get(qwinfo::v_range, e, channels);
    const auto current = settings.Get(qwinfo::c_range, e, channels);
    SetEdit("qwurange", voltage ? VoltageText(*voltage) : QString());
    SetEdit("qwirange", current ? CurrentText(*current) : QString());
}

void CproperWnd::ShowVersions()
{
    IMXRDevController* recorder = Recorder();
    char buffer[512] = {};
    int length = sizeof buffer;
    if (recorder->GetVersion(buffer, &length) == 0)
        SetEdit("mxrversion", QString::fromLocal8Bit(buffer));
    std::memset(buffer, 0, sizeof buffer);
    length = sizeof buffer;
    if (recorder->GetHardVersion(buffer, &length) == 0)
        SetEdit("mxrhwver", QString::fromLocal8Bit(buffer));
    int boards = 0;
    recorder->GetBoardNumber(&boards);
    m_boards = boards == 0 ? 12 : boards;
    SetEdit("boardcount", QString::number(m_boards));
}

void CproperWnd::SelectChannel(int position)
{
    IMXRDevController* recorder = Recorder();
    if (!recorder)
        return;
    recorder->SelectChannel(position + 1);
    int active[IMXRDevController::kMaxChannels] = {};
    int count = 0;
    bool on = false;
    if (recorder->GetChannels(active, &count, true) == 0)
        for (int i = 0; i < count && i < IMXRDevController::kMaxChannels; ++i)
            on = on || active[i] == position;
    SetEdit("mxrstatu", on ? QStringLiteral("激活") : QStringLiteral("未激活"));
    Select(List("mxrcombo"), position);
    int scale = 0, voltage = 0, lineFilter = 0, measureFilter = 0, mode = 0, channel = 0, type = 0;
    double maximum = 0, minimum = 0;
    recorder->GetChannelScale(&scale);
    recorder->GetChannelVoltage(&voltage);
    recorder->GetChannelLineFilter(&lineFilter);
    recorder->GetChannelMeasureFilter(&measureFilter);
    recorder->GetTriggerMode(&mode);
    recorder->GetTriggerChannel(&channel);
    recorder->GetTriggerType(&type);
    recorder->GetTriggerVoltageMax(&maximum);
    recorder->GetTriggerVoltageMin(&minimum);
    SetEdit("mxrtrggerch", QString::number(channel + 1));
    m_max = VoltageText(maximum);
    m_min = VoltageText(minimum);
    SetEdit("mxrmaxv", m_max);
    SetEdit("mxrminv", m_min);
    int scalePosition = -1;
    for (int p = 0; p < 2; ++p)
        if (kScaleCodes[p] == scale)
            scalePosition = p;
    Select(List("mxrsample"), scalePosition);
    Select(List("range"), voltage);
    Select(List("mxrlinefilter"), lineFilter);
    Select(List("mxrmfilter"), measureFilter);
    Select(List("mxrmode"), mode);
    Select(List("mxrtriggertype"), type);
}

void CproperWnd::ShowChannelTable()
{
    IMXRDevController* recorder = Recorder();
    InfoPart count, ratios;
    count.Read(Device(), 0);
    ratios.Read(Device(), 3);
    const std::uint32_t channels = count.Get(qwinfo::channel).value_or(0);
    int rows = 0;
    const std::uint8_t* table = recorder->GetChannelPairs(nullptr, &rows);
    for (int r = 1; r <= 6; ++r) {
        if (table && r <= rows) {
            Select(findChild<QComboBox*>(QString::number(r * 10 + 1)), table[3 * (r - 1)]);
            Select(findChild<QComboBox*>(QString::number(r * 10 + 2)), table[3 * (r - 1) + 1]);
        }
        const auto ratio = ratios.Get(qwinfo::ext_ratio, static_cast<std::uint32_t>(r - 1), channels);
        if (auto* e = findChild<QLineEdit*>(QString::number(r * 10 + 3)))
            e->setText(QString::fromStdString(FormatStdString("%f", ratio.value_or(0.0))));
    }
}

void CproperWnd::OnItemSelect(const QString& name, int position)
{
    if (name == QLatin1String("qwquery")) {
        m_element = position;
        ShowRanges(position);
        return;
    }
    IMXRDevController* recorder = Recorder();
    if (!recorder || position < 0)
        return;
    if (name == QLatin1String("mxrsample")) {
        if (position < 2)
            recorder->SetChannelScale(kScaleCodes[position]);
    } else if (name == QLatin1String("range")) {
        recorder->SetChannelMeasureVoltage(position);
    } else if (name == QLatin1String("mxrlinefilter")) {
        recorder->SetChannelLineFilter(position);
    } else if (name == QLatin1String("mxrmfilter")) {
        recorder->SetChannelMeasureFilter(position);
    } else if (name == QLatin1String("mxrtriggertype")) {
        recorder->SetTriggerType(position);
    } else if (name == QLatin1String("mxrmode")) {
        recorder->SetTriggerMode(position);
    } else if (name == QLatin1String("mxrcombo")) {
        SelectChannel(position);
    } else if (name.size() == 2 && (name[1] == QLatin1Char('1') || name[1] == QLatin1Char('2'))) {
        const int r = name[0].digitValue();
        int rows = 0;
        const std::uint8_t* table = recorder->GetChannelPairs(nullptr, &rows);
        if (!table || r < 1 || r > rows || rows > 6)
            return;
        char entries[18];
        std::memcpy(entries, table, static_cast<size_t>(3 * rows));
        entries[3 * (r - 1) + (name[1] == QLatin1Char('1') ? 0 : 1)] = static_cast<char>(position & 0xff);
        recorder->SetChannelPairs(entries, rows);
    }
}

void CproperWnd::OnKillFocus(const QString& name)
{
    QLineEdit* edit = findChild<QLineEdit*>(name);
    if (!edit || !Device())
        return;
    const QString text = edit->text();
    if (name == QLatin1String("qwname")) {
        if (text != m_name) {
            m_name = text;
            Device()->SetName(text.toStdWString());
        }
        return;
    }
    if (name.size() == 2 && name[1] == QLatin1Char('3')) {
        if (!IsTableNumber(text))
            edit->setText(QStringLiteral("请设置数字"));
        return;
    }
    IMXRDevController* recorder = Recorder();
    if (!recorder)
        return;
    const bool maximum = name == QLatin1String("mxrmaxv");
    if (!maximum && name != QLatin1String("mxrminv"))
        return;
    QString& remembered = maximum ? m_max : m_min;
    if (text == remembered)
        return;
    // Both limits are read as they are shown, with their unit: "500.000000 mV" is half a volt.
    const std::optional<double> volts = VoltsOf(text);
    if (!volts) {
        edit->setText(remembered);
        return;
    }
    remembered = text;
    if (maximum)
        recorder->SetTriggerVoltageMax(*volts);
    else
        recorder->SetTriggerVoltageMin(*volts);
}

std::wstring CproperWnd::RenamedRecorder(const std::wstring& name, int comtype, const std::string& host,
                                         int board, unsigned comPort, int usbInterface)
{
    std::wstring stem = name;
    if (const size_t dash = stem.rfind(L'-'); dash != std::wstring::npos)
        stem.resize(dash);
    stem += L'-';
    std::string suffix;
    switch (comtype) {
    case 0: {
        const size_t dot = host.rfind('.');
        suffix = dot == std::string::npos ? host : "IP" + host.substr(dot + 1);
        break;
    }
    case 1:
        suffix = "GPIB" + std::to_string(board);
        break;
    case 2:
        suffix = "COM" + std::to_string(comPort);
        break;
    case 3:
        suffix = "USB" + std::to_string(usbInterface);
        break;
    default:
        break;
    }
    return stem + QString::fromLocal8Bit(suffix.c_str()).toStdWString();
}

void CproperWnd::ApplyConnectParams(const std::wstring&, CDevIPAddress* dialog)
{
    if (!Device() || !dialog)
        return;
    const ConnectBlock block = GetDeviceConnectParams(*dialog);
    const std::wstring name = Device()->GetName();
    Device()->SetConnectInfo(block.model, block.comtype, block.ethernet, block.gpib, block.rs232, block.usb);
    Device()->SetName(RenamedRecorder(name, block.comtype, block.ethernet.Host(), block.gpib.boardIndex,
                                      block.rs232.comPort, block.usb.interfaceNumber));
}

void CproperWnd::OpenConnectionDialog()
{
    if (!Device())
        return;
    CDevIPAddress dialog(parentWidget());
    dialog.SetDevice(Device());
    dialog.SetOwner(this);
    RunDeviceDialog(dialog);
}

} // namespace devprop
