/*
 * Draws the numeric tables of a live view and the tick tree that chooses their rows and columns. A
 * device frame enters through OnData, is copied once under a lock, handed to the window's thread,
 * decoded by the tables and written cell by cell by Refresh. Nothing can be decoded before Layout
 * has built the columns from the instrument's information. The tree and the tables share one set
 * of item lists: a tick changes an entry there, or a column flag on the pane, and the table is
 * then refilled. The pane stacks the visible tables in slots and widens the stack when a table
 * needs more room than the viewport has.
 */
#include "views/Readout2/NumericView.h"

#include "app/device/IDevController.h"
#include "app/device/IQwInfo.h"
#include "app/device/QwInfoLayout.h"
#include "app/sdk/IDevice.h"
#include "data/Qw75ItemText.h"
#include "views/host/ViewParts.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace readout2 {

namespace {

const QColor kOddRow(227, 238, 255);
const QColor kOverRange(255, 0, 0);
// Seven bytes from here, one for each possible element, so 220 to 226 are read. ReadElementFacts
// checks the block's size for each of them.
constexpr std::size_t kInstalledOffset = 220; // per-element installed bytes of the system block
// Tables never scroll vertically by themselves, so a height has to hold the full row count at 19
// pixels a row: 55 rows take 1045 of 1080, 20 rows take 380 of 410 and 14 rows take 266 of 300.
// The rest is left for the header and frame. Change these together with the row counts in Layout.
constexpr int kGeneralHeight = 1080;
constexpr int kOtherHeight = 410;
constexpr int kHarmonicHeight = 300;
constexpr int kToolbarMinWidth = 830;

// Each item starts ticked. The order of the rows is significant, because the tree addresses an
// item by its position in the list and not by its measurement id.
std::vector<NumericItem> MakeList(std::initializer_list<std::pair<const wchar_t*, int>> rows)
{
    std::vector<NumericItem> list;
    for (const auto& [name, id] : rows)
        list.push_back({name, id, true});
    return list;
}

std::wstring ToW(const QString& text)
{
    return text.toStdWString();
}
QString ToQ(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

} // namespace

// One set of lists for the whole process, built at the first call and returned by mutable
// reference: a tick made in one view changes what the tables of another show at their next
// refresh. The same id may stand in two lists, as 9 does for P and ∑P; the index passed to
// FormatCell tells an element's value from a group's.
NumericItemLists& ItemLists()
{
    static NumericItemLists lists = [] {
        NumericItemLists l;
        // These 52 entries are cut by position in the tree's Build into runs of 31, 6 and 15 and
        // reached there through indices 10 to 61. Inserting or moving an entry means adjusting
        // those runs and the index ranges in OnCheckChanged.
        l.element =
            MakeList({{L"fU", 23},      {L"fI", 24},   {L"Urms", 1},    {L"Irms", 2},    {L"Umn", 3},
                      {L"Imn", 4},      {L"Udc", 5},   {L"Idc", 6},     {L"Uac", 120},   {L"Iac", 121},
                      {L"Urmn", 7},     {L"Irmn", 8},  {L"U+peak", 42}, {L"I+peak", 44}, {L"U-peak", 43},
                      {L"I-peak", 45},  {L"CfU", 46},  {L"CfI", 47},    {L"Uff", 98},    {L"Iff", 99},
                      {L"Uthd", 33},    {L"Ithd", 34}, {L"Pthd", 35},   {L"Uthf", 36},   {L"Ithf", 37},
                      {L"Utif", 38},    {L"Itif", 39}, {L"hvf", 40},    {L"hcf", 41},    {L"Urf", 122},
                      {L"Irf", 123},    {L"P", 9},     {L"Pc", 48},     {L"S", 10},      {L"Q", 11},
                      {L"λ", 12},       {L"φ", 13},    {L"Time", 49},   {L"WP", 50},     {L"WP+", 51},
                      {L"WP-", 52},     {L"WS", 56},   {L"WQ", 57},     {L"q", 53},      {L"q+", 54},
                      {L"q-", 55},      {L"Pdc", 108}, {L"Pdc+", 109},  {L"Pdc-", 110},  {L"ηMPPTS", 143},
                      {L"ηMPPTD", 144}, {L"Pmpp", 142}});
        // 45 entries, matching the tree indices 62 to 106.
        l.group =
            MakeList({{L"∑WP", 50},    {L"∑WP+", 51},   {L"∑WP-", 52},   {L"∑WS", 56},    {L"∑WQ", 57},
                      {L"∑q", 53},     {L"∑q+", 54},    {L"∑q-", 55},    {L"∑Pdc", 108},  {L"∑Pdc+", 109},
                      {L"∑Pdc-", 110}, {L"∑Urms", 1},   {L"∑Umn", 3},    {L"∑Udc", 5},    {L"∑Urmn", 7},
                      {L"∑Irms", 2},   {L"∑Imn", 4},    {L"∑Idc", 6},    {L"∑Irmn", 8},   {L"∑P", 9},
                      {L"∑S", 10},     {L"∑Q", 11},     {L"∑Pc", 48},    {L"∑λ", 12},     {L"∑Ф", 13},
                      {L"△U1", 64},    {L"△U2", 65},    {L"△U3", 66},    {L"△U∑", 67},    {L"△I", 118},
                      {L"△P1", 113},   {L"△P2", 114},   {L"△P3", 115},   {L"△P∑", 119},   {L"△Q1", 145},
                      {L"△Q2", 146},   {L"△Q3", 147},   {L"△λ1", 148},   {L"△λ2", 149},   {L"△λ3", 150},
                      {L"φUi-Uj", 68}, {L"φUi-Uk", 69}, {L"φUi-Ii", 70}, {L"φUi-Ij", 71}, {L"φUi-Ik", 72}});
        // Static, and filled completely before the loop below takes any c_str(): a vector that
        // grew in between could move its strings and leave the earlier pointers dangling.
        static std::vector<std::wstring> userNames;
        for (int i = 1; i <= 20; ++i)
            userNames.push_back(L"F" + std::to_wstring(i));
        // F1 to F20 get the ids 78 to 97 in order.
        for (int i = 0; i < 20; ++i)
            l.user.push_back({userNames[static_cast<size_t>(i)].c_str(), 78 + i, true});
        l.formula = MakeList({{L"Udef1", 111},
                              {L"Udef2", 112},
                              {L"η1", 58},
                              {L"η2", 59},
                              {L"η3", 60},
                              {L"η4", 61},
                              {L"η5", 62},
                              {L"η6", 63}});
        l.motor = MakeList({{L"Speed", 73},
                            {L"Torque", 74},
                            {L"Theta", 107},
                            {L"SyncSp", 75},
                            {L"Pm", 77},
                            {L"Slip", 76},
                            {L"Uin", 134},
                            {L"Iin", 135},
                            {L"Pin", 136},
                            {L"Ke", 137},
                            {L"Eff", 140},
                            {L"Loss", 139}});
        return l;
    }();
    return lists;
}

// ---- tables

CViewListDlg::CViewListDlg(const std::wstring& name, int order, COrvixNumericView* pane, QWidget* parent)
    : QTableWidget(parent), m_name(name), m_order(order), m_pane(pane)
{
    setObjectName(ToQ(name));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(19);
    setStyleSheet("QTableWidget { gridline-color: rgb(162, 194, 233); }");
    // The pane's scroll area does the scrolling for the whole stack, so a table is given its full
    // height and, where needed, its full width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Works in two stages: with measure set, the needs of the visible columns are raised to fit their
// present texts; then the viewport's width is shared out from the kept needs. Hidden columns take
// no part in either. The last step tells the pane, which may widen the table and so lead back here
// through resizeEvent.
void CViewListDlg::FitColumns(bool measure)
{
    std::vector<int> shown;
    for (int c = 0; c < columnCount(); ++c)
        if (!isColumnHidden(c))
            shown.push_back(c);
    if (shown.empty())
        return;
    // What each column needs to show its caption and texts whole, as the header and the item delegate
    // measure them (a cell's text is drawn inside the column less the grid line, between the focus frame's
    // margins, and a text whose width has a fraction of a pixel over its whole pixels is elided there:
    // the text's advance and the margins alone came a pixel or two short). The needs only grow until the
    // next layout, so that a value one digit shorter in the next frame does not move the columns.
    m_needs.resize(static_cast<size_t>(columnCount()), 0);
    // Measuring is the costly stage and is asked for where texts have changed, after Layout and
    // after a decoded frame.
    if (measure) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const int grid = showGrid() ? 1 : 0;
        // The delegate's measure is the text's width rounded up between the margins: at most a pixel over
        // the text's rounded advance and the margins, so a text short of that never raises a need and is
        // not laid out again (the general table measures some 600 cells a frame).
        const int margins =
            2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + grid + 1;
        const QFontMetrics cells(font());
        for (int c : shown) {
            int need = 0;
            if (const QTableWidgetItem* head = horizontalHeaderItem(c); head && !head->text().isEmpty())
                need = horizontalHeader()->sectionSizeHint(c);
            need = std::max(need, m_needs[static_cast<size_t>(c)]);
            for (int r = 0; r < rowCount(); ++r)
                if (const QTableWidgetItem* cell = item(r, c);
                    cell && !cell->text().isEmpty() &&
                    cells.horizontalAdvance(cell->text()) + margins > need) {
                    const QModelIndex index = indexFromItem(cell);
                    need =
                        std::max(need, itemDelegateForIndex(index)->sizeHint(option, index).width() + grid);
                }
            int& kept = m_needs[static_cast<size_t>(c)];
            kept = std::max(kept, need);
        }
    }
    // The table's width is shared among the visible columns: each takes what it needs and an equal part
    // of what is left. The widths are taken again whenever the pane's width changes: a width taken once,
    // before the pane had its size, left the columns a fraction of it. A pane too narrow for all the
    // columns (seven elements and three groups beside the device list and the device panel) never squeezes
    // them: each keeps its need, the table grows as wide as they are and the pane scrolls across it.
    const int width = std::max(viewport()->width(), 1);
    const int count = static_cast<int>(shown.size());
    int total = 0;
    for (int c : shown)
        total += m_needs[static_cast<size_t>(c)];
    // The pane compares this with its viewport in TableWidth, so the frame on both sides has to be
    // counted in; without it the last column would be cut by the frame's width.
    m_neededWidth = total + 2 * frameWidth();
    // With needs of 100, 120 and 80 in a width of 500, 200 pixels are spare: 66 for each column
    // and one more for the first two, giving 167, 187 and 146, which add up to 500 again. A width
    // below the total gives no spare, and the columns stay at their needs.
    std::vector<int> widths(shown.size());
    const int spare = std::max(width - total, 0);
    for (int i = 0; i < count; ++i)
        widths[static_cast<size_t>(i)] = m_needs[static_cast<size_t>(shown[static_cast<size_t>(i)])] +
                                         spare / count + (i < spare % count ? 1 : 0);
    // Only widths that differ are set, so a frame that changes no width causes no relayout and no
    // full repaint.
    bool moved = false;
    for (int i = 0; i < count; ++i)
        if (columnWidth(shown[static_cast<size_t>(i)]) != widths[static_cast<size_t>(i)]) {
            setColumnWidth(shown[static_cast<size_t>(i)], widths[static_cast<size_t>(i)]);
            moved = true;
        }
    // The view repaints only the columns from the first one resized on; with several resized at once the
    // grid lines of the old widths stayed on the screen between them.
    if (moved)
        viewport()->update();
    // Comes last, because the pane reads the needed width stored above to decide whether the stack
    // has to be placed again.
    if (m_pane)
        m_pane->FitTable(this);
}

void CViewListDlg::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    FitColumns();
}

