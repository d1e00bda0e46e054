#include "tools/Harvester/ImportDialog.h"

#include "app/sdk/IDevice.h"
#include "app/sdk/IRecordSet.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/module/Module.h"
#include "compat/winmsg/WinMsg.h"
#include "tools/Pickerdeck/Exports.h"

#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

namespace harvester {

namespace winmsg = compat::winmsg;

ResultText TextForResult(int code)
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
        return {L"数据导入失败,请检查文件是否被破坏!", L"出错提示"};
    }
}

ResultText TextForResult75(int code)
{
    switch (code) {
    case tabulon::kReaderOk:
    case tabulon::kReaderNotContinuous:
    case tabulon::kReaderHeaderMismatch:
    case tabulon::kReaderNotMiniDevice:
    case tabulon::kReaderNotMiniFile:
        return TextForResult(code);
    default:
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
    auto* local = new QPushButton(QStringLiteral("从本地导入数据"), this);
    local->setObjectName(QStringLiteral("8000"));
    local->setToolTip(QStringLiteral("从本地导入数据"));
    local->setGeometry(40, 28, 130, 100);
    auto* remote = new QPushButton(QStringLiteral("从设备导入数据"), this);
    remote->setObjectName(QStringLiteral("8001"));
    remote->setToolTip(QStringLiteral("从设备导入数据"));
    remote->setGeometry(182, 28, 130, 100);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("8005"));
    m_progress->setGeometry(111, 141, 120, 22);
    m_progress->setRange(0, 0); // a marquee while the worker runs
    m_progress->hide();
    connect(local, &QPushButton::clicked, this, &ImportDialog::OnImportLocal);
    connect(remote, &QPushButton::clicked, this, &ImportDialog::OnImportDevice);
}

ImportDialog::~ImportDialog()
{
    if (m_worker.joinable())
        m_worker.join();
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
                this, [this, code]() { OnImportDone(code); }, Qt::QueuedConnection);
        });
        return;
    }
    tabulon::QwReaderRef reader(new tabulon::QW_multi_file_reader);
    *m_slot = reader;
    // The worker touches only the reader, the file list and the information; it reports by a queued call.
    m_worker = std::thread([this, reader, files = m_files, info = m_info]() {
        const int code = reader->Open(files, info);
        QMetaObject::invokeMethod(
            this, [this, code]() { OnImportDone(code); }, Qt::QueuedConnection);
    });
}

void ImportDialog::OnImportDone(int code)
{
    if (m_worker.joinable())
        m_worker.join();
    m_busy = false;
    m_progress->hide();
    const ResultText result = m_slot75 ? TextForResult75(code) : TextForResult(code);
    winmsg::MessageBox(nullptr, result.text, result.caption, winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
    accept();
}

} // namespace harvester
