/*
 * Puts the one-key configuration on screen: a main dialog whose buttons show, import and export a
 * set-up, and a progress window that long runs drive from the user-interface thread. The paths
 * meet in one record held by the main dialog: a device read or a file load fills it, the sheet's
 * pages get a pointer to it, and an export writes it out. m_configurationRead says whether that
 * record stands for the instrument; show and export read the device while it is 0, and an import
 * sets it by how the apply ended. The device is taken before such work and given back by the
 * destructor.
 */
#include "tools/Settlekeeper/OneKeySetDlg.h"

#include "app/device/IDevController.h"
#include "app/sdk/IDevice.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/sheets/SheetFrame.h"
#include "tools/Settlekeeper/core/ConfigSteps.h"
#include "tools/Settlekeeper/pages/FilterPage.h"
#include "tools/Settlekeeper/pages/HarmonicPage.h"
#include "tools/Settlekeeper/pages/RangePage.h"
#include "tools/Settlekeeper/pages/RatePages.h"
#include "tools/Settlekeeper/pages/ScalingPage.h"
#include "tools/Settlekeeper/pages/WirePage.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace settlekeeper {

namespace {

namespace wm = compat::winmsg;

// Connect, StartView, StopView and Disconnect all get this one name, so what the destructor gives
// back is what AcquireDeviceForTool took.
const wchar_t* const kToolName = L"终端配置";

QString W(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// The parent owns the label. The id becomes the object name, through which findChild and style
// sheets reach a widget.
QLabel* Label(QWidget* parent, const char* id, const QString& text, QRect where)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(id));
    label->setGeometry(where);
    return label;
}

// With a range of 0 to 100 a percentage goes in unscaled. The bar's own text is off because a
// separate label shows the number.
QProgressBar* Bar(QWidget* parent, const char* id, QRect where)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(id));
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setGeometry(where);
    return bar;
}

QString Percent(int p)
{
    return QString::number(p) + QStringLiteral(" %");
}

} // namespace

// The index is the page number that BuildSheet's factory tests, so a caption and its page class
// must move together. The bytes are read as UTF-8.
const char* const kPageCaptions[7] = {"接线配置", "传感器配置", "同步源配置", "更新率配置",
                                      "量程配置", "滤波器配置", "谐波配置"};

// ---- Progress

COneKeyCfgProcessDlg::COneKeyCfgProcessDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("5304"));
    setModal(false);
    // 284 x 80 dialog units: two bars of 233 x 14 at x 16, their texts above, their percentages right.
    setFixedSize(426, 130);
    // The selector names the object name set above; the frame and background are lost if the two
    // differ.
    setStyleSheet(QStringLiteral("QDialog#5304 { border: 1px solid #7a7a7a; background: #f4f4f4; }"));
    m_overallText = Label(this, "7228", QStringLiteral("请稍等......"), {24, 8, 380, 20});
    m_overallBar = Bar(this, "5149", {24, 30, 350, 22});
    m_overallPercent = Label(this, "5150", QStringLiteral("0%"), {382, 30, 44, 22});
    m_stepText = Label(this, "7229", QStringLiteral("即将开始......"), {24, 68, 380, 20});
    m_stepBar = Bar(this, "5151", {24, 90, 350, 22});
    m_stepPercent = Label(this, "5152", QStringLiteral("0%"), {382, 90, 44, 22});
}

void COneKeyCfgProcessDlg::Show()
{
    // Without a screen the window stays where it is. On a 1920 x 1080 screen at the origin the
    // centres are (959, 539) and (212, 64), so the top left corner goes to (747, 475).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    show();
    raise();
    Repaint();
}

void COneKeyCfgProcessDlg::Hide()
{
    hide();
}

void COneKeyCfgProcessDlg::SetOverallText(const std::wstring& text)
{
    m_overallText->setText(W(text));
    Repaint();
}

void COneKeyCfgProcessDlg::SetOverallPercent(int percent)
{
    m_overallPercent->setText(Percent(percent));
    // SetStepPercent reads this bar's value to tell whether the whole run is over, so the bar has
    // to be set and not just the label.
    m_overallBar->setValue(percent);
    // A full overall line takes the window down, so a run that ends with 100 needs no Hide of its
    // own.
    if (percent == 100)
        hide();
    Repaint();
}

void COneKeyCfgProcessDlg::SetStepText(const std::wstring& text)
{
    m_stepText->setText(W(text));
    Repaint();
}

