/*
 * Lets the user preview the generated lift certificates and save copies of them as .docx, in
 * colour, in black and white, or both. The options dialog holds the ticked kinds and does the
 * saving; the preview dialog shows one kind at a time and hands its export button back to the
 * options dialog, so both routes end in the same export. Certificates are only read here, through
 * a borrowed pointer that must outlive both dialogs. The preview needs its Init before its exec,
 * since exec opens the first document.
 */
#include "views/liftgauge/LiftExport.h"

#include "compat/ui/docpreview/CFramerControl.h"
#include "compat/winmsg/WinMsg.h"
#include "report/word_report/Docwright.h"
#include "report/word_report/IReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <filesystem>

namespace liftgauge {
namespace {

namespace wm = compat::winmsg;

constexpr int kBand = 45; // the preview's band of buttons above the document
// The documents the engine writes.
constexpr const wchar_t* kExtension = L".docx";
constexpr const wchar_t* kColourFailure = L"导出彩色证书失败！";
constexpr const wchar_t* kMonoFailure = L"导出黑白证书失败！";

// Names a widget by its decimal id and returns it with its own type, so it can wrap a new
// expression in place.
template <class W> W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

std::wstring Wide(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdWString();
}

} // namespace

// --- the options ----------------------------------------------------------------------------------

CExportOption::CExportOption(QWidget* parent) : QDialog(parent), m_maker(Certificates::DocwrightMaker())
{
    setObjectName(QStringLiteral("117"));
    setWindowTitle(QStringLiteral("导出选项"));
    auto* kinds = new QGroupBox(QStringLiteral("报表类型"), this);
    m_colourBox = Named(new QCheckBox(QStringLiteral("彩色模式"), kinds), 10092);
    m_monoBox = Named(new QCheckBox(QStringLiteral("黑白模式"), kinds), 10093);
    auto* kl = new QHBoxLayout(kinds);
    kl->addWidget(m_colourBox);
    kl->addWidget(m_monoBox);
    auto* preview = Named(new QPushButton(QStringLiteral("预览(&P)"), this), 10091);
    auto* exporting = Named(new QPushButton(QStringLiteral("导出(&E)"), this), 10090);
    auto* close = Named(new QPushButton(QStringLiteral("关闭(&C)"), this), 2);
    preview->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(preview);
    buttons->addWidget(exporting);
    buttons->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(kinds, 1);
    // The handlers below copy each tick into m_colour or m_mono, and the preview and export steps
    // read those instead of the boxes.
    layout->addLayout(buttons);
    // Both boxes start unticked.
    connect(m_colourBox, &QCheckBox::toggled, this, [this](bool on) { m_colour = on ? 1 : 0; });
    connect(m_monoBox, &QCheckBox::toggled, this, [this](bool on) { m_mono = on ? 1 : 0; });
    connect(preview, &QPushButton::clicked, this, &CExportOption::OnPreview);
    connect(exporting, &QPushButton::clicked, this, &CExportOption::OnExport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CExportOption::OnPreview()
{
    if (!TestInstallWord()) {
        wm::MessageBox(nullptr, L"建立word应用程序错误,请确认已安装Word产品!", L"提示",
                       wm::MB_OK | wm::MB_ICONINFORMATION);
        return;
    }
    if (!m_colour && !m_mono) {
        wm::MessageBox(nullptr, L"请选择需要导出的报表类型！", L"导出类型", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    // The preview gets this dialog as its exporter. It lives on the stack, which is enough because
    // exec returns only once it is closed.
    CSummaryPreview preview;
    preview.Init(m_certificatesOf, this);
    preview.exec();
}

void CExportOption::OnExport()
{
    if (!TestInstallWord()) {
        wm::MessageBox(nullptr, L"建立word应用程序错误,请确认已安装Word产品!", L"提示",
                       wm::MB_OK | wm::MB_ICONINFORMATION);
        return;
    }
    ExportCertificates();
}

// Loads one certificate into a fresh report, writes it to target and shows the failure text if
// that did not work. Returns true only when the engine reported no error and a regular file stands
// at target.
bool CExportOption::SaveOne(const std::string& source, const std::wstring& target, const wchar_t* failure)
{
    report::IReport* report = m_maker.create ? m_maker.create(Wide(source)) : nullptr;
    bool saved = false;
    if (report) {
        report->SaveAsDocument(target);
        // With an error code the file check reports trouble as false and does not throw, so the
        // report is still destroyed below.
        std::error_code ec;
        saved = report->ErrorText().empty() &&
                std::filesystem::is_regular_file(std::filesystem::path(target), ec);
        // What the maker created goes back through the maker, after its error text has been read.
        m_maker.destroy(report);
    }
    if (!saved)
        wm::MessageBox(nullptr, failure, L"导出", wm::MB_OK | wm::MB_ICONWARNING);
    return saved;
}

void CExportOption::ExportCertificates()
{
    // Cleared before any early return, so a refused or cancelled export leaves no names from an
    // earlier one.
    m_colourFile.clear();
    m_monoFile.clear();
    if (!m_certificatesOf)
        return;
    if (!m_colour && !m_mono) {
        wm::MessageBox(nullptr, L"请选择需要导出的报表类型！", L"导出类型", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    // Without certificates there is nothing to save: say so before asking for a name.
    if (!m_certificatesOf->IsReady()) {
        // With both kinds ticked, the colour text stands for both.
        wm::MessageBox(nullptr, m_colour ? kColourFailure : kMonoFailure, L"导出",
                       wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    wm::FileQuestion question;
    question.kind = wm::FileQuestionKind::SaveFile;
    question.filter = L"能效证书 (*.docx)";
    question.name = L"export.certificate";
    const std::vector<std::wstring> chosen = wm::AskFiles(question);
    // An empty answer ends the export without a message.
    if (chosen.empty() || chosen.front().empty())
        return;
    // The chosen name is a base: an extension typed with it stays in front of the suffixes.
    const std::wstring& base = chosen.front();
    // A chosen name of lift gives lift_clr.docx and lift_wb.docx.
    const std::wstring colour = base + L"_clr" + kExtension, mono = base + L"_wb" + kExtension;
    // Colour goes first and a failure ends the export: the black and white copy is then not tried.
    // If only the second save fails, the colour file stays on disk and in m_colourFile.
    if (m_colour) {
        if (!SaveOne(m_certificatesOf->GetColourCopyPath(), colour, kColourFailure))
            return;
        m_colourFile = colour;
    }
    if (m_mono) {
        if (!SaveOne(m_certificatesOf->GetMonoPath(), mono, kMonoFailure))
            return;
        m_monoFile = mono;
    }
    // Reached only when every ticked kind was saved. One document is opened at most: the colour
    // one if it was ticked, otherwise the black and white one.
    if (wm::MessageBox(nullptr, L"导出证书成功,现在是否需要打开？", L"导出",
                       wm::MB_YESNO | wm::MB_ICONQUESTION) == wm::IDYES)
        wm::OpenDocument(m_colour ? colour : mono);
}

// --- the preview ----------------------------------------------------------------------------------

CSummaryPreview::CSummaryPreview(QWidget* parent)
    : QDialog(parent), m_framer(std::make_unique<compat::ui::CFramerControl>())
{
    setObjectName(QStringLiteral("118"));
    setWindowTitle(QStringLiteral("预览"));
    setSizeGripEnabled(true);
    // At 6 by 13 pixel base units, 722 * 6 / 4 = 1083 and 466 * 13 / 8 = 757.25, cut to 757.
    resize(1083, 757); // 722 x 466 dialog units
    auto* exporting = Named(new QPushButton(QStringLiteral("导出"), this), 10094);
    exporting->setDefault(true);
    auto* close = Named(new QPushButton(QStringLiteral("关闭预览"), this), 2);
    m_modes = Named(new QComboBox(this), 10095);
    m_modes->addItems({QStringLiteral("彩色模式"), QStringLiteral("黑白模式")});
    auto* band = new QWidget(this);
    band->setGeometry(0, 0, width(), kBand);
    auto* bl = new QHBoxLayout(band);
    bl->addWidget(exporting);
    bl->addWidget(close);
    bl->addSpacing(24);
    bl->addWidget(new QLabel(QStringLiteral("预览模式:"), band));
    bl->addWidget(m_modes);
    bl->addStretch(1);
    // The activated signal comes from the user's choice only, so setting the index in exec does
    // not load a document.
    connect(m_modes, qOverload<int>(&QComboBox::activated), this, &CSummaryPreview::OnModeChanged);
    connect(exporting, &QPushButton::clicked, this, &CSummaryPreview::OnExportButton);
    connect(close, &QPushButton::clicked, this, &CSummaryPreview::OnClosePreview);
}

CSummaryPreview::~CSummaryPreview()
{
    if (m_framer->GetSafeHwnd()) {
        m_framer->CloseDocument();
        m_framer->DestroyWindow();
    }
}

void CSummaryPreview::Init(const Certificates* certificates, CExportOption* exporter)
{
    m_certificates = certificates;
    m_exporter = exporter;
}

// Creates the document frame before showing the dialog; if that fails, a message appears and the
// dialog never opens. Each opening starts in colour, whatever mode was shown last.
int CSummaryPreview::exec()
{
    if (!CreateFramer()) {
        wm::MessageBox(nullptr, L"报表预览功能异常，请与开发商联系！", L"预览失败",
                       wm::MB_OK | wm::MB_ICONINFORMATION);
        return QDialog::Rejected;
    }
    m_mode = 0;
    m_modes->setCurrentIndex(0);
    ShowDocument(0);
    return QDialog::exec();
}

bool CSummaryPreview::CreateFramer()
{
    if (m_framer->GetSafeHwnd())
        return true;
    if (!m_framer->Create(this, QRect(0, kBand, width(), height() - kBand)))
        return false;
    m_framer->ResetFrameOptions();
    return true;
}

void CSummaryPreview::ShowDocument(int mode)
{
    if (!m_framer->GetSafeHwnd() || !m_certificates)
        return;
    // The old document is closed before the mode is looked at, so a mode other than 0 or 1 leaves
    // the frame empty.
    m_framer->CloseDocument();
    const std::string* path = mode == 0   ? &m_certificates->GetColourCopyPath()
                              : mode == 1 ? &m_certificates->GetMonoPath()
                                          : nullptr;
    if (!path)
        return;
    // Counts attempts to open, including those that fail.
    ++m_loads;
    m_framer->ResetFrameOptions();
    if (m_framer->OpenDocument(QString::fromStdString(*path)))
        m_framer->ActivateDocument();
}

void CSummaryPreview::OnModeChanged(int index)
{
    // Choosing the entry already shown also sends the signal; this avoids reloading the same
    // document.
    if (index == m_mode)
        return;
    ShowDocument(index);
    m_mode = index;
}

void CSummaryPreview::OnExportButton()
{
    // What is exported follows the ticks in the options dialog, not the mode shown here.
    if (m_exporter)
        m_exporter->ExportCertificates();
}

void CSummaryPreview::OnClosePreview()
{
    if (m_framer->GetSafeHwnd()) {
        m_framer->CloseDocument();
        m_framer->DestroyWindow();
    }
    // The qualified call matters: a plain reject() would enter the override below, which calls
    // this method again.
    QDialog::reject();
}

// Escape and the window's close button arrive here, so they release the document and its frame
// just as the button does.
void CSummaryPreview::reject()
{
    OnClosePreview();
}

void CSummaryPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The frame fills everything below the button band. A resize before the frame exists has
    // nothing to move.
    if (QWidget* window = m_framer->GetSafeHwnd())
        window->setGeometry(0, kBand, event->size().width(), event->size().height() - kBand);
}

} // namespace liftgauge
