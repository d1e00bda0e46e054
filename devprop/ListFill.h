#pragma once

// Filling a list from an option table (OptionTables.h): the texts in table order, leaving out `skip`
// leading and `skipEnd` trailing entries. The list is emptied first and keeps no selection; the caller
// selects what the instrument reports, quietly.
//
// The windows and dialogs take every change of a list's position that they are told of for the user's
// choice and send it: so whatever they fill or select themselves goes through SelectQuietly (or FillList),
// with the list's signals blocked. A list left without a selection (settings that differ between elements,
// a value no entry names) then sends the user's next choice like any other.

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

// Selects position without reporting it as a choice; -1, or a position the list does not hold, leaves it
// without a selection.
inline void SelectQuietly(QComboBox* list, int position)
{
    if (!list)
        return;
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

} // namespace devprop
