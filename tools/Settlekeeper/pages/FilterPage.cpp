/*
 * Reads and sets the input filters of the instrument's elements and keeps the record in step with
 * its answers. A filter chosen in a list goes to the chosen elements through m_controller and is
 * then read back by ShowLine or ShowFreq, which are where this code writes the record. A change of
 * element sends no setting: it reads one element, or lets AllAlike compare the answers of all
 * installed ones and clears the row when they differ. Elements count from 0 here and from 1 in the
 * lists and raw commands. Init reads the installed elements before anything is shown.
 */
#include "tools/Settlekeeper/pages/FilterPage.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/CMyEdit.h"
#include "devprop/PanelHelpers.h"
#include "devprop/dialogs/DialogCommon.h"
#include "devprop/dialogs/FilterRules.h"
#include "tools/Settlekeeper/core/InputHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace settlekeeper {

namespace {

namespace wm = compat::winmsg;

// The record's mark of a line filter that is the digital one, and of a digital filter not in use.
constexpr int kDigitalLine = -1;
// A frequency is zero or more, so this negative mark cannot be taken for one.
constexpr double kNoDigital = -100.0;

} // namespace

// The apply button runs the same handler as the list, because a new frequency typed while the
// digital row is already selected changes no index and the list would raise no signal. The lambdas
// hold references to the rows, so the rows in m_groups must stay in place as long as the page
// lives.
COneKeyCfgFilterPage::COneKeyCfgFilterPage(OneKeyCfgRecord* record) : OneKeyPage(record)
{
    setObjectName(QStringLiteral("8086"));
    auto* outer = new QVBoxLayout(this);
    m_groups.Build(this, outer, 80, true);
    outer->addStretch(1);

    connect(m_groups.lineElements, &QComboBox::currentIndexChanged, this, [this] { OnLineElement(); });
    connect(m_groups.freqElements, &QComboBox::currentIndexChanged, this, [this] { OnFreqElement(); });
    for (LineSide& side : m_groups.lines) {
        connect(side.list, &QComboBox::currentIndexChanged, this, [this, &side] { OnLineChosen(side); });
        connect(side.apply, &QPushButton::clicked, this, [this, &side] { OnLineChosen(side); });
    }
    for (FreqSide& side : m_groups.freqs)
        connect(side.list, &QComboBox::currentIndexChanged, this, [this, &side] { OnFreqChosen(side); });
}

void COneKeyCfgFilterPage::Init()
{
    ReadInstalled();
    m_groups.Fill(m_installed);
    int first = 0, last = 0;
    // The span read from the list's text counts from 1, so a first element of 3 is shown as index
    // 2. A text that does not parse leaves the rows as they are.
    if (ParseElementSpan(m_groups.lineElements->currentText().toStdWString(), first, last))
        for (LineSide& side : m_groups.lines)
            ShowLine(side, first - 1);
    if (ParseElementSpan(m_groups.freqElements->currentText().toStdWString(), first, last))
        for (FreqSide& side : m_groups.freqs)
            ShowFreq(side, first - 1);
}

// Asks for the filter code first and sends the raw frequency query only when the code is not a
// fixed filter. If either read fails, the record and the row keep what they had.
void COneKeyCfgFilterPage::ShowLine(LineSide& side, int element)
{
    if (!Connected() || element < 0 || element >= kElements)
        return;
    const auto index = static_cast<std::size_t>(element);
    int code = -1; // an answer the lists do not name keeps this, and reads as the digital filter
    const int read = side.current ? m_controller->GetInputFilterCurrentLine(element, code)
                                  : m_controller->GetInputFilterVoltageLine(element, code);
    if (read != 0)
        return;
    auto& lineField = side.current ? m_record->CLineFilter : m_record->VLineFilter;
    auto& digitalField = side.current ? m_record->CDigitalFilter : m_record->VDigitalFilter;
    // The search stops before the typed row, so the code of that row can never pass for a fixed
    // filter. The position found doubles as the list row to show.
    const int fixed =
        devprop::PositionOfCode(devprop::LineFilterItemsWide.first(devprop::kTypedLineFilterRow), code);
    if (fixed >= 0) {
        lineField[index] = code;
        // Both fields are written in either case, so the record does not keep an old digital
        // frequency beside a fixed filter.
        digitalField[index] = kNoDigital;
        side.ShowFixed(fixed);
        return;
    }
    std::string reply;
    if (m_controller->QueryRawCommand(
            devprop::FormatStdString("%s%d?", devprop::FilterLineStem(side.current), element + 1), reply,
            true) != 0)
        return;
    // The row shows the frequency rounded to 100 Hz while the record keeps it unrounded: an answer
    // of 1.23 kHz shows as 1200 and is stored as 1230.
    side.ShowTyped(devprop::LineFrequencyOfReply(reply));
    // The instrument answers in kilohertz; the record holds hertz, as the read step and the apply take
    // them, so that an export of what the page showed goes back as the same frequency.
    lineField[index] = kDigitalLine;
    digitalField[index] = devprop::LineReplyKilohertz(reply) * 1000.0;
}

void COneKeyCfgFilterPage::ShowFreq(FreqSide& side, int element)
{
    if (!Connected() || element < 0 || element >= kElements)
        return;
    int code = -1;
    const int read = side.current ? m_controller->GetInputFilterCurrentFrequency(element, code)
                                  : m_controller->GetInputFilterVoltageFrequency(element, code);
    if (read != 0)
        return;
    const int row = devprop::PositionOfCode(devprop::FreqFilterItems, code);
    // A code the list does not name has no row to select, so it is not stored either.
    if (row < 0)
        return;
    (side.current ? m_record->CFreqFilter : m_record->VFreqFilter)[static_cast<std::size_t>(element)] = code;
    side.Show(row);
}

