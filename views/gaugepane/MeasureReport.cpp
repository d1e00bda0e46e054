/*
 * Lets the user tick report items and fill in a cover, then writes the report document and shows
 * or exports it. Preview and export take the same path: CollectItems gathers ticks and cover data,
 * and GenerateReport writes a document into a private temporary folder. ReportReview then displays
 * that file, or CopyDocument copies it to the chosen place. The ticks live both in the check boxes
 * and in m_states, and ReadControls and WriteControls carry them across. The cover comes from a
 * separately loaded library and has to be read before it is released.
 */
#include "views/gaugepane/MeasureReport.h"

#include "compat/module/DllLoader.h"
#include "compat/ui/docpreview/CFramerControl.h"
#include "compat/winmsg/WinMsg.h"
#include "report/cover_info/IReportBase.h"
#include "report/word_report/Docwright.h"
#include "views/gaugepane/MeasureConfigPane.h"
#include "views/gaugepane/MeasurePanel.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace gaugepane {

namespace wm = compat::winmsg;
namespace fs = std::filesystem;

namespace {

// The engine writes its own document form: the preview and the export carry its extension.
constexpr const char* kPreviewName = "PreViewReports.docx";

void Tell(const std::wstring& text, const wchar_t* caption, wm::UINT icon = wm::MB_ICONINFORMATION)
{
    wm::MessageBox(nullptr, text, caption, wm::MB_OK | icon);
}

// Tells the user itself when the report component is missing, so callers just return on true.
bool DocumentsUnavailable()
{
    if (TestInstallWord())
        return false;
    Tell(L"无法建立报表文档,请确认报表组件已正确安装!", L"提示");
    return true;
}

// Copies the document to the chosen path through a file of its own beside it, renamed over the target
// only once the whole copy is written: a failed copy leaves neither a part of the document nor a changed
// earlier file. The reason of a failure in `why`.
bool CopyDocument(const std::string& from, const std::string& to, std::string& why)
{
    // Opening the source first means that an unreadable document leaves no temporary file behind.
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        why = from + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp replaces the six X with a unique ending in place. The file sits in the target's
    // folder because rename cannot move a file across file systems.
    std::string part = to + ".XXXXXX";
    const int fd = ::mkstemp(part.data());
    if (fd < 0) {
        why = to + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    // The last read usually comes up short and sets the stream's fail state, yet its bytes still
    // count through gcount. A 70000-byte file gives 65536, then 4464, and the loop ends after
    // writing those.
    while (ok && in) {
        in.read(buffer, sizeof buffer);
        // write may take fewer bytes than it is offered, so the inner loop goes on from where it
        // stopped.
        for (std::streamsize done = 0, n = in.gcount(); ok && done < n;) {
            const ssize_t w = ::write(fd, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                ok = false;
                why = to + ": " + std::strerror(errno);
            } else {
                done += w;
            }
        }
    }
    // A normal end of file also ends the loop above; only bad() marks a real read error.
    if (ok && in.bad()) {
        ok = false;
        why = from + ": read failed";
    }
    // Close runs in every case, and it can report a write error that was held back until now. An
    // earlier failure keeps its own reason.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = to + ": " + std::strerror(errno);
    }
    // mkstemp makes the file for its owner only; the report gets the permissions a new file gets.
    if (ok) {
        // The mask can only be read by setting it, so it is put back at once. With a mask of 022
        // the report gets 0666 & ~022 = 0644. The mask belongs to the whole process, so for that
        // moment it is 0 for other threads too.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(part.c_str(), 0666 & ~mask);
    }
    // The rename replaces an existing target in one step, so a reader finds either the old
    // document or the complete new one.
    if (ok && std::rename(part.c_str(), to.c_str()) != 0) {
        ok = false;
        why = to + ": " + std::strerror(errno);
    }
    if (!ok)
        std::remove(part.c_str());
    return ok;
}

// Takes the bytes as UTF-8, which matters for paths and error texts with Chinese characters.
std::wstring Wide(const std::string& text)
{
    return QString::fromStdString(text).toStdWString();
}

} // namespace

