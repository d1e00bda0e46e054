#include "tools/Harvester/ImportDialog.h"

#include "app/sdk/IDevice.h"
#include "app/sdk/IRecordSet.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/module/Module.h"
#include "compat/winmsg/WinMsg.h"
#include "tools/Pickerdeck/Exports.h"

#include <QMetaObject>
#include <QPainter>
#include <QProgressBar>

#include <algorithm>

namespace harvester {

namespace winmsg = compat::winmsg;

QImage SkinPicture(const QString& name)
{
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
    setAttribute(Qt::WA_Hover);
}

int SkinButton::State() const
{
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
    if (!m_backdrop.isNull() && parentWidget())
        painter.drawImage(QRect(-pos(), parentWidget()->size()), m_backdrop);
    const int state = State();
    const QImage& veil = state == 1 ? m_pressed : m_hover;
    if (state != 0 && !veil.isNull())
        painter.drawImage(client, veil);
    const QPoint centre = client.center();
    painter.drawImage(QRect(centre.x() - 25, centre.y() - 25, 50, 43), m_icon);
    // The caption's size follows the button's width: one character in (length + 2) of it.
    const double perPoint = logicalDpiY() / 72.0;
    const int points = static_cast<int>(client.width() / (perPoint * (text().size() + 2)));
    QFont font(QStringLiteral("微软雅黑"));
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
    if (model == L"QW760" || model == L"QW770" || model == L"QW720" || model == L"QW730")
        return L"qwd数据文件 (*.qwd);;csv数据文件 (*.csv)";
    if (model == L"QW760mini" || model == L"QW720mini")
        return L"qwd数据文件 (*.qwd)";
    return L"数据文件 (*.mxs)";
}

ImportDialog::ImportDialog(IDevice* device, const QwInfo* info, tabulon::QwReaderRef* slot, QWidget* parent,
                           IRecordSet** recordSlot)
    : QDialog(parent), m_device(device), m_info(info), m_slot(slot), m_recordSlot(recordSlot)
{
    Build();
}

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

ImportDialog::~ImportDialog()
{
    if (m_worker.joinable())
        m_worker.join();
}

void ImportDialog::paintEvent(QPaintEvent*)
{
    if (m_background.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_background);
}

void ImportDialog::reject()
{
    // The reader in the slot is still being filled: the dialog ends when its result has been shown.
    if (m_busy)
        return;
    QDialog::reject();
}

void ImportDialog::OnImportLocal()
{
    if (m_busy.exchange(true))
        return; // an import is running
    winmsg::FileQuestion question;
    question.kind = winmsg::FileQuestionKind::OpenFiles;
    question.caption = L"数据导入";
    const std::wstring model = m_device ? m_device->GetModel() : std::wstring();
    question.filter = m_slot75 ? FilterForModel75(model) : FilterForModel(model);
    question.name = L"HarvesterFiles";
    const std::vector<std::wstring> chosen = winmsg::AskFiles(question);
    if (chosen.empty()) {
        m_busy = false;
        return;
    }
    m_files.clear();
    // The previous import's reader: only views that took it still hold it.
    if (m_slot75)
        m_slot75->reset();
    else
        m_slot->reset();
    for (const std::wstring& path : chosen)
        m_files.push_back(Utility::wstringToString(path, Utility::lenientConversion));
    StartImport();
}

void ImportDialog::OnImportDevice()
{
    if (!m_device || m_busy.exchange(true))
        return;
    if (m_slot75) {
        OnImportDevice75();
        return;
    }
    const std::wstring model = m_device->GetModel();
    const bool analyser = model == L"QW760" || model == L"QW770" || model == L"QW720" || model == L"QW730";
    const bool mini = model == L"QW760mini" || model == L"QW720mini";
    const bool recorder = model == L"MXR900";
    compat::ModuleHandle library =
        (analyser || mini || recorder) ? compat::LoadModule("misc/Pickerdeck.dll") : nullptr;
    auto openData = compat::GetModuleFunction<OpenDataBrowserFn>(library, "OpenDataBrowser");
    auto openRecorder = compat::GetModuleFunction<OpenMXRDataBrowserFn>(library, "OpenMXRDataBrowser");
    bool started = false;
    if ((analyser || mini) && openData) {
        const std::vector<std::string>* files = openData(m_device->GetIpAddress());
        bool refused = false;
        if (mini && files)
            for (const std::string& file : *files)
                refused = refused || file.find(".csv") != std::string::npos;
        if (refused) {
            winmsg::MessageBox(nullptr, L"QWmini系列设备不支持csv格式文件，请重新选择文件！", L"提示",
                               winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        } else if (files && !files->empty()) {
            m_slot->reset();
            m_files = *files;
            started = true;
            StartImport();
        }
    } else if (recorder && openRecorder) {
        bool whole = false;
        const std::wstring* path = openRecorder(m_device->GetIpAddress(), &whole);
        if (path && !path->empty()) {
            // The browser hands the recording's folder once it has arrived whole.
            std::wstring file = *path;
            if (whole && IsFolderExist(Utility::wstringToString(file, Utility::lenientConversion)))
                file += L"/MXR900.mxs";
            started = true;
            StartRecordImport(file);
        }
    }
    if (library)
        compat::FreeModule(library);
    if (!started)
        m_busy = false;
}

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
    bool started = false;
    if (openData) {
        const std::vector<std::string>* files = openData(m_device->GetIpAddress());
        bool csv = false;
        if (files)
            for (const std::string& file : *files)
                csv = csv || file.find(".csv") != std::string::npos;
        if (csv) {
            winmsg::MessageBox(nullptr, L"Orvix暂不支持QW750系列设备的csv格式文件，请重新选择文件！", L"提示",
                               winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        } else if (files && !files->empty()) {
            m_slot75->reset();
            m_files = *files;
            started = true;
            StartImport();
        }
    }
    if (library)
        compat::FreeModule(library);
    if (!started)
        m_busy = false;
}

void ImportDialog::StartRecordImport(const std::wstring& path)
{
    m_progress->show();
    if (m_worker.joinable())
        m_worker.join();
    if (m_recordSlot && *m_recordSlot) {
        (*m_recordSlot)->Release();
        *m_recordSlot = nullptr;
    }
    m_worker = std::thread([this, path]() {
        IRecordSet* set = nullptr;
        int code = m_device->OpenRecordFile(path.c_str(), &set);
        if (code == 0 && !m_recordSlot && set) {
            set->Release(); // nobody takes it
            set = nullptr;
        }
        QMetaObject::invokeMethod(
            this,
            [this, code, set]() {
                if (m_recordSlot)
                    *m_recordSlot = set;
                OnImportDone(code == 0 ? tabulon::kReaderOk : code);
            },
            Qt::QueuedConnection);
    });
}

void ImportDialog::StartImport()
{
    m_progress->show();
    if (m_worker.joinable())
        m_worker.join();
    if (m_slot75) {
        tabulon::Qw75ReaderRef reader(new tabulon::QW75_multi_file_reader);
        *m_slot75 = reader;
        m_worker = std::thread([this, reader, files = m_files, info = m_info75]() {
            const int code = reader->Open(info, files);
            QMetaObject::invokeMethod(
                this, [this, code, failure = reader->Failure()]() { OnImportDone(code, failure); },
                Qt::QueuedConnection);
        });
        return;
    }
    tabulon::QwReaderRef reader(new tabulon::QW_multi_file_reader);
    *m_slot = reader;
    // The worker touches only the reader, the file list and the information; it reports by a queued call.
    m_worker = std::thread([this, reader, files = m_files, info = m_info]() {
        const int code = reader->Open(files, info);
        QMetaObject::invokeMethod(
            this, [this, code, failure = reader->Failure()]() { OnImportDone(code, failure); },
            Qt::QueuedConnection);
    });
}

void ImportDialog::OnImportDone(int code, const std::string& failure)
{
    if (m_worker.joinable())
        m_worker.join();
    m_busy = false;
    m_progress->hide();
    const ResultText result = m_slot75 ? TextForResult75(code, failure) : TextForResult(code, failure);
    winmsg::MessageBox(nullptr, result.text, result.caption, winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
    accept();
}

} // namespace harvester
