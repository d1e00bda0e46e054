#pragma once

// The view of a grid-code test in four cells (the accuracy, over-frequency and asymmetry tests): the status
// pane and the help text in the top row, the chart and its curve list in the bottom one, the result table
// kept behind the status pane in the top-left cell. It handles what those tests do alike: the ribbon's
// test-control commands, the three commands of the top-left cell (status pane, result table, its CSV
// export) with the caption of the control group, the close question and the update rate of 1000 ms. The
// test gives its panes and judges its frames. User-interface thread only.

#include "views/gridwarden/GridTestViewBase.h"
#include "views/gridwarden/core/PromptInfoPublisher.h"
#include "views/kit/testview/WaveCurveList.h"

#include "base/catalogue/FuncItem.h"

#include <QString>

#include <optional>
#include <vector>

namespace lvrt {
class CWaveShowControlView;
}

namespace gridwarden {

class CHelpView;
class TestSplitFrame;

class PaneTestView : public CTestViewBase, public IUpdatePromptMsg, public lvrt::IWaveCurveListOwner {
public:
    // The command ids of the top-left cell.
    struct Commands {
        int status;
        int report;
        int exportTable;
    };
    struct Curve {
        int id;
        QString name;
        COLORREF colour;
    };
    // What the test shows in its cells; the view's children from then on.
    struct Panes {
        QWidget* status = nullptr;
        QWidget* wave = nullptr;
        // Null: the table is made at the first report command (MakeReport).
        QWidget* report = nullptr;
        std::vector<Curve> curves;
        const wchar_t* help = L"";
    };

    int CreatePanes() final;
    void UpdateCommand(shell::CommandUpdate* update, IToolbarCallback* host) final;
    void OnToolbarCommand(int id, const void* notify, int extra) final;
    int QueryClose(int force, int) final { return QueryCloseTest(force, m_testName); }
    void OnDeviceReady() final { SetUpdateRateForTest(); }
    void OnCurveColourChanged(int, COLORREF) final {}

    TestSplitFrame* SplitFrame() const { return m_frame; }
    CHelpView* HelpView() const { return m_help; }

protected:
    // caption: the control group's caption; testName: the requester on the device and the close question's.
    PaneTestView(const QString& objectName, const wchar_t* testName, const QString& caption, int ribbonGroup,
                 Commands commands);

    virtual Panes MakePanes() = 0;
    // The panes are in their cells: the test joins its observers.
    virtual void OnPanesMade() {}
    // The table made at the first report command when MakePanes gave none.
    virtual QWidget* MakeReport() { return nullptr; }
    virtual void ExportReport() = 0;

    enum class Power { active, apparent };
    // The active or apparent power of a channel or a wiring group in the frame taken (its extended record
    // in the block): nothing when the catalogue finds the item unusable (over range, no data, error) or the
    // frame lacks the channel's or the group's record.
    std::optional<double> ReadPower(const QwLiveFrame& frame, Power kind, bool group, int index);

    QWidget* report() const { return m_report; }

private:
    const wchar_t* const m_testName;
    const QString m_caption;
    const Commands m_commands;
    TestSplitFrame* m_frame = nullptr;
    QWidget* m_status = nullptr;
    CHelpView* m_help = nullptr;
    lvrt::CWaveShowControlView* m_curves = nullptr;
    QWidget* m_report = nullptr;
    FuncItem m_item;
};

} // namespace gridwarden
