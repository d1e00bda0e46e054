/*
 * Runs the cover dialog: it fills a record from the defaults and the stored value, shows it in
 * line edits, and on request reads the edits back, hands out a copy and stores it. m_info is the
 * record behind the window, while typed text stays in the edits until TakeValues collects it. Code
 * that changes m_info in between, such as the timer and the logo choice, must set the edit too, or
 * the next TakeValues overwrites the change. Edits are found by their control id as object name,
 * so kFields, PushValues and TakeValues have to agree on the ids.
 */
#include "report/cover_info/DossierDlg.h"

#include "base/Logging.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/registry/Registry.h"
#include "compat/winmsg/WinMsg.h"
#include "report/cover_info/CoverInfoValue.h"

#include <log4cplus/loggingmacros.h>

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace dossier {

namespace winmsg = compat::winmsg;

namespace {

log4cplus::Logger& Log()
{
    static log4cplus::Logger logger = Utility::CreateTempLogger("Dossier.log");
    return logger;
}

QString Q(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// The edits in the order of the data exchange, with their labels.
struct Field {
    int id;
    const char* label;
};
// This is both the row order in the window and the order in which TakeValues reads, so moving an
// entry changes which fields are still taken when a number fails.
constexpr Field kFields[] = {
    {7001, "LOGO目录："}, {5003, "单位名称："},     {5005, "测试地点："},     {5026, "测试人员："},
    {5029, "测试仪器："}, {5006, "光照强度(lx)："}, {5009, "温度(℃)："},      {5012, "风速(m/s)："},
    {5008, "测试时间："}, {5015, "被测设备名称："}, {5014, "被测设备编号："}, {5016, "被测设备制造商："},
};

// Null when the window is gone or has no such edit; callers test for it.
QLineEdit* EditOf(QWidget* window, int id)
{
    return window ? window->findChild<QLineEdit*>(QString::number(id)) : nullptr;
}

// "%.15g", as the numbers are shown: 35, 25, 0.15.
QString NumberText(double value)
{
    return QString::asprintf("%.15g", value);
}

} // namespace

// The plain owner pointer stays valid because the owner's destructor deletes the window, and this
// widget with it.
LogoPreview::LogoPreview(DossierDlg* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("7002"));
}

// Reads the picture from its path at each paint and keeps no copy, so a new path needs only an
// update().
void LogoPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0));
    if (m_owner->HasNoLogo()) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(25);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("图片预览"));
    }
    // Without a logo the path holds kNoLogoText, which normally names no file; the picture is then
    // null and the text painted above remains.
    QImageReader reader(Q(m_owner->Values().logoPath));
    const QImage picture = reader.read();
    if (picture.isNull() || width() <= 4 || height() <= 4)
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The picture is stretched without keeping its proportions, to 143 by 85 in the 147 by 89
    // preview.
    p.drawImage(QRect(2, 2, width() - 4, height() - 4), picture);
}

void LogoPreview::mouseDoubleClickEvent(QMouseEvent*)
{
    m_owner->BrowseLogo();
}

DossierDlg::DossierDlg() = default;

// m_window is null when the parent has already destroyed the window, which prevents a second
// delete. Otherwise the edits, the preview and the timer go with it.
DossierDlg::~DossierDlg()
{
    if (m_window)
        delete m_window.data();
}

// The object must come from new, as the factory makes it, and the caller's pointer is dead
// afterwards.
void DossierDlg::Release()
{
    if (m_timer)
        m_timer->stop();
    delete this;
}

