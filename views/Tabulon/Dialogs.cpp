/*
 * Runs two modal dialogs: one follows a worker's progress, the other collects ten harmonic orders.
 * For progress, SetActions must come before exec, which queues the start action; Total then sets
 * the scale, each Step advances it, and Finished or Stopped ends the modal loop. The order dialog
 * copies its lists into m_orders on acceptance, so the result is read after exec returns. Child
 * widgets belong to their dialog through Qt parenting, so the raw pointers need no delete.
 */
#include "views/Tabulon/Dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace tabulon {

CAnalysisProg::CAnalysisProg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("4003"));
    setWindowTitle(QStringLiteral("正在分析中..."));
    setFixedSize(474, 128);
    auto* done = new QLabel(QStringLiteral("已完成："), this);
    done->setGeometry(22, 21, 60, 14);
    m_percent = new QLabel(QStringLiteral("0%"), this);
    m_percent->setObjectName(QStringLiteral("4037"));
    m_percent->setGeometry(84, 20, 90, 14);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("4036"));
    m_bar->setGeometry(22, 46, 429, 22);
    m_bar->setTextVisible(false);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setGeometry(322, 96, 75, 23);
    // Only asks for a stop: the dialog remains open until Stopped or Finished is reported, and an
    // unset action makes the click do nothing.
    connect(cancel, &QPushButton::clicked, this, [this]() {
        if (m_cancel)
            m_cancel();
    });
}

void CAnalysisProg::SetActions(std::function<void()> start, std::function<void()> cancel)
{
    m_start = std::move(start);
    m_cancel = std::move(cancel);
}

int CAnalysisProg::exec()
{
    // Clears what an earlier run left, so the same dialog can be shown again.
    m_total = 1;
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_percent->setText(QStringLiteral("0%"));
    // The worker starts once the dialog runs, so that its first report finds the dialog up.
    QTimer::singleShot(0, this, [this]() {
        if (m_start)
            m_start();
    });
    return QDialog::exec();
}

void CAnalysisProg::Total(int steps)
{
    m_total = steps;
    m_bar->setRange(0, steps);
    m_bar->setValue(0);
}

void CAnalysisProg::Step()
{
    // The bar itself is the step counter; QProgressBar ignores a value beyond its range, so
    // surplus steps leave the percentage unchanged.
    m_bar->setValue(m_bar->value() + 1);
    m_percent->setText(PercentText());
}

QString CAnalysisProg::PercentText() const
{
    // With 3 of 8 steps done this gives 37.50%; a total of zero gives 0.00% instead of dividing by
    // zero.
    const double share = m_total > 0 ? static_cast<double>(m_bar->value()) / m_total * 100.0 : 0.0;
    return QString::asprintf("%.2f", share) + QStringLiteral("%");
}

void CAnalysisProg::Finished()
{
    m_bar->setValue(m_bar->maximum());
    m_percent->setText(QStringLiteral("完成"));
    done(QDialog::Accepted);
}

void CAnalysisProg::Stopped()
{
    done(QDialog::Rejected);
}

COrderSelected::COrderSelected(int maximum, const QString& caption, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("4018"));
    setWindowTitle(caption);
    auto* grid = new QGridLayout(this);
    QStringList texts;
    for (int order = 0; order <= maximum; ++order)
        texts << QString::number(order);
    for (int k = 0; k < 10; ++k) {
        // Two label and list pairs share a row: k = 3 puts its label at row 1, column 2 and its
        // list in column 3.
        grid->addWidget(new QLabel(QStringLiteral("选择%1:").arg(k + 1), this), k / 2, (k % 2) * 2);
        auto* list = new QComboBox(this);
        list->setObjectName(QString::number(6013 + k));
        list->addItems(texts);
        list->setCurrentIndex(k);
        grid->addWidget(list, k / 2, (k % 2) * 2 + 1);
        m_lists.push_back(list);
    }
    auto* ok = new QPushButton(QStringLiteral("确定(&D)"), this);
    ok->setObjectName(QStringLiteral("1"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("2"));
    grid->addWidget(ok, 5, 1);
    grid->addWidget(cancel, 5, 3);
    connect(ok, &QPushButton::clicked, this, &COrderSelected::accept);
    connect(cancel, &QPushButton::clicked, this, &COrderSelected::reject);
}

void COrderSelected::accept()
{
    // Cleared first so that accepting again still yields ten entries; the same order may appear
    // more than once.
    m_orders.clear();
    for (QComboBox* list : m_lists)
        m_orders.push_back(list->currentText().toInt()); // non-numeric text gives 0
    QDialog::accept();
}

} // namespace tabulon