// ---- progress window ----------------------------------------------------------------------------------

// A frameless window that stays over its owner; not a pop-up, which would hold the keyboard and the next
// click for itself while a box shown during the writing waits for them.
CProcessDlg::CProcessDlg(QWidget* owner) : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("5304"));
    // 280 x 31 dialog units.
    setFixedSize(420, 47);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("5149"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setGeometry(8, 14, 250, 20);
    m_percent = new QLabel(QStringLiteral("0%"), this);
    m_percent->setObjectName(QStringLiteral("5150"));
    m_percent->setGeometry(266, 14, 56, 20);
    auto* done = new QLabel(QStringLiteral("报表已生成"), this);
    done->setGeometry(326, 14, 90, 20);
}

void CProcessDlg::SetProgress(int percent)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d %%", percent);
    m_percent->setText(QString::fromUtf8(text));
    m_bar->setValue(percent);
    // The report is written on this same thread without a return to the event loop, so the window
    // is painted at once; a queued update would show only after the work was over.
    repaint();
}

QString CProcessDlg::PercentText() const
{
    return m_percent->text();
}

// ---- preview --------------------------------------------------------------------------------------------

ReportReview::ReportReview(QWidget* parent, const QString& path)
    : QDialog(parent), m_path(path), m_framer(std::make_unique<compat::ui::CFramerControl>())
{
    setObjectName(QStringLiteral("5028"));
    setWindowTitle(QStringLiteral("测试报告——预览"));
    setSizeGripEnabled(true);
    // A page's width, and as tall as the screen leaves room for.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // An available height of 768 gives 708, and 1080 gives the cap of 1000. The floor of 400 below
    // takes over on very small screens, and 720 stands in when there is no screen to ask.
    const int height = screen ? std::min(1000, screen->availableGeometry().height() - 60) : 720;
    resize(900, std::max(400, height));
}

ReportReview::~ReportReview()
{
    ClosePreview();
}

// The dialog opens even when the preview fails: OpenPreview has told the user why, and the window
// then stays empty until closed.
int ReportReview::exec()
{
    OpenPreview();
    return QDialog::exec();
}

bool ReportReview::OpenPreview()
{
    // The file is looked for first so that a deleted document gets its own message rather than the
    // one about the preview component.
    const QFileInfo file(m_path);
    if (!file.exists() || file.isDir()) {
        Tell(L"生成临时文件PreViewReports.docx 异常或被删除,预览失败!", L"预览提示", wm::MB_ICONWARNING);
        return false;
    }
    if (!compat::ui::ShowDocument(*m_framer, this, m_path, m_open)) {
        Tell(L"预览失败!(原因可能为文档预览组件不可用)\n" + m_framer->ErrorText().toStdWString(), L"预览提示",
             wm::MB_ICONWARNING);
        return false;
    }
    // The framer's window is sized by hand, here and in resizeEvent, as no layout manages it.
    if (QWidget* window = m_framer->GetSafeHwnd()) {
        window->setObjectName(QStringLiteral("报表预览"));
        window->setGeometry(rect());
    }
    return true;
}

void ReportReview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A resize can arrive before OpenPreview has made a window, or after ClosePreview.
    if (QWidget* window = m_framer->GetSafeHwnd())
        window->setGeometry(0, 0, width(), height());
}

// Runs from done() and again from the destructor, so it acts only while there is a framer window.
// The document is closed before the window that shows it is destroyed.
void ReportReview::ClosePreview()
{
    if (m_framer && m_framer->GetSafeHwnd()) {
        m_framer->CloseDocument();
        m_framer->DestroyWindow();
    }
    m_open = false;
}

