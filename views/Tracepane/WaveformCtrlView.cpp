/*
 * Keeps the table and the view's channel settings in step through m_keys, which holds one RowKey
 * per table row in the same order. An edit arrives with a row number, ChannelOf turns that row's
 * key into a pointer into the view's layout, and the new value is written there before the view is
 * asked to redraw. Group rows have no channel of their own, so their edits go to the view as a
 * whole and are then copied onto the channel ticks. While the code itself sets ticks, m_filling
 * stops the change signal from being taken for a user's edit.
 */
#include "views/Tracepane/WaveformCtrlView.h"

#include "views/Tracepane/WaveformInvokeView.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>

namespace tracepane {

namespace {

// Indexed by the 0-based screen number, so a screen list can offer at most these four entries.
const wchar_t* const kScreenNames[4] = {L"分屏一", L"分屏二", L"分屏三", L"分屏四"};

// Red sits in the lowest byte and blue in the third: 0xFF8000 gives red 0, green 128, blue 255.
QColor FromColorref(unsigned c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The inverse of FromColorref; the alpha of the chosen colour is dropped.
unsigned ToColorref(const QColor& c)
{
    return static_cast<unsigned>(c.red()) | static_cast<unsigned>(c.green()) << 8 |
           static_cast<unsigned>(c.blue()) << 16;
}

} // namespace

WaveformCtrlView::WaveformCtrlView(CWaveformInvokeView* view) : m_view(view)
{
    setObjectName(QStringLiteral("WaveformControl"));
    setColumnCount(kColumns);
    setHorizontalHeaderLabels(
        {QStringLiteral("全选"), QStringLiteral("项"), QStringLiteral("颜色"), QStringLiteral("波形分配")});
    const int widths[kColumns] = {40, 85, 30, 75};
    for (int c = 0; c < kColumns; ++c)
        setColumnWidth(c, widths[c]);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #A2C1E9; }"));
    // itemChanged also fires when code sets an item or its tick, so changes made under m_filling
    // are ignored. Of the rest only the tick column counts as an edit.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || !item || item->column() != kShown)
            return;
        Check(item->row(), item->checkState() == Qt::Checked);
    });
    Build();
}

// Gives null for a group row or a row out of range, which is how the callers tell that there is
// nothing to edit. The pointer leads into the view's own layout, so writing through it changes the
// setting itself.
WaveformChannel* WaveformCtrlView::ChannelOf(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_keys.size()))
        return nullptr;
    const RowKey& k = m_keys[static_cast<std::size_t>(row)];
    auto& layout = m_view->Layout();
    if (k.type == 4)
        return &layout.power[static_cast<std::size_t>(k.index)][static_cast<std::size_t>(k.kind)];
    if (k.type == 5)
        return &layout.motor[static_cast<std::size_t>(k.index)][static_cast<std::size_t>(k.kind)];
    return nullptr;
}

// The group starts ticked only if both channels of each listed element or card are shown. A group
// with nothing to list keeps the initial true and is ticked as well.
void WaveformCtrlView::AddGroup(const QString& caption, int type)
{
    const int row = rowCount();
    insertRow(row);
    // The key must be added together with the row, since the row number is the index into m_keys.
    m_keys.push_back({type, 0, 0});
    auto* check = new QTableWidgetItem;
    check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    bool all = true;
    const auto& layout = m_view->Layout();
    if (type == 0) {
        for (int e = 0; e < 7; ++e)
            if (m_view->ElementAvailable(e))
                all = all && layout.power[e][0].shown && layout.power[e][1].shown;
    } else {
        for (int c = 0; c < m_view->MotorCards(); ++c)
            all = all && layout.motor[c][0].shown && layout.motor[c][1].shown;
    }
    check->setCheckState(all ? Qt::Checked : Qt::Unchecked);
    setItem(row, kShown, check);
    auto* text = new QTableWidgetItem(caption);
    text->setFlags(Qt::ItemIsEnabled);
    setItem(row, kCaption, text);
    // A group has no colour or screen, so its caption spreads over those columns too.
    setSpan(row, kCaption, 1, kColumns - kCaption);
}

void WaveformCtrlView::AddChannel(const QString& caption, int type, int index, int kind)
{
    const int row = rowCount();
    insertRow(row);
    // The key goes in before ChannelOf is called, because the lookup reads m_keys at this row.
    m_keys.push_back({type, index, kind});
    const WaveformChannel* c = ChannelOf(row);
    auto* check = new QTableWidgetItem;
    check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    check->setCheckState(c && c->shown ? Qt::Checked : Qt::Unchecked);
    setItem(row, kShown, check);
    auto* text = new QTableWidgetItem(caption);
    text->setFlags(Qt::ItemIsEnabled);
    text->setTextAlignment(Qt::AlignCenter);
    setItem(row, kCaption, text);
    auto* colour = new QPushButton;
    colour->setFlat(true);
    // The row number can be captured because rows are only appended, and Build discards these
    // widgets along with their rows.
    connect(colour, &QPushButton::clicked, this, [this, row] {
        const WaveformChannel* ch = ChannelOf(row);
        const QColor chosen = QColorDialog::getColor(FromColorref(ch ? ch->colour : 0), this);
        // A cancelled dialog returns an invalid colour, which leaves the channel as it was.
        if (chosen.isValid())
            ChooseColour(row, ToColorref(chosen));
    });
    setCellWidget(row, kColour, colour);
    auto* screens = new QComboBox;
    // activated fires only on a choice by the user, so the setCurrentIndex in FillScreens doesn't
    // come back here as an edit.
    connect(screens, &QComboBox::activated, this, [this, row](int index) { ChooseScreen(row, index); });
    setCellWidget(row, kScreen, screens);
    FillScreens(row);
}