std::wstring CViewListDlg::CellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? ToW(cell->text()) : std::wstring();
}

// Writes a cell and creates its item on first use; a position outside the table is ignored, which
// lets callers write lists of differing lengths. The colour is set at each write, so a cell that
// was red for an over-range value loses the red with its next ordinary one.
void CViewListDlg::SetCell(int row, int column, const std::wstring& text, const QColor& colour)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        // Rows are counted from 0, so the second, fourth and further even-looking rows carry the
        // tint. It is set once, at creation, and ClearColumns leaves it alone.
        if (row % 2 == 1)
            cell->setBackground(kOddRow);
        setItem(row, column, cell);
    }
    cell->setText(ToQ(text));
    cell->setForeground(colour);
}

// Empties texts but keeps the items and their backgrounds. Both ends are inclusive and are cut to
// the existing columns, so callers may pass a last column beyond the table.
void CViewListDlg::ClearColumns(int first, int last)
{
    for (int c = std::max(first, 0); c <= last && c < columnCount(); ++c)
        for (int r = 0; r < rowCount(); ++r)
            if (QTableWidgetItem* cell = item(r, c))
                cell->setText({});
}

void CViewListDlg::SetColumnsShown(int first, int last, bool shown)
{
    bool changed = false;
    // A column is touched only when its hidden state equals the wanted shown state, that is, when
    // the two disagree. Repeating the same call, as Decode does for each frame, therefore costs no
    // refit.
    for (int c = std::max(first, 0); c <= last && c < columnCount(); ++c)
        if (isColumnHidden(c) == shown) {
            setColumnHidden(c, !shown);
            changed = true;
        }
    // A column shown or hidden (by the tree, by a frame's flags) changes how many share the width.
    if (changed)
        FitColumns();
}

