/*
 * Builds a table with a function list and an element list in each row, and turns a change in
 * either list into a call on the implementation pane. The combo values are plain list positions,
 * so SetElements has to fill the element lists before SetSelections picks from them. Both methods
 * work through the cell pointers gathered in the constructor, and SetReadOnly locks the table as a
 * whole.
 */
#include "views/Periodpane/CycMeasCtrlView.h"

#include "compat/ui/COneRow.h"
#include "compat/ui/CPropertyItemCombo.h"
#include "views/Periodpane/CycMeasImple.h"

namespace periodpane {

using namespace compat::ui;

namespace {

constexpr COLORREF kGridColour = 0xE9C1A2;
const char* const kFunctions[] = {"Freq", "U", "I", "P", "Q", "S", "λ", "Speed", "Torque", "Pm"};

} // namespace

CycMeasCtrlView::CycMeasCtrlView(CycMeasImple* pane, QWidget* parent) : ReportControl(parent), m_pane(pane)
{
    setObjectName(QStringLiteral("CycMeasCtrlView"));
    AddColumn(QStringLiteral("列编号"), 65);
    AddColumn(QStringLiteral("测试项"), 65);
    AddColumn(QStringLiteral("单元/组"), 85);
    SetGridColor(kGridColour);
    setSelectionMode(QAbstractItemView::NoSelection);
    for (int r = 0; r < kRows; ++r) {
        auto* row = AddRecord(std::make_unique<COneRow>(r));
        row->AddText(QString::number(r + 1));
        CPropertyItemCombo* function = row->AddCombo(kFunction, this);
        for (int f = 0; f < 10; ++f)
            function->AddComboItem(QString::fromUtf8(kFunctions[f]), f);
        function->ShowComboButton();
        // Row r starts with function r, so row 0 shows Freq and row 6 shows S.
        function->SetSelectedValue(r);
        m_functions[static_cast<std::size_t>(r)] = function;
        CPropertyItemCombo* element = row->AddCombo(kElement, this);
        element->ShowComboButton();
        m_elements[static_cast<std::size_t>(r)] = element;
    }
    SetAllowEdit(true);
}

void CycMeasCtrlView::OnComboChanged(const ItemChangeInfo& info)
{
    if (info.row < 0 || info.row >= kRows || !m_pane)
        return;
    if (info.kind == kFunction)
        m_pane->SetColumnFunction(info.row, info.value);
    else if (info.kind == kElement)
        m_pane->SetColumnElement(info.row, info.value);
}

void CycMeasCtrlView::SetElements(const std::vector<int>& installed, int groups)
{
    static const char* const kGroups[] = {"接线组ΣA", "接线组ΣB", "接线组ΣC"};
    for (CPropertyItemCombo* cell : m_elements) {
        cell->ClearComboItems();
        // An entry's value is its position, not its element number: installed elements 0 and 2
        // with one group give 单元1 = 0, 单元3 = 1 and 接线组ΣA = 2. The pane resolves the position
        // through a mapping built in the same order, so the two must change together.
        int position = 0;
        for (int element : installed)
            cell->AddComboItem(QStringLiteral("单元%1").arg(element + 1), position++);
        for (int g = 0; g < groups && g < 3; ++g)
            cell->AddComboItem(QString::fromUtf8(kGroups[g]), position++);
    }
}

void CycMeasCtrlView::SetSelections(const std::array<int, kRows>& functions,
                                    const std::array<int, kRows>& positions)
{
    for (int r = 0; r < kRows; ++r) {
        m_functions[static_cast<std::size_t>(r)]->SetSelectedValue(functions[static_cast<std::size_t>(r)]);
        m_elements[static_cast<std::size_t>(r)]->SetSelectedValue(positions[static_cast<std::size_t>(r)]);
    }
    Populate();
}

void CycMeasCtrlView::SetReadOnly(bool readOnly)
{
    SetAllowEdit(!readOnly);
    setEnabled(!readOnly);
}

} // namespace periodpane
