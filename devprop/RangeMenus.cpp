/*
 * Builds six checkable range menus and the tables of ranges in use from one set of rows, and keeps
 * marks and tables in step. A choice arrives as a command number, which FindCommand turns into a
 * menu and a position; OnRangeMenuCommand then flips the mark, stores it in the table, tells the
 * dialog and reopens the menu. SyncChecks goes the other way, from tables to marks. All of this
 * relies on a position meaning the same range in a row's values, texts and commands and in its
 * table.
 */
#include "devprop/RangeMenus.h"

#include <QMenu>
#include <QTimer>

#include <span>

namespace devprop {

namespace {

struct MenuRow {
    int menu;
    RangeTable table; // the table of menus 7013 to 7017; menu 7012's follows the crest factor
    int kind;
    std::vector<double> values;
    std::vector<const char*> texts;
    std::vector<int> commands;
};

// The rows must stay in menu number order, since RowOf finds them by offset. They come in pairs
// for crest factors 3 and 6, where each value of the second is half the one at the same position
// in the first: 600 V and 300 V, 0.4 V and 0.2 V.
const std::array<MenuRow, 6>& Rows()
{
    static const std::array<MenuRow, 6> rows = {{
        {7012,
         RangeTable::Voltage3,
         RangeMenus::kVoltageKind,
         {1000, 600, 300, 150, 60, 30, 15},
         {"1000V", "600V", "300V", "150V", "60V", "30V", "15V"},
         {32842, 32785, 32786, 32787, 32791, 32792, 32841}},
        {7013,
         RangeTable::Voltage6,
         RangeMenus::kVoltageKind,
         {500, 300, 150, 75, 30, 15, 7.5},
         {"500V", "300V", "150V", "75V", "30V", "15V", "7.5V"},
         {32843, 32793, 32794, 32795, 32796, 32797, 32798}},
        {7014,
         RangeTable::Current3,
         RangeMenus::kCurrentKind,
         {50, 20, 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005},
         {"50A", "20A", "10A", "5A", "2A", "1A", "500mA", "200mA", "100mA", "50mA", "20mA", "10mA", "5mA"},
         {32844, 32799, 32800, 32801, 32802, 32803, 32804, 32805, 32806, 32807, 32808, 32809, 32810}},
        {7015,
         RangeTable::Current6,
         RangeMenus::kCurrentKind,
         {25, 10, 5, 2.5, 1, 0.5, 0.25, 0.1, 0.05, 0.025, 0.01, 0.005, 0.0025},
         {"25A", "10A", "5A", "2.5A", "1A", "500mA", "250mA", "100mA", "50mA", "25mA", "10mA", "5mA",
          "2.5mA"},
         {32845, 32811, 32812, 32813, 32814, 32815, 32816, 32817, 32818, 32819, 32820, 32821, 32822}},
        {7016,
         RangeTable::Sensor3,
         RangeMenus::kSensorKind,
         {10, 5, 2.5, 2, 1, 0.5, 0.4, 0.2, 0.1, 0.05},
         {"10V", "5V", "2.5V", "2V", "1V", "500mV", "400mV", "200mV", "100mV", "50mV"},
         {32823, 32824, 32825, 32826, 32827, 32828, 32846, 32829, 32830, 32831}},
        {7017,
         RangeTable::Sensor6,
         RangeMenus::kSensorKind,
         {5, 2.5, 1.25, 1, 0.5, 0.25, 0.2, 0.1, 0.05, 0.025},
         {"5V", "2.5V", "1.25V", "1V", "500mV", "250mV", "200mV", "100mV", "50mV", "25mV"},
         {32832, 32833, 32834, 32835, 32836, 32837, 32847, 32838, 32839, 32840}},
    }};
    return rows;
}

const MenuRow* RowOf(int menu)
{
    if (menu < RangeMenus::kFirstMenu || menu > RangeMenus::kLastMenu)
        return nullptr;
    return &Rows()[static_cast<size_t>(menu - RangeMenus::kFirstMenu)];
}

} // namespace

RangeMenus::RangeMenus()
{
    for (size_t i = 0; i < Rows().size(); ++i) {
        const MenuRow& row = Rows()[i];
        // Every range starts in use, matching the checked items made below. No two rows name the
        // same table, so menu and table positions agree.
        for (double value : row.values)
            m_tables[static_cast<size_t>(row.table)].push_back({value, true});
        auto menu = std::make_unique<QMenu>();
        menu->setObjectName(QString::number(row.menu));
        for (size_t p = 0; p < row.texts.size(); ++p) {
            QAction* action = menu->addAction(QString::fromLatin1(row.texts[p]));
            action->setCheckable(true);
            action->setChecked(true);
            action->setData(row.commands[p]);
            const int command = row.commands[p];
            // Qt flips a checkable item's mark before it reports the choice; the handler flips it itself, as
            // a command that reaches it by number must, so the mark is put back first.
            connect(action, &QAction::triggered, this, [this, action, command](bool checked) {
                action->setChecked(!checked);
                OnRangeMenuCommand(command);
            });
        }
        m_menus[i] = std::move(menu);
    }
}

// The menus have no parent widget; the smart pointers in m_menus delete them.
RangeMenus::~RangeMenus() = default;

QMenu* RangeMenus::Menu(int menu) const
{
    if (!RowOf(menu))
        return nullptr;
    return m_menus[static_cast<size_t>(menu - kFirstMenu)].get();
}

// Returns 0 for an unknown menu or a position outside it; no row uses 0 as a command.
int RangeMenus::CommandId(int menu, int position)
{
    const MenuRow* row = RowOf(menu);
    if (!row || position < 0 || position >= static_cast<int>(row->commands.size()))
        return 0;
    return row->commands[static_cast<size_t>(position)];
}

// Searches the rows, because the numbers are not consecutive within a menu: 32842 is position 0 of
// menu 7012 and 32785 position 1. For 32787 it gives menu 7012, position 3 (150V). The outputs are
// written only when it returns true.
bool RangeMenus::FindCommand(int command, int* menu, int* position)
{
    for (const MenuRow& row : Rows())
        for (size_t p = 0; p < row.commands.size(); ++p)
            if (row.commands[p] == command) {
                *menu = row.menu;
                *position = static_cast<int>(p);
                return true;
            }
    return false;
}

std::vector<RangeEntry>* RangeMenus::TableOfMenu(int menu)
{
    if (menu == kFirstMenu) {
        // The first voltage menu stands for the voltage table of whichever crest factor is in force.
        if (m_crestFactor == 3)
            return &Table(RangeTable::Voltage3);
        if (m_crestFactor == 6)
            return &Table(RangeTable::Voltage6);
        // With any other crest factor there is no table, and OnRangeMenuCommand then leaves the
        // entries alone.
        return nullptr;
    }
    const MenuRow* row = RowOf(menu);
    return row ? &Table(row->table) : nullptr;
}

// Expects the item's mark as it was before the choice and flips it here. Returns false, with
// nothing changed, for a command that belongs to none of the menus.
bool RangeMenus::OnRangeMenuCommand(int command)
{
    int menuId = 0, position = 0;
    if (!FindCommand(command, &menuId, &position))
        return false;
    QMenu* menu = Menu(menuId);
    QAction* item = menu->actions().value(position);
    const bool wasChecked = item && item->isChecked();
    if (item)
        item->setChecked(!wasChecked);
    if (std::vector<RangeEntry>* table = TableOfMenu(menuId);
        table && position < static_cast<int>(table->size()))
        (*table)[static_cast<size_t>(position)].inUse = !wasChecked;
    // The dialog gets the position counted from 1, so 150V of menu 7012 is sent as 4, with the
    // row's kind to tell voltage, current and sensor apart.
    if (m_dialog)
        compat::winmsg::PostMessage(m_dialog, kRangeMarked, static_cast<compat::winmsg::WPARAM>(position + 1),
                                    RowOf(menuId)->kind);
    // The menu closes when an item is chosen: open it again once it has.
    QTimer::singleShot(0, menu, [menu, point = m_point] { menu->popup(point); });
    return true;
}

void RangeMenus::SyncChecks(int crestFactor)
{
    // Other crest factors have no menus, so the marks stay as they are.
    if (crestFactor != 3 && crestFactor != 6)
        return;
    // The step of 2 visits one menu of each pair: 7012, 7014 and 7016 for crest factor 3, and
    // 7013, 7015 and 7017 for 6.
    for (int menu = crestFactor == 3 ? kFirstMenu : kFirstMenu + 1; menu <= kLastMenu; menu += 2) {
        const auto& table = Table(RowOf(menu)->table);
        const auto actions = Menu(menu)->actions();
        // setChecked does not emit triggered, so setting the marks here does not run the command
        // handler.
        for (int p = 0; p < actions.size() && p < static_cast<int>(table.size()); ++p)
            actions[p]->setChecked(table[static_cast<size_t>(p)].inUse);
    }
}

} // namespace devprop
