#pragma once

// View mode 0, the harmonic and interharmonic sub-group list: up to six chosen series, one row per harmonic
// order 0 to 500 with the harmonic sub-group value and, beside the interharmonic centre frequency, the
// interharmonic sub-group value. Its ribbon handler serves the first and last order.

#include "views/Overtonelist/strategies/ILogic.h"

#include <QString>

#include <utility>
#include <vector>

class QTableView;

namespace overtonelist {

class CellTable;

class INormalDispLogic final : public ILogic {
public:
    static constexpr int kRows = 501;
    static constexpr int kColumns = 14;

    explicit INormalDispLogic(CHarmContainerView& view);

    void Show(bool) override {}
    void OnData(MetaList items, bool repopulate) override;
    bool Create(QWidget* parent) override;
    void Move(QRect rect) override;
    void OnConnect(bool) override {}
    void Refresh() override;

    CellTable* Model() const { return m_model; }
    QTableView* Table() const { return m_table; }

private:
    void UpdateCaptions();
    void WriteFrequencies();

    CellTable* m_model = nullptr;
    QTableView* m_table = nullptr;
    std::vector<std::pair<QString, QString>> m_captions; // {name, number}: k for column k+1, k+6 for k+8
};

class NormalGroupToolBar final : public ILogic::IToolbar {
public:
    explicit NormalGroupToolBar(CHarmContainerView& view) : m_view(view) {}
    bool OnUpdate(int id, QAction* control, IToolbarCallback* callback) override;
    bool OnCommand(int id, QAction* control, IToolbarCallback* callback) override;

private:
    CHarmContainerView& m_view;
    bool m_startFilled = false;
    bool m_endFilled = false;
};

// The sub-group list's choice list: six rows "谐波项1".."谐波项6" over the test items.
LogicPtr MakeNormalControlLogic(CHarmContainerView& view);

} // namespace overtonelist
