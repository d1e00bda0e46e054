#pragma once

// The chart strategies: view mode 4's power spectrum (six chosen power quantities over the spectrum lines,
// as curves or bars) and view mode 6's IEC bar chart (three chosen series over the orders 1 to 40). Both
// draw with the chart library; their chart windows live in their panes and are released with the
// strategies.

#include "views/Overtonelist/strategies/ILogic.h"

#include <QString>

#include <array>
#include <memory>

namespace chart {
class IChartform;
class IWaveRow;
class IHistogramRow;
} // namespace chart

namespace overtonelist {

struct ChartformDeleter {
    void operator()(chart::IChartform* chart) const;
};
using ChartformPtr = std::unique_ptr<chart::IChartform, ChartformDeleter>;

// "---" without a value, "%.4f", or "%.4e" when the "%.4f" text is longer than 10 characters.
QString SpectrumNumberText(double value, bool present);

class PowerSpectrum final : public ILogic {
public:
    explicit PowerSpectrum(CHarmContainerView& view);
    ~PowerSpectrum() override;

    void Show(bool visible) override;
    void OnData(MetaList items, bool repopulate) override;
    bool Create(QWidget* parent) override;
    void Move(QRect) override {}
    void OnConnect(bool) override {}
    void Refresh() override {}

    chart::IChartform* Chart() const { return m_chart.get(); }
    chart::IWaveRow* Row() const { return m_row; }

private:
    ChartformPtr m_chart;
    chart::IWaveRow* m_row = nullptr; // the chart's
};

// The power spectrum's own handler: it takes nothing; the group's handler serves the spectrum controls.
class SpecToolBar final : public ILogic::IToolbar {
public:
    bool OnUpdate(int, QAction*, IToolbarCallback*) override { return false; }
    bool OnCommand(int, QAction*, IToolbarCallback*) override { return false; }
};

class IPowerSpecToolBar final : public ILogic::IToolbar {
public:
    explicit IPowerSpecToolBar(CHarmContainerView& view) : m_view(view) {}
    bool OnUpdate(int id, QAction* control, IToolbarCallback* callback) override;
    bool OnCommand(int id, QAction* control, IToolbarCallback* callback) override;

private:
    CHarmContainerView& m_view;
};

class IHarmDispLogic final : public ILogic {
public:
    static constexpr int kOrders = 40;

    explicit IHarmDispLogic(CHarmContainerView& view);
    ~IHarmDispLogic() override;

    void Show(bool visible) override;
    void OnData(MetaList items, bool repopulate) override;
    bool Create(QWidget* parent) override;
    void Move(QRect) override {}
    void OnConnect(bool) override {}
    void Refresh() override {}

    chart::IChartform* Chart() const { return m_chart.get(); }
    chart::IHistogramRow* Row(int i) const { return m_rows[static_cast<std::size_t>(i)]; }

private:
    ChartformPtr m_chart;
    std::array<chart::IHistogramRow*, 3> m_rows{}; // the chart's
};

// The choice lists of the two charts.
LogicPtr MakePowerControlLogic(CHarmContainerView& view);
LogicPtr MakeHarmControlLogic(CHarmContainerView& view);

} // namespace overtonelist
