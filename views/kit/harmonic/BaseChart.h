#pragma once

// The result views of a harmonic test and their manager. Every result view is a CBaseChart: a child
// window of the test view that reads the evaluation objects (one per enabled unit) and the frame list of
// the test, reacts to the test view's notifications and writes itself into the test report. The manager
// owns the views by id, creates them on demand through the factory its test view gives (the 3-2 and 3-12
// views assign their own classes to the ids), keeps the order in which they were shown and lays the shown
// ones out in the test view's scrolling client area.
//
// User-interface thread only; ExportTo may run on the report worker while the report dialog is modal.

#include "views/kit/harmonic/core/QueryLimits.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QScrollArea;

namespace report {
class IReport;
}

namespace overtonia {

// Result-view ids.
namespace view_id {
inline constexpr int linearMax = 200, normalisedMax = 201, average = 202, singleHarmonic = 205, pohc = 208,
                     thc = 209, table = 211, realTime = 212, repeat = 213;
}

// Notifications from the test view (UpdateData ids); data as listed.
namespace notify {
inline constexpr int limitSource = 103; // the limit table (HarmonicLimitTable*)
inline constexpr int frames = 104;      // the running test's frame list (const FrameList*)
inline constexpr int frameCount = 105;  // frames so far (int, by value)
inline constexpr int elapsed = 106;     // measuring time so far in ms without the lead-in (int, by value)
inline constexpr int settings = 107;    // the settings block (const HarmonicTestSettings*)
inline constexpr int unitFlags = 108;   // the seven unit flags (const std::array<int32_t, 7>*)
inline constexpr int readBack = 109;    // the frame list of a read-back test (const FrameList*)
inline constexpr int fileList = 110;    // the stored tests (TestFileList*)
} // namespace notify

class CBaseChart : public QWidget {
public:
    explicit CBaseChart(QWidget* parent = nullptr);
    ~CBaseChart() override;

    // The test's evaluation objects (one per enabled unit, in channel order; not owned). May be null
    // before the first analysis.
    void SetEvaluators(const Evaluators* evaluators) { m_evaluators = evaluators; }
    const Evaluators* GetEvaluators() const { return m_evaluators; }
    // The evaluation object of the enabled-unit index, or null.
    const CQueryLimits* Evaluator(int unit) const;
    bool IsShown() const { return m_shown; }
    void SetShown(bool shown) { m_shown = shown; }
    const std::array<int32_t, 7>& UnitFlags() const { return m_unitFlags; }

    // The analysed frames of the current test are available (not owned; they outlive the call's effects
    // until the next SetFrames).
    virtual int SetFrames(const FrameList* frames);
    // Writes this view's content for the enabled-unit index unit into the report.
    virtual int ExportTo(report::IReport* report, int unit);
    // A notification of the test view.
    virtual void UpdateData(int id, const void* data);
    // Whether the compare mode's export may be enabled.
    virtual bool CanExport() const { return true; }

protected:
    // Copies the unit flags of notification 108.
    void TakeUnitFlags(const void* data);
    // "单元%d" of every enabled unit, in channel order.
    std::vector<QString> UnitNames() const;

private:
    const Evaluators* m_evaluators = nullptr;
    bool m_shown = false;
    std::array<int32_t, 7> m_unitFlags{};
};

class CChartViewManager {
public:
    using Factory = std::function<std::unique_ptr<CBaseChart>(int id, QWidget* parent)>;

    // parent: the scroll area of the test view (the views become children of its widget).
    CChartViewManager(QScrollArea* parent, Factory factory);
    ~CChartViewManager();
    CChartViewManager(const CChartViewManager&) = delete;
    CChartViewManager& operator=(const CChartViewManager&) = delete;

    // A new view of the id with the stored evaluation list, as a hidden child of the parent; null for an id
    // without a class. Neither kept nor shown.
    std::unique_ptr<CBaseChart> CreateView(int id);
    void ToggleView(int id);
    void ShowView(int id);
    void HideAllViews();
    // Creates every missing one of the ids (200, 201, 202, 205, 208, 209, 211 for the 3-2 view).
    void CreateAllViews(const FrameList* frames, const Evaluators* evaluators, const std::vector<int>& ids);
    void SetDataSource(const Evaluators* evaluators);
    void SetFrames(const FrameList* frames);
    void NotifyViews(int id, const void* data);
    CBaseChart* GetView(int id) const;
    CBaseChart* GetRepeatView() const { return GetView(view_id::repeat); }
    const std::vector<CBaseChart*>& ShownViews() const { return m_shown; }
    void LayoutViews();

private:
    QScrollArea* m_parent;
    Factory m_factory;
    // The views live as children of the scroll area's widget; the manager deletes those still alive when
    // it goes, so a test view whose window went first (with its children) leaves nothing to delete twice.
    std::map<int, QPointer<CBaseChart>> m_views;
    std::vector<CBaseChart*> m_shown;
    const Evaluators* m_evaluators = nullptr;
    const FrameList* m_frames = nullptr;
    std::unique_ptr<QObject> m_watch;
    bool m_layingOut = false;
};

} // namespace overtonia