// Takes the motor count and the installed bytes from the instrument's information. Without a
// connected device it returns early and the values read before stay in force.
void CViewListDlg::ReadElementFacts()
{
    IDevice* device = m_pane->Device();
    if (!m_info || !device || !device->IsConnected())
        return;
    m_motors = static_cast<int>(records::get(m_info->GetGeneralInfo(), device::layout::general::kGroupCount));
    const auto system = m_info->GetSystemInfo();
    for (std::size_t k = 0; k < 7; ++k)
        if (system.size() > kInstalledOffset + k)
            m_installed[k] = system.data()[kInstalledOffset + k];
}

// Rebuilds the table from nothing for the given instrument: counts first, then columns, captions
// and item names. A null info leaves an empty table with no rows or columns. Values are not
// written here; callers follow with Refresh, which also closes the gaps of unticked items.
void CViewListDlg::Layout(IQwInfo* info)
{
    m_info = info;
    m_needs.clear();
    clear();
    setRowCount(0);
    setColumnCount(0);
    if (!m_info)
        return;
    const auto general = m_info->GetGeneralInfo();
    // The limits protect the indexing below: m_installed is read for up to seven elements, and
    // three groups give the captions ∑A to ∑C.
    m_elements = std::clamp(static_cast<int>(records::get(general, device::layout::general::kChannel)), 0, 7);
    m_groups =
        std::clamp(static_cast<int>(records::get(general, device::layout::general::kWiringGroups)), 0, 3);
    // Has to come before the columns are built, since they depend on the installed bytes and the
    // motor count.
    ReadElementFacts();
    m_data.SetLimits(data::Qw75FrameLimitsFor(*m_info));
    // The low-signal and group tables are made for the current element count. Decode updates them
    // and FormatCell reads them, so they have to be rebuilt whenever that count may have changed.
    data::CreateLowSignalTables(m_update, static_cast<std::uint32_t>(m_elements));
    data::BuildSigmaGroups(*m_info, m_update, static_cast<std::uint32_t>(m_elements));
    const int e = m_elements, g = m_groups;
    auto caption = [this](int c, const std::wstring& text) {
        auto* head = new QTableWidgetItem(ToQ(text));
        head->setTextAlignment(Qt::AlignCenter);
        setHorizontalHeaderItem(c, head);
    };
    if (IsGeneral()) {
        // Column map: 0 holds the element item names, 1 to e the elements, e+1 the group item
        // names, e+2 to e+1+g the groups, and after these come e+g spare columns. With four
        // elements and two groups that is 0, 1 to 4, 5, 6 to 7 and 8 to 13. Refresh, Decode and
        // the tree compute their columns from the same map.
        const int main = e + g + 2;
        setColumnCount(main + e + g + 1 - 1);
        caption(0, L"常规(单元)");
        for (int k = 0; k < e; ++k) {
            caption(k + 1, L"单元" + std::to_wstring(k + 1));
            setColumnHidden(k + 1, m_installed[static_cast<size_t>(k)] == 0);
        }
        caption(e + 1, L"常规(接线组)");
        for (int j = 0; j < g; ++j)
            caption(e + 2 + j, std::wstring(L"∑") + static_cast<wchar_t>(L'A' + j));
        // With four elements, two groups and one element not installed, one of the eight main
        // columns is hidden, so spare column 8 is shown blank and 9 to 13 stay hidden: eight are
        // visible again.
        int hiddenMain = 0;
        for (int c = 0; c < main; ++c)
            hiddenMain += isColumnHidden(c) ? 1 : 0;
        // Spare columns keep e+g+2 columns visible, so the shown ones keep their width.
        for (int c = main; c < columnCount(); ++c) {
            caption(c, L"");
            setColumnHidden(c, c - main >= hiddenMain);
        }
        setRowCount(55);
        const auto& lists = ItemLists();
        // Writing empty texts creates an item in each cell, so the row tint also covers cells that
        // never receive a value.
        for (int r = 0; r < 55; ++r)
            for (int c = 0; c < columnCount(); ++c)
                SetCell(r, c, L"");
        for (std::size_t i = 0; i < lists.element.size(); ++i)
            SetCell(static_cast<int>(i), 0, lists.element[i].name);
        for (std::size_t i = 0; i < lists.group.size(); ++i)
            SetCell(static_cast<int>(i), e + 1, lists.group[i].name);
    } else if (IsOther()) {
        // Column map: names and values of the user items in 0 and 1, of the formulas in 2 and 3,
        // the motor item names in 4 and one column for each motor from 5 on.
        const int m = m_motors;
        setColumnCount(5 + m);
        caption(0, L"自定义测量项");
        caption(1, L"");
        caption(2, L"自定义公式");
        caption(3, L"");
        caption(4, L"电机");
        for (int i = 0; i < m; ++i)
            caption(5 + i, L"电机" + std::to_wstring(i + 1));
        // The pane's flags outlive the table's columns, so groups unticked in the tree stay hidden
        // after a rebuild.
        SetColumnsShown(0, 1, m_pane->ColumnFlag(kUserItems));
        SetColumnsShown(2, 3, m_pane->ColumnFlag(kUserFormulas));
        SetColumnsShown(5, 4 + m, m_pane->ColumnFlag(kMotorColumns));
        setColumnHidden(4, m == 0);
        setRowCount(20);
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < columnCount(); ++c)
                SetCell(r, c, L"");
        const auto& lists = ItemLists();
        for (std::size_t i = 0; i < lists.user.size(); ++i)
            SetCell(static_cast<int>(i), 0, lists.user[i].name);
        for (std::size_t i = 0; i < lists.formula.size(); ++i)
            SetCell(static_cast<int>(i), 2, lists.formula[i].name);
        for (std::size_t i = 0; i < lists.motor.size(); ++i)
            SetCell(static_cast<int>(i), 4, lists.motor[i].name);
    } else if (IsHarmonic()) {
        // Column 0 holds the row names, followed by the elements, g+1 blank columns and e further
        // columns that are hidden below.
        setColumnCount(e + g + 2 + e);
        caption(0, m_name);
        for (int k = 0; k < e; ++k) {
            caption(k + 1, L"单元" + std::to_wstring(k + 1));
            setColumnHidden(k + 1, m_installed[static_cast<size_t>(k)] == 0);
        }
        for (int c = e + 1; c < columnCount(); ++c)
            caption(c, L"");
        SetColumnsShown(e + g + 2, columnCount() - 1, false);
        setRowCount(14);
        for (int r = 0; r < 14; ++r)
            for (int c = 0; c < columnCount(); ++c)
                SetCell(r, c, L"");
        const wchar_t* rows[] = {L"Uthd", L"Ithd", L"Pthd", L"Uthf", L"Ithf",
                                 L"Utif", L"Itif", L"hvf",  L"hcf"};
        for (int r = 0; r < 9; ++r)
            SetCell(r, 0, rows[r]);
        // Fills the names of rows 9 to 13, which depend on the chosen order; the nine rows above
        // do not.
        SetHarmonicOrder(m_order);
    }
    // The needs were cleared at the start, so this measures the new captions and names afresh and
    // columns may become narrower than before.
    FitColumns(true);
}

