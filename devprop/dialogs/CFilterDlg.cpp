#include "devprop/dialogs/CFilterDlg.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/CMyEdit.h"
#include "devprop/PanelHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace devprop {

namespace winmsg = compat::winmsg;

namespace {

const char* LineStem(bool current)
{
    return current ? FilterCurrentLineStem : FilterVoltageLineStem;
}

const char* FreqStem(bool current)
{
    return current ? FilterCurrentFreqStem : FilterVoltageFreqStem;
}

const char* LineFailure(bool current)
{
    return current ? "网络异常,设置线路电流滤波器失败!" : "网络异常,设置线路电压滤波器失败!";
}

const char* FreqFailure(bool current)
{
    return current ? "网络异常,设置频率电流滤波器失败!" : "网络异常,设置频率电压滤波器失败!";
}

} // namespace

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
    auto* line = new QGroupBox(QStringLiteral("线路滤波器"), this);
    auto* lgrid = new QGridLayout(line);
    lgrid->addWidget(new QLabel(QStringLiteral("单元:"), line), 0, 0);
    m_lineElements = named(new QComboBox(line), 7118);
    lgrid->addWidget(m_lineElements, 0, 1, 1, 2);
    const int lineIds[2][4] = {{7115, 7119, 2002, 2006}, {7124, 7125, 2003, 2007}};
    for (int r = 0; r < 2; ++r) {
        LineRow& row = m_lineRows[r];
        lgrid->addWidget(new QLabel(r ? QStringLiteral("电流") : QStringLiteral("电压"), line), 1 + r, 0);
        lgrid->addWidget(new QLabel(QStringLiteral("当前值:"), line), 1 + r, 1);
        row.label = named(new QLabel(QStringLiteral("OFF"), line), lineIds[r][0]);
        row.label->setMinimumWidth(70);
        lgrid->addWidget(row.label, 1 + r, 2);
        row.list = named(new QComboBox(line), lineIds[r][1]);
        lgrid->addWidget(row.list, 1 + r, 3);
        row.edit = named(new QLineEdit(line), lineIds[r][2]);
        new CMyEdit(row.edit);
        row.edit->setFixedWidth(80);
        lgrid->addWidget(row.edit, 1 + r, 4);
        lgrid->addWidget(new QLabel(QStringLiteral("(Hz)"), line), 1 + r, 5);
        row.apply = named(new QPushButton(QStringLiteral("应 用"), line), lineIds[r][3]);
        lgrid->addWidget(row.apply, 1 + r, 6);
    }
    outer->addWidget(line);
    auto* freq = new QGroupBox(QStringLiteral("频率滤波器"), this);
    auto* fgrid = new QGridLayout(freq);
    fgrid->addWidget(new QLabel(QStringLiteral("单元:"), freq), 0, 0);
    m_freqElements = named(new QComboBox(freq), 7120);
    fgrid->addWidget(m_freqElements, 0, 1, 1, 2);
    const int freqIds[2][2] = {{7116, 7122}, {7126, 7127}};
    for (int r = 0; r < 2; ++r) {
        FreqRow& row = m_freqRows[r];
        fgrid->addWidget(new QLabel(r ? QStringLiteral("电流") : QStringLiteral("电压"), freq), 1 + r, 0);
        fgrid->addWidget(new QLabel(QStringLiteral("当前值:"), freq), 1 + r, 1);
        row.label = named(new QLabel(QStringLiteral("100KHz"), freq), freqIds[r][0]);
        row.label->setMinimumWidth(70);
        fgrid->addWidget(row.label, 1 + r, 2);
        row.list = named(new QComboBox(freq), freqIds[r][1]);
        fgrid->addWidget(row.list, 1 + r, 3);
    }
    fgrid->setColumnStretch(4, 1);
    outer->addWidget(freq);
    auto* done = named(new QPushButton(QStringLiteral("完 成"), this), 7061);
    done->setDefault(true);
    outer->addWidget(done, 0, Qt::AlignRight);

    m_installed = ReadInstalled(m_controller);
    FillElementList(m_lineElements, m_installed, true);
    FillElementList(m_freqElements, m_installed, true);
    for (LineRow& row : m_lineRows) {
        FillTable(row.list, LineFilterItemsWide);
        row.edit->setText(QStringLiteral("100"));
    }
    for (FreqRow& row : m_freqRows)
        FillTable(row.list, FreqFilterItems);
    if (const std::vector<int> e = ChosenElements(m_lineElements, m_installed); !e.empty())
        for (LineRow& row : m_lineRows)
            ShowLine(row, e.front());
    if (const std::vector<int> e = ChosenElements(m_freqElements, m_installed); !e.empty())
        for (FreqRow& row : m_freqRows)
            ShowFreq(row, e.front());

    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_lineElements, &QComboBox::currentIndexChanged, this, [this] { OnLineElement(); });
    connect(m_freqElements, &QComboBox::currentIndexChanged, this, [this] { OnFreqElement(); });
    for (LineRow& row : m_lineRows) {
        connect(row.list, &QComboBox::currentIndexChanged, this, [this, &row] { OnLineChosen(row); });
        connect(row.apply, &QPushButton::clicked, this, [this, &row] { OnLineChosen(row); });
    }
    for (FreqRow& row : m_freqRows)
        connect(row.list, &QComboBox::currentIndexChanged, this, [this, &row] { OnFreqChosen(row); });
}

