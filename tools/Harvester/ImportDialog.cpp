/*
 * Turns a click on one of the two skinned buttons into an import on a worker that ends in a
 * message box. Either route yields a list of paths, or one path for a recorder, which StartImport
 * or StartRecordImport wraps in a work function for RunImport; OnImportDone then shows the result
 * text and accepts the dialog. Whether m_slot75 is set picks the build's branch throughout. m_busy
 * goes up before a file question or browser opens and comes down when nothing was started or in
 * OnImportDone, so a second click meanwhile starts nothing.
 */
#include "tools/Harvester/ImportDialog.h"

#include "app/sdk/IDevice.h"
#include "app/sdk/IRecordSet.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/module/Module.h"
#include "compat/winmsg/WinMsg.h"
#include "tools/Pickerdeck/Exports.h"
#include "views/kit/progress/ProgressRun.h"

#include <QPainter>
#include <QProgressBar>

#include <algorithm>

namespace harvester {

namespace winmsg = compat::winmsg;

QImage SkinPicture(const QString& name)
{
    // The name is appended as plain text, so the folder has to end with its slash.
    const QString path =
        QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin/misc/")) + name;
    QImage image;
    if (!image.load(path))
        return QImage();
    return image;
}

SkinButton::SkinButton(const QString& caption, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(SkinPicture(icon)),
      m_backdrop(SkinPicture(QStringLiteral("background.png"))),
      m_pressed(SkinPicture(QStringLiteral("click.png"))), m_hover(SkinPicture(QStringLiteral("pass.png")))
{
    setText(caption);
    setToolTip(caption);
    setCursor(Qt::PointingHandCursor);
    // WA_Hover has Qt repaint the button when the mouse enters or leaves, so the hover veil
    // follows the pointer.
    setAttribute(Qt::WA_Hover);
}

int SkinButton::State() const
{
    // Pressed is tested first, since a button held down is normally under the mouse too.
    if (isDown())
        return 1;
    return underMouse() ? 2 : 0;
}

void SkinButton::paintEvent(QPaintEvent*)
{
    if (m_icon.isNull())
        return;
    QPainter painter(this);
    const QRect client = rect();
    // The target is the whole dialog's area seen from the button: at (40, 28) in the 352 x 172
    // dialog it starts at (-40, -28), and clipping leaves just the part behind the button.
    if (!m_backdrop.isNull() && parentWidget())
        painter.drawImage(QRect(-pos(), parentWidget()->size()), m_backdrop);
    const int state = State();
    const QImage& veil = state == 1 ? m_pressed : m_hover;
    // In state 0 veil still points at the hover picture, so the state has to be tested here as
    // well.
    if (state != 0 && !veil.isNull())
        painter.drawImage(client, veil);
    const QPoint centre = client.center();
    // For a 130 x 100 button the centre is (64, 49), so the icon covers x 39 to 88 and y 24 to 66.
    // Being 43 high but starting 25 above the centre, it sits a little high and leaves room for
    // the caption.
    painter.drawImage(QRect(centre.x() - 25, centre.y() - 25, 50, 43), m_icon);
    // The caption's size follows the button's width: one character in (length + 2) of it.
    const double perPoint = logicalDpiY() / 72.0;
    // At 96 dpi a 130 wide button with 7 characters gives 130 / (1.333 * 9) = 10 points, hence 13
    // pixel characters in a band 20 high. The + 2 also keeps the divisor above zero for an empty
    // caption.
    const int points = static_cast<int>(client.width() / (perPoint * (text().size() + 2)));
    QFont font(QStringLiteral("微软雅黑"));
    // A very narrow button gives 0 points, and QFont does not accept a pixel size below 1.
    font.setPixelSize(std::max(1, static_cast<int>(points * perPoint)));
    painter.setFont(font);
    const int band = static_cast<int>(points * perPoint * 1.5);
    painter.drawText(QRect(0, client.bottom() - band - 5, client.width(), band), Qt::AlignCenter, text());
}

ResultText TextForResult(int code, const std::string& failure)
{
    switch (code) {
    case tabulon::kReaderOk:
        return {L"数据导入成功!", L"完成"};
    case tabulon::kReaderNotContinuous:
        return {L"数据文件不连续!", L"出错提示"};
    case tabulon::kReaderHeaderMismatch:
        return {L"通道数据或者文件头不一致!\r\n数据文件可能来自不同设备或配置", L"出错提示"};
    case tabulon::kReaderNotMiniDevice:
        return {L"数据文件不是来自QW系列终端!", L"出错提示"};
    case tabulon::kReaderNotMiniFile:
        return {L"数据文件不是来自QW mini系列终端!", L"出错提示"};
    // kReaderCannotOpen, the code an ImportEnd starts with, has no case of its own and is answered
    // here.
    default:
        if (!failure.empty())
            return {L"数据导入失败!\r\n" + UTF8ToUnicode(failure.c_str()), L"出错提示"};
        return {L"数据导入失败,请检查文件是否被破坏!", L"出错提示"};
    }
}

ResultText TextForResult75(int code, const std::string& failure)
{
    switch (code) {
    case tabulon::kReaderOk:
    case tabulon::kReaderNotContinuous:
    case tabulon::kReaderHeaderMismatch:
    case tabulon::kReaderNotMiniDevice:
    case tabulon::kReaderNotMiniFile:
        // The failure text is not passed on because TextForResult uses it only for codes outside
        // these five.
        return TextForResult(code);
    default:
        if (!failure.empty())
            return {L"数据导入失败!\r\n" + UTF8ToUnicode(failure.c_str()), L"出错提示"};
        return {L"数据导入失败!", L"出错提示"};
    }
}

std::wstring FilterForModel75(const std::wstring& model)
{
    return model == L"QW750" ? L"qwd数据文件 (*.qwd)" : std::wstring();
}

std::wstring FilterForModel(const std::wstring& model)
{
    // OnImportDevice compares against the same model names for its analyser and mini branches, so
    // a model added here usually has to be added there too.
    if (model == L"QW760" || model == L"QW770" || model == L"QW720" || model == L"QW730")
        return L"qwd数据文件 (*.qwd);;csv数据文件 (*.csv)";
    if (model == L"QW760mini" || model == L"QW720mini")
        return L"qwd数据文件 (*.qwd)";
    // Reached by the MXR900 and by every model not named above, including the empty name
    // OnImportLocal passes when there is no device.
    return L"数据文件 (*.mxs)";
}

// slot must not be null, as ResetReader and StartImport write through it, and it has to outlive
// the dialog. recordSlot may be null; a recording is then opened and released again. m_slot75
// stays null, which selects this build's branches.
ImportDialog::ImportDialog(IDevice* device, const QwInfo* info, tabulon::QwReaderRef* slot, QWidget* parent,
                           IRecordSet** recordSlot)
    : QDialog(parent), m_device(device), m_info(info), m_slot(slot), m_recordSlot(recordSlot)
{
    Build();
}

// A non-null slot is what selects the QW750 branches; m_slot and m_info stay null and are not used
// on them.
ImportDialog::ImportDialog(IDevice* device, const IQwInfo* info, tabulon::Qw75ReaderRef* slot,
                           QWidget* parent)
    : QDialog(parent), m_device(device), m_info(nullptr), m_info75(info), m_slot75(slot)
{
    Build();
}

void ImportDialog::Build()
{
    setObjectName(QStringLiteral("HarvesterDlg"));
    setWindowTitle(QStringLiteral("数据导入"));
    setFixedSize(352, 172);
    m_background = SkinPicture(QStringLiteral("background.png"));
    auto* local = new SkinButton(QStringLiteral("从本地导入数据"), QStringLiteral("local.png"), this);
    local->setObjectName(QStringLiteral("8000"));
    local->setGeometry(40, 28, 130, 100);
    auto* remote = new SkinButton(QStringLiteral("从设备导入数据"), QStringLiteral("device.png"), this);
    remote->setObjectName(QStringLiteral("8001"));
    remote->setGeometry(182, 28, 130, 100);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("8005"));
    m_progress->setGeometry(111, 141, 120, 22);
    m_progress->setRange(0, 0); // a marquee while the worker runs
    m_progress->hide();
    connect(local, &QAbstractButton::clicked, this, &ImportDialog::OnImportLocal);
    connect(remote, &QAbstractButton::clicked, this, &ImportDialog::OnImportDevice);
}

// The run's destructor joins a worker still going before the slots it fills go.
ImportDialog::~ImportDialog() = default;

void ImportDialog::paintEvent(QPaintEvent*)
{
    if (m_background.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_background);
}

// Escape and the window's close box both end up here, because QDialog turns a close event into
// reject().
void ImportDialog::reject()
{
    // The reader in the slot is still being filled: the dialog ends when its result has been shown.
    if (m_busy)
        return;
    QDialog::reject();
}

void ImportDialog::ResetReader()
{
    // The previous import's reader: only views that took it still hold it.
    if (m_slot75)
        m_slot75->reset();
    else
        m_slot->reset();
}

void ImportDialog::OnImportLocal()
{
    if (m_busy)
        return; // an import is running
    // Raised before the question opens, so that reject() is refused while the user is still
    // choosing.
    m_busy = true;
    winmsg::FileQuestion question;
    question.kind = winmsg::FileQuestionKind::OpenFiles;
    question.caption = L"数据导入";
    const std::wstring model = m_device ? m_device->GetModel() : std::wstring();
    question.filter = m_slot75 ? FilterForModel75(model) : FilterForModel(model);
    question.name = L"HarvesterFiles";
    const std::vector<std::wstring> chosen = winmsg::AskFiles(question);
    // A cancelled question leaves the file list and the last import's reader as they were, since
    // both are replaced only below.
    if (chosen.empty()) {
        m_busy = false;
        return;
    }
    m_files.clear();
    ResetReader();
    for (const std::wstring& path : chosen)
        m_files.push_back(Utility::wstringToString(path, Utility::lenientConversion));
    StartImport();
}

bool ImportDialog::ImportFromBrowser(const std::vector<std::string>* files, const wchar_t* csvRefusal)
{
    if (!files)
        return false;
    const bool csv = std::any_of(files->begin(), files->end(), [](const std::string& file) {
        return file.find(".csv") != std::string::npos;
    });
    // Without a refusal text a csv file passes, as it does for the four analyser models.
    if (csvRefusal && csv) {
        winmsg::MessageBox(nullptr, csvRefusal, L"提示", winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        return false;
    }
    if (files->empty())
        return false;
    ResetReader();
    // Copied here because the list is reached through the browser library's pointer, and the
    // caller frees that library as soon as this returns.
    m_files = *files;
    StartImport();
    return true;
}

void ImportDialog::OnImportDevice()
{
    if (!m_device || m_busy)
        return;
    m_busy = true;
    if (m_slot75) {
        OnImportDevice75();
        return;
    }
    const std::wstring model = m_device->GetModel();
    const bool analyser = model == L"QW760" || model == L"QW770" || model == L"QW720" || model == L"QW730";
    const bool mini = model == L"QW760mini" || model == L"QW720mini";
    const bool recorder = model == L"MXR900";
    // For a model of none of the three kinds nothing is loaded and neither branch below is
    // entered, so the click only raises and drops m_busy.
    compat::ModuleHandle library =
        (analyser || mini || recorder) ? compat::LoadModule("misc/Pickerdeck.dll") : nullptr;
    auto openData = compat::GetModuleFunction<OpenDataBrowserFn>(library, "OpenDataBrowser");
    auto openRecorder = compat::GetModuleFunction<OpenMXRDataBrowserFn>(library, "OpenMXRDataBrowser");
    bool started = false;
    if ((analyser || mini) && openData) {
        started = ImportFromBrowser(openData(m_device->GetIpAddress()),
                                    mini ? L"QWmini系列设备不支持csv格式文件，请重新选择文件！" : nullptr);
    } else if (recorder && openRecorder) {
        bool whole = false;
        const std::wstring* path = openRecorder(m_device->GetIpAddress(), &whole);
        if (path && !path->empty()) {
            // The browser hands the recording's folder once it has arrived whole.
            std::wstring file = *path;
            // A folder such as "rec" becomes "rec/MXR900.mxs". Otherwise the path goes to the
            // device as it came, and the code of OpenRecordFile decides what the user is told.
            if (whole && IsFolderExist(Utility::wstringToString(file, Utility::lenientConversion)))
                file += L"/MXR900.mxs";
            started = true;
            StartRecordImport(file);
        }
    }
    // A worker may already be running here, but its work function holds its own copies of the
    // paths and needs nothing from the library.
    if (library)
        compat::FreeModule(library);
    // After a start the flag stays up; OnImportDone lowers it.
    if (!started)
        m_busy = false;
}

// Expects OnImportDevice to have checked m_device and raised m_busy.
void ImportDialog::OnImportDevice75()
{
    if (m_device->GetModel() != L"QW750") {
        // No browser for other models: the files of the last import (none at first) are read again.
        m_slot75->reset();
        StartImport();
        return;
    }
    compat::ModuleHandle library = compat::LoadModule("misc/Pickerdeck.dll");
    auto openData = compat::GetModuleFunction<OpenDataBrowserFn>(library, "OpenDataBrowser");
    const bool started =
        openData && ImportFromBrowser(openData(m_device->GetIpAddress()),
                                      L"Orvix暂不支持QW750系列设备的csv格式文件，请重新选择文件！");
    if (library)
        compat::FreeModule(library);
    if (!started)
        m_busy = false;
}

void ImportDialog::RunImport(std::function<ImportEnd()> work)
{
    m_progress->show();
    // The last run's worker has handed its end back; it is joined before this one starts.
    m_run.reset();
    m_run = std::make_unique<views::ProgressRun>(static_cast<QDialog&>(*this));
    // Shared by both functions below: the worker fills it, and the dialog's side reads it once the
    // worker is through.
    auto end = std::make_shared<ImportEnd>();
    m_run->Begin(
        [work = std::move(work), end](const views::ProgressWorker&) {
            *end = work();
            // True even when the import failed, because the reader's code travels in end; only a
            // run that itself breaks off arrives as Failed.
            return true;
        },
        [this, end](const views::ProgressOutcome& outcome) {
            if (outcome.end == views::ProgressEnd::Failed)
                end->failure = outcome.error; // the code stays a failure's
            OnImportDone(*end);
        });
}

void ImportDialog::StartRecordImport(const std::wstring& path)
{
    // The slot's one reference to the previous recording is given up before the next is opened, so
    // the slot stays empty until OnImportDone fills it.
    if (m_recordSlot && *m_recordSlot) {
        (*m_recordSlot)->Release();
        *m_recordSlot = nullptr;
    }
    // Captures values and not the dialog, so the worker touches no member while the user interface
    // goes on.
    RunImport([device = m_device, keep = m_recordSlot != nullptr, path]() {
        ImportEnd end;
        end.recording = true;
        const int code = device->OpenRecordFile(path.c_str(), &end.set);
        if (code == 0 && !keep && end.set) {
            end.set->Release(); // nobody takes it
            end.set = nullptr;
        }
        // The device's success code 0 is translated to the reader's; other codes pass unchanged to
        // the text lookup.
        end.code = code == 0 ? tabulon::kReaderOk : code;
        return end;
    });
}

void ImportDialog::StartImport()
{
    // The worker touches only the reader, the file list and the information.
    if (m_slot75) {
        // A new reader for each import leaves a view that kept the previous one undisturbed. The
        // work function holds a reference of its own beside the slot's, while info is a bare
        // pointer that must stay valid until the run ends.
        tabulon::Qw75ReaderRef reader(new tabulon::QW75_multi_file_reader);
        *m_slot75 = reader;
        RunImport([reader, files = m_files, info = m_info75]() {
            ImportEnd end;
            end.code = reader->Open(info, files);
            end.failure = reader->Failure();
            return end;
        });
        return;
    }
    tabulon::QwReaderRef reader(new tabulon::QW_multi_file_reader);
    *m_slot = reader;
    RunImport([reader, files = m_files, info = m_info]() {
        ImportEnd end;
        end.code = reader->Open(files, info);
        end.failure = reader->Failure();
        return end;
    });
}

void ImportDialog::OnImportDone(const ImportEnd& end)
{
    // The set's reference passes to the slot without a further count; the next StartRecordImport
    // releases it. A failed open that gave no set leaves the slot null.
    if (end.recording && m_recordSlot)
        *m_recordSlot = end.set;
    m_busy = false;
    m_progress->hide();
    const ResultText result =
        m_slot75 ? TextForResult75(end.code, end.failure) : TextForResult(end.code, end.failure);
    winmsg::MessageBox(nullptr, result.text, result.caption, winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
    accept();
}

} // namespace harvester
