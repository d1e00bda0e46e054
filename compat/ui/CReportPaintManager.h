#pragma once

// The paint manager of the report lists: the check glyphs of the cells in its check columns, taken from
// the skin's picture strip skin/misc/controls.png (12 x 12 pictures from the left: 2 a cleared check box,
// 3 a ticked one, 4 a disabled one), the captions of those cells moved clear of the glyph, and optionally
// one fixed height for every row. A report control owns the manager it is given
// (ReportControl::SetPaintManager); without a manager the check cells draw the style's own glyph.
//
// User-interface thread only.

#include "compat/ui/ReportControl.h"

#include <QPixmap>

#include <vector>

namespace compat::ui {

class CCheckItemBase;

class COMPAT_UI_EXPORT CReportPaintManager {
public:
    static constexpr int kGlyphSize = 12;
    static constexpr int kTopMargin = 3;
    // Left-placed glyphs of rows below the top level move this much further right in tree mode.
    static constexpr int kTreeStep = 20;
    static constexpr int kRowHeight = 20;
    // The strip's pictures.
    enum Glyph : int { kUnchecked = 2, kChecked = 3, kDisabled = 4 };

    // checkColumns: the columns whose cells show a glyph; indent: pixels from a cell's left edge to a
    // left-placed glyph. A strip that cannot be read leaves the lists without glyphs (clicks still count).
    CReportPaintManager(std::vector<int> checkColumns, int indent, bool treeMode, bool centred);

    bool IsCheckColumn(int column) const;
    int Indent() const { return m_indent; }
    bool HasGlyphs() const { return !m_strip.isNull(); }

    // Every row exactly kRowHeight high; off until switched on.
    void SetFixedRowHeight();
    bool IsFixedRowHeight() const { return m_fixedRowHeight; }
    int RowHeight() const { return m_rowHeight; }

    // Where the glyph of a cell goes. cell: the cell as the control shows it (its horizontal scroll
    // applied, so a list scrolled s pixels to the right moves the glyph s pixels left); depth: 0 for a
    // top-level row.
    QRect GlyphRect(const QRect& cell, int column, int depth) const;
    // The picture of an item's state.
    static int GlyphIndex(bool checked, bool enabled);
    // The rectangle a check-column cell writes its caption into: indent + 12 to the right, 2 down.
    QRect CaptionRect(const QRect& cell) const;

    // Draws the glyph of item in its cell; false when the cell is not in a check column or there is no
    // picture to draw.
    bool DrawCheckGlyph(ReportDrawArgs& args, const CCheckItemBase& item) const;

private:
    std::vector<int> m_checkColumns;
    int m_indent;
    bool m_treeMode;
    bool m_centred;
    bool m_fixedRowHeight = false;
    int m_rowHeight = kRowHeight;
    QPixmap m_strip;
};

} // namespace compat::ui
