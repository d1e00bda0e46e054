/*
 * Builds a record of five cells in column order and keeps the two check pointers that the record's
 * accessors use without a null test.
 */
#include "compat/ui/CGroupRecord.h"

namespace compat::ui {

CGroupRecord::CGroupRecord(const QString& caption, int indent)
{
    m_first = AddItem(std::make_unique<CCheckRecordItem>(0, indent));
    AddItem(std::make_unique<ReportRecordItem>(caption))->SetEditable(false);
    m_second = AddItem(std::make_unique<CCheckRecordItem>(1, indent));
    AddItem(std::make_unique<ReportRecordItem>())->SetEditable(false);
    AddItem(std::make_unique<ReportRecordItem>())->SetEditable(false);
}

} // namespace compat::ui