// Compares the answers as raw text, without reading numbers out of them. If the first installed
// element fails and the next two answer alike, the result is the index of the second. Callers must
// check the connection first, as m_controller is used here without a test.
std::optional<int> COneKeyCfgFilterPage::AllAlike(const char* stem)
{
    std::optional<std::string> reference;
    int firstAnswered = -1;
    for (int e = 0; e < kElements; ++e) {
        if (m_installed[static_cast<std::size_t>(e)] != 1)
            continue;
        std::string reply;
        if (m_controller->QueryRawCommand(devprop::FormatStdString("%s%d?", stem, e + 1), reply, true) != 0)
            continue;
        if (!reference) {
            reference = reply;
            firstAnswered = e;
        } else if (*reference != reply) {
            // One difference settles the question, so the remaining elements are not asked.
            return std::nullopt;
        }
    }
    return firstAnswered;
}

void COneKeyCfgFilterPage::OnLineElement()
{
    const auto range = devprop::ParseElementRange(m_groups.lineElements->currentText());
    const std::vector<int> elements = devprop::InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    // Offline also takes this branch, which keeps AllAlike from being reached without a
    // connection; ShowLine then returns at once and nothing changes.
    if (!devprop::IsAllElements(range) || !Connected()) {
        for (LineSide& side : m_groups.lines)
            ShowLine(side, elements.front());
        return;
    }
    for (LineSide& side : m_groups.lines) {
        if (const std::optional<int> shown = AllAlike(devprop::FilterLineStem(side.current))) {
            // With -1 no element answered, and the first installed one is tried once more.
            ShowLine(side, *shown >= 0 ? *shown : elements.front());
        } else {
            side.Clear();
        }
    }
}

void COneKeyCfgFilterPage::OnFreqElement()
{
    const auto range = devprop::ParseElementRange(m_groups.freqElements->currentText());
    const std::vector<int> elements = devprop::InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (!devprop::IsAllElements(range) || !Connected()) {
        for (FreqSide& side : m_groups.freqs)
            ShowFreq(side, elements.front());
        return;
    }
    for (FreqSide& side : m_groups.freqs) {
        if (const std::optional<int> shown = AllAlike(devprop::FilterFreqStem(side.current))) {
            ShowFreq(side, *shown >= 0 ? *shown : elements.front());
        } else {
            side.Clear();
        }
    }
}

// Checks the choice, sends it to the chosen elements, then reads them back. The typed frequency is
// checked before the first command, so a bad text changes no element.
void COneKeyCfgFilterPage::OnLineChosen(LineSide& side)
{
    const int row = side.list->currentIndex();
    if (row < 0 || !Connected()) {
        devprop::PanelBox(devprop::FilterLineFailure(side.current), "异常提示");
        return;
    }
    std::optional<int> hertz;
    // The edit is opened before its text is read, and a text that is refused leaves it open with
    // the focus for another try.
    if (row == devprop::kTypedLineFilterRow) {
        side.OpenTyped();
        // The frequency goes out inside a raw command: only a whole number the instrument takes may pass.
        hertz = devprop::TypedLineFrequency(side.edit->text().toStdString());
        if (!hertz) {
            devprop::PanelBox("无效设置!", "设置提示", wm::MB_ICONWARNING);
            side.edit->setFocus();
            return;
        }
    }
    const std::vector<int> elements = devprop::ChosenElements(m_groups.lineElements, m_installed);
    for (int e : elements) {
        int result = 0;
        if (hertz) {
            std::string reply;
            // The command carries whole hertz, though the instrument answers in kilohertz: element
            // index 0 at 1500 Hz sends the stem followed by "1 1500Hz".
            result = m_controller->QueryRawCommand(
                devprop::FormatStdString("%s%d %dHz", devprop::FilterLineStem(side.current), e + 1, *hertz),
                reply, false);
        } else {
            // The row indexes the table directly, so the list must hold the entries in the table's
            // order.
            const int code = devprop::LineFilterItemsWide[static_cast<std::size_t>(row)].value;
            result = side.current ? m_controller->SetInputFilterCurrentLine(e, code)
                                  : m_controller->SetInputFilterVoltageLine(e, code);
        }
        // The first refusal ends the sending; elements before it have already taken the new
        // filter.
        if (result != 0) {
            devprop::PanelBox(devprop::FilterLineFailure(side.current), "异常提示");
            return;
        }
    }
    // Every element sent is read back, so that the record the next export writes holds each one's filter;
    // the first of them stays shown.
    for (auto e = elements.rbegin(); e != elements.rend(); ++e)
        ShowLine(side, *e);
}

// Works as OnLineChosen does but has no typed row, so each choice goes out as a code from the
// table.
void COneKeyCfgFilterPage::OnFreqChosen(FreqSide& side)
{
    const int row = side.list->currentIndex();
    if (row < 0 || !Connected()) {
        devprop::PanelBox(devprop::FilterFreqFailure(side.current), "异常提示");
        return;
    }
    const int code = devprop::FreqFilterItems[static_cast<std::size_t>(row)].value;
    const std::vector<int> elements = devprop::ChosenElements(m_groups.freqElements, m_installed);
    for (int e : elements) {
        const int result = side.current ? m_controller->SetInputFilterCurrentFrequency(e, code)
                                        : m_controller->SetInputFilterVoltageFrequency(e, code);
        if (result != 0) {
            devprop::PanelBox(devprop::FilterFreqFailure(side.current), "异常提示");
            return;
        }
    }
    for (auto e = elements.rbegin(); e != elements.rend(); ++e)
        ShowFreq(side, *e);
}

} // namespace settlekeeper