// Renames the last five rows for the order chosen in the toolbar: order 3 gives Z(3) in row 9 and
// Xp(3) in row 13, order 0 gives Z(dc) and Xp(dc). The order is kept in the table, so a later
// Layout writes the same names. Other kinds of table ignore the call.
void CViewListDlg::SetHarmonicOrder(int order)
{
    if (!IsHarmonic())
        return;
    m_order = order;
    const wchar_t* names[] = {L"Z", L"Rs", L"Xs", L"Rp", L"Xp"};
    const std::wstring suffix = order == 0 ? L"(dc)" : L"(" + std::to_wstring(order) + L")";
    for (int r = 0; r < 5; ++r)
        SetCell(9 + r, 0, names[r] + suffix);
}

// Parses a frame and rewrites the table from it. The data set refers to the caller's bytes, so
// they have to stay in place until the next Decode. When parsing fails the cells keep their last
// texts, but m_decoded stays false, and a Refresh after that writes item names without values.
void CViewListDlg::Decode(const std::uint8_t* frame, std::size_t size)
{
    if (!m_info || IsHarmonic())
        return;
    m_data.Reset();
    m_decoded = false;
    if (!m_data.Parse(bytes::Bytes(frame, size)))
        return;
    m_decoded = true;
    data::Qw75ItemRecord probe;
    // Runs on the freshly parsed data and before Refresh, because FormatCell passes the resulting
    // m_update on when it asks for the texts.
    data::UpdateLowSignalMasks(m_data, probe, m_info, &m_update);
    const int e = m_elements;
    if (IsGeneral()) {
        // Names are cleared along with values: unticked items close up the rows, and texts left
        // below the last shown item would otherwise remain.
        ClearColumns(0, 0);
        ClearColumns(e + 1, e + 1);
        for (int k = 0; k < e; ++k)
            if (m_installed[static_cast<size_t>(k)] == 1)
                ClearColumns(k + 1, k + 1);
        ClearColumns(e + 2, e + 4);
        // Covers the group name column and one column for each group: with four elements and two
        // groups, 5 to 7. The pane's flag is applied at each frame, so hiding these columns
        // without changing the flag would last only until the next one.
        SetColumnsShown(e + 1, std::min(e + 4, e + 1 + m_groups), m_pane->ColumnFlag(kGroupColumns));
    } else {
        ClearColumns(0, 10);
        SetColumnsShown(0, 1, m_pane->ColumnFlag(kUserItems));
        SetColumnsShown(2, 3, m_pane->ColumnFlag(kUserFormulas));
        for (int i = 0; i < columnCount() - 5; ++i)
            SetColumnsShown(5 + i, 5 + i, m_pane->ColumnFlag(kMotorColumns) && i < m_motors);
    }
    Refresh();
    // Measured after the new values are in place, so a longer number widens its column within the
    // same frame.
    FitColumns(true);
}

// Writes one measured value. The index counts elements from 0 and lets the groups follow them, so
// with four elements group ∑B is 5. Over-range values turn red but keep their unit; any status
// other than these two shows the value text alone, without a unit.
void CViewListDlg::FormatCell(int row, int column, int id, int index)
{
    const data::Qw75ItemRecord item = data::MakeQw75Item(id, index, -1, m_elements);
    std::wstring value, caption, unit;
    const auto status = data::GetQw75ItemText(m_data, m_info, m_update, item, value, caption, unit);
    if (status == data::kQw75Value)
        SetCell(row, column, value + L" " + unit);
    else if (status == data::kQw75OverRange)
        SetCell(row, column, value + L" " + unit, kOverRange);
    else
        SetCell(row, column, value);
}

// Fills the element half and the group half independently, each with its own row counter. The
// counter advances only for ticked items, so the remaining rows close up, and callers have to
// clear the columns first. Element columns receive values only where the installed byte is exactly
// 1.
void CViewListDlg::RefreshGeneral()
{
    const auto& lists = ItemLists();
    const int e = m_elements;
    int row = 0;
    for (const auto& it : lists.element)
        if (it.shown) {
            SetCell(row, 0, it.name);
            for (int k = 0; k < e; ++k)
                if (m_installed[static_cast<size_t>(k)] == 1 && m_decoded)
                    FormatCell(row, k + 1, it.id, k);
            ++row;
        }
    row = 0;
    for (const auto& it : lists.group)
        if (it.shown) {
            SetCell(row, e + 1, it.name);
            for (int j = 0; j < 3 && m_decoded; ++j)
                if (e + 2 + j < columnCount() && j < m_groups)
                    FormatCell(row, e + 2 + j, it.id, e + j);
            ++row;
        }
}

