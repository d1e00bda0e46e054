#pragma once

// The result tables of the harmonic tests' views: a cell drawn in a colour of its own, and the table of the
// enabled units, a header row "单元N" per unit with its result rows below it.
//
// User-interface thread only.

#include "compat/ui/ReportControl.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace overtonia {

// A table cell whose text has a colour of its own.
class CColourItem : public compat::ui::ReportRecordItem {
public:
    CColourItem(const QString& text, const QColor& colour);
    void Draw(compat::ui::ReportDrawArgs& args) const override;
    QColor Colour() const { return m_colour; }

private:
    QColor m_colour;
};

// One result row: its cells' texts and colours.
using ResultRow = std::vector<std::pair<QString, QColor>>;

// Refills table with every enabled unit (flag 1, in slot order): its header row of columns cells on the
// header colour, and below it the rows that rows(k) gives for the k-th enabled unit, every other one
// striped; every unit expanded.
void FillUnitTable(compat::ui::ReportControl& table, const std::array<int32_t, 7>& unitFlags, int columns,
                   const std::function<std::vector<ResultRow>(int k)>& rows);

} // namespace overtonia
