#pragma once

// The QW750 report's offline trend: the numeric report view's trend model (screens, series chain,
// properties, captions, cursor labels, the run behind the progress dialog) over a QW750 recording, with
// four data kinds where that one has two (normal, IEC harmonic, cycle and flicker; an FFT recording has no
// trend), the QW750 item tables, element choices with motors, and its own 2,280-byte settings file. It is
// also the model the QW750 trend item list edits through. Only the user-interface thread calls it; the
// run's worker hands its points over in batches.

#include "views/kit/report/TrendDisplay.h"
#include "views/kit/report/core/Qw75Reader.h"
#include "views/Tabulon_Qw75/Qw75Trend.h"
#include "views/Tabulon_Qw75/Qw75TrendSettings.h"

namespace tabulon75 {

class CQw75Driftline final : public tabulon::CPMDriftline, public IQw75TrendModel {
public:
    explicit CQw75Driftline(std::string settingsPath = Qw75TrendSettingsPath());
    ~CQw75Driftline() override;

    void BindQw75Source(tabulon::QW75_multi_file_reader* reader);
    int GetTrendDataKind() const override { return m_kind; }
    // The whole record of the settings file as it stands.
    Qw75TrendSettings Qw75Settings() const;
    const std::string& Qw75SettingsPath() const { return m_qw75Path; }

    // IQw75TrendModel
    uint32_t GetTrendProperty(int property, int trend) const override;
    void ApplyTrendListEdit(int source, int kind, int trend, int value) override;
    void FillTrendElementCombo(int trend, compat::ui::CPropertyItemCombo* element,
                               const compat::ui::CPropertyItemCombo* item) override;
    void RefreshTrendListCell(int trend, int cell, compat::ui::CPropertyItemCombo* combo) override;
    int ScreenCount() const override { return tabulon::CPMDriftline::ScreenCount(); }

    // The element choices of a trend showing `item` of the current kind: (text, value) in list order.
    std::vector<std::pair<std::wstring, int>> ElementChoices(int item) const;

protected:
    const std::array<tabulon::OfflineTrendEntry, tabulon::kTrendCount>* EntriesOf(int kind) const override;
    bool HasTrendRecording() const override { return static_cast<bool>(m_reader); }
    int TrendItemCount(int kind) const override;
    int TrendMaxOrder(int kind) const override;
    std::wstring ElementText(int index) const override;
    std::wstring ItemText(int index) const override;
    std::wstring OrderText(int index) const override;
    std::wstring NoPointCaption() const override;
    double ExtremesTolerance() const override { return 1e-6; }
    bool PlanTrendRun(tabulon::TrendRunPlan& plan) const override;

private:
    CQw75Driftline(std::string settingsPath, const Qw75TrendSettings& loaded);
    bool ItemHasOrders(int kind, int item) const;
    int Channels() const;

    std::string m_qw75Path;
    TrendEntries m_cycle{};
    TrendEntries m_flicker{};
    tabulon::Qw75ReaderRef m_reader;
    int m_kind = 0;
};

} // namespace tabulon75
