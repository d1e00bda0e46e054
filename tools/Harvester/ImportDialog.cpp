#include "tools/Harvester/ImportDialog.h"

#include "app/sdk/IDevice.h"
#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"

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

std::wstring FilterForModel(const std::wstring& model)
{
    if (model == L"QW760" || model == L"QW770" || model == L"QW720" || model == L"QW730")
        return L"qwd数据文件 (*.qwd);;csv数据文件 (*.csv)";
    if (model == L"QW760mini" || model == L"QW720mini")
        return L"qwd数据文件 (*.qwd)";
    return L"数据文件 (*.mxs)";
}

ImportDialog::ImportDialog(IDevice* device, const QwInfo* info, tabulon::QwReaderRef* slot, QWidget* parent)
    : QDialog(parent), m_device(device), m_info(info), m_slot(slot)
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

void ImportDialog::OnImportLocal()
{
    if (m_busy.exchange(true))
        return; // an import is running
    winmsg::FileQuestion question;
    question.kind = winmsg::FileQuestionKind::OpenFiles;
    question.caption = L"数据导入";
    question.filter = FilterForModel(m_device ? m_device->GetModel() : std::wstring());
    question.name = L"HarvesterFiles";
    const std::vector<std::wstring> chosen = winmsg::AskFiles(question);
    if (chosen.empty()) {
        m_busy = false;
        return;
    }
    m_files.clear();
    m_slot->reset(); // the previous import's reader: only views that took it still hold it
    for (const std::wstring& path : chosen)
        m_files.push_back(Utility::wstringToString(path, Utility::lenientConversion));
    StartImport();
}

void ImportDialog::OnImportDevice()
{
    // The instrument's file browser is not part of this tool yet: the button does nothing and stays
    // usable.
}

void ImportDialog::StartImport()
{
    m_progress->show();
    if (m_worker.joinable())
        m_worker.join();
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
    const ResultText result = TextForResult(code);
    winmsg::MessageBox(nullptr, result.text, result.caption, winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
    accept();
}

} // namespace harvester
