#pragma once

// The curve list beside a ride-through wave chart: one row per curve with its "显示" tick, name, colour
// cell and the interval's maximum, minimum and mean; curves gathered under group rows whose tick switches
// the group. Every change goes to the owner (IWaveCurveListOwner), which switches or recolours the trace.
//
// Threads: built and clicked on the user-interface thread. UpdateStatistics runs on the measurement
// worker: it only computes and keeps the values, and the cells are written when the list's own posted
// message arrives on the user-interface thread. The owner does not clear or fill the list while a
// measurement runs.

#include "views/kit/testview/WaveCurveList.h"

#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"
#include "compat/winmsg/WinMsg.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace compat::ui {
class COneRow;
class CRecordColorItem;
class CRecordItemCheck;
class CRecordPropertyGroup;
} // namespace compat::ui
namespace compat::winmsg {
class QtWindow;
}

namespace lvrt {

class CWaveShowControlView final : public compat::ui::ReportControl,
                                   public compat::ui::ICheckChangedNotify,
                                   public compat::ui::IColorChangedNotify {
public:
    // The list's own message: the statistics are ready to show.
    static constexpr compat::winmsg::UINT kStatisticsReady = 1139;
    enum Column : int { kShow = 0, kName = 1, kColour = 2, kMaximum = 3, kMinimum = 4, kMean = 5 };

    explicit CWaveShowControlView(QWidget* parent = nullptr);
    ~CWaveShowControlView() override;

    void SetOwner(IWaveCurveListOwner* owner) { m_owner = owner; }
    void SetMeasureSource(IGetMeasureData* source) { m_measureSource = source; }

    void ClearCurves();
    // A top-level group row; the following curves go into it.
    void BeginGroup(const QString& caption, bool withCheck, bool state);
    // A ticked-box group inside the open group (or, at top level, a group without box that is not opened).
    void AddSubGroup(const QString& caption, bool state);
    // Closes the innermost open group; the top level is never closed.
    void EndGroup();
    // colour 0: one of the curve colours at random.
    void AddCurve(int curveId, const QString& name, bool state, COLORREF colour);

    // On the measurement worker: asks the source for every curve, then posts kStatisticsReady.
    void UpdateStatistics(double t1, double t2);

    // What the rows hold (tests and the owner's checks).
    int CurveCount() const { return static_cast<int>(m_entries.size()); }
    COLORREF CurveColour(int curveId) const;
    compat::ui::COneRow* CurveRow(int curveId) const;
    const std::map<int, COLORREF>& Colours() const { return m_colours; }

    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnColorChanged(const compat::ui::ItemChangeInfo& info) override;

private:
    struct Entry {
        compat::ui::COneRow* row = nullptr;
        compat::ui::CRecordItemCheck* check = nullptr;
        compat::ui::CRecordColorItem* colour = nullptr;
        int curveId = 0;
    };
    compat::ui::CRecordPropertyGroup* NewGroup(const QString& caption, bool withCheck, bool state,
                                               compat::ui::CRecordPropertyGroup* parent);
    void ShowStatistics();

    std::vector<Entry> m_entries;
    std::vector<compat::ui::CRecordPropertyGroup*> m_groups; // the rows' own groups, by their check's row
    std::map<int, COLORREF> m_colours;
    std::deque<compat::ui::CRecordPropertyGroup*> m_groupStack{nullptr};
    compat::ui::CRecordPropertyGroup* m_currentGroup = nullptr;
    IWaveCurveListOwner* m_owner = nullptr;
    IGetMeasureData* m_measureSource = nullptr;

    std::mutex m_statisticsLock; // the worker's results, read when kStatisticsReady arrives
    std::vector<WaveStatistics> m_statistics;
    std::unique_ptr<compat::winmsg::QtWindow> m_window;
};

} // namespace lvrt