void CViewListDlg::RefreshOther()
{
    const auto& lists = ItemLists();
    // Fills one block of a name column and its value columns. User items and formulas belong to no
    // card and pass index -1. A single motor also has cards equal to 1, so the test on valueColumn
    // is what gives it index 0.
    auto fill = [this](const std::vector<NumericItem>& list, int nameColumn, int valueColumn, int cards) {
        int row = 0;
        for (const auto& it : list)
            if (it.shown) {
                SetCell(row, nameColumn, it.name);
                for (int i = 0; i < cards && m_decoded; ++i)
                    FormatCell(row, valueColumn + i, it.id, cards == 1 && valueColumn < 5 ? -1 : i);
                ++row;
            }
    };
    fill(lists.user, 0, 1, 1);
    fill(lists.formula, 2, 3, 1);
    fill(lists.motor, 4, 5, m_motors);
}

// Rewrites names, and values if a frame has been decoded, using the current ticks. It does not
// clear anything, so it suits a fresh layout or columns that were just emptied.
void CViewListDlg::Refresh()
{
    if (!m_info)
        return;
    if (IsGeneral())
        RefreshGeneral();
    else if (IsOther())
        RefreshOther();
}

// ---- pane

COrvixNumericView::COrvixNumericView()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = new QWidget(this);
    auto* row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(4, 2, 4, 2);
    auto button = [this, row](const QString& text, auto toggle) {
        auto* b = new QToolButton(m_toolbar);
        b->setText(text);
        b->setCheckable(true);
        b->setObjectName(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(b, &QToolButton::clicked, this, toggle);
        row->addWidget(b);
        return b;
    };
    // This button flips two tables, each by its own state: if 其他 is already open, pressing 常规
    // while it is closed opens 常规 and closes 其他.
    m_general = button("常规", [this] {
        ToggleTable(L"常规", kGeneralHeight);
        ToggleTable(L"其他", kOtherHeight);
    });
    button("谐波", [this] { ToggleTable(L"谐波", kHarmonicHeight); });
    button("其他", [this] { ToggleTable(L"其他", kOtherHeight); });
    row->addWidget(new QLabel("谐波次数:", m_toolbar));
    m_orderBox = new QComboBox(m_toolbar);
    for (int i = 0; i <= 40; ++i)
        m_orderBox->addItem(QString::number(i));
    // Connected after the box is filled: adding the first entry changes the current index and
    // would already call the handler. Entries run from 0 to 40, so the index is the harmonic order
    // itself.
    connect(m_orderBox, &QComboBox::currentIndexChanged, this, [this](int order) {
        m_order = order;
        // Hidden tables are included, so one brought back later carries the order now chosen. A
        // table created later receives m_order in its constructor.
        for (CViewListDlg* table : m_tables)
            table->SetHarmonicOrder(order);
    });
    row->addWidget(m_orderBox);
    row->addStretch();
    column->addWidget(m_toolbar);
    m_scroll = new QScrollArea(this);
    // Created without a parent because setWidget hands ownership to the scroll area. As the area
    // does not resize it, PlaceStack alone sets its size.
    m_stack = new QWidget;
    m_scroll->setWidget(m_stack);
    m_scroll->setWidgetResizable(false);
    // The tables take the width of the scroll area's viewport, which also narrows when the stack grows
    // taller than the pane and the vertical scroll bar appears: the pane's own size does not say so.
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll);
}

// The event is observed and still passed to the base class, so the viewport goes on handling its
// own resize.
bool COrvixNumericView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        PlaceStack();
    return LivePane::eventFilter(watched, event);
}

COrvixNumericView::~COrvixNumericView()
{
    // A null view releases the run's hold on the device without stopping the view or
    // disconnecting.
    LeaveDevice(nullptr);
}

// The casts are needed because the result goes out as an untyped pointer: each interface base of
// this object may lie at a different address. The view and analysis ids share the IAnalysis part.
bool COrvixNumericView::QueryInterface(int id, void** out)
{
    return views::AnswerPart(id, out,
                             {{IID_DISPLAY, static_cast<IQw750Display*>(this)},
                              {IID_VIEW, static_cast<IAnalysis*>(this)},
                              {IID_ANALYSIS, static_cast<IAnalysis*>(this)},
                              {IID_TOOLBAR, static_cast<IToolbar*>(this)}});
}

// A control pane of another type leaves m_ctrl null, and the places that use it test for that.
void COrvixNumericView::SetControlPane(QWidget* control)
{
    LivePane::SetControlPane(control);
    m_ctrl = dynamic_cast<NumbericCtrlView*>(control);
}

// Does nothing without a device. The run leaves first; with a view given, the measurement is then
// stopped before the connection is given up.
void COrvixNumericView::LeaveDevice(IBase* view)
{
    if (!m_run.Device())
        return;
    m_run.Leave(view);
    if (view) {
        StopView();
        m_run.Disconnect();
    }
}

// The caller has to pass an IDevice pointer, since nothing here can check the type. The first
// device is kept: a null source or a second one is ignored until the run holds none.
void COrvixNumericView::SetSource(void* source)
{
    auto* device = static_cast<IDevice*>(source);
    if (!device || m_run.Device())
        return;
    m_storageRun.Bind(device, kViewName);
    m_controller = views::AnalyserControllerOf(device);
    m_run.Attach(device, {[this] { Relayout(); }, {}});
    // Follows Attach, which supplies the handler that lays the tables out, so a device that is
    // already connected finds it in place.
    m_run.PostConnectedIfConnected();
}

