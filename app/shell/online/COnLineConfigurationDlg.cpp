/*
 * Builds the formula window and evaluates its formulas for each frame. SetDeviceLayout fills the
 * lists with the operands the two devices offer, each entry carrying its operand number as item
 * data. ComputeFormulas loads m_values, indexed by that number, from the frame, then works out the
 * sums and after them the quotients, reading the selections from the lists each time. The lists
 * are found by control id through their object names, so ids in the header tables and object names
 * must agree.
 */
#include "app/shell/online/COnLineConfigurationDlg.h"

#include "base/NameTables.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace online {

namespace {

// Either marker means that there is no usable number, so such a value must not enter a sum or a
// quotient.
bool IsMissing(double v)
{
    return IsReserved(v, kNoData) || IsReserved(v, kNotMeasured);
}

} // namespace

QString OperandName(int operand)
{
    // The table is indexed by operand number, so its order must follow the Operand enumeration. A
    // number outside it gives an empty name.
    const std::vector<std::wstring>& names = Utility::GetNameTables().formulaOperands;
    if (operand < 0 || static_cast<std::size_t>(operand) >= names.size())
        return {};
    return QString::fromStdWString(names[static_cast<std::size_t>(operand)]);
}

COnLineConfigurationDlg::COnLineConfigurationDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("136"));
    setWindowTitle(QStringLiteral("联机公式配置"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    setFont(font);
    auto* top = new QVBoxLayout(this);

    auto makeList = [this](int id) {
        auto* list = new QComboBox(this);
        list->setObjectName(QString::number(id));
        list->setEditable(false);
        list->setMinimumContentsLength(9);
        return list;
    };

    auto* quotients = new QGroupBox(QStringLiteral("效率公式"), this);
    auto* qGrid = new QGridLayout(quotients);
    for (int r = 0; r < 6; ++r) {
        // Three quotients stand side by side, each taking three rows and three columns. For r = 4
        // (η5) the block starts at row 3, column 3.
        const int row = (r / 3) * 3;
        const int col = (r % 3) * 3;
        qGrid->addWidget(new QLabel(QStringLiteral("η%1").arg(r + 1), quotients), row, col, 3, 1);
        qGrid->addWidget(makeList(kQuotientIds[r][0]), row, col + 2);
        // The quotient is shown and stored as the plain ratio n ÷ d, so the fraction line carries no factor.
        qGrid->addWidget(new QLabel(QStringLiteral("= -------------------- (比值)"), quotients), row + 1,
                         col + 1, 1, 2);
        qGrid->addWidget(makeList(kQuotientIds[r][1]), row + 2, col + 2);
    }
    top->addWidget(quotients);

    auto* sums = new QGroupBox(QStringLiteral("用户自定义"), this);
    auto* sGrid = new QGridLayout(sums);
    const char* const names[3] = {"Udef1", "Udef2 ", "Udef3 "};
    for (int r = 0; r < 3; ++r) {
        sGrid->addWidget(new QLabel(QString::fromUtf8(names[r]), sums), r, 0);
        sGrid->addWidget(new QLabel(QStringLiteral("="), sums), r, 1);
        for (int k = 0; k < 6; ++k) {
            if (k > 0)
                sGrid->addWidget(new QLabel(QStringLiteral("+"), sums), r, 2 * k + 1);
            // Lists take the even columns from 2 on and plus signs the odd ones between: for k = 2
            // the sign is in column 5 and the list in column 6.
            sGrid->addWidget(makeList(kSumIds[r][k]), r, 2 * k + 2);
        }
    }
    top->addWidget(sums);

    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(QStringLiteral("1072"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    top->addWidget(ok, 0, Qt::AlignRight);
}

QComboBox* COnLineConfigurationDlg::List(int controlId) const
{
    // The search goes through nested children, which is needed because the lists sit inside the
    // group boxes.
    return findChild<QComboBox*>(QString::number(controlId));
}

// The result can be used as an index into m_values without a further check: a missing list, no
// selection or a number out of range all give kOpNone.
int COnLineConfigurationDlg::Selected(const QComboBox* list)
{
    if (!list || list->currentIndex() < 0)
        return kOpNone;
    bool ok = false;
    const int op = list->currentData().toInt(&ok);
    return ok && op >= 0 && op < kOpCount ? op : kOpNone;
}

bool COnLineConfigurationDlg::SelectOperand(int controlId, int operand)
{
    QComboBox* list = List(controlId);
    if (!list)
        return false;
    // Searches by operand number, not by text. A sum list, for instance, has no Udef entry, so
    // asking it for one returns false and keeps its selection.
    const int at = list->findData(operand);
    if (at < 0)
        return false;
    list->setCurrentIndex(at);
    return true;
}

void COnLineConfigurationDlg::SetDeviceLayout(const DeviceLayout& device1, const DeviceLayout& device2)
{
    m_layout[0] = device1;
    m_layout[1] = device2;
    std::vector<int> deviceOperands;
    for (int d = 0; d < 2; ++d) {
        // For device 2 the base is 15, so its third element is operand 17, its groups are 22 to 24
        // and its motor values 25 to 27. Elements are offered only when present and motor values
        // only when the flag is the character '1'; the groups are offered in every case.
        const int base = d == 0 ? kOpDevice1 : kOpDevice2;
        for (int e = 0; e < kElements; ++e)
            if (m_layout[d].elements[e])
                deviceOperands.push_back(base + e);
        for (int g = 0; g < kGroups; ++g)
            deviceOperands.push_back(base + kElements + g);
        if (m_layout[d].motor == '1')
            for (int m = 0; m < 3; ++m)
                deviceOperands.push_back(base + kPerDevice + m);
    }
    auto fill = [&](int id, int first, bool withSums) {
        QComboBox* list = List(id);
        if (!list)
            return;
        list->setUpdatesEnabled(false);
        // Clearing also drops the former selection, so each new layout starts again from the
        // defaults.
        list->clear();
        list->addItem(OperandName(first), first);
        for (int op : deviceOperands)
            list->addItem(OperandName(op), op);
        if (withSums)
            for (int s = 0; s < 3; ++s)
                list->addItem(OperandName(kOpUdef1 + s), kOpUdef1 + s);
        list->setCurrentIndex(0);
        list->setUpdatesEnabled(true);
    };
    // The defaults give 0 ÷ 1, so an untouched quotient is 0.
    for (const auto& q : kQuotientIds) {
        fill(q[0], kOpNone, true);
        fill(q[1], kOpOne, true);
    }
    // Sum lists offer no sums, so no sum can depend on itself or on one not computed yet.
    for (const auto& row : kSumIds)
        for (int id : row)
            fill(id, kOpNone, false);
}

void COnLineConfigurationDlg::ComputeFormulas(OnLineFrame& frame)
{
    // NONE counts as 0: it adds nothing to a sum, and as a denominator it leads to the zero case
    // below.
    m_values[kOpNone] = 0;
    m_values[kOpOne] = 1;
    for (int d = 0; d < 2; ++d) {
        const int base = d == 0 ? kOpDevice1 : kOpDevice2;
        // frame.P holds both devices one after the other: P1 of device 2 is at index 10 and goes
        // to operand 15.
        for (int k = 0; k < kPerDevice; ++k)
            m_values[base + k] = frame.P[kPerDevice * d + k];
        m_values[base + kPerDevice] = frame.Pm[d];
        m_values[base + kPerDevice + 1] = frame.absPm[d];
        m_values[base + kPerDevice + 2] = frame.negPm[d];
    }
    // The sums must be ready before the quotients, which may select them as operands.
    for (int r = 0; r < 3; ++r) {
        double sum = 0;
        for (int id : kSumIds[r]) {
            const double v = m_values[Selected(List(id))];
            // One missing operand makes the whole sum not measured, since a partial sum would look
            // like a real result.
            if (IsMissing(v)) {
                sum = kNotMeasured;
                break;
            }
            sum += v;
        }
        m_values[kOpUdef1 + r] = sum;
    }
    for (int q = 0; q < 6; ++q) {
        const double n = m_values[Selected(List(kQuotientIds[q][0]))];
        const double d = m_values[Selected(List(kQuotientIds[q][1]))];
        // The denominator is tested for zero first, so the result is then 0 even when the
        // numerator is missing. Otherwise 950 over 1000 is stored as 0.95.
        if (std::fabs(d) < 1e-6)
            frame.eta[q] = 0;
        else if (IsMissing(n) || IsMissing(d))
            frame.eta[q] = kNotMeasured;
        else
            frame.eta[q] = n / d;
    }
}

} // namespace online
