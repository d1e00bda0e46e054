#pragma once

// What the setting dialogs and the sheets' pages share: the controller of a device, the connected test,
// the installed elements and the element lists built from them, the panel's boxes, quiet list selection
// (ListFill.h) and the number checks of typed texts.

#include "devprop/ListFill.h"
#include "devprop/OptionTables.h"
#include "devprop/dialogs/ElementRange.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class IDevice;
class QComboBox;

namespace device {
class IDevController;
}

namespace devprop {

using Installed = std::array<std::uint8_t, 7>; // flag n-1 for element n, 1 = installed

// The analyser controller of the device (interface id 10), or null.
device::IDevController* ControllerOf(IDevice* device);
// A device and a controller, and the device connected.
bool IsLinked(IDevice* device, device::IDevController* controller);
// The installed-element flags; all 0 when they cannot be read.
Installed ReadInstalled(device::IDevController* controller);

// "单元%d" for each installed element in ascending order, then "所有单元" when withAll; each entry's data is
// its element number (0 for all). Filled quietly, first entry selected.
void FillElementList(QComboBox* list, const Installed& installed, bool withAll);
// The 0-based installed elements of a range, ascending; the range of an unparsable text is empty.
std::vector<int> InstalledIn(const std::optional<ElementRange>& range, const Installed& installed);
// The installed elements of the range of the list's current text.
std::vector<int> ChosenElements(const QComboBox* list, const Installed& installed);
// True for a range of all seven elements.
bool IsAllElements(const std::optional<ElementRange>& range);

// Shows a box of the panel (no owner window).
void PanelBox(const char* text, const char* caption, unsigned icon = 0);

// Selects the entry whose table value equals code; a code not in the table leaves the selection.
template <class Item> bool ShowCode(QComboBox* list, std::span<const Item> table, decltype(Item::value) code)
{
    const int position = PositionOfCode(table, code);
    if (position < 0)
        return false;
    SelectQuietly(list, position);
    return true;
}
// Fills a list with the texts, quietly, the first entry selected.
void FillTexts(QComboBox* list, const QStringList& texts);
// The same with the texts of a table.
template <class Item> void FillTable(QComboBox* list, std::span<const Item> table)
{
    QStringList texts;
    for (const Item& item : table)
        texts << QString::fromUtf16(item.text);
    FillTexts(list, texts);
}

// Every character is a decimal digit (an empty text passes).
bool IsDigitString(const QString& text);
// Digits with at most one '.' (an empty text passes).
bool IsDecimalString(const QString& text);

} // namespace devprop
