#pragma once

// The power meters' six range tables and their six popup menus (7012 to 7017). Each menu item shows, by
// its check mark, whether the range at the same position of its table is in use; choosing an item toggles
// both, tells the range configuration dialog (message 1056) and opens the menu again at the point it was
// opened at, so that several ranges can be marked in a row. The panel window owns the one set; the
// power-meter window opens its menus and reads its tables.

#include "compat/winmsg/WinMsg.h"

#include <QObject>
#include <QPoint>

#include <array>
#include <memory>
#include <vector>

class QMenu;

namespace devprop {

struct RangeEntry {
    double value;
    bool inUse;
};

enum class RangeTable { Voltage3, Voltage6, Current3, Current6, Sensor3, Sensor6 };

class RangeMenus : public QObject {
public:
    static constexpr int kFirstMenu = 7012, kLastMenu = 7017;
    // To the range configuration dialog: wParam the position counted from 1, lParam the kind below.
    static constexpr compat::winmsg::UINT kRangeMarked = 1056;
    static constexpr int kVoltageKind = 1, kCurrentKind = 2, kSensorKind = 3;

    RangeMenus();
    ~RangeMenus() override;

    std::vector<RangeEntry>& Table(RangeTable table) { return m_tables[static_cast<size_t>(table)]; }
    // The popup of menu 7012 to 7017; null for another number.
    QMenu* Menu(int menu) const;
    // The power-meter window's present crest factor: it decides which voltage table menu 7012 writes.
    void SetCrestFactor(int crestFactor) { m_crestFactor = crestFactor; }
    // Where the power-meter window opened the menu (screen coordinates).
    void SetMenuPoint(QPoint point) { m_point = point; }
    QPoint MenuPoint() const { return m_point; }
    // The range configuration dialog, which message 1056 goes to (null: none).
    void SetDialogWindow(compat::winmsg::HWND dialog) { m_dialog = dialog; }
    // Sets the menus of a crest factor (3: 7012, 7014, 7016; 6: 7013, 7015, 7017) from their tables.
    void SyncChecks(int crestFactor);

    // The command of menu item `position` (0-based) of menu, or 0; and its menu and position.
    static int CommandId(int menu, int position);
    static bool FindCommand(int command, int* menu, int* position);
    // What choosing the item does (see above). False for an unknown command.
    bool OnRangeMenuCommand(int command);

private:
    std::vector<RangeEntry>* TableOfMenu(int menu);

    std::array<std::vector<RangeEntry>, 6> m_tables;
    std::array<std::unique_ptr<QMenu>, 6> m_menus;
    int m_crestFactor = 3;
    QPoint m_point;
    compat::winmsg::HWND m_dialog = nullptr;
};

} // namespace devprop
