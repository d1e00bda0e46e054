/*
 * Fills a tree table with one coloured header record per enabled unit and its result rows as
 * children. FillUnitTable builds the records from CColourItem cells, which paint their own text so
 * that each keeps its colour.
 */
#include "views/kit/harmonic/ResultTable.h"

#include <QPainter>

namespace overtonia {

using compat::ui::ReportRecord;

CColourItem::CColourItem(const QString& text, const QColor& colour) : ReportRecordItem(text), m_colour(colour)
{
    // Results are for reading only, so the cell refuses editing.
    SetEditable(false);
}

void CColourItem::Draw(compat::ui::ReportDrawArgs& args) const
{
    DrawBackground(args);
    args.option.palette.setColor(QPalette::Text, m_colour);
    args.option.palette.setColor(QPalette::WindowText, m_colour);
    // The painter is shared with other drawing, so its pen is restored afterwards.
    args.painter->save();
    args.painter->setPen(m_colour);
    args.painter->drawText(args.option.rect.adjusted(2, 0, -2, 0), Qt::AlignCenter, GetCaption());
    args.painter->restore();
}

void FillUnitTable(compat::ui::ReportControl& table, const std::array<int32_t, 7>& unitFlags, int columns,
                   const std::function<std::vector<ResultRow>(int k)>& rows)
{
    table.RemoveAllRecords();
    int unit = 0;
    for (int channel = 0; channel < static_cast<int>(unitFlags.size()); ++channel) {
        if (unitFlags[static_cast<size_t>(channel)] != 1)
            continue;
        // rows wants the index among enabled units: with channels 2 and 5 enabled it gets 0 and 1.
        const int k = unit++;
        auto parent = std::make_unique<ReportRecord>();
        parent->AddItem(std::make_unique<CColourItem>(QStringLiteral("单元%1").arg(channel + 1), Qt::black));
        for (int c = 1; c < columns; ++c)
            parent->AddItem(std::make_unique<CColourItem>(QString(), Qt::black));
        parent->SetBackgroundColor(RGB(162, 193, 233));
        // The table takes ownership; the returned pointer is needed to attach the children.
        ReportRecord* row = table.AddRecord(std::move(parent));
        int r = 0;
        for (const ResultRow& cells : rows(k)) {
            auto child = std::make_unique<ReportRecord>();
            for (const auto& [text, colour] : cells)
                child->AddItem(std::make_unique<CColourItem>(text, colour));
            // Counting restarts per unit, so its second, fourth and further even rows are striped.
            if (r++ % 2 == 1)
                child->SetBackgroundColor(RGB(227, 239, 255));
            row->AddChildRecord(std::move(child));
        }
        row->setExpanded(true);
    }
    table.Populate();
}

} // namespace overtonia
