/*
 * Builds the integration settings dialog and keeps its controls and four public values in step.
 * exec() copies the values into the controls; while the dialog is open, each change of the list or
 * an edit is written straight to its value. Pressing "确定" parses the three edits once more and
 * closes the dialog only if all are integers. m_writing marks the dialog's own writes to the
 * edits, so that they are not taken for typing.
 */
#include "app/shell/online/CIntegSet.h"

#include "compat/winmsg/WinMsg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace online {

CIntegSet::CIntegSet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("157"));
    setWindowTitle(QStringLiteral("积分设置"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("积分模式："), this), 0, 0);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("1019"));
    // The entries in the order a sorted list shows them by pronunciation: index 0 "标准", 1 "循环".
    m_mode->addItems({QStringLiteral("标准"), QStringLiteral("循环")});
    grid->addWidget(m_mode, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("积分时间："), this), 1, 0);
    auto makeEdit = [this](int id) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(id));
        edit->setMaximumWidth(48);
        // One handler serves all three edits; the captured pointer tells it which one changed.
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { OnEditChanged(edit); });
        return edit;
    };
    m_hours = makeEdit(1021);
    m_minutes = makeEdit(1022);
    m_seconds = makeEdit(1023);
    grid->addWidget(m_hours, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("小时"), this), 1, 2);
    grid->addWidget(m_minutes, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("分"), this), 1, 4);
    grid->addWidget(m_seconds, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("秒"), this), 1, 6);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("2"));
    grid->addWidget(ok, 2, 3, 1, 2);
    grid->addWidget(cancel, 2, 5, 1, 2);
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Qt reports index -1 when a list has no selection, and that must not become the mode.
        if (index >= 0)
            mode = index;
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        if (TakeValues())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CIntegSet::ShowValues()
{
    // setText emits textChanged at once, and the flag makes OnEditChanged ignore it. The list is
    // not covered: with mode 5 it is set to 1, and if that changes its index, mode becomes 1 as
    // well.
    m_writing = true;
    m_mode->setCurrentIndex(std::clamp(mode, 0, 1));
    m_hours->setText(QString::number(hours));
    m_minutes->setText(QString::number(minutes));
    m_seconds->setText(QString::number(seconds));
    m_writing = false;
}

int CIntegSet::exec()
{
    ShowValues();
    return QDialog::exec();
}

// All three texts are parsed into a local array before any value is assigned, so a bad seconds
// field cannot leave only hours and minutes taken over. An empty text counts as bad, and the first
// bad edit gets the focus.
bool CIntegSet::TakeValues()
{
    int values[3];
    QLineEdit* edits[3] = {m_hours, m_minutes, m_seconds};
    for (int k = 0; k < 3; ++k) {
        bool ok = false;
        const QString text = edits[k]->text().trimmed();
        values[k] = text.toInt(&ok);
        if (!ok) {
            // The values keep what they held.
            compat::winmsg::MessageBox(nullptr, L"请输入一个整数。", L"积分设置",
                                       compat::winmsg::MB_OK | compat::winmsg::MB_ICONWARNING);
            edits[k]->setFocus();
            return false;
        }
    }
    hours = values[0];
    minutes = values[1];
    seconds = values[2];
    return true;
}

void CIntegSet::OnEditChanged(QLineEdit* edit)
{
    if (m_writing)
        return;
    const QString text = edit->text().trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    // A half-typed entry ("", "-") waits for more; a number outside the range is replaced at once.
    if (!ok)
        return;
    // Hours run from 0 to 23, minutes and seconds from 0 to 59.
    const int high = edit == m_hours ? 23 : 59;
    int* target = edit == m_hours ? &hours : edit == m_minutes ? &minutes : &seconds;
    *target = std::clamp(value, 0, high);
    // The text is rewritten only when the number was out of range: 75 typed as minutes becomes 59
    // and -3 becomes 0, while "07" stays as typed. The flag stops setText from entering this
    // handler again.
    if (value != *target) {
        m_writing = true;
        edit->setText(QString::number(*target));
        m_writing = false;
    }
}

} // namespace online