void COneKeyCfgProcessDlg::SetStepPercent(int percent)
{
    m_stepPercent->setText(Percent(percent));
    m_stepBar->setValue(percent);
    if (percent == 100) {
        // With both lines full the run has ended: no wait is needed and the step line is not set
        // back.
        if (m_overallBar->value() == 100) {
            hide();
            return;
        }
        // A finished step leaves the line at 1, ready for the next. After 100 arrives while the
        // overall line stands at 15, the window shows "1 %" during the wait below.
        m_stepBar->setValue(1);
        m_stepPercent->setText(Percent(1));
    }
    Repaint();
    // The run keeps the thread; let the window paint and wait, taking no input meanwhile.
    QEventLoop wait;
    QTimer::singleShot(30, &wait, &QEventLoop::quit);
    // The runs start from button clicks, so a click handled here could start a second run on the
    // same record. Qt holds such input back and delivers it when an ordinary event loop runs
    // again.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void COneKeyCfgProcessDlg::Repaint()
{
    // repaint draws at once, whereas update would wait for an event loop that the running job does
    // not reach. Texts set while the window is hidden are kept and drawn when it is shown.
    if (isVisible())
        repaint();
}

// ---- Main dialog

COneKeySetDlg::COneKeySetDlg(IDevice* device, device::IDevController* controller, QWidget* parent)
    : QDialog(parent), m_device(device), m_controller(controller)
{
    setObjectName(QStringLiteral("7035"));
    setWindowTitle(QStringLiteral("终端配置"));
    // No close box: the dialog ends through "完 成" only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // 166 x 164 dialog units; the three command buttons 78 x 20 one above the other, "完 成" below.
    setFixedSize(249, 267);
    struct Button {
        const char* id;
        const char* text;
        const char* tip;
        QRect where;
    };
    const Button buttons[] = {
        {"7222", "当前终端配置", "当前终端设备配置相关信息", {68, 15, 117, 33}},
        {"7223", "一键导入终端配置", "一键导入本地的终端配置并设置终端设备", {68, 80, 117, 33}},
        {"7224", "一键导出终端配置", "一键导出当前终端配置至本地", {68, 145, 117, 33}},
        {"7061", "完 成", "完成并退出", {89, 213, 75, 31}},
    };
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), this);
        button->setObjectName(QString::fromLatin1(b.id));
        button->setToolTip(QString::fromUtf8(b.tip));
        button->setGeometry(b.where);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press one and start an import.
        button->setAutoDefault(false);
    }
    // The lookups go by object name, so these ids must match the table above; findChild gives null
    // for an id it cannot find, and nothing would be connected.
    connect(findChild<QPushButton*>(QStringLiteral("7222")), &QPushButton::clicked, this,
            &COneKeySetDlg::OnShowConfig);
    connect(findChild<QPushButton*>(QStringLiteral("7223")), &QPushButton::clicked, this,
            &COneKeySetDlg::OnImport);
    connect(findChild<QPushButton*>(QStringLiteral("7224")), &QPushButton::clicked, this,
            &COneKeySetDlg::OnExport);
    connect(findChild<QPushButton*>(QStringLiteral("7061")), &QPushButton::clicked, this, &QDialog::accept);

    BuildSheet();
}

void COneKeySetDlg::BuildSheet()
{
    // Deleting null does nothing, which covers the first call, made by the constructor. Later
    // calls drop the used sheet before a new one is made.
    delete m_sheet;
    m_sheet = new devprop::SettingsSheet(QStringLiteral("配置相关"), this);
    m_sheet->setObjectName(QStringLiteral("sheet"));
    m_sheet->SetDevice(m_device);
    for (int page = 0; page < 7; ++page) {
        const QString text = QString::fromUtf8(kPageCaptions[page]);
        OneKeyCfgRecord* record = &m_record;
        // The factory runs after this loop has ended, so it holds copies of the page number and
        // the record pointer, not references to loop variables.
        m_sheet->AddPage(text, [page, record]() -> devprop::SheetPage* {
            if (page == 0)
                return new COneKeyCfgWirePage(record);
            if (page == 1)
                return new COneKeyCfgScalingPage(record);
            if (page == 2)
                return new COneKeyCfgSyncPage(record);
            if (page == 3)
                return new COneKeyCfgUpdateRatePage(record);
            if (page == 4)
                return new COneKeyCfgRangePage(record);
            if (page == 5)
                return new COneKeyCfgFilterPage(record);
            return new COneKeyCfgHarmicPage(record);
        });
    }
}

COneKeySetDlg::~COneKeySetDlg()
{
    // Given back however the dialog ends, also when it was never taken.
    if (m_device) {
        // The view stops before the link is given up, the reverse of the order in
        // AcquireDeviceForTool, with the same name and the same 100.
        m_device->StopView(kToolName, 100);
        m_device->Disconnect(kToolName);
    }
}

void COneKeySetDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // Escape does not close the dialog
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog sends Escape and close requests through here, so the empty body keeps the dialog open.
// accept takes another way and still ends it.
void COneKeySetDlg::reject()
{
    // Only "完 成" ends the dialog.
}

// Connect is called only when no link is up; an existing one is used as it is. On false the
// callers return without touching the record.
bool COneKeySetDlg::AcquireDeviceForTool()
{
    if (!m_device || !m_controller)
        return false;
    if (!m_device->IsConnected() && !m_device->Connect(kToolName))
        return false;
    return m_device->StartView(kToolName, 100, false);
}

