/*
 * Shows the harmonics of four chosen series against the limits of a device class, in a table with
 * four columns per series: order, value, limit and margin. Fill writes the orders, limits and
 * headers, which follow from the settings and the lambda factor; OnData hides the disabled series
 * and writes values and margins on each data pass. The limits come from tables built on first use,
 * and whatever has no value or no limit is shown as dashes. The ribbon's class combo changes the
 * settings and posts both kinds of refresh, since limits and margins both depend on the class.
 */
#include "views/Overtonelist/strategies/IecListView.h"

#include "compat/ui/Ribbon.h"
#include "views/Overtonelist/CellTable.h"
#include "views/Overtonelist/HarmContainerView.h"
#include "views/Overtonelist/HarmonicModule.h"
#include "views/Overtonelist/Settings.h"
#include "views/Overtonelist/TaskQueue.h"
#include "views/Overtonelist/strategies/ChoiceList.h"
#include "views/host/PluginApp.h"

#include <QAction>
#include <QComboBox>
#include <QTableView>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace overtonelist {

namespace {

constexpr int kClassCombo = 105;
// Stands for "no limit" in the tables. Arithmetic keeps it NaN, so a margin against a missing
// limit turns into dashes in IecValueText without a special case.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr double kInvalidMarker = 9.91e37;

// A number the instrument measured: neither its invalid marker nor a value that is not finite.
bool IsNumber(double x)
{
    // The marker is matched within one part in ten million, so a marker that was rounded to single
    // precision on its way here is still recognised.
    return std::isfinite(x) && std::fabs(x - kInvalidMarker) >= 1e-7 * kInvalidMarker;
}

double Rounded(double x)
{
    return std::round(x * 10000.0) / 10000.0;
}

// The odd orders 1, 3, ... 39 (index (n - 1) / 2) and the even orders 2, 4, ... 40 (index n / 2 - 1) of each
// class, as the standard's tables give them.
struct ClassTables {
    std::array<double, 20> odd;
    std::array<double, 20> even;
};

// The heads give the low orders one by one: odd 1 to 13 and even 2 to 6. Above them the rest value
// is either divided by the order or used as it is. With 2.25 per order, index 7 is order 15 and
// gives 0.15, and order 17 gives 0.13235, rounded to 0.1324; with 1.84, order 8 gives 0.23.
ClassTables MakeTables(const std::array<double, 7>& oddHead, double oddRest, bool oddRestPerOrder,
                       const std::array<double, 3>& evenHead, double evenRest, bool evenRestPerOrder)
{
    ClassTables t{};
    for (int i = 0; i < 20; ++i) {
        const int n = 2 * i + 1;
        t.odd[static_cast<std::size_t>(i)] =
            i < 7 ? oddHead[static_cast<std::size_t>(i)] : (oddRestPerOrder ? Rounded(oddRest / n) : oddRest);
        const int m = 2 * i + 2;
        t.even[static_cast<std::size_t>(i)] = i < 3 ? evenHead[static_cast<std::size_t>(i)]
                                                    : (evenRestPerOrder ? Rounded(evenRest / m) : evenRest);
    }
    return t;
}

const std::array<ClassTables, 4>& Tables()
{
    static const std::array<ClassTables, 4> tables = [] {
        const ClassTables a =
            MakeTables({kNone, 2.3, 1.14, 0.77, 0.4, 0.33, 0.21}, 2.25, true, {1.08, 0.43, 0.3}, 1.84, true);
        const ClassTables b = MakeTables({kNone, 3.45, 1.71, 1.155, 0.6, 0.495, 0.315}, 3.375, true,
                                         {1.62, 0.645, 0.45}, 2.76, true);
        // Class C limits are percentages of the fundamental, so the rest value of 3 holds for each
        // odd order from 15 up and is not divided. Of the even orders only order 2 has a limit.
        const ClassTables c =
            MakeTables({kNone, 30, 10, 7, 5, 3, 3}, 3, false, {2, kNone, kNone}, kNone, false);
        // Takes over the odd limits of a and drops the even ones, so even orders have no limit in
        // this class.
        ClassTables d = a;
        d.even.fill(kNone);
        return std::array<ClassTables, 4>{a, b, c, d};
    }();
    return tables;
}

} // namespace

double IecLimit(int deviceClass, int order, double lambdaFactor)
{
    // A class or order outside the tables yields "no limit", which also keeps the indexes below
    // within the arrays: order 39 reads odd[19] and order 40 reads even[19].
    if (deviceClass < 0 || deviceClass > 3 || order < 1 || order > 40)
        return kNone;
    const ClassTables& t = Tables()[static_cast<std::size_t>(deviceClass)];
    const double limit = order % 2 ? t.odd[static_cast<std::size_t>((order - 1) / 2)]
                                   : t.even[static_cast<std::size_t>(order / 2 - 1)];
    // Only order 3 of class C depends on lambda: a factor of 0.9 turns the limit of 30 into 27
    // percent.
    return deviceClass == 2 && order == 3 ? limit * lambdaFactor : limit;
}