// Lays out and refills the tables created so far, hidden ones too, then hides the tree's motor
// branch when the instrument reports no motors.
void COrvixNumericView::Relayout()
{
    for (CViewListDlg* table : m_tables) {
        table->Layout(m_info);
        table->Refresh();
    }
    if (m_ctrl && m_info)
        m_ctrl->ShowMotorGroup(records::get(m_info->GetGeneralInfo(), device::layout::general::kGroupCount) !=
                               0);
}

void COrvixNumericView::Show(IQwInfo* info)
{
    m_info = info;
    QPointer<COrvixNumericView> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (!self)
            return;
        // The tree is built before Relayout, because Build creates a new motor branch and Relayout
        // decides whether it is hidden. In the other order that decision would be lost with the
        // old branch.
        if (self->m_ctrl)
            self->m_ctrl->Build();
        self->Relayout();
    });
}

void COrvixNumericView::OnData(const void* bytes, int length)
{
    if (!bytes || length <= 0)
        return;
    // The lambda refers to the arguments of this call, so Handle has to run it before returning.
    m_run.Handle([&] { CopyFrame(bytes, length); });
}

// Passes at most one frame at a time to the window. m_pending is the gate: it is claimed here and
// opened again at the end of TakeFrame, and frames that arrive in between are counted and dropped.
void COrvixNumericView::CopyFrame(const void* bytes, int length)
{
    bool idle = false;
    if (!m_pending.compare_exchange_strong(idle, true)) {
        // The window has not drawn the previous frame: this one goes now, the device's thread never waits.
        ++m_dropped;
        return;
    }
    {
        // The lock's scope ends before the post below. Called on the window's own thread,
        // invokeMethod runs TakeFrame at once, and that takes the same lock.
        std::scoped_lock lock(m_frameLock);
        const auto* begin = static_cast<const std::uint8_t*>(bytes);
        m_frame.assign(begin, begin + length);
    }
    QPointer<COrvixNumericView> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self)
            self->TakeFrame();
    });
}

// Runs on the window's thread. The swap keeps the lock short: parsing and drawing happen without
// it.
void COrvixNumericView::TakeFrame()
{
    std::vector<std::uint8_t> frame;
    {
        std::scoped_lock lock(m_frameLock);
        frame.swap(m_frame);
    }
    // A frame posted just before 停止 arrives after it: a stopped view shows nothing more.
    if (!frame.empty() && m_run.IsRunning()) {
        // The tables' data sets point into the frame they decoded: it stays until the next one replaces it.
        m_current.swap(frame);
        // Hidden tables decode as well, so they show current values when they return to the stack.
        // The previous frame's bytes now sit in the local vector and are released only when this
        // function returns, after the tables have been given the new frame.
        for (CViewListDlg* table : m_tables)
            table->Decode(m_current.data(), m_current.size());
        ++m_shown;
    }
    // Reached for empty and stopped frames too; a path that skipped it would leave the gate closed
    // and each later frame dropped.
    m_pending = false;
}

// The order matters: the display mode is set and storage begun only after the run has started, so
// a refused start leaves both untouched. Without a device, or while running, the call has no
// effect.
void COrvixNumericView::StartMeasure()
{
    if (!m_run.Device() || IsRunning())
        return;
    if (!m_run.Start())
        return;
    if (m_controller)
        m_controller->SetDisplayMode(0);
    // Live reading goes on when the instrument refuses to store.
    m_storageRun.Start(false);
}

void COrvixNumericView::StopView(bool offerDownload)
{
    // Taken before Stop is called, as the callback may run when the state has already changed. It
    // decides between ending a measurement and ending only the run's request.
    const bool wasRunning = IsRunning();
    m_storageRun.Stop(this, offerDownload, [this, wasRunning] {
        // 开始 asked for the connection; the view's request ends with its run (the connection stays while
        // another requester holds it).
        if (wasRunning)
            m_run.StopMeasure();
        else
            m_run.EndRun();
    });
}

void COrvixNumericView::StopMeasure()
{
    StopView(true);
}

void COrvixNumericView::OnCommand(int id, void*, IToolbarCallback*)
{
    if (id == kTerminalStorage)
        m_storageRun.SetWanted(!m_storageRun.Wanted());
    else if (id == kStart)
        StartMeasure();
    else if (id == kStop)
        StopView(true);
}

// Start and stop are enabled in turn, never together. The storage choice can be changed only
// between runs, because StartMeasure applies it at the start.
void COrvixNumericView::OnUpdate(shell::CommandUpdate* update, IToolbarCallback*)
{
    if (!update)
        return;
    if (update->id == kStart)
        update->Enable(!IsRunning());
    else if (update->id == kStop)
        update->Enable(IsRunning());
    else if (update->id == kTerminalStorage) {
        update->SetCheck(m_storageRun.Wanted() ? 1 : 0);
        update->Enable(!IsRunning());
    }
}

// Finds hidden tables as well; null means that the table has not been created yet.
CViewListDlg* COrvixNumericView::FindTable(const std::wstring& name) const
{
    for (CViewListDlg* table : m_tables)
        if (table->Name() == name)
            return table;
    return nullptr;
}

// Returns the visible tables from top to bottom, skipping empty slots.
std::vector<CViewListDlg*> COrvixNumericView::Stack() const
{
    std::vector<CViewListDlg*> stack;
    for (CViewListDlg* table : m_slots)
        if (table)
            stack.push_back(table);
    return stack;
}

// Brings a table to a wanted state, where ToggleTable only flips it. The tree needs this form:
// ticking a box for a table that the toolbar has already opened must not close it.
void COrvixNumericView::ShowTable(const std::wstring& name, int height, bool shown)
{
    CViewListDlg* table = FindTable(name);
    const bool visible = table && std::find(m_slots.begin(), m_slots.end(), table) != m_slots.end();
    if (visible != shown)
        ToggleTable(name, height);
}