// While the window exists, further calls return it and ignore parent. After the parent has
// destroyed it, the next call builds a new one and loads the values again.
QWidget* DossierDlg::Create(QWidget* parent)
{
    if (m_window)
        return m_window;
    auto* window = new QWidget(parent);
    window->setObjectName(QStringLiteral("7000"));
    // 275 x 312 dialog units of an 8-point font.
    window->resize(412, 500);
    auto* grid = new QGridLayout(window);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(6);
    m_preview = new LogoPreview(this, window);
    m_preview->setFixedSize(147, 89);
    grid->addWidget(m_preview, 0, 1, Qt::AlignLeft);
    int row = 1;
    for (const Field& f : kFields) {
        auto* label = new QLabel(QString::fromUtf8(f.label), window);
        auto* edit = new QLineEdit(window);
        edit->setObjectName(QString::number(f.id));
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        if (f.id == 7001) {
            edit->setReadOnly(true);
            auto* browse = new QPushButton(window);
            // The button shares its name with the window; EditOf is not misled, since it looks for
            // line edits only.
            browse->setObjectName(QStringLiteral("7000"));
            browse->setIcon(window->style()->standardIcon(QStyle::SP_DirOpenIcon));
            browse->setFixedWidth(32);
            grid->addWidget(browse, row, 2);
            connect(browse, &QPushButton::clicked, this, [this]() { BrowseLogo(); });
        } else if (f.id == 5008) {
            // The test time runs hidden: the report takes it, the user does not edit it.
            edit->setReadOnly(true);
            edit->hide();
            label->hide();
        } else {
            edit->installEventFilter(this);
        }
        ++row;
    }
    // row is now one past the last field; this empty row takes the spare height, so the fields
    // stay together at the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    // Set before InitValues, because PushValues finds the edits through m_window.
    m_window = window;
    InitValues();
    m_timer = new QTimer(window);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this]() { OnTimer(); });
    m_timer->start();
    return window;
}

void DossierDlg::Show(int command)
{
    if (m_window)
        m_window->setVisible(command != 0);
}

void DossierDlg::InitValues()
{
    const std::string program = Utility::GetProgramFolder();
    m_info = DefaultCoverInfo(program);
    // Kept aside because a stored value replaces logoPath in the next call.
    const std::wstring defaultLogo = m_info.logoPath;
    LoadSavedInfo();
    m_noLogo = false;
    // The stored logo is tried first, then the default one. A stored kNoLogoText normally fails
    // this test too, so a default logo put in place later is picked up at the next start.
    if (!QFileInfo(Q(m_info.logoPath)).isFile()) {
        if (QFileInfo(Q(defaultLogo)).isFile()) {
            m_info.logoPath = defaultLogo;
        } else {
            m_info.logoPath = kNoLogoText;
            m_noLogo = true;
        }
    }
    // The stored value has no test time, so it is set here instead of staying empty until the
    // first tick.
    m_info.testTime = CoverTimeNow();
    PushValues();
}

// Without a key or a value, m_info keeps the defaults that InitValues has just set.
void DossierDlg::LoadSavedInfo()
{
    std::optional<compat::RegistryKey> key =
        compat::RegistryKey::Open(kCoverKey, true, compat::DataFolderRegistryFile());
    std::vector<uint8_t> bytes;
    if (!key || !key->GetBinary(kCoverValueName, bytes))
        return;
    // Drops bytes past 8192 and never lengthens: fields missing from a short value keep their
    // defaults.
    bytes.resize(std::min(bytes.size(), kCoverValueSize));
    ParseCoverInfoValue(bytes, m_info);
}

void DossierDlg::SaveInfo()
{
    // Cutting affects the stored form only; m_info and the caller's record keep the full texts.
    const CoverValue value = BuildCoverInfoValue(m_info);
    for (const std::string& field : value.cutFields)
        LOG4CPLUS_WARN(Log(), "the cover field " << field << " does not fit the stored value and was cut");
    std::optional<compat::RegistryKey> key =
        compat::RegistryKey::Open(kCoverKey, true, compat::DataFolderRegistryFile());
    // A value that cannot be stored is only logged: the report goes on with the values it has.
    if (!key || !key->SetBinary(kCoverValueName, value.bytes))
        LOG4CPLUS_WARN(Log(), "the cover values could not be stored under " << kCoverKey);
}

void DossierDlg::PushValues()
{
    const auto set = [this](int id, const QString& text) {
        if (QLineEdit* edit = EditOf(m_window, id))
            edit->setText(text);
    };
    set(7001, Q(m_info.logoPath));
    set(5003, Q(m_info.labName));
    set(5005, Q(m_info.labPosition));
    set(5026, Q(m_info.person));
    set(5029, Q(m_info.devName));
    set(5006, NumberText(m_info.lightSensor));
    set(5009, NumberText(m_info.temperature));
    set(5012, NumberText(m_info.airSpeed));
    set(5008, Q(m_info.testTime));
    set(5015, Q(m_info.mdevName));
    set(5014, Q(m_info.mdevSerialNumber));
    set(5016, Q(m_info.mdevManufacturer));
}