// Without a frame the factor is 1, so the order 3 limit of class C appears unscaled as 30. A frame
// that yields no lambda for the element gives 0: that limit then reads 0.0000, and the margin,
// divided by zero, is not finite and shows as dashes.
double LambdaFactor(const data::CQwIECHarmonicData* data, int element)
{
    if (!data)
        return 1.0;
    double lambda = 0;
    return GetLambda(data, element, &lambda) ? lambda : 0.0;
}

QString IecValueText(double x)
{
    if (!IsNumber(x))
        return QStringLiteral("------");
    char text[64];
    // A very large finite value can need more than 63 characters; snprintf cuts the text at the
    // buffer's end.
    std::snprintf(text, sizeof text, "%.4f", x);
    return QString::fromLatin1(text);
}

bool ReportGeneraltor::Create(QWidget* parent)
{
    m_model = new CellTable(kRows, kColumns, parent);
    m_table = MakeTableView(parent, m_model, QStringLiteral("IecList"));
    // Series j owns columns 4j to 4j + 3. The headers at offsets 1 and 3 name the chosen item, so
    // they are left to Recaption, which Fill calls.
    for (int j = 0; j < 4; ++j) {
        m_model->SetHeader(4 * j, QStringLiteral("次数"));
        m_model->SetHeader(4 * j + 2, QStringLiteral("限值"));
        m_table->setColumnWidth(4 * j, 60);
        m_table->setColumnWidth(4 * j + 1, 85);
        m_table->setColumnWidth(4 * j + 2, 60);
        m_table->setColumnWidth(4 * j + 3, 85);
    }
    Fill();
    return true;
}

void ReportGeneraltor::Fill()
{
    if (!m_model)
        return;
    const HarmViewSettings& settings = m_view.Settings();
    const data::CQwIECHarmonicData* data = m_view.Module().IecData();
    for (int j = 0; j < 4; ++j) {
        const TestItem& item = settings.iecItems[static_cast<std::size_t>(j)];
        const double lambda = LambdaFactor(data, item.element);
        for (int r = 0; r < kRows; ++r) {
            const int n = r + 1;
            m_model->SetCell(r, 4 * j, QString::number(n));
            // The limit tables are not applied to item 14, the entry offered as U, so its limit
            // and margin columns hold dashes.
            m_model->SetCell(r, 4 * j + 2,
                             item.itemId == 14 ? QStringLiteral("------")
                                               : IecValueText(IecLimit(settings.deviceClass, n, lambda)));
        }
        Recaption(j);
    }
    m_model->Flush();
}

void ReportGeneraltor::Recaption(int group)
{
    const TestItem& item = m_view.Settings().iecItems[static_cast<std::size_t>(group)];
    // Elements count from 0 in the settings and from 1 on screen, so element 0 puts a 1 after the
    // item's name.
    const QString name = FunctionName(item.itemId) + QString::number(item.element + 1);
    m_model->SetHeader(4 * group + 1, name);
    m_model->SetHeader(4 * group + 3, name + QStringLiteral("(幅度)"));
}

void ReportGeneraltor::SetValueCell(int group, int order, const QString& text)
{
    // Orders start at 1 and rows at 0. The cell is only set here; OnData flushes the model once,
    // after all four series.
    m_model->SetCell(order - 1, 4 * group + 1, text);
}

void ReportGeneraltor::SetMarginCell(int group, int order, const QString& text)
{
    m_model->SetCell(order - 1, 4 * group + 3, text);
}

IIECDispLogic::IIECDispLogic(CHarmContainerView& view)
    : ILogic(view), m_report(std::make_shared<ReportGeneraltor>(view, *this))
{
}