// Handles three cases: an unknown table is created and placed, a visible one is hidden, and a
// hidden one is shown in the first free slot. With no slot free, nothing is created or shown.
// Hiding keeps the object and its decoded data, and a table that returns goes below those still
// visible.
void COrvixNumericView::ToggleTable(const std::wstring& name, int height)
{
    CViewListDlg* table = FindTable(name);
    auto free = std::find(m_slots.begin(), m_slots.end(), nullptr);
    if (!table) {
        if (free == m_slots.end())
            return;
        table = new CViewListDlg(name, m_order, this, m_stack);
        table->resize(m_scroll->viewport()->width(), height);
        m_tables.push_back(table);
        *free = table;
        table->show();
        // The slot is assigned before this call because Layout ends by asking the pane to fit the
        // table, and FitTable ignores tables that are not in a slot.
        table->Layout(m_info);
        table->Refresh();
    } else if (auto at = std::find(m_slots.begin(), m_slots.end(), table); at != m_slots.end()) {
        table->hide();
        // Later tables move one slot up.
        std::rotate(at, at + 1, m_slots.end());
        m_slots.back() = nullptr;
    } else {
        if (free == m_slots.end())
            return;
        *free = table;
        table->show();
    }
    PlaceStack();
}

// At least the viewport's width, so a small table fills the pane; a table needing 900 in a
// viewport of 700 becomes 900 wide and the pane scrolls across it.
int COrvixNumericView::TableWidth(const CViewListDlg& table) const
{
    return std::max(m_scroll->viewport()->width(), table.NeededWidth());
}

// Called by a table when its columns were fitted. The width test ends the exchange between the
// two: once the table has the width it needs, no further placing follows.
void COrvixNumericView::FitTable(CViewListDlg* table)
{
    if (!m_placing && std::find(m_slots.begin(), m_slots.end(), table) != m_slots.end() &&
        table->width() != TableWidth(*table))
        PlaceStack();
}

// Stacks the visible tables without gaps, keeping each one's height, and sizes the inner widget to
// their total height and greatest width. The scroll area takes its range from that size.
void COrvixNumericView::PlaceStack()
{
    // Placing a table fits its columns to its new width, which asks for the stack to be placed again.
    if (m_placing)
        return;
    m_placing = true;
    int top = 0, width = m_scroll->viewport()->width();
    for (CViewListDlg* table : m_slots)
        if (table) {
            table->setGeometry(0, top, TableWidth(*table), table->height());
            top += table->height();
            width = std::max(width, table->width());
        }
    m_stack->resize(width, top);
    m_placing = false;
}

// Goes through the button rather than ToggleTable, so its checked look follows the tables.
void COrvixNumericView::PressGeneral()
{
    m_general->click();
}

void COrvixNumericView::resizeEvent(QResizeEvent* event)
{
    LivePane::resizeEvent(event);
    // The toolbar hides when the pane is 691 pixels wide or less (830 * 5 / 6 in whole numbers),
    // and the tables then get its height.
    m_toolbar->setVisible(event->size().width() > kToolbarMinWidth * 5 / 6);
    PlaceStack();
}

void COrvixNumericView::showEvent(QShowEvent* event)
{
    LivePane::showEvent(event);
    // The tables open with the first show only; a later show must not press the button again,
    // since that would close them.
    if (!m_painted) {
        m_painted = true;
        PressGeneral();
    }
}

// ---- item tree

namespace {

// Stores the number by which OnCheckChanged recognises an entry: negative for a branch, 10 to 146
// for a single item. These are tree indices, not the measurement ids in the lists.
constexpr int kIdRole = Qt::UserRole + 1;

// Describes a run of one item list shown under a branch. For 功率项, from 31 and firstIndex 41 make
// P, at list position 31, tree index 41; subtracting 10 in OnCheckChanged leads back to 31.
struct TreeGroup {
    const wchar_t* name;
    int id;
    const std::vector<NumericItem>* list;
    std::size_t from, count;
    int firstIndex;
};

} // namespace

NumbericCtrlView::NumbericCtrlView(COrvixNumericView* pane) : m_pane(pane)
{
    setColumnCount(2);
    setHeaderLabels({"全选", "项"});
    setColumnWidth(0, 40);
    setColumnWidth(1, 140);
    setSelectionMode(QAbstractItemView::NoSelection);
    setTreePosition(1);
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Setting a check state raises this signal again. The flag silences the changes made below
        // and those made in Build, so one click is handled once.
        if (m_building || column != 0)
            return;
        const bool on = item->checkState(0) == Qt::Checked;
        m_building = true;
        // Ticking a parent ticks its children.
        std::vector<QTreeWidgetItem*> todo{item};
        while (!todo.empty()) {
            QTreeWidgetItem* at = todo.back();
            todo.pop_back();
            for (int i = 0; i < at->childCount(); ++i) {
                at->child(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
                todo.push_back(at->child(i));
            }
        }
        m_building = false;
        // Parents come before their children here, so ticking a top branch opens its table before
        // the single items are applied to it. The list grows while it is walked, which is why it
        // is indexed instead of iterated.
        std::vector<QTreeWidgetItem*> changed{item};
        for (std::size_t i = 0; i < changed.size(); ++i)
            for (int c = 0; c < changed[i]->childCount(); ++c)
                changed.push_back(changed[i]->child(c));
        for (QTreeWidgetItem* at : changed)
            OnCheckChanged(at->data(0, kIdRole).toInt(), on);
    });
}

QTreeWidgetItem* NumbericCtrlView::Record(int idOrIndex) const
{
    // The iterator accepts only a non-const tree, hence the cast; the items are only read. Before
    // Build has run the tree is empty and the result is null.
    for (QTreeWidgetItemIterator it(const_cast<NumbericCtrlView*>(this)); *it; ++it)
        if ((*it)->data(0, kIdRole).toInt() == idOrIndex)
            return *it;
    return nullptr;
}

