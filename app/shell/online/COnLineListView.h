#pragma once

// The online live list: the latest online frame as three read-only tables (U, I, P of both devices per
// element and group; η1..η6; the motor values). Handed complete frames on the user-interface thread; the
// hand-over is lossy: while one update waits to be drawn, newer frames are skipped, never queued.

#include "app/shell/online/OnLineFrame.h"

#include <QWidget>

class QTableWidget;

namespace online {

// The unit the live list shows for η1..η6: the value is the plain quotient n ÷ d, no percentage.
inline constexpr const char* kEtaUnit = "比值";

class COnLineListView : public QWidget {
    Q_OBJECT
public:
    explicit COnLineListView(QWidget* parent = nullptr);

    // Copies the frame and schedules one redraw, unless a redraw is still pending (the frame is then
    // dropped for the view). User-interface thread.
    void PushFrame(const OnLineFrame& frame);

    // The text of a cell of table 51588, 51589 or 51590; empty for a cell that does not exist.
    QString CellText(int tableId, int row, int column) const;
    // Frames drawn and frames skipped so far.
    int Drawn() const { return m_drawn; }
    int Skipped() const { return m_skipped; }

private:
    void Redraw();
    QTableWidget* Table(int id) const;
    static void SetCell(QTableWidget* table, int row, int column, double value);

    OnLineFrame m_frame{};
    bool m_free = true; // the frame-free event: no redraw pending
    int m_drawn = 0;
    int m_skipped = 0;
};

} // namespace online
