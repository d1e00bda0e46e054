/*
 * Shows the line and frequency filters of the chosen element and sends a new choice as soon as a
 * row changes. The constructor reads which elements are installed, fills the lists from that and
 * shows the first chosen element; from then on signals drive the work. A change of element ends in
 * ShowLine or ShowFreq, which ask the instrument, or in a cleared row when the elements disagree.
 * A change of filter goes to the chosen elements one after another and is then read back from the
 * first. Element numbers are zero-based in controller calls and one-based in raw command texts.
 */
#include "devprop/dialogs/CFilterDlg.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/PanelHelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace devprop {

namespace winmsg = compat::winmsg;

CFilterDlg::CFilterDlg(IDevice* device, device::IDevController* controller, QWidget* parent)
    : QDialog(parent), m_device(device), m_controller(controller)
{
    setObjectName(QStringLiteral("7024"));
    setWindowTitle(QStringLiteral("滤波设置"));
    auto* outer = new QVBoxLayout(this);
    auto named = [](auto* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    m_groups.Build(this, outer, 70, false);
    auto* done = named(new QPushButton(QStringLiteral("完 成"), this), 7061);
    done->setDefault(true);
    outer->addWidget(done, 0, Qt::AlignRight);

    // The element lists are built from this result, so it has to be read before Fill;
    // ChosenElements and AllAlike work on the same snapshot later.
    m_installed = ReadInstalled(m_controller);
    m_groups.Fill(m_installed);
    if (const std::vector<int> e = ChosenElements(m_groups.lineElements, m_installed); !e.empty())
        for (LineRow& row : m_groups.lines)
            ShowLine(row, e.front());
    if (const std::vector<int> e = ChosenElements(m_groups.freqElements, m_installed); !e.empty())
        for (FreqRow& row : m_groups.freqs)
            ShowFreq(row, e.front());

    // Connected after the first display, so filling the lists above does not run the handlers that
    // send filters.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_groups.lineElements, &QComboBox::currentIndexChanged, this, [this] { OnLineElement(); });
    connect(m_groups.freqElements, &QComboBox::currentIndexChanged, this, [this] { OnFreqElement(); });
    for (LineRow& row : m_groups.lines) {
        // The lambdas keep a reference to the row, so m_groups.lines must not be rebuilt or moved
        // while the dialog lives.
        connect(row.list, &QComboBox::currentIndexChanged, this, [this, &row] { OnLineChosen(row); });
        connect(row.apply, &QPushButton::clicked, this, [this, &row] { OnLineChosen(row); });
    }
    for (FreqRow& row : m_groups.freqs)
        connect(row.list, &QComboBox::currentIndexChanged, this, [this, &row] { OnFreqChosen(row); });
}

// Asks for the filter code first and for the frequency itself only when the code names no fixed
// filter. With the link down or a query failing, the row keeps what it showed.
void CFilterDlg::ShowLine(LineRow& row, int element)
{
    if (!IsLinked(m_device, m_controller))
        return;
    int code = -1; // an answer the lists do not name keeps this, and reads as a typed frequency
    const int read = row.current ? m_controller->GetInputFilterCurrentLine(element, code)
                                 : m_controller->GetInputFilterVoltageLine(element, code);
    if (read != 0)
        return;
    // first(kCustom) leaves the typed row out of the search, so that row is reached through the
    // query below and not through a code of its own.
    const int fixed = PositionOfCode(LineFilterItemsWide.first(kCustom), code);
    if (fixed >= 0) {
        row.ShowFixed(fixed);
        return;
    }
    // The raw command counts elements from 1: element 2 here is asked with the stem followed by
    // "3?".
    std::string reply;
    if (m_controller->QueryRawCommand(FormatStdString("%s%d?", FilterLineStem(row.current), element + 1),
                                      reply, true) != 0)
        return;
    row.ShowTyped(LineHertzOfReply(reply));
}

void CFilterDlg::ShowFreq(FreqRow& row, int element)
{
    if (!IsLinked(m_device, m_controller))
        return;
    int code = -1;
    const int read = row.current ? m_controller->GetInputFilterCurrentFrequency(element, code)
                                 : m_controller->GetInputFilterVoltageFrequency(element, code);
    if (read != 0)
        return;
    // There is no typed frequency to fall back on here, so an unknown code leaves the row as it
    // was.
    const int position = PositionOfCode(FreqFilterItems, code);
    if (position < 0)
        return;
    row.Show(position);
}

// Compares the reply texts as they come, without parsing them. An element that fails to answer is
// skipped and does not count as a difference: replies A, failure, A give true, while A, B stop at
// B with false. If nothing answers, the result is true as well. The caller must have checked the
// link, since m_controller is used directly.
bool CFilterDlg::AllAlike(const char* stem)
{
    std::optional<std::string> reference;
    for (size_t n = 0; n < m_installed.size(); ++n) {
        if (m_installed[n] != 1)
            continue;
        std::string reply;
        if (m_controller->QueryRawCommand(FormatStdString("%s%d?", stem, static_cast<int>(n + 1)), reply,
                                          true) != 0)
            continue;
        if (!reference)
            reference = reply;
        else if (*reference != reply)
            return false;
    }
    return true;
}

void CFilterDlg::OnLineElement()
{
    const auto range = ParseElementRange(m_groups.lineElements->currentText());
    const std::vector<int> elements = InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (!IsAllElements(range) || !IsLinked(m_device, m_controller)) {
        for (LineRow& row : m_groups.lines)
            ShowLine(row, elements.front());
        return;
    }
    // Voltage and current are judged separately, so one row can show a value while the other is
    // cleared.
    for (LineRow& row : m_groups.lines) {
        if (AllAlike(FilterLineStem(row.current))) {
            ShowLine(row, elements.front());
        } else {
            row.Clear();
        }
    }
}

void CFilterDlg::OnFreqElement()
{
    const auto range = ParseElementRange(m_groups.freqElements->currentText());
    const std::vector<int> elements = InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (!IsAllElements(range) || !IsLinked(m_device, m_controller)) {
        for (FreqRow& row : m_groups.freqs)
            ShowFreq(row, elements.front());
        return;
    }
    for (FreqRow& row : m_groups.freqs) {
        if (AllAlike(FilterFreqStem(row.current))) {
            ShowFreq(row, elements.front());
        } else {
            row.Clear();
        }
    }
}

// Serves both the list and the apply button of a row, so pressing apply with the typed row
// selected checks and sends the text again.
void CFilterDlg::OnLineChosen(LineRow& row)
{
    const int position = row.list->currentIndex();
    if (position < 0 || !IsLinked(m_device, m_controller)) {
        PanelBox(FilterLineFailure(row.current), "异常提示");
        return;
    }
    // Stays empty for a fixed filter; the loop below uses that to choose between the raw command
    // and the code setters.
    std::optional<int> hertz;
    if (position == kCustom) {
        row.OpenTyped();
        // The frequency goes out inside a command: only a whole number the instrument takes may pass.
        hertz = TypedLineFrequency(row.edit->text().toStdString());
        if (!hertz) {
            PanelBox("无效设置!", "设置提示", winmsg::MB_ICONWARNING);
            row.edit->setFocus();
            return;
        }
    }
    const std::vector<int> elements = ChosenElements(m_groups.lineElements, m_installed);
    for (int e : elements) {
        int result = 0;
        // For element 2 and 500 Hz the text is the stem followed by "3 500Hz".
        if (hertz) {
            std::string reply;
            result = m_controller->QueryRawCommand(
                FormatStdString("%s%d %dHz", FilterLineStem(row.current), e + 1, *hertz), reply, false);
        } else {
            const int code = LineFilterItemsWide[static_cast<size_t>(position)].value;
            result = row.current ? m_controller->SetInputFilterCurrentLine(e, code)
                                 : m_controller->SetInputFilterVoltageLine(e, code);
        }
        // The first failure ends the loop: elements before it already have the new filter, those
        // after it keep the old one.
        if (result != 0) {
            PanelBox(FilterLineFailure(row.current), "异常提示");
            return;
        }
    }
    // Reading back makes the row show what the instrument took, not merely what was picked.
    if (!elements.empty())
        ShowLine(row, elements.front());
}

void CFilterDlg::OnFreqChosen(FreqRow& row)
{
    const int position = row.list->currentIndex();
    if (position < 0 || !IsLinked(m_device, m_controller)) {
        PanelBox(FilterFreqFailure(row.current), "异常提示");
        return;
    }
    // The list position is used directly as the table index, so the list must hold its rows in the
    // order of FreqFilterItems.
    const int code = FreqFilterItems[static_cast<size_t>(position)].value;
    const std::vector<int> elements = ChosenElements(m_groups.freqElements, m_installed);
    for (int e : elements) {
        const int result = row.current ? m_controller->SetInputFilterCurrentFrequency(e, code)
                                       : m_controller->SetInputFilterVoltageFrequency(e, code);
        if (result != 0) {
            PanelBox(FilterFreqFailure(row.current), "异常提示");
            return;
        }
    }
    if (!elements.empty())
        ShowFreq(row, elements.front());
}

} // namespace devprop
