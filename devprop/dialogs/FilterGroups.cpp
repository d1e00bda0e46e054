/*
 * Lays out the line and frequency filter boxes and keeps each row's list choice and value label in
 * step. Build comes first, since it creates the widgets that Fill and the row methods dereference;
 * Fill then loads the lists, so that a row number has an entry to select. Index 0 of lines and
 * freqs is voltage and index 1 current, in step with the id tables in Build. Nothing here talks to
 * the instrument: callers pass in the row or frequency to show.
 */
#include "devprop/dialogs/FilterGroups.h"

#include "devprop/CMyEdit.h"
#include "devprop/dialogs/FilterRules.h"
#include "compat/winmsg/qt/ControlId.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace devprop {

namespace {

using compat::winmsg::Named;

// row must lie inside the table: it is not checked, and -1 would turn into a huge index in the
// cast.
QString TextAt(std::span<const ValueTextItem> table, int row)
{
    return QString::fromUtf16(table[static_cast<size_t>(row)].text);
}

} // namespace

const char* FilterLineStem(bool current)
{
    return current ? FilterCurrentLineStem : FilterVoltageLineStem;
}

const char* FilterFreqStem(bool current)
{
    return current ? FilterCurrentFreqStem : FilterVoltageFreqStem;
}

const char* FilterLineFailure(bool current)
{
    return current ? "网络异常,设置线路电流滤波器失败!" : "网络异常,设置线路电压滤波器失败!";
}

const char* FilterFreqFailure(bool current)
{
    return current ? "网络异常,设置频率电流滤波器失败!" : "网络异常,设置频率电压滤波器失败!";
}

// row serves as index of both the table and the list, and should be below kTypedLineFilterRow. The
// edit keeps its old text while closed.
void FilterLineRow::ShowFixed(int row)
{
    label->setText(TextAt(LineFilterItemsWide, row));
    SelectQuietly(list, row);
    edit->setEnabled(false);
    apply->setEnabled(false);
}

// For 2550 the edit holds the bare "2550", which can be parsed again as a typed frequency, while
// the label reads "2550Hz".
void FilterLineRow::ShowTyped(int hertz)
{
    SelectQuietly(list, kTypedLineFilterRow);
    OpenTyped();
    edit->setText(QString::number(hertz));
    label->setText(QStringLiteral("%1Hz").arg(hertz));
}

// Leaves label and text alone, so the edit can be opened while the label still names the earlier
// filter.
void FilterLineRow::OpenTyped()
{
    edit->setEnabled(true);
    apply->setEnabled(true);
}

// The edit and button stay enabled or disabled as they were: after ShowFixed they remain closed.
void FilterLineRow::Clear()
{
    SelectQuietly(list, -1);
    label->clear();
    edit->setText(QStringLiteral("100"));
}

void FilterFreqRow::Show(int row)
{
    label->setText(TextAt(FreqFilterItems, row));
    SelectQuietly(list, row);
}

void FilterFreqRow::Clear()
{
    SelectQuietly(list, -1);
    label->clear();
}

void FilterGroups::Build(QWidget* window, QVBoxLayout* outer, int labelWidth, bool lineStretch)
{
    auto* line = new QGroupBox(QStringLiteral("线路滤波器"), window);
    auto* lgrid = new QGridLayout(line);
    lgrid->addWidget(new QLabel(QStringLiteral("单元:"), line), 0, 0);
    lineElements = Named(new QComboBox(line), 7118);
    lgrid->addWidget(lineElements, 0, 1, 1, 2);
    // One line per row, voltage then current; the columns are the ids of label, list, edit and
    // button, in that order.
    const int lineIds[2][4] = {{7115, 7119, 2002, 2006}, {7124, 7125, 2003, 2007}};
    for (int r = 0; r < 2; ++r) {
        FilterLineRow& row = lines[r];
        lgrid->addWidget(new QLabel(r ? QStringLiteral("电流") : QStringLiteral("电压"), line), 1 + r, 0);
        lgrid->addWidget(new QLabel(QStringLiteral("当前值:"), line), 1 + r, 1);
        row.label = Named(new QLabel(QStringLiteral("OFF"), line), lineIds[r][0]);
        row.label->setMinimumWidth(labelWidth);
        lgrid->addWidget(row.label, 1 + r, 2);
        row.list = Named(new QComboBox(line), lineIds[r][1]);
        lgrid->addWidget(row.list, 1 + r, 3);
        row.edit = Named(new QLineEdit(line), lineIds[r][2]);
        new CMyEdit(row.edit);
        row.edit->setFixedWidth(80);
        lgrid->addWidget(row.edit, 1 + r, 4);
        lgrid->addWidget(new QLabel(QStringLiteral("(Hz)"), line), 1 + r, 5);
        row.apply = Named(new QPushButton(QStringLiteral("应 用"), line), lineIds[r][3]);
        lgrid->addWidget(row.apply, 1 + r, 6);
    }
    // Column 7 lies beyond the last control in column 6, so the spare width gathers there and the
    // controls stay together at the left.
    if (lineStretch)
        lgrid->setColumnStretch(7, 1);
    outer->addWidget(line);
    auto* freq = new QGroupBox(QStringLiteral("频率滤波器"), window);
    auto* fgrid = new QGridLayout(freq);
    fgrid->addWidget(new QLabel(QStringLiteral("单元:"), freq), 0, 0);
    freqElements = Named(new QComboBox(freq), 7120);
    fgrid->addWidget(freqElements, 0, 1, 1, 2);
    const int freqIds[2][2] = {{7116, 7122}, {7126, 7127}};
    for (int r = 0; r < 2; ++r) {
        FilterFreqRow& row = freqs[r];
        fgrid->addWidget(new QLabel(r ? QStringLiteral("电流") : QStringLiteral("电压"), freq), 1 + r, 0);
        fgrid->addWidget(new QLabel(QStringLiteral("当前值:"), freq), 1 + r, 1);
        row.label = Named(new QLabel(QStringLiteral("100KHz"), freq), freqIds[r][0]);
        row.label->setMinimumWidth(labelWidth);
        fgrid->addWidget(row.label, 1 + r, 2);
        row.list = Named(new QComboBox(freq), freqIds[r][1]);
        fgrid->addWidget(row.list, 1 + r, 3);
    }
    fgrid->setColumnStretch(4, 1);
    outer->addWidget(freq);
}

// Fills from the same tables ShowFixed and Show index, so list rows and table rows agree. The
// starting text 100 equals kMinLineHz, the lowest frequency TypedLineFrequency accepts.
void FilterGroups::Fill(const Installed& installed)
{
    FillElementList(lineElements, installed, true);
    FillElementList(freqElements, installed, true);
    for (FilterLineRow& row : lines) {
        FillTable(row.list, LineFilterItemsWide);
        row.edit->setText(QStringLiteral("100"));
    }
    for (FilterFreqRow& row : freqs)
        FillTable(row.list, FreqFilterItems);
}

} // namespace devprop
