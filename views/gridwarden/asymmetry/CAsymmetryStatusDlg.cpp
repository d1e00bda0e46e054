/*
 * Shows the state of a test and lets the user choose what S1, S2 and S3 are read from. Choices go
 * through OnSelChange and ParseElement into m_settings, then HandBack is called. Two inputs write
 * the same status, percent and progress controls: UpdateTestStatus writes at once, while
 * UpdateAsymmetry copies the record and queues OnPromptReady. A record followed directly by a stop
 * is therefore shown after the stop's reset, which is how the verdict stays visible.
 */
#include "views/gridwarden/asymmetry/CAsymmetryStatusDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalBlocker>

#include <cmath>
#include <cstdio>

namespace {

QString Number(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    return QString::fromLatin1(buffer);
}

QLineEdit* ReadOnlyEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setReadOnly(true);
    return edit;
}

// "通道n" is channel n - 1; "∑X" is wiring group X - 'A'. False when the text names neither.
bool ParseElement(const QString& text, int& useGroup, int& index)
{
    const QString channel = QStringLiteral("通道");
    if (text.contains(channel)) {
        useGroup = 0;
        index = text.mid(text.indexOf(channel) + channel.size()).toInt() - 1;
        return true;
    }
    const int sigma = text.indexOf(QChar(0x2211));
    if (sigma < 0 || sigma + 1 >= text.size())
        return false;
    useGroup = 1;
    // "通道6" gives index 5 above; here "∑B" gives group 1.
    index = text.at(sigma + 1).unicode() - 'A';
    return true;
}

} // namespace

CAsymmetryStatusDlg::CAsymmetryStatusDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("1013"));
    // A QDialog is a window by default; Qt::Widget lets it sit inside a pane.
    setWindowFlags(Qt::Widget);
    auto* grid = new QGridLayout(this);
    const char* const comboLabels[3] = {"S1-----", "S2-----", "S3-----"};
    for (int n = 0; n < 3; ++n) {
        grid->addWidget(new QLabel(QString::fromLatin1(comboLabels[n]), this), 0, 3 * n);
        m_elements[n] = new QComboBox(this);
        m_elements[n]->setObjectName(QString::number(1031 + n));
        for (int i = 1; i <= 7; ++i)
            m_elements[n]->addItem(QStringLiteral("通道%1").arg(i));
        // The stored index is selected before the connect below, so setting up the list does not
        // call OnSelChange.
        m_elements[n]->setCurrentIndex(m_settings.index[n]);
        grid->addWidget(m_elements[n], 0, 3 * n + 1, 1, 2);
        connect(m_elements[n], &QComboBox::currentIndexChanged, this, [this, n] { OnSelChange(n); });
    }
    const char* const sLabels[3] = {"S1", "S2", "S3"};
    const char* const diffLabels[3] = {"|S1-S2|", "|S2-S3|", "|S1-S3|"};
    for (int n = 0; n < 3; ++n) {
        // Each n takes three grid columns starting at 3 * n: label, field and unit.
        grid->addWidget(new QLabel(QString::fromLatin1(sLabels[n]), this), 1, 3 * n);
        m_s[n] = ReadOnlyEdit(this, 1023 + n);
        grid->addWidget(m_s[n], 1, 3 * n + 1);
        grid->addWidget(new QLabel(QStringLiteral("VA"), this), 1, 3 * n + 2);
        grid->addWidget(new QLabel(QString::fromLatin1(diffLabels[n]), this), 2, 3 * n);
        m_diff[n] = ReadOnlyEdit(this, 1026 + n);
        grid->addWidget(m_diff[n], 2, 3 * n + 1);
        grid->addWidget(new QLabel(QStringLiteral("VA"), this), 2, 3 * n + 2);
    }
    grid->addWidget(new QLabel(QStringLiteral("最大不平衡度"), this), 3, 0);
    m_maxUnbalance = ReadOnlyEdit(this, 1030);
    grid->addWidget(m_maxUnbalance, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("VA"), this), 3, 2);

    grid->addWidget(new QLabel(QStringLiteral("测试进度："), this), 4, 0);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("9300"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    grid->addWidget(m_progress, 4, 1, 1, 6);
    m_percent = new QLabel(QStringLiteral("0%"), this);
    m_percent->setObjectName(QStringLiteral("9097"));
    grid->addWidget(m_percent, 4, 7);
    m_status = new QLabel(QStringLiteral("测试未开始"), this);
    m_status->setObjectName(QStringLiteral("1020"));
    grid->addWidget(m_status, 5, 0, 1, 9);
}