void IIECDispLogic::OnData(MetaList items, bool)
{
    CellTable* model = m_report->Model();
    QTableView* table = m_report->Table();
    // There is no model until Create has run.
    if (!model)
        return;
    const HarmViewSettings& settings = m_view.Settings();
    const MetaPtr harmonics = FindItem(items, kKindSubGroups);
    const data::CQwIECHarmonicData* data = m_view.Module().IecData();
    for (int j = 0; j < 4; ++j) {
        const TestItem& item = settings.iecItems[static_cast<std::size_t>(j)];
        // Done before the data is checked, so that switching a series on or off takes effect even
        // when there is no frame. A series skipped below keeps the cell texts it had.
        for (int c = 4 * j; c < 4 * j + 4; ++c)
            table->setColumnHidden(c, !item.enabled);
        if (!item.enabled || !harmonics || !data)
            continue;
        // One meta item serves all four series, so it has to be pointed at this series before the
        // count and the values are read through it.
        harmonics->element = item.element;
        harmonics->itemId = item.itemId;
        const QString unit = FunctionUnit(item.itemId);
        // The count includes index 0, so the last order carried is rows - 1: with 41 rows, order
        // 40 is still read.
        const int rows = static_cast<int>(GetItemCount(data, harmonics));
        const double lambda = LambdaFactor(data, item.element);
        double fundamental = 0;
        const bool haveFundamental = GetItemValue(1, data, harmonics, &fundamental);
        for (int n = 1; n <= ReportGeneraltor::kRows; ++n) {
            // An order the frame does not carry has no value.
            // An order the instrument marks as not measured (or, for class C, a fundamental it marks so)
            // has no value either: scaled or set against a limit the marker would read as a number.
            double v = 0;
            if (n >= rows || !GetItemValue(n, data, harmonics, &v) || !IsNumber(v) ||
                (settings.deviceClass == 2 && !(haveFundamental && IsNumber(fundamental)))) {
                m_report->SetValueCell(j, n, QStringLiteral("------"));
                m_report->SetMarginCell(j, n, QStringLiteral("------"));
                continue;
            }
            // Class C compares percentages of the fundamental: 0.1 against a fundamental of 2
            // becomes 5, which is half of the order 5 limit of 10 and leaves a margin of 50. A
            // fundamental of zero makes the result not finite, and both cells show dashes.
            if (settings.deviceClass == 2)
                v = v * 100.0 / fundamental;
            const QString text = IecValueText(v);
            m_report->SetValueCell(j, n,
                                   text == QStringLiteral("------") ? text : text + QLatin1Char(' ') + unit);
            // The margin is the share of the limit still unused, in percent. For class A order 3,
            // with a limit of 2.3, a value of 1.15 gives 50 and a value of 4.6 gives -100. Order 1
            // has no limit and so shows dashes.
            m_report->SetMarginCell(
                j, n,
                item.itemId == 14
                    ? QStringLiteral("------")
                    : IecValueText((1.0 - v / IecLimit(settings.deviceClass, n, lambda)) * 100.0));
        }
    }
    model->Flush();
}

void IIECDispLogic::Move(QRect rect)
{
    if (m_report->Table())
        m_report->Table()->setGeometry(rect);
}

void IIECDispLogic::OnConnect(bool connected)
{
    if (connected)
        m_view.Tasks().PostRefreshAll();
}

bool IIECToolBar::OnUpdate(int id, QAction* control, IToolbarCallback*)
{
    if (id != kClassCombo)
        return false;
    QComboBox* combo = views::RibbonComboBox(control);
    // The combo is left alone while the user is choosing in it; otherwise an update would put the
    // old class back under the user's hand.
    if (combo && !IsChoosing(combo) && combo->currentIndex() != m_view.Settings().deviceClass)
        combo->setCurrentIndex(m_view.Settings().deviceClass);
    return true;
}

bool IIECToolBar::OnCommand(int id, QAction* control, IToolbarCallback*)
{
    if (id != kClassCombo)
        return false;
    QComboBox* combo = views::RibbonComboBox(control);
    HarmViewSettings& settings = m_view.Settings();
    // An index of -1 means that nothing is selected and is ignored. An unchanged class posts
    // nothing, so a command raised by OnUpdate setting the combo to the stored class ends here.
    if (combo && combo->currentIndex() >= 0 && combo->currentIndex() != settings.deviceClass) {
        settings.deviceClass = combo->currentIndex();
        m_view.Tasks().PostRefreshAll();
        m_view.Tasks().PostRefresh(false, false);
    }
    return true;
}

LogicPtr MakeIecControlLogic(CHarmContainerView& view)
{
    ChoiceListShape shape;
    shape.treeCaption = QStringLiteral("项");
    shape.rowCaption = QStringLiteral("谐波项%1");
    shape.rows = 4;
    shape.testItems = {{QStringLiteral("U"), 14}, {QStringLiteral("I"), 15}};
    shape.repopulateOnCheck = true;
    // The headers and limits that Fill writes depend on the chosen item and element, and OnData
    // does not touch them, so the refresh of the display alone would leave them stale.
    shape.refreshAllOnCombo = true;
    // The pointers lead into the settings object itself, so a write through them is the stored
    // choice. The row is not checked here; ChoiceList stays within shape.rows.
    shape.bind = [](HarmViewSettings& s, int row) {
        TestItem& t = s.iecItems[static_cast<std::size_t>(row)];
        return ChoiceBinding{&t.itemId, &t.element, &t.enabled};
    };
    return std::make_shared<ChoiceList>(view, std::move(shape));
}

} // namespace overtonelist
