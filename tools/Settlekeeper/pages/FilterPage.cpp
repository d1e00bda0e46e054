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
constexpr double kNoDigital = -100.0;

template <class T> T* Named(T* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

const char* LineStem(bool current)
{
    return current ? devprop::FilterCurrentLineStem : devprop::FilterVoltageLineStem;
}

const char* FreqStem(bool current)
{
    return current ? devprop::FilterCurrentFreqStem : devprop::FilterVoltageFreqStem;
}

const char* LineFailure(bool current)
{
    return current ? "网络异常,设置线路电流滤波器失败!" : "网络异常,设置线路电压滤波器失败!";
}

const char* FreqFailure(bool current)
{
    return current ? "网络异常,设置频率电流滤波器失败!" : "网络异常,设置频率电压滤波器失败!";
}

QString TextAt(std::span<const devprop::ValueTextItem> table, int row)
{
    return QString::fromUtf16(table[static_cast<std::size_t>(row)].text);
}

} // namespace

COneKeyCfgFilterPage::COneKeyCfgFilterPage(OneKeyCfgRecord* record) : OneKeyPage(record)
{
    setObjectName(QStringLiteral("8086"));
    auto* outer = new QVBoxLayout(this);
    auto* line = new QGroupBox(QStringLiteral("线路滤波器"), this);
    auto* lgrid = new QGridLayout(line);
    lgrid->addWidget(new QLabel(QStringLiteral("单元:"), line), 0, 0);
    m_lineElements = Named(new QComboBox(line), 7118);
    lgrid->addWidget(m_lineElements, 0, 1, 1, 2);
    const int lineIds[2][4] = {{7115, 7119, 2002, 2006}, {7124, 7125, 2003, 2007}};
    for (int r = 0; r < 2; ++r) {
        LineSide& side = m_lines[r];
        lgrid->addWidget(new QLabel(r ? QStringLiteral("电流") : QStringLiteral("电压"), line), 1 + r, 0);
        lgrid->addWidget(new QLabel(QStringLiteral("当前值:"), line), 1 + r, 1);
        side.label = Named(new QLabel(QStringLiteral("OFF"), line), lineIds[r][0]);
        side.label->setMinimumWidth(80);
        lgrid->addWidget(side.label, 1 + r, 2);
        side.list = Named(new QComboBox(line), lineIds[r][1]);
        lgrid->addWidget(side.list, 1 + r, 3);
        side.edit = Named(new QLineEdit(line), lineIds[r][2]);
        new devprop::CMyEdit(side.edit);
        side.edit->setFixedWidth(80);
        lgrid->addWidget(side.edit, 1 + r, 4);
        lgrid->addWidget(new QLabel(QStringLiteral("(Hz)"), line), 1 + r, 5);
        side.apply = Named(new QPushButton(QStringLiteral("应 用"), line), lineIds[r][3]);
        lgrid->addWidget(side.apply, 1 + r, 6);
    }
    lgrid->setColumnStretch(7, 1);
    outer->addWidget(line);
    auto* freq = new QGroupBox(QStringLiteral("频率滤波器"), this);
    auto* fgrid = new QGridLayout(freq);
    fgrid->addWidget(new QLabel(QStringLiteral("单元:"), freq), 0, 0);
    m_freqElements = Named(new QComboBox(freq), 7120);
    fgrid->addWidget(m_freqElements, 0, 1, 1, 2);
    const int freqIds[2][2] = {{7116, 7122}, {7126, 7127}};
    for (int r = 0; r < 2; ++r) {
        FreqSide& side = m_freqs[r];
        fgrid->addWidget(new QLabel(r ? QStringLiteral("电流") : QStringLiteral("电压"), freq), 1 + r, 0);
        fgrid->addWidget(new QLabel(QStringLiteral("当前值:"), freq), 1 + r, 1);
        side.label = Named(new QLabel(QStringLiteral("100KHz"), freq), freqIds[r][0]);
        side.label->setMinimumWidth(80);
        fgrid->addWidget(side.label, 1 + r, 2);
        side.list = Named(new QComboBox(freq), freqIds[r][1]);
        fgrid->addWidget(side.list, 1 + r, 3);
    }
    fgrid->setColumnStretch(4, 1);
    outer->addWidget(freq);
    outer->addStretch(1);

    connect(m_lineElements, &QComboBox::currentIndexChanged, this, [this] { OnLineElement(); });
    connect(m_freqElements, &QComboBox::currentIndexChanged, this, [this] { OnFreqElement(); });
    for (LineSide& side : m_lines) {
        connect(side.list, &QComboBox::currentIndexChanged, this, [this, &side] { OnLineChosen(side); });
        connect(side.apply, &QPushButton::clicked, this, [this, &side] { OnLineChosen(side); });
    }
    for (FreqSide& side : m_freqs)
        connect(side.list, &QComboBox::currentIndexChanged, this, [this, &side] { OnFreqChosen(side); });
}