void WaveformCtrlView::Build()
{
    // Filling the rows raises itemChanged for their ticks; without the flag each one would run
    // Check and redraw the view.
    m_filling = true;
    setRowCount(0);
    // Rows and keys are emptied together, otherwise the new row numbers would point at old keys.
    m_keys.clear();
    AddGroup(QStringLiteral("功率卡"), 0);
    for (int e = 0; e < 7; ++e)
        if (m_view->ElementAvailable(e)) {
            AddChannel(QStringLiteral("U%1").arg(e + 1), 4, e, 0);
            AddChannel(QStringLiteral("I%1").arg(e + 1), 4, e, 1);
        }
    if (m_view->MotorCards() > 0) {
        AddGroup(QStringLiteral("电机卡"), 1);
        for (int c = 0; c < m_view->MotorCards(); ++c) {
            AddChannel(QStringLiteral("Speed%1").arg(c + 1), 5, c, 0);
            AddChannel(QStringLiteral("Torque%1").arg(c + 1), 5, c, 1);
        }
    }
    RefreshColours();
    m_filling = false;
}

// Does nothing for group rows, which have neither a list nor a channel. ScreenIndex is one less
// than the screen count: with index 1 the list offers two screens, and a channel still on screen 2
// is moved to 0.
void WaveformCtrlView::FillScreens(int row)
{
    auto* list = ScreenList(row);
    WaveformChannel* c = ChannelOf(row);
    if (!list || !c)
        return;
    const int n = m_view->ScreenIndex() + 1;
    list->clear();
    for (int s = 0; s < n; ++s)
        list->addItem(QString::fromWCharArray(kScreenNames[s]));
    // A channel on a screen that no longer exists goes back to the first.
    if (c->screen >= n)
        c->screen = 0;
    list->setCurrentIndex(c->screen);
}

void WaveformCtrlView::RebuildScreenLists()
{
    for (int row = 0; row < rowCount(); ++row)
        FillScreens(row);
    // FillScreens may have moved channels to another screen, so the display has to follow.
    m_view->RefreshDisplay();
}

void WaveformCtrlView::RefreshColours()
{
    for (int row = 0; row < rowCount(); ++row)
        if (const WaveformChannel* c = ChannelOf(row))
            if (auto* button = qobject_cast<QPushButton*>(cellWidget(row, kColour)))
                button->setStyleSheet(QStringLiteral("background-color: %1; border: none;")
                                          .arg(FromColorref(c->colour).name()));
}

QComboBox* WaveformCtrlView::ScreenList(int row) const
{
    return qobject_cast<QComboBox*>(cellWidget(row, kScreen));
}

// The caller passes the same triple that Build stored, for example 4, 2, 1 for the current of the
// third element.
int WaveformCtrlView::RowOf(int type, int index, int kind) const
{
    for (std::size_t r = 0; r < m_keys.size(); ++r)
        if (m_keys[r].type == type && m_keys[r].index == index && m_keys[r].kind == kind)
            return static_cast<int>(r);
    return -1;
}

// A group row passes the state to the view for the whole group; a channel row writes its own flag
// and redraws.
void WaveformCtrlView::Check(int row, bool on)
{
    if (row < 0 || row >= static_cast<int>(m_keys.size()))
        return;
    const RowKey k = m_keys[static_cast<std::size_t>(row)];
    if (k.type == 0)
        m_view->ShowAllPower(on);
    else if (k.type == 1)
        m_view->ShowAllMotor(on);
    else if (WaveformChannel* c = ChannelOf(row)) {
        c->shown = on;
        m_view->RefreshDisplay();
    }
    // The group's check ticks its channels in the table too.
    if (k.type == 0 || k.type == 1) {
        m_filling = true;
        // A channel's type is its group's type plus 4, so group 0 ticks the rows of type 4 and
        // group 1 those of type 5. m_filling keeps these ticks from running Check again for each
        // channel.
        for (int r = 0; r < rowCount(); ++r)
            if (m_keys[static_cast<std::size_t>(r)].type == k.type + 4)
                if (QTableWidgetItem* box = item(r, kShown))
                    box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        m_filling = false;
    }
}

// Screens beyond the current count are refused, so a channel can't be put where no row is drawn.
void WaveformCtrlView::ChooseScreen(int row, int screen)
{
    if (WaveformChannel* c = ChannelOf(row); c && screen >= 0 && screen <= m_view->ScreenIndex()) {
        c->screen = screen;
        m_view->RefreshDisplay();
    }
}

void WaveformCtrlView::ChooseColour(int row, unsigned colour)
{
    if (WaveformChannel* c = ChannelOf(row)) {
        c->colour = colour;
        RefreshColours();
        m_view->RefreshDisplay();
    }
}

} // namespace tracepane
