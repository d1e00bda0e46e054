/*
 * Each chosen series fills two table columns seven apart, harmonic on the left of the frequency
 * column and interharmonic on the right. The ribbon handler and the choice list change only the
 * shared settings and then a refresh follows; OnData reads the order range and the enabled series
 * from there. Refresh renews the captions and centre frequencies but not the measured values. The
 * ribbon handler keeps the first order below the last one by rebuilding the end list whenever the
 * start changes.
 */
#include "views/Overtonelist/strategies/SubgroupView.h"

#include "app/shell/sdk/IToolbar.h"
#include "compat/ui/Ribbon.h"
#include "views/Overtonelist/CellTable.h"
#include "views/Overtonelist/HarmContainerView.h"
#include "views/Overtonelist/HarmonicModule.h"
#include "views/Overtonelist/Settings.h"
#include "views/Overtonelist/TaskQueue.h"
#include "views/Overtonelist/strategies/ChoiceList.h"
#include "views/host/PluginApp.h"

#include <QAction>
#include <QComboBox>
#include <QTableView>

#include <cstdio>

namespace overtonelist {

namespace {

// Splits the table: columns 1 to 6 are harmonic, 8 to 13 interharmonic, hence the offsets 1, 8 and
// 7 used below.
constexpr int kFrequencyColumn = 7;
constexpr int kStartCombo = 103;
constexpr int kEndCombo = 104;

// The format must consume exactly one double. The unit is joined as a QString, so its characters
// do not pass through the Latin-1 conversion.
QString Format(const char* format, double value, const QString& unit)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text) + unit;
}

} // namespace

INormalDispLogic::INormalDispLogic(CHarmContainerView& view) : ILogic(view)
{
    // Twelve entries are needed up front because UpdateCaptions assigns by index, at i and i + 6
    // for six series.
    for (int k = 0; k < 12; ++k)
        m_captions.emplace_back(QStringLiteral("谐波项"), QString::number(k + 1));
}

bool INormalDispLogic::Create(QWidget* parent)
{
    m_model = new CellTable(kRows, kColumns, parent);
    m_table = MakeTableView(parent, m_model, QStringLiteral("SubgroupList"));
    m_model->SetHeader(0, QStringLiteral("次数"));
    m_model->SetHeader(kFrequencyColumn, QStringLiteral("频率"));
    for (int c = 0; c < kColumns; ++c)
        m_table->setColumnWidth(c, c == 0 || c == kFrequencyColumn ? 60 : 85);
    for (int n = 0; n < kRows; ++n)
        m_model->SetCell(n, 0, QString::number(n));
    WriteFrequencies();
    UpdateCaptions();
    m_model->Flush();
    return true;
}

void INormalDispLogic::WriteFrequencies()
{
    const int f0 = m_view.Settings().Fundamental();
    // The interharmonic centre frequency between order n and n + 1.
    for (int n = 0; n < kRows; ++n)
        m_model->SetCell(n, kFrequencyColumn, QString::number(n * f0 + f0 / 2));
}

void INormalDispLogic::UpdateCaptions()
{
    const auto& items = m_view.Settings().testItems;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QString name = FunctionName(items[i].itemId);
        // Elements are stored from zero and shown from one.
        const QString number = QString::number(items[i].element + 1);
        m_captions[i] = {name, number};
        m_captions[i + 6] = {name, number};
        m_model->SetHeader(static_cast<int>(i) + 1, name + number);
        m_model->SetHeader(static_cast<int>(i) + 8, name + number);
    }
}

void INormalDispLogic::OnData(MetaList items, bool)
{
    if (!m_model)
        return;
    const HarmViewSettings& settings = m_view.Settings();
    const MetaPtr harmonics = FindItem(items, kKindSubGroups);
    const MetaPtr inter = FindItem(items, kKindISubGroups);
    // With no series enabled, the order and frequency columns are hidden too and the pass ends
    // before any data is read.
    bool any = false;
    for (std::size_t i = 0; i < settings.testItems.size(); ++i) {
        const bool enabled = settings.testItems[i].enabled;
        m_table->setColumnHidden(static_cast<int>(i) + 1, !enabled);
        m_table->setColumnHidden(static_cast<int>(i) + 8, !enabled);
        any = any || enabled;
    }
    m_table->setColumnHidden(0, !any);
    m_table->setColumnHidden(kFrequencyColumn, !any);
    if (!any)
        return;
    const data::CQwIECHarmonicData* data = m_view.Module().IecData();
    for (std::size_t i = 0; i < settings.testItems.size(); ++i) {
        const TestItem& item = settings.testItems[i];
        if (!item.enabled || !harmonics || !inter)
            continue;
        // Both items are pointed at this series before the counts and values are fetched, since
        // the lookups take element and id from the item.
        harmonics->element = inter->element = item.element;
        harmonics->itemId = inter->itemId = item.itemId;
        const QString unit = FunctionUnit(item.itemId);
        // Each block is read only at the rows it has: the interharmonic block has fewer than the harmonic
        // one, and a frame may carry fewer orders than the table has rows; those cells show no value.
        const int harmonicRows = static_cast<int>(GetItemCount(data, harmonics));
        const int interRows = static_cast<int>(GetItemCount(data, inter));
        const int column = static_cast<int>(i) + 1;
        for (int n = 0; n < kRows; ++n) {
            // Only orders inside the chosen range are formatted, which saves work on a table of
            // 501 rows. Rows outside it are hidden below, so their old text does not show.
            const bool visible = n >= settings.startOrder && n <= settings.endOrder;
            if (!visible || !data)
                continue;
            double value = 0;
            if (n < harmonicRows && GetItemValue(n, data, harmonics, &value))
                m_model->SetCell(n, column, Format("%.5f", value, unit));
            else
                m_model->SetCell(n, column, QStringLiteral("------"));
            value = 0;
            if (n < interRows) {
                GetItemValue(n, data, inter, &value);
                m_model->SetCell(n, column + 7, Format("%.4f", value, unit));
            } else {
                m_model->SetCell(n, column + 7, QStringLiteral("------"));
            }
        }
    }
    // Runs even when there is no data, so a new order range still shows at once.
    for (int n = 0; n < kRows; ++n)
        m_table->setRowHidden(n, n < settings.startOrder || n > settings.endOrder);
    m_model->Flush();
}

