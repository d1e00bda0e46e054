#pragma once

// View mode 2, the IEC 61000-3-2 list: for up to four chosen series, harmonic orders 1 to 40 with the
// measured value, the limit of the chosen equipment class and the margin to it. Its ribbon handler serves
// the equipment class.

#include "views/Overtonelist/strategies/ILogic.h"

#include <QString>

#include <memory>

class QTableView;

namespace data {
class CQwIECHarmonicData;
}

namespace overtonelist {

class CellTable;

// The limit of order n (1..40) for class 0..3 (A..D): amperes, class C in per cent of the fundamental, the
// order-3 class C limit times lambdaFactor; NaN where the class has none.
double IecLimit(int deviceClass, int order, double lambdaFactor);
// The order-3 class C multiplier: 1 without data, the element's power factor from its harmonic index
// record, 0 when the data has no record for the element.
double LambdaFactor(const data::CQwIECHarmonicData* data, int element);
// "------" for the invalid marker 9.91e37 and for a value that is not finite, otherwise "%.4f".
QString IecValueText(double x);

class IIECDispLogic;

// The table of the IEC list: 40 rows (order r + 1) of four column groups, one per IEC test item.
class ReportGeneraltor {
public:
    static constexpr int kRows = 40;
    static constexpr int kColumns = 16;

    ReportGeneraltor(CHarmContainerView& view, IIECDispLogic& owner) : m_view(view), m_owner(owner) {}
    bool Create(QWidget* parent);
    // Orders and limits from the current settings, then the captions.
    void Fill();
    void Recaption(int group);
    void SetValueCell(int group, int order, const QString& text);
    void SetMarginCell(int group, int order, const QString& text);

    CellTable* Model() const { return m_model; }
    QTableView* Table() const { return m_table; }

private:
    CHarmContainerView& m_view;
    IIECDispLogic& m_owner;
    CellTable* m_model = nullptr;
    QTableView* m_table = nullptr;
};

class IIECDispLogic final : public ILogic {
public:
    explicit IIECDispLogic(CHarmContainerView& view);
    void Show(bool) override {}
    void OnData(MetaList items, bool repopulate) override;
    bool Create(QWidget* parent) override { return m_report->Create(parent); }
    void Move(QRect rect) override;
    void OnConnect(bool connected) override;
    void Refresh() override { m_report->Fill(); }

    ReportGeneraltor& Report() { return *m_report; }

private:
    std::shared_ptr<ReportGeneraltor> m_report;
};

class IIECToolBar final : public ILogic::IToolbar {
public:
    explicit IIECToolBar(CHarmContainerView& view) : m_view(view) {}
    bool OnUpdate(int id, QAction* control, IToolbarCallback* callback) override;
    bool OnCommand(int id, QAction* control, IToolbarCallback* callback) override;

private:
    CHarmContainerView& m_view;
};

// The IEC list's choice list: four rows "谐波项1".."谐波项4" over the IEC test items.
LogicPtr MakeIecControlLogic(CHarmContainerView& view);

} // namespace overtonelist
