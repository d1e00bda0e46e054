#pragma once

// Filling a list from an option table (OptionTables.h): the texts in table order, leaving out `skip`
// leading and `skipEnd` trailing entries. The list is emptied first and keeps no selection; the caller
// selects what the instrument reports.

#include "devprop/OptionTables.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QString>

namespace devprop {

inline QString TextOf(const char16_t* text)
{
    return QString::fromUtf16(text);
}

template <class Item>
void FillList(QComboBox* list, std::span<const Item> table, int skip = 0, int skipEnd = 0)
{
    if (!list)
        return;
    const QSignalBlocker quiet(list);
    list->clear();
    for (int i = skip; i < static_cast<int>(table.size()) - skipEnd; ++i)
        list->addItem(TextOf(table[i].text));
    list->setCurrentIndex(-1);
}

} // namespace devprop