void INormalDispLogic::Refresh()
{
    if (!m_model)
        return;
    WriteFrequencies();
    UpdateCaptions();
    m_model->Flush();
}

void INormalDispLogic::Move(QRect rect)
{
    if (m_table)
        m_table->setGeometry(rect);
}

// Fills each list once, on the first update that finds its combo box. Start offers 0 to 499 and
// end 1 to 500, so every start leaves at least one possible end. The flags are set after filling,
// and OnCommand ignores choices until both are set.
bool NormalGroupToolBar::OnUpdate(int id, QAction* control, IToolbarCallback*)
{
    QComboBox* combo = views::RibbonComboBox(control);
    if (!combo)
        return false;
    if (id == kStartCombo && !m_startFilled) {
        combo->clear();
        for (int n = 0; n < 500; ++n)
            combo->addItem(QString::number(n));
        combo->setCurrentIndex(0);
        m_startFilled = true;
    } else if (id == kEndCombo && !m_endFilled) {
        combo->clear();
        for (int n = 1; n <= 500; ++n)
            combo->addItem(QString::number(n));
        combo->setCurrentIndex(combo->count() - 1);
        m_endFilled = true;
    }
    return false;
}

bool NormalGroupToolBar::OnCommand(int id, QAction* control, IToolbarCallback* callback)
{
    if (id != kStartCombo && id != kEndCombo)
        return false;
    QComboBox* combo = views::RibbonComboBox(control);
    if (!combo || IsChoosing(combo) || !m_startFilled || !m_endFilled)
        return true;
    HarmViewSettings& settings = m_view.Settings();
    if (id == kStartCombo) {
        // The start choice cannot be applied without the end box, because its list depends on the
        // start; in that case the settings stay as they were.
        QComboBox* end = callback ? views::RibbonComboBox(callback->FindControl(kEndCombo)) : nullptr;
        const int start = combo->currentIndex();
        if (!end || start < 0)
            return true;
        // Entry i of the rebuilt list stands for order start + 1 + i. With start 5 and end order
        // 40 the index is 40 - 5 - 1 = 34.
        end->clear();
        for (int n = start + 1; n <= 500; ++n)
            end->addItem(QString::number(n));
        if (settings.endOrder > start) {
            end->setCurrentIndex(settings.endOrder - start - 1);
        } else {
            // The old end is no longer above the start, so it moves to the next order, the first
            // entry of the new list. The highest start, 499, still gives 500.
            settings.endOrder = start + 1;
            end->setCurrentIndex(0);
        }
        settings.startOrder = start;
    } else {
        // The list always ends at 500, so its length reveals its first order. With start 5 it has
        // 495 entries, first is 6, and index 34 gives order 40.
        const int first = 501 - combo->count();
        settings.endOrder = first + combo->currentIndex();
    }
    m_view.Tasks().PostRefresh(false, true);
    return true;
}

LogicPtr MakeNormalControlLogic(CHarmContainerView& view)
{
    ChoiceListShape shape;
    shape.treeCaption = QStringLiteral("项");
    shape.rowCaption = QStringLiteral("谐波项%1");
    shape.rows = 6;
    shape.testItems = {{QStringLiteral("U"), 14}, {QStringLiteral("I"), 15}};
    shape.refreshAllOnCombo = true;
    // Hands out pointers into the settings' own test item, so the choice list works on the same
    // fields that OnData reads. They stay valid only as long as that element is not moved.
    shape.bind = [](HarmViewSettings& s, int row) {
        TestItem& t = s.testItems[static_cast<std::size_t>(row)];
        return ChoiceBinding{&t.itemId, &t.element, &t.enabled};
    };
    return std::make_shared<ChoiceList>(view, std::move(shape));
}

} // namespace overtonelist
