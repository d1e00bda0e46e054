#pragma once

// The one-key configuration tool's windows: the main dialog (read the instrument's whole set-up, send a
// file's set-up to it, write its set-up to a file, open the configuration sheet), the progress window the
// long runs drive, and the sheet of the seven configuration pages. Control ids are the widgets' object
// names.

#include "tools/Settlekeeper/core/OneKeyCfgRecord.h"
#include "tools/Settlekeeper/core/Progress.h"

#include <QDialog>

#include <memory>

class IDevice;
class QLabel;
class QProgressBar;

namespace device {
class IDevController;
}
namespace devprop {
class SettingsSheet;
}

namespace settlekeeper {

// Dialog 5304: modeless, frameless, an overall and a step line, each a text, a bar and a percentage. Each
// step update repaints it and waits 30 ms, so that the texts can be read while the tool keeps the
// user-interface thread busy.
class COneKeyCfgProcessDlg final : public QDialog, public IProgress {
public:
    explicit COneKeyCfgProcessDlg(QWidget* parent);
    void Show() override;
    void Hide() override;
    void SetOverallText(const std::wstring& text) override;
    void SetOverallPercent(int percent) override;
    void SetStepText(const std::wstring& text) override;
    void SetStepPercent(int percent) override;

private:
    void Repaint();
    QLabel* m_overallText;
    QProgressBar* m_overallBar;
    QLabel* m_overallPercent;
    QLabel* m_stepText;
    QProgressBar* m_stepBar;
    QLabel* m_stepPercent;
};

// Dialog 7035.
class COneKeySetDlg final : public QDialog {
public:
    COneKeySetDlg(IDevice* device, device::IDevController* controller, QWidget* parent = nullptr);
    ~COneKeySetDlg() override;

    void OnShowConfig();
    void OnImport();
    void OnExport();

    const OneKeyCfgRecord& Record() const { return m_record; }
    devprop::SettingsSheet* Sheet() const { return m_sheet; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    bool AcquireDeviceForTool();
    int ReadConfig();
    // The sheet with its seven pages not yet made: each is made, and reads the instrument, when a run of
    // the sheet first shows it.
    void BuildSheet();

    IDevice* m_device;
    device::IDevController* m_controller;
    OneKeyCfgRecord m_record;
    devprop::SettingsSheet* m_sheet = nullptr;
    bool m_sheetRun = false;                    // the sheet's pages were shown in a run
    COneKeyCfgProcessDlg* m_progress = nullptr; // the reads', created by the first
    int m_configurationRead = 0;
};

// The sheet's captions, in page order.
extern const char* const kPageCaptions[7];

} // namespace settlekeeper
