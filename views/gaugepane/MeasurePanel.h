#pragma once

// The measurement panel of the standby-power view (form 5303): method and status texts, the two progress
// bars with their times, the stability table (5161), the power table (5162) and the event log (5159). It
// shows what its MeasureLogic judged; the view writes the records and drives the phases. User-interface
// thread only.

#include "views/gaugepane/core/MeasureLogic.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTableView;

namespace gaugepane {

class CellModel;

class MeasurePanel final : public QWidget {
public:
    MeasurePanel(QWidget* parent, const MeasureSettings& settings, std::function<void()> stabilityComplete,
                 std::function<void()> powerComplete);
    ~MeasurePanel() override;

    MeasureLogic& Logic() { return m_logic; }
    void LoadConfiguration();
    void ResetTest();
    int StartMeasureMethod() { return m_logic.StartMeasureMethod(); }
    void OnStabilityData();
    void OnPowerData();
    int StopStabilityTest();
    int FinishPowerTest();
    // Shows what the logic holds.
    void Refresh();

private:
    const MeasureSettings& m_settings;
    MeasureLogic m_logic;
    QLabel* m_method = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_stabilityBar = nullptr;
    QProgressBar* m_powerBar = nullptr;
    QLabel* m_stabilityElapsed = nullptr;
    QLabel* m_stabilityTotal = nullptr;
    QLabel* m_powerElapsed = nullptr;
    QLabel* m_powerTotal = nullptr;
    QTableView* m_stabilityTable = nullptr;
    QTableView* m_powerTable = nullptr;
    std::unique_ptr<CellModel> m_stabilityModel;
    std::unique_ptr<CellModel> m_powerModel;
    QPlainTextEdit* m_log = nullptr;
};

} // namespace gaugepane
