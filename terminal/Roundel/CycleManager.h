#pragma once

// The display object of the cycle display (the module's IQwSubDisplay): it keeps the settings through
// its controller, turns the one update of mode 134 that a measurement delivers into per-element,
// per-group and motor cycle buffers, answers the host's event channel and lets the main dialog draw them.
//
// Threads: OnData runs on the device's acquisition thread. It only copies the update (while a measurement
// runs and no copy is on its way) and posts the copy to the window's thread, which fills the buffers,
// stops the elapsed clock, reloads the trends and redraws; the acquisition thread never waits for the
// window. The state word is read and written whole (atomically) on both threads. Everything else runs on
// the user-interface thread.

#include "base/records/QwInfo.h"
#include "terminal/Roundel/CycSettings.h"
#include "terminal/Roundel/CycleBuffers.h"
#include "terminal/Roundel/DlgCycle.h"
#include "terminal/TerminalDisplay.h"

#include <QPointer>

#include <atomic>
#include <memory>
#include <vector>

class CCycControl;
class ILog;

class CCycleManager final : public IQwSubDisplay {
public:
    CCycleManager(const DisplayHostTable* host, const QwInfo* record, ILog* log = nullptr);
    ~CCycleManager() override;

    int Show(const QwInfo* record) override;
    int OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended) override;
    int Hide() override;
    int OnKey(int key) override;
    void OnChange(int code, const void* data) override;
    int OnEvent(int source, int code, void* data, std::uint32_t* size) override;
    int SetRecord(const QwInfo* record) override;
    void Release() override { delete this; }

    // The take of one update (window thread); 0.
    int AnalysisData(const CycUpdate& update);
    void EmptyBuffers();
    bool ElementPresent(int index) const;

    int ElementCount() const { return m_elements; }
    int GroupCount() const { return m_groups; }
    const std::vector<CycElementBuffer>& Elements() const { return m_elementBuffers; }
    const std::vector<CycGroupBuffer>& Groups() const { return m_groupBuffers; }
    const CycMotorBuffer& Motor() const { return m_motor; }
    CCycControl& Control() { return *m_control; }
    CDlgCycle* Dialog() const { return m_dialog.data(); }
    bool Shown() const { return m_shown; }
    // A value of one cycle of a buffer, or false when the buffer holds no valid data for it (window
    // thread; channels and cycles are checked against the buffers).
    bool CellValue(std::int32_t function, std::int32_t channel, int cycle, double& value,
                   int* over = nullptr) const;

private:
    int trendValues(double* out);

    DisplayHostEntries m_host;
    ILog* m_log;
    int m_elements = 0;
    int m_groups = 0;
    std::unique_ptr<CCycControl> m_control;
    QPointer<CDlgCycle> m_dialog; // owned: a child of the host's window once shown
    std::vector<CycElementBuffer> m_elementBuffers;
    std::vector<CycGroupBuffer> m_groupBuffers;
    CycMotorBuffer m_motor;
    cycle::CycTrendWindow m_trendWindow;
    int m_trendCount = 0;
    bool m_shown = false;
    std::atomic<bool> m_copyPending{false};
};