void DossierDlg::TakeValues()
{
    // In the exchange order; a number that cannot be read ends the exchange there, so it and the fields
    // after it keep their values.
    for (const Field& f : kFields) {
        QLineEdit* edit = EditOf(m_window, f.id);
        if (!edit)
            continue;
        const std::wstring text = edit->text().toStdWString();
        double* number = f.id == 5006   ? &m_info.lightSensor
                         : f.id == 5009 ? &m_info.temperature
                         : f.id == 5012 ? &m_info.airSpeed
                                        : nullptr;
        if (number) {
            bool ok = false;
            const double v = edit->text().trimmed().toDouble(&ok);
            if (!ok) {
                winmsg::MessageBox(nullptr, L"请输入一个数字。", L"提示",
                                   winmsg::MB_OK | winmsg::MB_ICONWARNING);
                // If the temperature is refused, the light value and the texts before it are
                // already taken, while the air speed and the tested device's fields keep their
                // earlier values.
                return;
            }
            *number = v;
            continue;
        }
        switch (f.id) {
        case 7001:
            m_info.logoPath = text;
            break;
        case 5003:
            m_info.labName = text;
            break;
        case 5005:
            m_info.labPosition = text;
            break;
        case 5026:
            m_info.person = text;
            break;
        case 5029:
            m_info.devName = text;
            break;
        case 5008:
            m_info.testTime = text;
            break;
        case 5015:
            m_info.mdevName = text;
            break;
        case 5014:
            m_info.mdevSerialNumber = text;
            break;
        case 5016:
            m_info.mdevManufacturer = text;
            break;
        default:
            break;
        }
    }
}

// Collecting first makes the copy and the stored value follow the window. The result tells that
// there was a window and a record to fill; it does not report a refused number or a failed store.
bool DossierDlg::GetInfo(ReportCoverInfo* out)
{
    if (!m_window || !out)
        return false;
    TakeValues();
    CopyCoverInfo(*out, m_info);
    SaveInfo();
    return true;
}

void DossierDlg::OnTimer()
{
    // Both places are written, as TakeValues reads the time back from the hidden edit.
    m_info.testTime = CoverTimeNow();
    if (QLineEdit* edit = EditOf(m_window, 5008))
        edit->setText(Q(m_info.testTime));
}

void DossierDlg::BrowseLogo()
{
    winmsg::FileQuestion question;
    question.owner = nullptr;
    question.kind = winmsg::FileQuestionKind::OpenFiles;
    question.filter = L"位图文件 (*.BMP *.DIB *.RLE *.bmp *.dib *.rle);;"
                      L"JPEG (*.JPG *.JPEG *.JPE *.JFIF *.jpg *.jpeg *.jpe *.jfif);;GIF (*.GIF *.gif);;"
                      L"TIFF (*.TIF *.TIFF *.tif *.tiff);;PNG (*.PNG *.png)";
    question.name = L"DossierLogo";
    const std::vector<std::wstring> chosen = winmsg::AskFiles(question);
    // An empty answer leaves the current logo and its preview unchanged.
    if (chosen.empty())
        return;
    m_info.logoPath = chosen.front();
    if (QLineEdit* edit = EditOf(m_window, 7001))
        edit->setText(Q(m_info.logoPath));
    // The placeholder goes even if the chosen file cannot be read as a picture; the preview is
    // then plain black.
    m_noLogo = false;
    if (m_preview)
        m_preview->update();
}

bool DossierDlg::eventFilter(QObject* watched, QEvent* event)
{
    // m_checking silences the filter while the message is up and the focus moves back. setFocus
    // takes the focus from the field just entered, whose own FocusOut would otherwise be checked
    // and could raise a second message.
    if (event->type() == QEvent::FocusOut && !m_checking) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        bool ok = false;
        const int id = edit ? edit->objectName().toInt(&ok) : 0;
        const std::wstring message = ok ? CheckCoverField(id, edit->text().toStdWString()) : std::wstring();
        if (!message.empty()) {
            // The text stays as typed; the focus goes back to the field after the message.
            m_checking = true;
            winmsg::MessageBox(nullptr, message, L"设置提示", winmsg::MB_OK | winmsg::MB_ICONWARNING);
            edit->setFocus();
            m_checking = false;
        }
    }
    // The event is passed on in every case, so the edit still handles its loss of focus.
    return QObject::eventFilter(watched, event);
}

} // namespace dossier

extern "C" DOSSIER_EXPORT IReportBase* GetDlgObjInterface()
{
    // With nothrow a failed allocation of the object gives the caller null instead of an
    // exception.
    return new (std::nothrow) dossier::DossierDlg;
}