// The result goes straight into m_configurationRead: 1 after a full read, 0 after a failed one, so
// that the next click tries again. The progress window is made once and kept for later reads.
int COneKeySetDlg::ReadConfig()
{
    if (!m_progress)
        m_progress = new COneKeyCfgProcessDlg(this);
    StepContext context{m_device, m_controller, &m_record, m_progress, reinterpret_cast<wm::HWND>(winId())};
    return ReadConfigFromDevice(context);
}

void COneKeySetDlg::OnShowConfig()
{
    if (m_configurationRead == 0) {
        if (!AcquireDeviceForTool())
            return;
        m_configurationRead = ReadConfig();
    }
    if (!m_sheet || !m_configurationRead)
        return;
    // Every run shows the instrument as it is now (an import or the instrument's own keys may have changed
    // it since the last run), so its pages are made and read afresh.
    if (m_sheetRun)
        BuildSheet();
    // The first run takes the sheet the constructor built; from the second on, the test above
    // replaces it.
    m_sheetRun = true;
    m_sheet->exec();
}

namespace {

// The file dialogs' titles are the desktop's usual 打开 and 另存为, in the suite's language.
wm::FileQuestion XmlQuestion(wm::FileQuestionKind kind, const char* name)
{
    wm::FileQuestion q;
    q.kind = kind;
    q.caption = kind == wm::FileQuestionKind::SaveFile ? L"另存为" : L"打开";
    q.filter = L"XML配置文件 (*.xml)";
    q.name = QString::fromLatin1(name).toStdWString();
    return q;
}

} // namespace

void COneKeySetDlg::OnImport()
{
    // The device comes before the file question, so the user is not asked for a file that could
    // not be sent.
    if (!AcquireDeviceForTool())
        return;
    const std::vector<std::wstring> chosen =
        wm::AskFiles(XmlQuestion(wm::FileQuestionKind::OpenFiles, "import"));
    if (chosen.empty())
        return;
    COneKeyCfgProcessDlg load(this);
    if (!LoadOneKeyCfgXml(m_record, QString::fromStdWString(chosen.front()).toStdString(), &load)) {
        wm::MessageBox(nullptr, L"加载配置失败,文件内容格式异常或已被损坏!", L"一键导入配置提示",
                       wm::MB_ICONWARNING);
        return;
    }
    COneKeyCfgProcessDlg progress(nullptr);
    StepContext context{m_device, m_controller, &m_record, &progress, nullptr};
    if (ApplyConfigToDevice(context) == 1) {
        // The instrument has taken the whole record, so the next show or export needs no read.
        m_configurationRead = 1;
        wm::MessageBox(nullptr, AppliedText(context), L"一键导入配置提示",
                       context.scalingChanged.empty() ? wm::MB_OK : wm::MB_ICONWARNING);
    } else {
        // The record now holds the file, and the instrument took at most a part of it: the next show or
        // export reads the instrument again instead of passing the file off as its set-up.
        m_configurationRead = 0;
    }
}

void COneKeySetDlg::OnExport()
{
    if (m_configurationRead == 0) {
        if (!AcquireDeviceForTool())
            return;
        m_configurationRead = ReadConfig();
    }
    // A failed read has already shown its own message; this one adds that the export did not take
    // place.
    if (m_configurationRead != 1) {
        wm::MessageBox(nullptr, L"配置信息获取失败,导出配置信息失败!", L"一键导出配置提示",
                       wm::MB_ICONWARNING);
        return;
    }
    const std::vector<std::wstring> chosen =
        wm::AskFiles(XmlQuestion(wm::FileQuestionKind::SaveFile, "export"));
    if (chosen.empty())
        return;
    const std::string path = WithXmlSuffix(QString::fromStdWString(chosen.front()).toStdString());
    COneKeyCfgProcessDlg save(this);
    if (SaveOneKeyCfgXml(m_record, path, &save)) {
        // The file keeps one scaling switch for all elements: where the elements' own switches differ, the
        // user hears now which of them an import of this file will set otherwise.
        const std::vector<std::wstring> differ = SwitchesTheFileCannotKeep(m_record);
        std::wstring text = L"保存配置成功!";
        if (!differ.empty()) {
            text += L"\n\n各单元的缩放开关不同,配置文件只能保存一个共同的缩放开关(" +
                    std::wstring(m_record.scalSwitchState ? L"开" : L"关") +
                    L"),导入时以下开关不能按原样恢复:";
            for (const std::wstring& line : differ)
                text += L"\n" + line;
        }
        wm::MessageBox(nullptr, text, L"一键导出配置提示", differ.empty() ? wm::MB_OK : wm::MB_ICONWARNING);
    } else
        wm::MessageBox(nullptr, L"保存配置失败,磁盘存储空间不足或无写权限!", L"一键导出配置提示",
                       wm::MB_ICONWARNING);
}

} // namespace settlekeeper
