#pragma once

// The control strategy that the sub-group list, the IEC list, the power spectrum and the IEC bar chart share:
// a check list of the view's series, one row per series, each with its check, its caption, the test item it
// shows and the element it reads. The views differ in their rows, captions, test items and in what a change
// refreshes; those differences are the list's shape.

#include "views/Overtonelist/strategies/ILogic.h"
#include "views/Overtonelist/strategies/ListItems.h"

#include <QString>

#include <functional>
#include <vector>

namespace compat::ui {
class ReportControl;
}

namespace overtonelist {

struct HarmViewSettings;

// The settings of one row of a choice list.
struct ChoiceBinding {
    int* itemId;
    int* element;
    bool* enabled;
};

struct ChoiceListShape {
    QString treeCaption; // column 1
    QString rowCaption;  // "%1" takes the row number from 1; empty: the item's name and unit
    int rows = 0;
    std::vector<std::pair<QString, int>> testItems; // the test-item combo's entries: text and item id
    bool repopulateOnCheck = false;                 // a check change repopulates the display
    bool refreshAllOnCombo = false;                 // a combo change refreshes every view too
    std::function<ChoiceBinding(HarmViewSettings&, int row)> bind;
};

class ChoiceList final : public ILogic,
                         public CtrlControl::ICheckChangedNotify,
                         public CtrlControl::IComboChangedNotify,
                         public CtrlControl::IColorChangedNotify {
public:
    ChoiceList(CHarmContainerView& view, ChoiceListShape shape);

    void Show(bool) override {}
    void OnData(MetaList, bool) override {}
    bool Create(QWidget* parent) override;
    void Move(QRect rect) override;
    void OnConnect(bool connected) override;
    void Refresh() override {}

    void OnCheckChanged(const CtrlControl::NotifyRecord& record) override;
    void OnComboChanged(const CtrlControl::NotifyRecord& record) override;
    void OnColorChanged(const CtrlControl::NotifyRecord&) override {}

    // Fills every row's element combo with the instrument's present elements, keeping each row's element
    // when it is still there.
    void RebuildElementCombos();

    compat::ui::ReportControl* Control() const { return m_control; }

private:
    struct Row {
        CtrlControl::CRecordItemCheck* check = nullptr;
        compat::ui::ReportRecordItem* caption = nullptr;
        CtrlControl::CPropertyItemCombo* test = nullptr;
        CtrlControl::CPropertyItemCombo* element = nullptr;
    };
    QString CaptionOf(int row) const;

    ChoiceListShape m_shape;
    compat::ui::ReportControl* m_control = nullptr; // owned by its Qt parent
    std::vector<Row> m_rows;
};

// The display name and the unit of a function of the QW750 catalogue ("" for an id it lacks).
QString FunctionName(int id);
QString FunctionUnit(int id);

// Applies the report controls' common look: editing, no selection, fixed column widths, solid vertical
// grid lines.
void StyleChoiceControl(compat::ui::ReportControl& control, bool editable);

} // namespace overtonelist
