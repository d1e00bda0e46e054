// Harvester.so: the data import tool of the numeric report view. One tool object per process; it keeps
// the reader of the last import (one reference of its own) and the analyser information the next import
// opens the files for.
//
// Built a second time with HARVESTER_QW750 as Harvester_75.so, the QW750 report view's tool: its reader
// is the series' own, the information handed by OnMessage is the host's IQwInfo, and it has no recorder
// branch.
#include "app/sdk/IDevice.h"
#include "app/sdk/IRecordSet.h"
#include "app/shell/sdk/ITools.h"
#include "tools/Harvester/ImportDialog.h"

#include <QApplication>
#include <QWidget>

namespace {

class Harvester final : public ITools {
public:
    int OnMessage(int, std::intptr_t param) override
    {
        m_info = reinterpret_cast<const Info*>(param);
        return 1;
    }
    MessageHook GetMessageHook() override { return nullptr; }
    std::wstring GetVersion() override { return L"0.0.0.123"; }
    int Init() override
    {
        m_reader.reset();
        return 1;
    }
    int Exit() override { return 1; }
    int GetToolInfo(ToolInfo* info) override
    {
        if (!info)
            return 0;
        info->caption = L"加载数据";
        info->tooltip = L"加载数据";
        info->families = 1;
        return 1;
    }
    // The reader is borrowed: a caller that keeps it takes a reference of its own at once.
    unsigned long OnNotify(const shell::Notification*, IDevice* device) override
    {
        if (!device)
            return 0;
#ifdef HARVESTER_QW750
        harvester::ImportDialog dialog(device, m_info, &m_reader, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        return reinterpret_cast<unsigned long>(m_reader.get());
#else
        const bool recorder = device->GetModel() == L"MXR900";
        harvester::ImportDialog dialog(device, m_info, &m_reader, QApplication::activeWindow(),
                                       recorder ? &m_recordSet : nullptr);
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        // A recorder's recording is handed as its record set (still held here until the next import).
        if (recorder)
            return reinterpret_cast<unsigned long>(m_recordSet);
        return reinterpret_cast<unsigned long>(m_reader.get());
#endif
    }
    void OnUpdateCmdUI(shell::CommandUpdate* update) override
    {
        if (update)
            update->Enable(true);
    }

    ~Harvester() = default;

private:
#ifdef HARVESTER_QW750
    using Info = IQwInfo;
    tabulon::Qw75ReaderRef m_reader;
#else
    using Info = QwInfo;
    tabulon::QwReaderRef m_reader;
    IRecordSet* m_recordSet = nullptr;
#endif
    const Info* m_info = nullptr;
};

} // namespace

extern "C" ORVIX_EXPORT ITools* GetInterface()
{
    static Harvester tool;
    return &tool;
}