void CFilterDlg::ShowLine(LineRow& row, int element)
{
    if (!IsLinked(m_device, m_controller))
        return;
    int code = -1; // an answer the lists do not name keeps this, and reads as a typed frequency
    const int read = row.current ? m_controller->GetInputFilterCurrentLine(element, code)
                                 : m_controller->GetInputFilterVoltageLine(element, code);
    if (read != 0)
        return;
    const int fixed = PositionOfCode(LineFilterItemsWide.first(kCustom), code);
    if (fixed >= 0) {
        row.label->setText(QString::fromUtf16(LineFilterItemsWide[static_cast<size_t>(fixed)].text));
        SelectQuietly(row.list, fixed);
        row.edit->setEnabled(false);
        row.apply->setEnabled(false);
        return;
    }
    std::string reply;
    if (m_controller->QueryRawCommand(FormatStdString("%s%d?", LineStem(row.current), element + 1), reply,
                                      true) != 0)
        return;
    SelectQuietly(row.list, kCustom);
    row.edit->setEnabled(true);
    row.apply->setEnabled(true);
    const int hertz = LineHertzOfReply(reply);
    row.edit->setText(QString::number(hertz));
    row.label->setText(QStringLiteral("%1Hz").arg(hertz));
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
    const int position = PositionOfCode(FreqFilterItems, code);
    if (position < 0)
        return;
    row.label->setText(QString::fromUtf16(FreqFilterItems[static_cast<size_t>(position)].text));
    SelectQuietly(row.list, position);
}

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
    const auto range = ParseElementRange(m_lineElements->currentText());
    const std::vector<int> elements = InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (!IsAllElements(range) || !IsLinked(m_device, m_controller)) {
        for (LineRow& row : m_lineRows)
            ShowLine(row, elements.front());
        return;
    }
    for (LineRow& row : m_lineRows) {
        if (AllAlike(LineStem(row.current))) {
            ShowLine(row, elements.front());
        } else {
            SelectQuietly(row.list, -1);
            row.label->clear();
            row.edit->setText(QStringLiteral("100"));
        }
    }
}

void CFilterDlg::OnFreqElement()
{
    const auto range = ParseElementRange(m_freqElements->currentText());
    const std::vector<int> elements = InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (!IsAllElements(range) || !IsLinked(m_device, m_controller)) {
        for (FreqRow& row : m_freqRows)
            ShowFreq(row, elements.front());
        return;
    }
    for (FreqRow& row : m_freqRows) {
        if (AllAlike(FreqStem(row.current))) {
            ShowFreq(row, elements.front());
        } else {
            SelectQuietly(row.list, -1);
            row.label->clear();
        }
    }
}

void CFilterDlg::OnLineChosen(LineRow& row)
{
    const int position = row.list->currentIndex();
    if (position < 0 || !IsLinked(m_device, m_controller)) {
        PanelBox(LineFailure(row.current), "异常提示");
        return;
    }
    std::optional<int> hertz;
    if (position == kCustom) {
        row.edit->setEnabled(true);
        row.apply->setEnabled(true);
        // The frequency goes out inside a command: only a whole number the instrument takes may pass.
        hertz = TypedLineFrequency(row.edit->text().toStdString());
        if (!hertz) {
            PanelBox("无效设置!", "设置提示", winmsg::MB_ICONWARNING);
            row.edit->setFocus();
            return;
        }
    }
    const std::vector<int> elements = ChosenElements(m_lineElements, m_installed);
    for (int e : elements) {
        int result = 0;
        if (hertz) {
            std::string reply;
            result = m_controller->QueryRawCommand(
                FormatStdString("%s%d %dHz", LineStem(row.current), e + 1, *hertz), reply, false);
        } else {
            const int code = LineFilterItemsWide[static_cast<size_t>(position)].value;
            result = row.current ? m_controller->SetInputFilterCurrentLine(e, code)
                                 : m_controller->SetInputFilterVoltageLine(e, code);
        }
        if (result != 0) {
            PanelBox(LineFailure(row.current), "异常提示");
            return;
        }
    }
    if (!elements.empty())
        ShowLine(row, elements.front());
}

void CFilterDlg::OnFreqChosen(FreqRow& row)
{
    const int position = row.list->currentIndex();
    if (position < 0 || !IsLinked(m_device, m_controller)) {
        PanelBox(FreqFailure(row.current), "异常提示");
        return;
    }
    const int code = FreqFilterItems[static_cast<size_t>(position)].value;
    const std::vector<int> elements = ChosenElements(m_freqElements, m_installed);
    for (int e : elements) {
        const int result = row.current ? m_controller->SetInputFilterCurrentFrequency(e, code)
                                       : m_controller->SetInputFilterVoltageFrequency(e, code);
        if (result != 0) {
            PanelBox(FreqFailure(row.current), "异常提示");
            return;
        }
    }
    if (!elements.empty())
        ShowFreq(row, elements.front());
}

} // namespace devprop
