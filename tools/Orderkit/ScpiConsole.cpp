/*
 * Checks typed SCPI commands, passes them to the device's controller and keeps a list of the ones
 * that succeeded. The constructor picks the controller by model, and the later steps depend on
 * that pointer. A click on the send button trims and checks the text, connects if needed and ends
 * in SendAndLog; a double click in the history cuts the command out of the logged line and enters
 * SendAndLog directly. The layout of a history line is therefore shared by the code that writes it
 * and the code that reads it back.
 */
#include "tools/Orderkit/ScpiConsole.h"

#include "app/device/IDevController.h"
#include "app/sdk/IDevice.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <ctime>

namespace orderkit {

namespace {

// The same name goes to Connect and to Disconnect, so the destructor gives up the connection that
// OnSend asked for.
const std::wstring kRequester = L"SCPI命令";
const wchar_t* const kErrorTitle = L"异常提示";

// The models whose controller is the analysers' (the one with the raw command exchange): the QW760 family
// and the QW750 series, the two families the tool offers its button for.
const wchar_t* const kAnalyserModels[] = {L"QW760", L"QW760mini", L"QW720", L"QW720mini",
                                          L"QW730", L"QW770",     L"QW750", L"QW780"};

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

QString TimeStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[80]; // room for any int in every field, as the compiler counts
    // tm_year counts from 1900 and tm_mon from 0, so 115 and 10 print as 2015-11. The fixed widths
    // keep the stamps aligned in the list.
    std::snprintf(text, sizeof text, "[%04d-%02d-%02d %02d:%02d:%02d]", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return QString::fromLatin1(text);
}

QLabel* MakeLabel(const char* text, QWidget* parent)
{
    return new QLabel(QString::fromUtf8(text), parent);
}

} // namespace

std::wstring TrimCommand(const std::wstring& text)
{
    // The text kept is the half-open range from first to last: for " \t*IDN?\r\n" they end at 2
    // and 7, giving five characters. With nothing but blanks first reaches last, the second loop
    // does not run and the result is empty.
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

bool CheckScpiSyntax(const std::wstring& text)
{
    if (text.empty() || (text[0] != L'*' && text[0] != L':'))
        return false;
    // The leading character counts too: ':' with 254 more passes, with 255 more it fails. Wide
    // characters are counted here, before the conversion to bytes.
    if (text.size() > 255)
        return false;
    // Any second space fails, adjacent or not: ":SYST:DATE 2015 11" is refused, while ":SYST:DATE
    // 2015,11" has one parameter and passes.
    std::size_t space = text.find(L' ');
    if (space != std::wstring::npos && text.find(L' ', space + 1) != std::wstring::npos)
        return false; // more than one parameter
    std::size_t question = text.find(L'?');
    if (question == std::wstring::npos)
        return true;
    // Only what follows the first '?' decides: nothing for "*IDN?", ";" for ":MEAS:VOLT?;" and "
    // 1" for ":MEAS:VOLT? 1". A lone trailing space fails the size test below.
    std::wstring rest = text.substr(question + 1);
    if (rest.empty() || rest == L";")
        return true;
    return rest.size() >= 2 && rest[0] == L' ' && rest[1] >= L'0' && rest[1] <= L'9';
}

CUtilityDlg::CUtilityDlg(IDevice* device, QWidget* parent) : QDialog(parent), m_device(device)
{
    setObjectName(QStringLiteral("7032"));
    // No system menu (and so no close box): the console closes with its own button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The controller stays null without a device or when the model equals no entry of the list;
    // both sending methods test for that before they use it.
    if (m_device) {
        std::wstring model = m_device->GetModel();
        for (const wchar_t* analyser : kAnalyserModels)
            if (model == analyser)
                m_controller = static_cast<device::IDevController*>(
                    sdk::QueryAs<::IDevController>(m_device, IID_DEV_CONTROLLER));
    }

    auto* layout = new QVBoxLayout(this);
    auto* log = new QGroupBox(QString::fromUtf8("操作日志( 注：双击列表项也可发送该指令至终端设备)"), this);
    auto* logLayout = new QVBoxLayout(log);
    m_history = new QListWidget(log);
    m_history->setObjectName(QStringLiteral("7192"));
    m_history->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    logLayout->addWidget(m_history);
    layout->addWidget(log, 1);

    auto* grid = new QGridLayout;
    grid->addWidget(MakeLabel("SCPI 指令：", this), 0, 0);
    m_command = new QLineEdit(QStringLiteral("*IDN?"), this);
    m_command->setObjectName(QStringLiteral("7193"));
    m_command->setToolTip(QString::fromUtf8("请按照SCPI指令手册说明,书写SCPI指令"));
    grid->addWidget(m_command, 0, 1);
    auto* send = new QPushButton(QString::fromUtf8("发 送"), this);
    send->setObjectName(QStringLiteral("7194"));
    // Enter in the command field presses this button. The other two have autoDefault switched off
    // so that they do not become the default when they get the focus.
    send->setDefault(true);
    send->setToolTip(QString::fromUtf8("发送SCPI指令至终端设备"));
    grid->addWidget(send, 0, 2);
    grid->addWidget(MakeLabel("指令执行状态：", this), 1, 0);
    m_state = new QLabel(QStringLiteral("Unknown"), this);
    m_state->setObjectName(QStringLiteral("7195"));
    grid->addWidget(m_state, 1, 1, 1, 2);
    grid->addWidget(MakeLabel("指令响应：", this), 2, 0);
    m_reply = new QLabel(QStringLiteral("Command Result"), this);
    m_reply->setObjectName(QStringLiteral("7197"));
    m_reply->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_reply->setWordWrap(true);
    grid->addWidget(m_reply, 2, 1, 1, 2);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(QString::fromUtf8("SCPI 指令手册"), this);
    help->setObjectName(QStringLiteral("1000"));
    help->setToolTip(QString::fromUtf8("SCPI指令手册"));
    help->setAutoDefault(false);
    buttons->addWidget(help);
    buttons->addStretch(1);
    auto* done = new QPushButton(QString::fromUtf8("完 成"), this);
    done->setObjectName(QStringLiteral("7061"));
    done->setToolTip(QString::fromUtf8("完成并退出"));
    done->setAutoDefault(false);
    buttons->addWidget(done);
    layout->addLayout(buttons);

    connect(send, &QPushButton::clicked, this, [this] { OnSend(); });
    connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });
    // This has to be accept(), because reject() is overridden to do nothing.
    connect(done, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_history, &QListWidget::itemDoubleClicked, this, [this] { OnHistoryDblClk(); });