void COneKeyCfgFilterPage::Init()
{
    ReadInstalled();
    devprop::FillElementList(m_lineElements, m_installed, true);
    devprop::FillElementList(m_freqElements, m_installed, true);
    for (LineSide& side : m_lines) {
        devprop::FillTable(side.list, devprop::LineFilterItemsWide);
        side.edit->setText(QStringLiteral("100"));
    }
    for (FreqSide& side : m_freqs)
        devprop::FillTable(side.list, devprop::FreqFilterItems);
    int first = 0, last = 0;
    if (ParseElementSpan(m_lineElements->currentText().toStdWString(), first, last))
        for (LineSide& side : m_lines)
            ShowLine(side, first - 1);
    if (ParseElementSpan(m_freqElements->currentText().toStdWString(), first, last))
        for (FreqSide& side : m_freqs)
            ShowFreq(side, first - 1);
}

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
    const int fixed =
        devprop::PositionOfCode(devprop::LineFilterItemsWide.first(devprop::kTypedLineFilterRow), code);
    if (fixed >= 0) {
        lineField[index] = code;
        digitalField[index] = kNoDigital;
        side.label->setText(TextAt(devprop::LineFilterItemsWide, fixed));
        devprop::SelectQuietly(side.list, fixed);
        side.edit->setEnabled(false);
        side.apply->setEnabled(false);
        return;
    }
    std::string reply;
    if (m_controller->QueryRawCommand(devprop::FormatStdString("%s%d?", LineStem(side.current), element + 1),
                                      reply, true) != 0)
        return;
    devprop::SelectQuietly(side.list, devprop::kTypedLineFilterRow);
    side.edit->setEnabled(true);
    side.apply->setEnabled(true);
    const int shown = devprop::LineFrequencyOfReply(reply);
    side.edit->setText(QString::number(shown));
    side.label->setText(QStringLiteral("%1Hz").arg(shown));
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
    if (row < 0)
        return;
    (side.current ? m_record->CFreqFilter : m_record->VFreqFilter)[static_cast<std::size_t>(element)] = code;
    side.label->setText(TextAt(devprop::FreqFilterItems, row));
    devprop::SelectQuietly(side.list, row);
}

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
            return std::nullopt;
        }
    }
    return firstAnswered;
}

void COneKeyCfgFilterPage::OnLineElement()
{
    const auto range = devprop::ParseElementRange(m_lineElements->currentText());
    const std::vector<int> elements = devprop::InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (!devprop::IsAllElements(range) || !Connected()) {
        for (LineSide& side : m_lines)
            ShowLine(side, elements.front());
        return;
    }
    for (LineSide& side : m_lines) {
        if (const std::optional<int> shown = AllAlike(LineStem(side.current))) {
            ShowLine(side, *shown >= 0 ? *shown : elements.front());
        } else {
            devprop::SelectQuietly(side.list, -1);
            side.label->clear();
            side.edit->setText(QStringLiteral("100"));
        }
    }
}

void COneKeyCfgFilterPage::OnFreqElement()
{
    const auto range = devprop::ParseElementRange(m_freqElements->currentText());
    const std::vector<int> elements = devprop::InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (!devprop::IsAllElements(range) || !Connected()) {
        for (FreqSide& side : m_freqs)
            ShowFreq(side, elements.front());
        return;
    }
    for (FreqSide& side : m_freqs) {
        if (const std::optional<int> shown = AllAlike(FreqStem(side.current))) {
            ShowFreq(side, *shown >= 0 ? *shown : elements.front());
        } else {
            devprop::SelectQuietly(side.list, -1);
            side.label->clear();
        }
    }
}

void COneKeyCfgFilterPage::OnLineChosen(LineSide& side)
{
    const int row = side.list->currentIndex();
    if (row < 0 || !Connected()) {
        devprop::PanelBox(LineFailure(side.current), "异常提示");
        return;
    }
    std::optional<int> hertz;
    if (row == devprop::kTypedLineFilterRow) {
        side.edit->setEnabled(true);
        side.apply->setEnabled(true);
        // The frequency goes out inside a raw command: only a whole number the instrument takes may pass.
        hertz = devprop::TypedLineFrequency(side.edit->text().toStdString());
        if (!hertz) {
            devprop::PanelBox("无效设置!", "设置提示", wm::MB_ICONWARNING);
            side.edit->setFocus();
            return;
        }
    }
    const std::vector<int> elements = devprop::ChosenElements(m_lineElements, m_installed);
    for (int e : elements) {
        int result = 0;
        if (hertz) {
            std::string reply;
            result = m_controller->QueryRawCommand(
                devprop::FormatStdString("%s%d %dHz", LineStem(side.current), e + 1, *hertz), reply, false);
        } else {
            const int code = devprop::LineFilterItemsWide[static_cast<std::size_t>(row)].value;
            result = side.current ? m_controller->SetInputFilterCurrentLine(e, code)
                                  : m_controller->SetInputFilterVoltageLine(e, code);
        }
        if (result != 0) {
            devprop::PanelBox(LineFailure(side.current), "异常提示");
            return;
        }
    }
    // Every element sent is read back, so that the record the next export writes holds each one's filter;
    // the first of them stays shown.
    for (auto e = elements.rbegin(); e != elements.rend(); ++e)
        ShowLine(side, *e);
}

void COneKeyCfgFilterPage::OnFreqChosen(FreqSide& side)
{
    const int row = side.list->currentIndex();
    if (row < 0 || !Connected()) {
        devprop::PanelBox(FreqFailure(side.current), "异常提示");
        return;
    }
    const int code = devprop::FreqFilterItems[static_cast<std::size_t>(row)].value;
    const std::vector<int> elements = devprop::ChosenElements(m_freqElements, m_installed);
    for (int e : elements) {
        const int result = side.current ? m_controller->SetInputFilterCurrentFrequency(e, code)
                                        : m_controller->SetInputFilterVoltageFrequency(e, code);
        if (result != 0) {
            devprop::PanelBox(FreqFailure(side.current), "异常提示");
            return;
        }
    }
    for (auto e = elements.rbegin(); e != elements.rend(); ++e)
        ShowFreq(side, *e);
}

} // namespace settlekeeper
