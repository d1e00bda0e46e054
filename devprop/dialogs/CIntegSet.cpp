/*
 * Lets the user pick an integration mode and a time and keeps the result in members for the caller
 * to fetch. The mode member follows the list at once, while the three time members are taken from
 * their fields by TakeFields when OK is clicked. Limits are applied to the fields during input, so
 * TakeFields only converts text to numbers.
 */
#include "devprop/dialogs/CIntegSet.h"

#include "devprop/CMyEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace devprop {

CIntegSet::CIntegSet(int mode, int hours, int minutes, int seconds, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_hours(hours), m_minutes(minutes), m_seconds(seconds)
{
    setObjectName(QStringLiteral("8080"));
    setWindowTitle(QStringLiteral("积分设置"));
    auto* grid = new QGridLayout(this);
    auto edit = [this](int id, int value) {
        auto* e = new QLineEdit(QString::number(value), this);
        e->setObjectName(QString::number(id));
        e->setFixedWidth(56);
        new CMyEdit(e);
        return e;
    };
    m_modeList = new QComboBox(this);
    m_modeList->setObjectName(QStringLiteral("32888"));
    m_modeList->addItem(QStringLiteral("标准"));
    m_modeList->addItem(QStringLiteral("循环"));
    // A mode other than 0 or 1 leaves the list without a selection. The list is connected further
    // down, so m_mode still holds the value passed in until the user picks one.
    m_modeList->setCurrentIndex(mode == 0 || mode == 1 ? mode : -1);
    grid->addWidget(new QLabel(QStringLiteral("积分模式："), this), 0, 0);
    grid->addWidget(m_modeList, 0, 1, 1, 6);
    m_hoursEdit = edit(32889, hours);
    m_minutesEdit = edit(32890, minutes);
    m_secondsEdit = edit(32891, seconds);
    grid->addWidget(new QLabel(QStringLiteral("积分时间："), this), 1, 0);
    grid->addWidget(m_hoursEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("时"), this), 1, 2);
    grid->addWidget(m_minutesEdit, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("分"), this), 1, 4);
    grid->addWidget(m_secondsEdit, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("秒"), this), 1, 6);
    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    cancel->setObjectName(QStringLiteral("2"));
    grid->addWidget(ok, 2, 3, 1, 2);
    grid->addWidget(cancel, 2, 5, 1, 2);

    connect(m_modeList, &QComboBox::currentIndexChanged, this, [this](int position) { m_mode = position; });
    // textEdited fires for typing but not for setText, so the correction does not call this
    // handler again. Typing 75 turns into 59 at once.
    for (QLineEdit* e : {m_minutesEdit, m_secondsEdit})
        connect(e, &QLineEdit::textEdited, this, [e] {
            if (e->text().toInt() >= 60)
                e->setText(QStringLiteral("59"));
        });
    // Hours are checked when the field is left or Return is pressed: 12345 becomes 9999.
    connect(m_hoursEdit, &QLineEdit::editingFinished, this, [this] {
        if (m_hoursEdit->text().toInt() > 9999)
            m_hoursEdit->setText(QStringLiteral("9999"));
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Has to run before accept, because the caller reads the members once the dialog has
        // closed.
        TakeFields();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// toInt gives 0 for an empty field, so a time left blank counts as zero.
void CIntegSet::TakeFields()
{
    m_hours = m_hoursEdit->text().toInt();
    m_minutes = m_minutesEdit->text().toInt();
    m_seconds = m_secondsEdit->text().toInt();
}

} // namespace devprop
