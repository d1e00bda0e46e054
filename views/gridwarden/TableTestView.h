#pragma once

// The over-frequency and asymmetry tests alike, over the four-cell view: a status pane hosting the status
// dialog, which edits a copy of the test's settings and hands it back to the view's record; a trace chart;
// the result table (a report control) waiting behind the status pane and exported as CSV; the data process
// the dialog and the view observe. A start connects for the test, checks the test's sources, starts the
// device's view when the device has a controller, empties the table and the chart and starts the process.
// User-interface thread only.

#include "views/gridwarden/PaneTestView.h"
#include "views/gridwarden/core/GeneralData.h"
#include "views/gridwarden/panes/ReportCells.h"
#include "views/kit/test/TestStandard.h"

#include "app/sdk/IDevice.h"

#include <type_traits>
#include <utility>
#include <vector>

namespace gridwarden {

template <class StatusPane, class Wave, class Report, class SettingsT, class Process>
class TableTestView : public PaneTestView {
public:
    using Dialog = std::remove_pointer_t<decltype(std::declval<const StatusPane&>().dialog())>;

    ~TableTestView() override
    {
        m_process.RemoveObserver(StatusDialog());
        m_process.RemoveObserver(this);
    }

    // The test's settings, this view's own: what the status dialog handed back last.
    testkit::SettingsRecord<SettingsT>& Settings() { return m_settings; }

    Dialog* StatusDialog() const { return m_statusPane ? m_statusPane->dialog() : nullptr; }
    Wave* WaveView() const { return m_wave; }
    Report* ReportView() const { return m_report; }
    Process& dataProcess() { return m_process; }

protected:
    TableTestView(const QString& objectName, const wchar_t* testName, const QString& caption, int ribbonGroup,
                  Commands commands, std::vector<Curve> curves, const wchar_t* help)
        : PaneTestView(objectName, testName, caption, ribbonGroup, commands), m_testName(testName),
          m_curves(std::move(curves)), m_help(help)
    {
    }

    // Whether the sources the settings name exist (CheckTestSource tells the user which does not).
    virtual bool SourcesPresent(const SettingsT& settings) = 0;
    // The data process begins a new run.
    virtual void StartProcess() = 0;

    Wave* m_wave = nullptr;
    Report* m_report = nullptr;
    testkit::SettingsRecord<SettingsT> m_settings;
    Process m_process;
    GeneralData m_data;

private:
    Panes MakePanes() final
    {
        m_statusPane = new StatusPane;
        m_wave = new Wave;
        m_report = new Report;
        return {m_statusPane, m_wave, m_report, m_curves, m_help};
    }

    void OnPanesMade() final
    {
        Dialog* dialog = StatusDialog();
        dialog->BindSettings(m_settings);
        m_process.AddObserver(dialog);
        m_process.AddObserver(this);
        TestStatusChangedPublisher::AddObserver(dialog);
    }

    void ExportReport() final { ExportReportCsv(*m_report, GetHwnd()); }

    bool CheckSources() final { return SourcesPresent(m_settings.Get()); }

    bool StartTest() final
    {
        // Without a controller the test runs on the device's reading as it is.
        if (!OpenRun(m_testName, 0, true))
            return false;
        if (m_report)
            ClearReportCells(*m_report);
        m_wave->ClearData();
        StartProcess();
        SetTestState(1);
        return true;
    }

    const wchar_t* const m_testName;
    const std::vector<Curve> m_curves;
    const wchar_t* const m_help;
    StatusPane* m_statusPane = nullptr;
};

} // namespace gridwarden
