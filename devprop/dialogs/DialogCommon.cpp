/*
 * Holds the helpers the dialogs build on: finding and testing the controller, turning installed
 * flags into element lists and list choices back into 0-based indexes, showing boxes and checking
 * typed text. Lists are filled with their signals blocked, so a fill does not run a dialog's
 * change handlers.
 */
#include "devprop/dialogs/DialogCommon.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/PanelHelpers.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace devprop {

device::IDevController* ControllerOf(IDevice* device)
{
    if (!device)
        return nullptr;
    // The static_cast has no runtime check, so the object found under this id must really be a
    // device::IDevController.
    return static_cast<device::IDevController*>(sdk::QueryAs<::IDevController>(device, IID_DEV_CONTROLLER));
}

bool IsLinked(IDevice* device, device::IDevController* controller)
{
    return device && controller && device->IsConnected();
}

Installed ReadInstalled(device::IDevController* controller)
{
    Installed flags{};
    // A failed call may have written some flags already, so they are all reset.
    if (controller && controller->GetElementInstalledList(flags.data(), static_cast<int>(flags.size())) != 0)
        flags.fill(0);
    return flags;
}

void FillElementList(QComboBox* list, const Installed& installed, bool withAll)
{
    const QSignalBlocker quiet(list);
    list->clear();
    for (size_t n = 0; n < installed.size(); ++n)
        if (installed[n] == 1)
            list->addItem(QStringLiteral("单元%1").arg(n + 1), static_cast<int>(n + 1));
    if (withAll)
        list->addItem(QStringLiteral("所有单元"), 0);
    // With no entries the index is -1, which ChosenElements answers with an empty result.
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

std::vector<int> InstalledIn(const std::optional<ElementRange>& range, const Installed& installed)
{
    std::vector<int> elements;
    if (!range)
        return elements;
    // The bounds are tested before the flag is indexed. Range 1 to 3 with flags 1, 0, 1 gives 0
    // and 2.
    for (int n = range->first; n <= range->last; ++n)
        if (n >= 1 && n <= static_cast<int>(installed.size()) && installed[static_cast<size_t>(n - 1)] == 1)
            elements.push_back(n - 1);
    return elements;
}

std::vector<int> ChosenElements(const QComboBox* list, const Installed& installed)
{
    if (!list || list->currentIndex() < 0)
        return {};
    // Works from the entry's text and not its data, so the wording in FillElementList must remain
    // readable for ParseElementRange.
    return InstalledIn(ParseElementRange(list->currentText()), installed);
}

// Looks at the range alone, not at which elements are installed.
bool IsAllElements(const std::optional<ElementRange>& range)
{
    return range && range->first == 1 && range->last == 7;
}

void PanelBox(const char* text, const char* caption, unsigned icon)
{
    ShowPanelBox(QString::fromUtf8(text).toStdWString(), QString::fromUtf8(caption).toStdWString(),
                 compat::winmsg::MB_OK | icon);
}

void FillTexts(QComboBox* list, const QStringList& texts)
{
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(texts);
    list->setCurrentIndex(texts.isEmpty() ? -1 : 0);
}

bool IsDigitString(const QString& text)
{
    // Compares with ASCII digits, so full-width digits are refused.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool IsDecimalString(const QString& text)
{
    int points = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('.')) {
            // 1.2.3 fails at its second point, while a lone point passes, so callers must still
            // check the conversion.
            if (++points > 1)
                return false;
        } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

} // namespace devprop
