#pragma once

// The vector view's control pane: a report of two groups, "向量1" and "向量2" (the first always shown, its
// tick not editable), each with the rows "∑A", "∑B", "∑C" (one of them ticked: the group the diagram
// shows) and their current and voltage scalings and a "缩放同步" tick that writes an edited scaling to
// both. Every change goes to the implementation pane, which writes the module's settings and reads the
// scalings back here. User-interface thread.

#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"

#include <array>

namespace compat::ui {
class CRecordItemCheck;
class CRecordItemEdit;
class CRecordPropertyGroup;
} // namespace compat::ui

namespace phasorpane {

class CVectorInvokeView;

class VectorCtrlView final : public compat::ui::ReportControl,
                             public compat::ui::ICheckChangedNotify,
                             public compat::ui::ITextChangedNotify {
public:
    // Type codes of the cells: their columns, and the group rows' own codes.
    enum Kind : int { kShow = 0, kCurrentScale = 2, kVoltageScale = 3, kSync = 4 };
    static constexpr int kFirstGroup = -999;
    static constexpr int kSecondGroup = -998;
    static constexpr int kRows = 6;

    explicit VectorCtrlView(CVectorInvokeView* pane, QWidget* parent = nullptr);

    // Diagram d's rows show these scalings ("%.2f").
    void ShowScaling(int diagram, float voltage, float current);

    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    bool OnTextChanged(const compat::ui::TextChangeInfo& info) override;

    struct Row {
        compat::ui::CRecordItemCheck* show = nullptr;
        compat::ui::CRecordItemEdit* current = nullptr;
        compat::ui::CRecordItemEdit* voltage = nullptr;
        compat::ui::CRecordItemCheck* sync = nullptr;
    };
    const Row& RowAt(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    compat::ui::CRecordPropertyGroup* Group(int diagram) const
    {
        return m_groups[static_cast<std::size_t>(diagram)];
    }

private:
    CVectorInvokeView* m_pane;
    std::array<Row, kRows> m_rows{};
    std::array<compat::ui::CRecordPropertyGroup*, 2> m_groups{};
};

} // namespace phasorpane
