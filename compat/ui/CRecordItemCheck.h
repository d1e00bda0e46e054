#pragma once

// The check-box cell of the control panes: a 12 x 12 check glyph, optionally followed by a caption. Check
// cells form trees across rows: a row's check built with a group row's check as its parent is one of that
// group's children.
//
// A click on the glyph of an editable cell toggles it and reports {new state, type code, row}. Then the
// relatives follow: every descendant takes the clicked cell's state (depth first), and every ancestor is
// ticked exactly when at least one of its children is. A relative changed so is reported to its own pane
// only when it asks for that (SetRelativeChangesReported); by default only the clicked cell reports. The
// whole tree has its new state before the first report. Setting the state from code reports nothing.

#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"

#include <vector>

namespace compat::ui {

class COMPAT_UI_EXPORT CRecordItemCheck : public ReportRecordItem {
public:
    // Where the glyph sits in its cell: at the indent from the left edge, centred, or at the right edge.
    enum class GlyphAlignment { Left, Centre, Right };
    static constexpr int kGlyphSize = 12;

    // parent: the group's check this cell belongs to, or null; the cell registers with it.
    CRecordItemCheck(int kind, int row, ICheckChangedNotify* notify, bool checked = false,
                     CRecordItemCheck* parent = nullptr);
    ~CRecordItemCheck() override;

    bool IsChecked() const { return m_checked; }
    void SetChecked(bool checked);
    // Ticks this cell exactly when at least one of its children is ticked (a pane's fill calls it once the
    // rows are built); a cell without children keeps its state.
    void UpdateFromChildren();

    CRecordItemCheck* GetParent() const { return m_parent; }
    const std::vector<CRecordItemCheck*>& GetChildren() const { return m_children; }

    void SetTarget(int kind, int row, ICheckChangedNotify* notify);
    const ItemChangeInfo& GetInfo() const { return m_info; }
    // Whether a change made to this cell by a click on a relative is reported to its pane too.
    void SetRelativeChangesReported(bool reported) { m_relativesReported = reported; }

    void SetGlyphAlignment(GlyphAlignment alignment, int indent = 4);
    // The glyph's place in a cell; a click counts when it falls in the glyph's columns, at any height of the
    // cell.
    QRect GlyphRect(const QRect& cell) const;

    void Draw(ReportDrawArgs& args) const override;
    void OnClick(const ReportClickArgs& click) override;

private:
    void SetDescendants(bool checked, std::vector<CRecordItemCheck*>& changed);
    void UpdateAncestors(std::vector<CRecordItemCheck*>& changed);

    bool m_checked;
    bool m_relativesReported = false;
    GlyphAlignment m_alignment = GlyphAlignment::Left;
    int m_indent = 4;
    CRecordItemCheck* m_parent;
    std::vector<CRecordItemCheck*> m_children; // not owned: every cell belongs to its record
    ICheckChangedNotify* m_notify;
    ItemChangeInfo m_info;
};

} // namespace compat::ui
