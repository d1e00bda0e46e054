/*
 * Works out where a cell's check glyph goes and which picture of the strip it shows. The strip is
 * loaded once, in the constructor, and each draw copies one square of it to the place that
 * GlyphRect gives.
 */
#include "compat/ui/CReportPaintManager.h"

#include "base/ProgramFolder.h"
#include "compat/ui/CCheckRecordItem.h"

#include <QPainter>

#include <algorithm>

namespace compat::ui {

CReportPaintManager::CReportPaintManager(std::vector<int> checkColumns, int indent, bool treeMode,
                                         bool centred)
    : m_checkColumns(std::move(checkColumns)), m_indent(indent), m_treeMode(treeMode), m_centred(centred)
{
    // The strip must be at least (4 + 1) * 12 = 60 pixels wide and 12 high; otherwise m_strip
    // stays null and DrawCheckGlyph returns false.
    const QPixmap strip(
        QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin/misc/controls.png")));
    // A strip too short for the disabled glyph is as good as none.
    if (strip.width() >= (kDisabled + 1) * kGlyphSize && strip.height() >= kGlyphSize)
        m_strip = strip;
}

bool CReportPaintManager::IsCheckColumn(int column) const
{
    return std::find(m_checkColumns.begin(), m_checkColumns.end(), column) != m_checkColumns.end();
}

void CReportPaintManager::SetFixedRowHeight()
{
    m_fixedRowHeight = true;
    m_rowHeight = kRowHeight;
}

QRect CReportPaintManager::GlyphRect(const QRect& cell, int column, int depth) const
{
    // With the cell at 100, indent 4, tree mode and depth 1, column 0 gives 100 + 4 + 20 = 124.
    // Centred in a cell 40 wide, it gives 100 + (40 - 12) / 2 = 114.
    int x;
    if (!m_centred && column == 0)
        x = cell.left() + m_indent + (m_treeMode && depth != 0 ? kTreeStep : 0);
    else
        x = cell.left() + (cell.width() - kGlyphSize) / 2;
    return QRect(x, cell.top() + kTopMargin, kGlyphSize, kGlyphSize);
}

int CReportPaintManager::GlyphIndex(bool checked, bool enabled)
{
    // Disabled is tested first, so a disabled item looks the same ticked or not.
    if (!enabled)
        return kDisabled;
    return checked ? kChecked : kUnchecked;
}

QRect CReportPaintManager::CaptionRect(const QRect& cell) const
{
    return cell.adjusted(m_indent + kGlyphSize, 2, 0, 0);
}

bool CReportPaintManager::DrawCheckGlyph(ReportDrawArgs& args, const CCheckItemBase& item) const
{
    const int column = item.GetIndex();
    if (!IsCheckColumn(column) || m_strip.isNull())
        return false;
    int depth = 0;
    for (const ReportRecord* above = item.GetRecord() ? item.GetRecord()->GetParentRecord() : nullptr; above;
         above = above->GetParentRecord())
        ++depth;
    const QRect target = GlyphRect(args.option.rect, column, depth);
    const int image = GlyphIndex(item.IsChecked(), item.IsCheckEnabled());
    args.painter->drawPixmap(target.topLeft(), m_strip, QRect(image * kGlyphSize, 0, kGlyphSize, kGlyphSize));
    return true;
}

} // namespace compat::ui