CAsymmetryStatusDlg::~CAsymmetryStatusDlg() = default;

void CAsymmetryStatusDlg::OnSelChange(int n)
{
    if (n < 0 || n > 2)
        return;
    const QString text = m_elements[n]->currentText();
    if (text.isEmpty())
        return;
    // A text that names no element leaves the settings as they were.
    ParseElement(text, m_settings.useGroup[n], m_settings.index[n]);
    HandBack();
}

void CAsymmetryStatusDlg::UpdateTestStatus(const TestStatusInfo* status)
{
    if (!status)
        return;
    switch (status->status) {
    // The status text is left alone here; while the test runs it comes from the prompt records.
    case 1:
        for (QComboBox* combo : m_elements)
            combo->setEnabled(false);
        break;
    case 2:
        for (QComboBox* combo : m_elements)
            combo->setEnabled(false);
        m_status->setText(QStringLiteral("测试暂停中"));
        break;
    default:
        for (QComboBox* combo : m_elements)
            combo->setEnabled(true);
        m_status->setText(QStringLiteral("测试未开始"));
        m_percent->setText(QStringLiteral("0%"));
        m_progress->setValue(0);
        // The lists are filled on the first status that is neither 1 nor 2; later ones with other
        // counts do not change them.
        if (!m_elementsFilled) {
            m_elementsFilled = true;
            // The selections made here leave the settings alone; only the user's choice changes them.
            for (int n = 0; n < 3; ++n) {
                // Without the blocker, the first addItem after the clear would select entry 0 and
                // run OnSelChange, overwriting the settings.
                const QSignalBlocker quiet(m_elements[n]);
                m_elements[n]->clear();
                for (int i = 1; i <= status->elementCount; ++i)
                    m_elements[n]->addItem(QStringLiteral("通道%1").arg(i));
                for (int g = 0; g < status->groupCount; ++g)
                    m_elements[n]->addItem(QStringLiteral("∑%1").arg(QChar('A' + g)));
                // With 3 elements and 2 groups there are five entries, and entry n is selected. A
                // list too short for that keeps its first entry, if it has one.
                if (m_elements[n]->count() > n)
                    m_elements[n]->setCurrentIndex(n);
            }
        }
        break;
    }
}

void CAsymmetryStatusDlg::UpdateAsymmetry(const AsymmetryPromptInfo* info)
{
    if (!info)
        return;
    // The queued call runs after this method has returned, so it reads this copy and not the
    // caller's record. If several records arrive before it runs, each call shows the latest.
    m_info = *info;
    QMetaObject::invokeMethod(
        this, [this] { OnPromptReady(); }, Qt::QueuedConnection);
}

void CAsymmetryStatusDlg::OnPromptReady()
{
    const double s[3] = {m_info.s1, m_info.s2, m_info.s3};
    for (int n = 0; n < 3; ++n)
        m_s[n]->setText(Number(s[n]));
    m_diff[0]->setText(Number(std::abs(s[0] - s[1])));
    m_diff[1]->setText(Number(std::abs(s[1] - s[2])));
    m_diff[2]->setText(Number(std::abs(s[0] - s[2])));
    m_maxUnbalance->setText(Number(m_info.maxUnbalance));
    m_percent->setText(QStringLiteral("%1%").arg(m_info.progress));
    m_progress->setValue(m_info.progress);
    QString text = QString::fromStdWString(m_info.text);
    // At 100 the verdict replaces the record's text. It compares the unrounded value: 4600.0
    // passes, while 4600.00001 fails although the field shows 4600.0000.
    if (m_info.progress == 100)
        text = m_info.maxUnbalance > kUnbalanceLimit ? QStringLiteral("测试结束,测试不通过!")
                                                     : QStringLiteral("测试结束,测试通过");
    m_status->setText(text);
}
