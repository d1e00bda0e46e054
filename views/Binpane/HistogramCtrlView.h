#pragma once

// The histogram view's control pane: one row per trace with its "显示" tick (the first always shown), its
// name ("柱状图 " and the function), its function list and its element list. Every change goes to the
// implementation pane, which writes the module's settings. User-interface thread.

#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"

#include <array>

namespace compat::ui {
class CPropertyItemCombo;
class CRecordItemCheck;
class ReportRecordItem;
} // namespace compat::ui

namespace binpane {

class CHistoInvokeView;

// The functions offered, in list order (values 0 .. 13).
struct HistogramFunction {
    const char* name;
    int code;
};
inline constexpr HistogramFunction kFunctions[] = {{"U", 14},  {"I", 15},  {"P", 16},  {"S", 17},  {"Q", 18},
                                                   {"λ", 19},  {"φ", 20},  {"φU", 21}, {"φI", 22}, {"Z", 25},
                                                   {"Rs", 26}, {"Xs", 27}, {"Rp", 28}, {"Xp", 29}};
// The list position of a code; -1 when it is not offered.
int FunctionPosition(int code);

class HistogramCtrlView final : public compat::ui::ReportControl,
                                public compat::ui::ICheckChangedNotify,
                                public compat::ui::IComboChangedNotify {
public:
    enum Kind : int { kShow = 0, kFunction = 2, kElement = 3 };

    explicit HistogramCtrlView(CHistoInvokeView* pane, QWidget* parent = nullptr);

    // Builds the three rows from the module's settings.
    void BuildRows();
    // Refills the element lists: the installed elements when connected, else every element of the record.
    void FillElements(bool connected);
    void SetFunctionText(int row, int code);

    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnComboChanged(const compat::ui::ItemChangeInfo& info) override;

    struct Row {
        compat::ui::CRecordItemCheck* show = nullptr;
        compat::ui::ReportRecordItem* name = nullptr;
        compat::ui::CPropertyItemCombo* function = nullptr;
        compat::ui::CPropertyItemCombo* element = nullptr;
    };
    const Row& RowAt(int row) const { return m_rows[static_cast<std::size_t>(row)]; }

private:
    CHistoInvokeView* m_pane;
    std::array<Row, 3> m_rows{};
    bool m_built = false;
};

} // namespace binpane