    QString caption = QString::fromUtf8("实用工具 — ");
    if (m_device)
        caption += QString::fromStdWString(m_device->GetModel()) + QStringLiteral("(IP:") +
                   QString::fromStdWString(m_device->GetIpAddress()) + QStringLiteral(")");
    else
        caption += QString::fromUtf8("未知设备类型");
    setWindowTitle(caption);

    // 358 x 289 dialog units of an 8-point font, centred on the primary screen.
    resize(540, 470);
    // Subtracting the dialog's own centre turns the screen's centre into a top-left corner: on a
    // 1920 x 1080 screen at the origin, (959,539) less (269,234) gives (690,305).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

CUtilityDlg::~CUtilityDlg()
{
    // The device is used here once more, so it must outlive the dialog.
    if (m_device)
        m_device->Disconnect(kRequester);
}

void CUtilityDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // Escape does not close the console
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog also sends window close requests here; as the dialog stays visible, the close is
// ignored.
void CUtilityDlg::reject()
{
    // Only the close button ends the console.
}

// The old reply is cleared so that it cannot be taken for the answer to the failed command. The
// history is left alone.
void CUtilityDlg::Fail(const char* state, const wchar_t* message)
{
    m_reply->clear();
    m_state->setText(QString::fromLatin1(state));
    compat::winmsg::MessageBox(nullptr, message, kErrorTitle, compat::winmsg::MB_OK);
}

void CUtilityDlg::OnSend()
{
    std::wstring command = TrimCommand(m_command->text().toStdWString());
    if (!CheckScpiSyntax(command)) {
        Fail("Command Error", L"指令异常,请检查指令格式或长度(不可超过255字符)!");
        return;
    }
    // No message here: the state label and the history stay as they were.
    if (!m_device || !m_controller)
        return;
    // A connection that is already open is used as it is, and Connect is called only when there is
    // none.
    if (m_device->IsConnected() || m_device->Connect(kRequester))
        SendAndLog(command);
}

void CUtilityDlg::SendAndLog(const std::wstring& command)
{
    // Tested again because a double click in the history arrives without passing OnSend; this path
    // reports a missing connection and does not open one.
    if (!m_device || !m_controller || !m_device->IsConnected()) {
        Fail("Net Error", L"操作指令失败,网络异常!");
        return;
    }
    std::string bytes = Unicode2MBCS(command.c_str());
    const bool query = command.find(L'?') != std::wstring::npos;
    std::string reply;
    // Any result but 0 is a failure and returns before the logging below, so the history holds
    // only commands that went through.
    if (m_controller->QueryRawCommand(bytes, reply, query) != 0) {
        Fail("No Response", L"操作指令失败,指令有误或网络异常!");
        return;
    }
    // OnHistoryDblClk finds the command by the '<' and '>' written here, so a change of this
    // format must be made there too.
    QString line =
        TimeStamp() + QStringLiteral("-------<") + QString::fromStdWString(command) + QStringLiteral(">");
    if (query) {
        QString text = QString::fromStdWString(MBCS2Unicode(reply.c_str()));
        m_reply->setText(text);
        line += QStringLiteral("----->") + text;
    } else {
        m_reply->clear();
    }
    AddHistoryLine(line);
    m_state->setText(QStringLiteral("No Error"));
}

void CUtilityDlg::AddHistoryLine(const QString& line)
{
    m_history->addItem(line);
    m_history->scrollToBottom();
}

void CUtilityDlg::OnHistoryDblClk()
{
    QListWidgetItem* item = m_history->currentItem();
    if (!item)
        return;
    std::wstring line = TrimCommand(item->text().toStdWString());
    // The stamp and the dashes contain no '<', so the first one opens the command. In "[2015-11-05
    // 09:08:07]-------<*IDN?>" it is at 28 and the '>' at 34, which gives 34 - 28 - 1 = 5
    // characters. Without a '>' the rest of the line is taken.
    std::size_t open = line.find(L'<');
    if (open == std::wstring::npos)
        return;
    std::size_t close = line.find(L'>', open + 1);
    SendAndLog(line.substr(open + 1, close == std::wstring::npos ? std::wstring::npos : close - open - 1));
}

void CUtilityDlg::OnHelp()
{
    // Without a device the model is empty, which selects the QW760 manual.
    std::wstring model = m_device ? m_device->GetModel() : std::wstring();
    const char* manual =
        (model == L"QW750" || model == L"QW780") ? "ScpiCmd/QW750 SCPI.chm" : "ScpiCmd/QW760 SCPI.chm";
    QString path = QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), manual));
    // A missing file and a failed attempt to open it both lead to the message below.
    if (QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    compat::winmsg::MessageBox(nullptr, L"手册文件缺失,请保证安装文件的完整性!", L"帮助提示",
                               compat::winmsg::MB_OK | compat::winmsg::MB_ICONINFORMATION);
}

} // namespace orderkit
