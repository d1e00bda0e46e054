/*
 * Two strategies work on one row order without knowing each other. The check list stores each
 * choice in the view's settings, and the table consults those settings whenever data arrives. Both
 * take their rows from kIndexRows, which ties a row number to the same index on either side.
 */
#pragma once

// View mode 5, the harmonic and interharmonic index list: seventeen distortion indices, one column per
// input element, and the check list that chooses which indices show.

#include "views/Overtonelist/strategies/ILogic.h"
#include "views/Overtonelist/strategies/ListItems.h"

#include <array>

class QTableView;

namespace compat::ui {
class ReportControl;
}

namespace overtonelist {

class CellTable;

// One table row: kind and id locate the value in a frame, name fills the first column and unit is
// appended to the number. The strings are read as Latin-1.
struct IndexRow {
    int kind;
    int id;
    const char* name;
    const char* unit;
};
// The seventeen indices in row order.
extern const std::array<IndexRow, 17> kIndexRows;

class INStateDispLogic final : public ILogic {
public:
    // Fixed width of the table; columns beyond the instrument's element count are hidden rather
    // than removed.
    static constexpr int kElementColumns = 7;

    explicit INStateDispLogic(CHarmContainerView& view) : ILogic(view) {}
    void Show(bool) override {}
    void OnData(MetaList items, bool repopulate) override;
    bool Create(QWidget* parent) override;
    void Move(QRect rect) override;
    void OnConnect(bool) override {}
    void Refresh() override {}

    CellTable* Model() const { return m_model; }
    QTableView* Table() const { return m_table; }

private:
    // Null until Create has run, which OnData and Move check for.
    CellTable* m_model = nullptr;
    QTableView* m_table = nullptr;
};

class INStateControlLogic final : public ILogic,
                                  public CtrlControl::IColorChangedNotify,
                                  public CtrlControl::ICheckChangedNotify,
                                  public CtrlControl::IComboChangedNotify {
public:
    explicit INStateControlLogic(CHarmContainerView& view) : ILogic(view) {}
    void Show(bool) override {}
    void OnData(MetaList, bool) override {}
    bool Create(QWidget* parent) override;
    void Move(QRect rect) override;
    void OnConnect(bool) override {}
    void Refresh() override {}

    void OnCheckChanged(const CtrlControl::NotifyRecord& record) override;
    void OnComboChanged(const CtrlControl::NotifyRecord&) override {}
    void OnColorChanged(const CtrlControl::NotifyRecord&) override {}

    compat::ui::ReportControl* Control() const { return m_control; }

private:
    compat::ui::ReportControl* m_control = nullptr;
};

} // namespace overtonelist