void NumbericCtrlView::Build()
{
    // Filling the items changes them after they have joined the tree, and each change would
    // otherwise count as a click.
    m_building = true;
    clear();
    auto record = [](QTreeWidgetItem* item, const std::wstring& name, int id, bool ticked) {
        item->setText(1, ToQ(name));
        item->setData(0, kIdRole, id);
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        return item;
    };
    auto& lists = ItemLists();
    auto* general = record(new QTreeWidgetItem(this), L"常规", -999, true);
    auto* perElement = record(new QTreeWidgetItem(general), L"常规(单元)", -998, true);
    // The runs follow one another without a gap, 0 to 30, 31 to 36 and 37 to 51, and so do the
    // indices 10 to 40, 41 to 46 and 47 to 61. OnCheckChanged relies on this when it subtracts 10
    // for the whole range.
    const TreeGroup elementGroups[] = {{L"常规项", -997, &lists.element, 0, 31, 10},
                                       {L"功率项", -996, &lists.element, 31, 6, 41},
                                       {L"积分项", -995, &lists.element, 37, 15, 47}};
    for (const TreeGroup& g : elementGroups) {
        auto* group = record(new QTreeWidgetItem(perElement), g.name, g.id, true);
        // Single items take their tick from the shared lists, so earlier choices survive a rebuild
        // of the tree, while the branches start ticked.
        for (std::size_t i = 0; i < g.count; ++i)
            record(new QTreeWidgetItem(group), (*g.list)[g.from + i].name, g.firstIndex + static_cast<int>(i),
                   (*g.list)[g.from + i].shown);
    }
    auto* wiring = record(new QTreeWidgetItem(general), L"常规(接线组)", -994, true);
    for (std::size_t i = 0; i < lists.group.size(); ++i)
        record(new QTreeWidgetItem(wiring), lists.group[i].name, 62 + static_cast<int>(i),
               lists.group[i].shown);
    auto* other = record(new QTreeWidgetItem(this), L"其他", -992, true);
    const TreeGroup otherGroups[] = {{L"自定义测量项", -991, &lists.user, 0, 20, 107},
                                     {L"自定义公式", -990, &lists.formula, 0, 8, 127},
                                     {L"电机", -989, &lists.motor, 0, 12, 135}};
    for (const TreeGroup& g : otherGroups) {
        auto* group = record(new QTreeWidgetItem(other), g.name, g.id, true);
        for (std::size_t i = 0; i < g.count; ++i)
            record(new QTreeWidgetItem(group), (*g.list)[g.from + i].name, g.firstIndex + static_cast<int>(i),
                   (*g.list)[g.from + i].shown);
    }
    expandItem(general);
    expandItem(other);
    m_building = false;
}

void NumbericCtrlView::ShowMotorGroup(bool shown)
{
    if (QTreeWidgetItem* motor = Record(-989))
        motor->setHidden(!shown);
}

// Applies one tick. Branch numbers show or hide tables and columns; item indices set the entry in
// the shared list and refill the table. The tables are looked up at each call, because the call
// for a parent may just have created them, and either may be null.
void NumbericCtrlView::OnCheckChanged(int idOrIndex, bool s)
{
    auto& lists = ItemLists();
    CViewListDlg* general = m_pane->FindTable(L"常规");
    CViewListDlg* other = m_pane->FindTable(L"其他");
    // Ticking a single item brings the element columns back if their branch had been unticked;
    // elements that are not installed stay hidden.
    auto showElementColumns = [general] {
        if (!general)
            return;
        general->SetColumnsShown(0, 0, true);
        for (int k = 0; k < general->Elements(); ++k)
            if (general->Installed(k) != 0)
                general->SetColumnsShown(k + 1, k + 1, true);
    };
    // Clearing comes first because Refresh closes up the rows: with one item fewer, the former
    // last row would otherwise keep its old text.
    auto refresh = [](CViewListDlg* table, int first, int last) {
        if (!table)
            return;
        table->ClearColumns(first, last);
        table->Refresh();
    };
    if (idOrIndex == -999) {
        m_pane->ShowTable(L"常规", 1080, s);
    } else if (idOrIndex == -992) {
        m_pane->ShowTable(L"其他", 410, s);
    } else if (idOrIndex == -998) {
        if (general) {
            general->SetColumnsShown(0, 0, s);
            for (int k = 0; k < general->Elements(); ++k)
                if (general->Installed(k) != 0)
                    general->SetColumnsShown(k + 1, k + 1, s);
        }
    } else if (idOrIndex == -994) {
        // The pane's flag is set as well as the columns, since Decode applies the flag again at
        // each frame and would undo a change made to the columns alone.
        m_pane->SetColumnFlag(kGroupColumns, s);
        if (general)
            general->SetColumnsShown(general->Elements() + 1, general->Elements() + 1 + general->Groups(), s);
    } else if (idOrIndex == -991 || idOrIndex == -990) {
        const bool user = idOrIndex == -991;
        m_pane->SetColumnFlag(user ? kUserItems : kUserFormulas, s);
        if (other)
            other->SetColumnsShown(user ? 0 : 2, user ? 1 : 3, s);
    } else if (idOrIndex == -989) {
        m_pane->SetColumnFlag(kMotorColumns, s);
        // Includes the name column 4, which is of no use without motors and so stays hidden when
        // there are none.
        if (other)
            other->SetColumnsShown(4, 4 + other->Motors(), s && other->Motors() > 0);
    } else if (idOrIndex >= 10 && idOrIndex <= 61) {
        if (s)
            showElementColumns();
        // The list is changed before the refresh that reads it, and also when the table does not
        // exist yet, so a table opened later honours the tick.
        lists.element[static_cast<size_t>(idOrIndex - 10)].shown = s;
        if (general)
            refresh(general, 0, general->columnCount() - 1);
    } else if (idOrIndex >= 62 && idOrIndex <= 106) {
        // Index 62 is the first group item, ∑WP, and 106 the last. Refresh rewrites both halves of
        // the table, so the whole width is cleared.
        lists.group[static_cast<size_t>(idOrIndex - 62)].shown = s;
        if (general)
            refresh(general, 0, general->columnCount() - 1);
    } else if (idOrIndex >= 107 && idOrIndex <= 126) {
        if (s && other)
            other->SetColumnsShown(0, 1, true);
        lists.user[static_cast<size_t>(idOrIndex - 107)].shown = s;
        refresh(other, 0, 1);
    } else if (idOrIndex >= 127 && idOrIndex <= 134) {
        if (s && other)
            other->SetColumnsShown(2, 3, true);
        lists.formula[static_cast<size_t>(idOrIndex - 127)].shown = s;
        refresh(other, 2, 3);
    } else if (idOrIndex >= 135 && idOrIndex <= 146) {
        if (s && other)
            other->SetColumnsShown(5, 4 + other->Motors(), true);
        lists.motor[static_cast<size_t>(idOrIndex - 135)].shown = s;
        // Clears the motor names and up to six motor columns; ClearColumns stops at the last
        // existing one.
        refresh(other, 4, 10);
    }
}

} // namespace readout2
