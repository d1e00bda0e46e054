/*
 * Each data pass turns the frame's index records into text cells, one row per entry of kIndexRows
 * and one column per element. The check list writes a flag into the shared settings and posts a
 * refresh. The table never hears from the check list directly: it reads the flags again on its
 * next OnData and hides or fills rows accordingly. Create has to run first, since the handlers for
 * data and moves do nothing while their widget pointers are null.
 */
#include "views/Overtonelist/strategies/IndexView.h"

#include "compat/ui/ReportControl.h"
#include "views/Overtonelist/CellTable.h"
#include "views/Overtonelist/HarmContainerView.h"
#include "views/Overtonelist/HarmonicModule.h"
#include "views/Overtonelist/Settings.h"
#include "views/Overtonelist/TaskQueue.h"
#include "views/Overtonelist/strategies/ChoiceList.h"

#include <QTableView>

#include <algorithm>
#include <cstdio>

namespace overtonelist {

// The first number selects the meta item a row reads from, the second is the item id written into
// it before the lookup. The first nine rows match kKindStat and the last eight take the other
// item. The position in this array is also the table row, the check row and the index into
// indexEnabled, so reordering entries changes which stored flag belongs to which index.
const std::array<IndexRow, 17> kIndexRows = {{
    {3, 222, "Uthd", "%"},
    {3, 223, "thdInd", "%"},
    {3, 224, "thdCmp", "%"},
    {3, 225, "Itdd", "%"},
    {3, 226, "Idin", "%"},
    {3, 227, "Ithd", "%"},
    {3, 228, "Ipwhd", "%"},
    {3, 229, "Ithc", "A"},
    {3, 230, "Ipohc", "A"},
    {4, 231, "Utdc", "V"},
    {4, 232, "Utdr", "%"},
    {4, 233, "Utid", "%"},
    {4, 234, "Utshd", "%"},
    {4, 235, "Itdc", "A"},
    {4, 236, "Itdr", "%"},
    {4, 237, "Itid", "%"},
    {4, 238, "Itshd", "%"},
}};

bool INStateDispLogic::Create(QWidget* parent)
{
    // Column 0 holds the index names, so element e sits in column e + 1 here and in OnData.
    m_model = new CellTable(static_cast<int>(kIndexRows.size()), 1 + kElementColumns, parent);
    m_table = MakeTableView(parent, m_model, QStringLiteral("IndexList"));
    m_model->SetHeader(0, QStringLiteral("测量项"));
    m_table->setColumnWidth(0, 60);
    for (int e = 0; e < kElementColumns; ++e) {
        m_model->SetHeader(e + 1, QStringLiteral("单元%1").arg(e + 1));
        m_table->setColumnWidth(e + 1, 120);
    }
    for (std::size_t r = 0; r < kIndexRows.size(); ++r)
        m_model->SetCell(static_cast<int>(r), 0, QString::fromLatin1(kIndexRows[r].name));
    m_model->Flush();
    return true;
}

// Hidden state is recomputed on every pass, so a changed flag or element takes effect here. When
// the frame lacks the matching item or there is no data, the visible cells keep the text they had.
void INStateDispLogic::OnData(MetaList items, bool)
{
    if (!m_model)
        return;
    const HarmViewSettings& settings = m_view.Settings();
    CHarmonicModlue& module = m_view.Module();
    const MetaPtr stat = FindItem(items, kKindStat);
    const MetaPtr inter = FindItem(items, kKindInterStat);
    // Seven element columns: an instrument with more elements shows its first seven.
    const int n = std::min(module.GetElementCount(), kElementColumns);
    // Availability is asked once per element and reused for each row. Entries from n upwards stay
    // false and are not read, because those columns are hidden after the loop.
    std::array<bool, kElementColumns> available{};
    for (int e = 0; e < n; ++e)
        available[static_cast<std::size_t>(e)] = module.IsElementAvailable(e);
    const data::CQwIECHarmonicData* data = module.IecData();
    for (std::size_t r = 0; r < kIndexRows.size(); ++r) {
        const int row = static_cast<int>(r);
        if (!settings.indexEnabled[r]) {
            m_table->setRowHidden(row, true);
            continue;
        }
        m_table->setRowHidden(row, false);
        // Any kind other than kKindStat falls to the interharmonic item.
        const MetaPtr& item = kIndexRows[r].kind == kKindStat ? stat : inter;
        for (int e = 0; e < n; ++e) {
            if (!available[static_cast<std::size_t>(e)]) {
                m_table->setColumnHidden(e + 1, true);
                continue;
            }
            m_table->setColumnHidden(e + 1, false);
            if (!item || !data)
                continue;
            // The lookup is steered through the item itself, so element and id must both be set
            // before GetItemValue. The same item object is reused for the next cell.
            item->element = e;
            item->itemId = kIndexRows[r].id;
            double value = 0;
            // A present element whose index record the frame lacks has no value to show.
            if (!GetItemValue(0, data, item, &value)) {
                m_model->SetCell(row, e + 1, QStringLiteral("------"));
                continue;
            }
            char text[64];
            // The unit goes in as an argument, not as part of the format, so a "%" unit prints
            // literally: 12.5 becomes "12.5000%".
            std::snprintf(text, sizeof text, "%.4f%s", value, kIndexRows[r].unit);
            m_model->SetCell(row, e + 1, QString::fromLatin1(text));
        }
    }
    for (int e = n; e < kElementColumns; ++e)
        m_table->setColumnHidden(e + 1, true);
    m_model->Flush();
}

void INStateDispLogic::Move(QRect rect)
{
    if (m_table)
        m_table->setGeometry(rect);
}

bool INStateControlLogic::Create(QWidget* parent)
{
    m_control = new compat::ui::ReportControl(parent);
    m_control->AddColumn(QStringLiteral("全选"), 40);
    m_control->AddColumn(QStringLiteral("项"), 120, Qt::AlignCenter);
    StyleChoiceControl(*m_control, true);
    const HarmViewSettings& settings = m_view.Settings();
    for (std::size_t r = 0; r < kIndexRows.size(); ++r) {
        auto record = std::make_unique<compat::ui::ReportRecord>();
        // The cells get no parent, so each row toggles on its own. The row number passed here
        // comes back in the notification and selects the flag. The record owns the cell; the raw
        // pointer only serves to set its initial state from the settings.
        auto* check = record->AddItem(
            std::make_unique<CtrlControl::CRecordItemCheck>(nullptr, this, 0, static_cast<int>(r)));
        check->SetChecked(settings.indexEnabled[r]);
        record
            ->AddItem(std::make_unique<compat::ui::ReportRecordItem>(QString::fromLatin1(kIndexRows[r].name)))
            ->SetEditable(false);
        m_control->AddRecord(std::move(record));
    }
    m_control->Populate();
    m_control->show();
    return true;
}

void INStateControlLogic::Move(QRect rect)
{
    if (m_control)
        m_control->setGeometry(rect);
}

// A row outside the table is dropped before it can index the flag array. The table's rows are not
// touched here; the posted refresh leads to that.
void INStateControlLogic::OnCheckChanged(const CtrlControl::NotifyRecord& record)
{
    if (record.row < 0 || record.row >= static_cast<int>(kIndexRows.size()))
        return;
    m_view.Settings().indexEnabled[static_cast<std::size_t>(record.row)] = record.value != 0;
    m_view.Tasks().PostRefresh(false, true);
}

} // namespace overtonelist