// Both accept() and reject() end in done(), so the preview is closed however the dialog ends.
void ReportReview::done(int result)
{
    ClosePreview();
    QDialog::done(result);
}

// ---- report dialog -------------------------------------------------------------------------------------

namespace {

struct GroupPlace {
    ItemGroup group;
    const char* title;
};

} // namespace

// Builds the controls only. The saved ticks and the cover are brought in by OnInitDialog on the
// first exec(); until then m_states has everything ticked.
CMeasureReport::CMeasureReport(MeasureConfigPane* config, MeasurePanel* panel, QWidget* parent, int mode,
                               const std::string& coverLibrary)
    : QDialog(parent), m_config(config), m_panel(panel), m_mode(mode), m_states(AllTicked()),
      m_progress(std::make_unique<CProcessDlg>(this))
{
    setObjectName(QStringLiteral("5302"));
    setWindowTitle(QStringLiteral("报表配置"));
    // No close box: the dialog ends by "完 成" (or Esc), which both keep the ticks.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // 658 x 377 dialog units.
    setFixedSize(1000, 566);

    auto* coverGroup = new QGroupBox(QStringLiteral("测试基本信息"), this);
    coverGroup->setObjectName(QStringLiteral("5100"));
    coverGroup->setGeometry(10, 5, 440, 555);

    auto* device = new QGroupBox(QStringLiteral("被测设备信息"), this);
    device->setGeometry(460, 5, 530, 74);
    auto* stability = new QGroupBox(QStringLiteral("常规条件下测试数据信息"), this);
    stability->setGeometry(460, 85, 530, 146);
    auto* analysis = new QGroupBox(QStringLiteral("被测设备分析数据信息"), this);
    analysis->setGeometry(460, 237, 530, 262);
    auto* instrument = new QGroupBox(QStringLiteral("仪器数据"), analysis);
    instrument->setGeometry(6, 22, 518, 122);
    auto* monitoring = new QGroupBox(QStringLiteral("监视数据"), analysis);
    monitoring->setGeometry(6, 150, 518, 104);
    const std::map<ItemGroup, QGroupBox*> groups = {{ItemGroup::Device, device},
                                                    {ItemGroup::Stability, stability},
                                                    {ItemGroup::Instrument, instrument},
                                                    {ItemGroup::Monitoring, monitoring}};
    std::map<ItemGroup, int> placed;
    auto add = [&](const ReportItem& item, ItemGroup group) {
        // k counts the boxes already placed in this group, three to a row. The fifth box has k =
        // 4, so column 1 and row 1: x = 10 + 172 = 182, y = 20 + 24 = 44.
        const int k = placed[group]++;
        auto* box = new QCheckBox(QString::fromStdWString(item.caption), groups.at(group));
        box->setObjectName(QString::number(item.id));
        box->setGeometry(10 + (k % 3) * 172, 20 + (k / 3) * 24, 170, 22);
        m_boxes[item.id] = box;
        return box;
    };
    for (int k = 0; k < kReportItemCount; ++k) {
        const ReportItem& item = ReportItemTable[k];
        const int id = item.id;
        // clicked fires on user action but not on setChecked, so WriteControls can set the boxes
        // without calling these handlers again.
        connect(add(item, item.group), &QCheckBox::clicked, this, [this, id] { OnItemClicked(id); });
    }
    // The select-all boxes are added after the items and so land last in their groups.
    for (ItemGroup group :
         {ItemGroup::Device, ItemGroup::Stability, ItemGroup::Instrument, ItemGroup::Monitoring})
        connect(add(SelectAllOf(group), group), &QCheckBox::clicked, this,
                [this, group] { OnSelectAll(group); });

    auto* preview = new QPushButton(QStringLiteral("预览报表"), this);
    preview->setObjectName(QStringLiteral("5120"));
    preview->setGeometry(640, 520, 110, 30);
    auto* exportButton = new QPushButton(QStringLiteral("导出报表"), this);
    exportButton->setObjectName(QStringLiteral("5122"));
    exportButton->setGeometry(760, 520, 110, 30);
    auto* finish = new QPushButton(QStringLiteral("完 成"), this);
    finish->setObjectName(QStringLiteral("1"));
    finish->setDefault(true);
    finish->setGeometry(880, 520, 110, 30);
    connect(preview, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(finish, &QPushButton::clicked, this, [this] { OnFinish(); });

    // The cover dialog's library, by its absolute path in the program folder.
    m_dossier = std::make_unique<dll_loader>(coverLibrary);
}

// The cover object was made by the library that m_dossier holds, so it is released here, before
// that member is destroyed. Removing the folder also deletes the last previewed document; an
// exported copy is elsewhere.
CMeasureReport::~CMeasureReport()
{
    ReleaseCover();
    m_progress.reset();
    if (!m_previewFolder.empty()) {
        std::error_code ignored;
        fs::remove_all(m_previewFolder, ignored);
    }
}

QCheckBox* CMeasureReport::Box(int id) const
{
    const auto found = m_boxes.find(id);
    return found == m_boxes.end() ? nullptr : found->second;
}

int CMeasureReport::exec()
{
    if (!m_initialised)
        OnInitDialog();
    return QDialog::exec();
}

void CMeasureReport::OnInitDialog()
{
    // Done once: a second run would create the cover window again and overwrite the current ticks
    // with the saved ones.
    if (m_initialised)
        return;
    m_initialised = true;
    for (const auto& [id, box] : m_boxes)
        box->setChecked(true);
    // Both steps may fail, the library or the lookup of its function; m_cover then stays null and
    // the dialog works without a cover.
    if (!m_cover && *m_dossier)
        if (auto make = m_dossier->function<IReportBase* (*)()>("GetDlgObjInterface"))
            m_cover = make();
    QWidget* group = findChild<QWidget*>(QStringLiteral("5100"));
    if (m_cover) {
        if (QWidget* window = m_cover->Create(this)) {
            m_cover->Show(5);
            // Inside the group box, below its title.
            const QRect inside = group->geometry();
            window->setGeometry(inside.left() + 5, inside.top() + 20, inside.width() - 20,
                                inside.height() - 30);
        }
    } else {
        // Without the cover dialog the report is written with an empty cover.
        m_coverMissing = new QLabel(
            QStringLiteral("未找到封面信息组件(Dossier),\n无法填写封面信息,报表封面将为空。"), group);
        m_coverMissing->setObjectName(QStringLiteral("5100-missing"));
        m_coverMissing->setGeometry(15, 30, 410, 60);
        group->setEnabled(false);
    }
    // Comes last, as it replaces the ticks set above with the saved ones.
    LoadItemConfig();
}

void CMeasureReport::ReadControls()
{
    // FindReportItem is used without a null check: m_boxes holds only ids from the item table and
    // the select-all items, and a box added from elsewhere would break this.
    for (const auto& [id, box] : m_boxes)
        m_states[FindReportItem(id)->key] = box->isChecked() ? 1 : 0;
}

void CMeasureReport::WriteControls()
{
    // Only the value 1 ticks a box; any other stored value shows as unticked.
    for (const auto& [id, box] : m_boxes)
        box->setChecked(m_states[FindReportItem(id)->key] == 1);
}

void CMeasureReport::LoadItemConfig()
{
    m_states = LoadItemStates(ItemStatePath());
    WriteControls();
}

void CMeasureReport::SaveItemConfig()
{
    // Reads the boxes first, so what is saved is what the user sees, whatever m_states held.
    ReadControls();
    SaveItemStates(ItemStatePath(), m_states);
}

// Keeps the select-all box in step with its group: clearing one item clears it, and ticking the
// last missing one sets it again. Box and state are both updated, as no WriteControls follows.
void CMeasureReport::OnItemClicked(int id)
{
    ReadControls();
    const ReportItem* item = FindReportItem(id);
    if (!item || item->group == ItemGroup::SelectAll)
        return;
    if (QCheckBox* all = Box(SelectAllOf(item->group).id)) {
        const bool on = AllItemsChecked(m_states, item->group);
        all->setChecked(on);
        m_states[SelectAllOf(item->group).key] = on ? 1 : 0;
    }
}

void CMeasureReport::OnSelectAll(ItemGroup group)
{
    // By now the click has already toggled the box, so this reads the new state, which is then
    // copied to each item of the group.
    ReadControls();
    const int state = m_states[SelectAllOf(group).key];
    for (int k = 0; k < kReportItemCount; ++k)
        if (ReportItemTable[k].group == group)
            m_states[ReportItemTable[k].key] = state;
    WriteControls();
}

void CMeasureReport::CollectItems()
{
    ReadControls();
    for (ItemGroup group :
         {ItemGroup::Device, ItemGroup::Stability, ItemGroup::Instrument, ItemGroup::Monitoring}) {
        // A select-all tick must not stand over a group with nothing chosen. If all four items of
        // a group are 0 while its select-all is 1, the select-all becomes 0; with even one item at
        // 1 it is left alone.
        bool none = true;
        for (int k = 0; k < kReportItemCount; ++k)
            if (ReportItemTable[k].group == group && m_states[ReportItemTable[k].key] == 1)
                none = false;
        if (none)
            m_states[SelectAllOf(group).key] = 0;
    }
    // Without a cover m_coverInfo keeps what it had, and the report is still written.
    if (m_cover)
        m_cover->GetInfo(&m_coverInfo);
    WriteControls();
}

CoverTexts CMeasureReport::Cover() const
{
    const ReportCoverInfo& c = m_coverInfo;
    CoverTexts cover;
    cover.logoPath = c.logoPath;
    // The values carry no names, only their position tells them apart, so the order here must not
    // change on its own. The numeric readings are turned into text by CoverNumberText.
    cover.values = {c.labName,
                    c.labPosition,
                    c.person,
                    c.devName,
                    CoverNumberText(c.lightSensor),
                    CoverNumberText(c.temperature),
                    CoverNumberText(c.airSpeed),
                    c.testTime,
                    c.mdevName,
                    c.mdevSerialNumber,
                    c.mdevManufacturer};
    return cover;
}

// Makes the folder at first need and keeps it for the dialog's life. mkdtemp opens it to its owner
// only. On failure the name stays empty, which GenerateReport treats as an error, and the next
// call tries again.
std::string CMeasureReport::PreviewFolder()
{
    if (m_previewFolder.empty()) {
        std::error_code ignored;
        std::string pattern = (fs::temp_directory_path(ignored) / "gaugepane-report-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_previewFolder = pattern;
    }
    return m_previewFolder;
}

// Returns 1 once the document is at m_previewFile and 0 on any failure. A missing template is no
// failure: the user is warned and the report is built without one.
int CMeasureReport::GenerateReport()
{
    const std::string templatePath = ReportTemplatePath();
    std::error_code ignored;
    const bool templateMode = fs::is_regular_file(templatePath, ignored);
    // A new object for every document: one left by a failed generation never carries into the next.
    report::IReport* report = CreateReportObj(templateMode ? Wide(templatePath) : std::wstring());
    if (!templateMode)
        Tell(L"缺失部分安装文件,生成报表格式将变得异常", L"提示");
    if (!report) {
        Tell(L"缺失或异常的报表组件,创建报表失败\n请重新安装后重试!", L"提示");
        return 0;
    }
    // Destroys the report object on every way out, early returns and exceptions included. It is
    // declared outside the try, so the object still exists while the catch runs.
    struct Release {
        report::IReport* report;
        ~Release() { DestroyReportObj(report); }
    } release{report};

    try {
        // Centres the progress window on the dialog. Its 420 x 47 area has its centre at (209,
        // 23), so with the dialog centred on (600, 400) it moves to (391, 377).
        m_progress->move(geometry().center() - m_progress->rect().center());
        m_progress->show();
        m_progress->SetProgress(0);
        const ReportSources sources{m_config->Settings(), m_panel->Logic().stability, m_panel->Logic().power};
        const CoverTexts cover = Cover();
        // The report number comes from the current time, so each generation asks for its own.
        const ReportInput input{m_states, sources, cover, m_mode, ReportNumber(std::time(nullptr))};
        WriteReport(*report, templateMode, input, [this](int percent) { m_progress->SetProgress(percent); });
        m_progress->hide();
        const std::string folder = PreviewFolder();
        if (folder.empty()) {
            Tell(L"创建报表失败!", L"提示");
            return 0;
        }
        // The path is the same every time, so each new document takes the place of the one before.
        m_previewFile = folder + "/" + kPreviewName;
        // A document that was not written leaves the previous one in its place: showing or exporting that
        // would pass an earlier report off as this one.
        if (!SaveReportAs(*report, Wide(m_previewFile), L"doc"))
            return 0;
    } catch (const std::exception&) {
        // The exception may have come while the progress window was showing; it is hidden before
        // the message appears.
        m_progress->hide();
        Tell(L"创建报表失败!", L"提示");
        return 0;
    }
    return 1;
}

// Checked before anything is collected, as GenerateReport uses all three pointers unchecked.
bool CMeasureReport::Ready() const
{
    return m_config && m_panel && m_progress;
}

void CMeasureReport::OnPreview()
{
    if (DocumentsUnavailable() || !Ready())
        return;
    // Must come before GenerateReport, which reads m_states and m_coverInfo and not the controls.
    CollectItems();
    if (GenerateReport() != 1)
        return;
    ReportReview review(this, QString::fromStdString(m_previewFile));
    review.exec();
}

void CMeasureReport::OnExport()
{
    if (DocumentsUnavailable() || !Ready())
        return;
    CollectItems();
    // The target is asked for before the report is written, so cancelling costs no generation and
    // leaves the last preview as it was.
    wm::FileQuestion question;
    question.kind = wm::FileQuestionKind::SaveFile;
    question.start = L"Reports.docx";
    question.filter = L"报表文档 (*.docx)";
    question.defaultSuffix = L"docx";
    question.name = L"5122";
    const std::vector<std::wstring> chosen = wm::AskFiles(question);
    if (chosen.empty())
        return;
    if (GenerateReport() != 1) {
        Tell(L"报表保存失败!", L"保存提示");
        return;
    }
    std::string why;
    // The export copies the finished preview file, so it goes through the same generation as a
    // preview.
    if (!CopyDocument(m_previewFile, QString::fromStdWString(chosen.front()).toStdString(), why)) {
        Tell(L"报表保存失败!\n" + Wide(why), L"保存提示");
        return;
    }
    Tell(L"报表已成功保存!", L"保存提示");
}

// Clearing the pointer lets this run again harmlessly: closing the dialog releases the cover, and
// the destructor calls it once more.
void CMeasureReport::ReleaseCover()
{
    if (m_cover) {
        m_cover->Release();
        m_cover = nullptr;
    }
}

void CMeasureReport::OnFinish()
{
    ReadControls();
    // The cover's entries have to be fetched before ReleaseCover, after which there is nothing
    // left to ask.
    if (m_cover)
        m_cover->GetInfo(&m_coverInfo);
    ReleaseCover();
    SaveItemConfig();
    accept();
}

// Esc saves the ticks just as finishing does, but the cover's entries are not read back into
// m_coverInfo.
void CMeasureReport::reject()
{
    ReleaseCover();
    SaveItemConfig();
    QDialog::reject();
}

} // namespace gaugepane
