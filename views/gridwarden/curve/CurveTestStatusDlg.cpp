/*
 * Edits the settings of the curve test, keeps them in an ini file and shows the progress of a
 * running test. Two paths carry the data. Curve points go from m_points through SortAndSetPoints
 * into the shared CharacterCurve, whose notification brings OnCharacterCurveUpdate to write them
 * to the file. The other settings go from the edits through TakeEditValues into m_settings, and
 * HandBack passes them on to the test. Prompts and status reports arrive as observer calls; a
 * prompt is copied first and shown later from the event loop. The controls must exist and the ini
 * path must be set before the file is read.
 */
#include "views/gridwarden/curve/CurveTestStatusDlg.h"

#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/winmsg/WinMsg.h"
#include "views/gridwarden/core/CurvePointsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

constexpr const char* kConfig = "Config";
constexpr const char* kPoints = kCurvePointsSection;
const std::wstring kTitle = L"操作提示";

// Pairs of P/PEMax and lambda, already in ascending order of P/PEMax: lambda is 1 at 0, 0.2 and
// 0.5 of PEMax and 0.9 at full power.
const CurvePoint kDefaultPoints[] = {{0, 1}, {0.2, 1}, {0.5, 1}, {1, 0.9}};

std::string Format(const char* format, double value)
{
    // The result is cut at 63 characters, since snprintf never writes past the buffer and always
    // ends the text.
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

QString QFormat(const char* format, double value)
{
    return QString::fromStdString(Format(format, value));
}

// The template's dialog units in pixels of its 8-point font (4 x 8 units per average character of 6 x 13
// pixels).
QRect Dlu(int x, int y, int w, int h)
{
    // Integer division drops the fraction: the dialog's 506 x 147 units become 759 x 238 pixels
    // (147 * 13 / 8 = 238.875).
    return QRect(x * 6 / 4, y * 13 / 8, w * 6 / 4, h * 13 / 8);
}

void Warn(const std::wstring& text)
{
    compat::winmsg::MessageBox(nullptr, text, kTitle, compat::winmsg::MB_OK);
}

// The standard exchange of a number: the whole text (blanks around it allowed) must be one.
bool ParseNumber(const QString& text, double& value)
{
    // The output is written on success alone, so a refused text leaves the caller's value as it
    // was. "1e3" gives 1000; "12 W" is refused because strtod stops before the W.
    const std::string s = text.trimmed().toStdString();
    if (s.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size())
        return false;
    value = v;
    return true;
}

// What the standard exchange shows for a double: up to 15 significant digits.
QString ExchangeText(double value)
{
    return QFormat("%.15g", value);
}

// Gives the widget its object name and box, and returns it with its own type so that creation and
// placing fit in one expression. Only labels without an id are widened. With a box at x 55 and 43
// pixels wide, the right edge is 97; a caption needing 60 pixels moves the left edge to 37 while
// the right edge stays.
template <typename W> W* Place(W* widget, const char* id, QRect rect)
{
    if (id)
        widget->setObjectName(QString::fromLatin1(id));
    // A caption wider than its box under this platform's font grows to the left, keeping its right edge next
    // to the control it names.
    if (auto* label = qobject_cast<QLabel*>(widget); label && !id && label->sizeHint().width() > rect.width())
        rect.setLeft(rect.right() - label->sizeHint().width());
    widget->setGeometry(rect);
    return widget;
}

} // namespace

CCurveTestStatusDlg::CCurveTestStatusDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("1016"));
    // The controls come first because InitialiseFromFile writes into the list, the edits and the
    // combo box.
    BuildControls();

    const std::string folder = Utility::GetConfigFolder();
    // mkdir creates just the last folder of the path, and its result is not looked at; without the
    // folder the reads below fall back to their defaults.
    if (!IsFolderExist(folder))
        ::mkdir(folder.c_str(), 0777);
    m_iniPath = Utility::JoinPath(folder, "CurveTest.ini");
    // Read before InitialiseFromFile, which derives the automatic jump threshold from this value.
    m_maxPowerValue = std::atof(ReadText(kConfig, "MaxPower", "19000").c_str());
    m_settings.maxPower = m_maxPowerValue;
    m_qDeviationValue = std::atof(ReadText(kConfig, "QDeviation", "0.01").c_str());
    m_settings.qDeviation = m_qDeviationValue;

    InitialiseFromFile();
    HandBack();
}

CCurveTestStatusDlg::~CCurveTestStatusDlg()
{
    // Matches the AddObserver in InitialiseFromFile; otherwise the shared curve would go on
    // notifying a destroyed dialog.
    CharacterCurve::Instance().RemoveObserver(this);
}

void CCurveTestStatusDlg::BuildControls()
{
    setFixedSize(Dlu(0, 0, 506, 147).size());
    // The template's 8-point font, so that the texts fit their dialog-unit boxes.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    auto* pointsBox = Place(new QGroupBox(QStringLiteral("特征曲线特征点 (P/PEMax,Lamda)"), this), nullptr,
                            Dlu(14, 2, 248, 76));
    // The group boxes are siblings of the controls they frame, not their parents, so they are kept
    // at the bottom of the stacking order and cannot cover the controls.
    pointsBox->lower();
    Place(new QLabel(QStringLiteral("P/PEMax"), this), nullptr, Dlu(37, 21, 29, 8));
    m_editX = Place(new QLineEdit(this), "1023", Dlu(68, 18, 32, 14));
    Place(new QLabel(QStringLiteral("Lamda"), this), nullptr, Dlu(43, 40, 22, 8));
    m_editY = Place(new QLineEdit(this), "1024", Dlu(68, 37, 32, 14));
    auto* add = Place(new QPushButton(QStringLiteral("添加"), this), "1032", Dlu(71, 55, 27, 14));
    m_list = Place(new QListWidget(this), "1033", Dlu(115, 14, 65, 58));
    auto* defaults = Place(new QPushButton(QStringLiteral("默认"), this), "1039", Dlu(195, 15, 27, 14));
    auto* remove = Place(new QPushButton(QStringLiteral("删除"), this), "1034", Dlu(195, 35, 27, 14));
    auto* clear = Place(new QPushButton(QStringLiteral("清空"), this), "1035", Dlu(195, 55, 27, 14));

    auto* configBox = Place(new QGroupBox(QStringLiteral("测试配置"), this), nullptr, Dlu(282, 2, 206, 76));
    configBox->lower();
    Place(new QLabel(QStringLiteral("最大有功功率"), this), nullptr, Dlu(298, 15, 55, 8));
    m_editMaxPower = Place(new QLineEdit(this), "1008", Dlu(357, 12, 66, 14));
    Place(new QLabel(QStringLiteral("W"), this), nullptr, Dlu(426, 15, 8, 8));
    Place(new QLabel(QStringLiteral("P跳变条件"), this), nullptr, Dlu(298, 33, 55, 8));
    m_editHop = Place(new QLineEdit(this), "1088", Dlu(357, 29, 66, 14));
    Place(new QLabel(QStringLiteral("W"), this), nullptr, Dlu(426, 32, 8, 8));
    m_custom = Place(new QCheckBox(QStringLiteral("自定义"), this), "1040", Dlu(438, 30, 37, 10));
    Place(new QLabel(QStringLiteral("无功功率误差"), this), nullptr, Dlu(298, 50, 55, 8));
    m_editQDeviation = Place(new QLineEdit(this), "1019", Dlu(357, 45, 66, 14));
    Place(new QLabel(QStringLiteral("测试通道"), this), nullptr, Dlu(298, 64, 55, 8));
    m_combo = Place(new QComboBox(this), "1021", Dlu(357, 62, 66, 12));
    // These seven channels and three groups are provisional: the first status report with state 0
    // replaces them with the counts it carries.
    for (int i = 1; i <= 7; ++i)
        m_combo->addItem(QStringLiteral("通道%1").arg(i));
    for (char c : {'A', 'B', 'C'})
        m_combo->addItem(QStringLiteral("∑") + QChar(c));
    auto* apply = Place(new QPushButton(QStringLiteral("设置"), this), "1010", Dlu(444, 62, 29, 14));

    m_status = Place(new QLabel(QStringLiteral("测试状态：测试未开始"), this), "1022", Dlu(13, 85, 249, 9));
    Place(new QLabel(QStringLiteral("校验进度："), this), nullptr, Dlu(13, 100, 41, 8));
    m_percent = Place(new QLabel(QStringLiteral("0%"), this), "9097", Dlu(53, 101, 21, 8));
    m_progress = Place(new QProgressBar(this), "9300", Dlu(75, 101, 187, 9));
    m_progress->setTextVisible(false);

    Place(new QLabel(QStringLiteral("P"), this), nullptr, Dlu(302, 87, 8, 8));
    m_editP = Place(new QLineEdit(this), "1025", Dlu(281, 97, 46, 14));
    Place(new QLabel(QStringLiteral("W"), this), nullptr, Dlu(329, 99, 8, 8));
    Place(new QLabel(QStringLiteral("S"), this), nullptr, Dlu(354, 87, 8, 8));
    m_editS = Place(new QLineEdit(this), "1027", Dlu(338, 97, 40, 14));
    Place(new QLabel(QStringLiteral("VA"), this), nullptr, Dlu(379, 99, 10, 8));
    Place(new QLabel(QStringLiteral("Lamda"), this), nullptr, Dlu(399, 87, 23, 8));
    m_editLambda = Place(new QLineEdit(this), "1030", Dlu(393, 97, 32, 14));
    Place(new QLabel(QStringLiteral("Q"), this), nullptr, Dlu(447, 87, 8, 8));
    m_editQ = Place(new QLineEdit(this), "1026", Dlu(432, 97, 40, 14));
    Place(new QLabel(QStringLiteral("var"), this), nullptr, Dlu(477, 99, 12, 8));
    for (QLineEdit* e : {m_editP, m_editS, m_editLambda, m_editQ})
        e->setReadOnly(true);

    // m_editHop is left out because its state also depends on the custom check box;
    // SetInputsEnabled handles it separately.
    m_inputs = {add,      remove,           clear,    m_combo, m_editMaxPower, apply,
                defaults, m_editQDeviation, m_custom, m_editX, m_editY,        m_list};

    // Connected after the combo box is filled: the first item added to an empty combo box changes
    // its current index, which would otherwise run OnSelChangeChannel during construction.
    connect(add, &QPushButton::clicked, this, [this] { OnAddPoint(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDeletePoint(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClearPoints(); });
    connect(defaults, &QPushButton::clicked, this, [this] { SetDefaultPoints(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    // The clicked signal answers the operator, not setChecked, so InitialiseFromFile can set the
    // box without writing to the file.
    connect(m_custom, &QCheckBox::clicked, this, [this] { OnCustomHop(); });
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this] { OnSelChangeChannel(); });
}

std::string CCurveTestStatusDlg::ReadText(const char* section, const char* key, const char* def) const
{
    // Values are read through 20-character buffers.
    char buffer[20] = {};
    // At most 19 characters of a value survive, the last place being the terminator. A missing key
    // or file yields def.
    GetPrivateProfileString(section, key, def, buffer, sizeof buffer, m_iniPath.c_str());
    return buffer;
}

void CCurveTestStatusDlg::WriteText(const char* section, const char* key, const std::string& value) const
{
    // A file that cannot be written leaves the live settings as set, without a word.
    WritePrivateProfileString(section, key, value.c_str(), m_iniPath.c_str());
}

void CCurveTestStatusDlg::InitialiseFromFile()
{
    // Joined before the points are set, because the write to the file happens in the notification
    // that SetPoints causes.
    CharacterCurve::Instance().AddObserver(this);
    std::vector<CurvePoint> points = ReadCurvePoints(m_iniPath);
    if (!points.empty()) {
        m_points = std::move(points);
        m_list->clear();
        // Saves them straight back (the dialog is already an observer).
        SortAndSetPoints();
    } else {
        // No usable points in the file: the default curve takes their place and is saved by the
        // same route.
        SetDefaultPoints();
    }

    // A negative value, also used when the key is missing, stands for the automatic threshold of 5
    // % of the maximum power: 19000 W gives 950 W. Zero or more is the operator's own threshold.
    const double v = std::atof(ReadText(kConfig, "UserDefineHopValue", "-1").c_str());
    if (v < 0) {
        m_custom->setChecked(false);
        m_editHop->setEnabled(false);
        m_hopValue = m_settings.hopThreshold = m_maxPowerValue * 0.05;
    } else {
        m_hopValue = m_settings.hopThreshold = v;
        m_custom->setChecked(true);
        m_editHop->setEnabled(true);
    }
    {
        // Blocked so that showing the stored index does not come back through OnSelChangeChannel
        // as a choice by the operator.
        const QSignalBlocker block(m_combo);
        m_combo->setCurrentIndex(m_settings.sourceIndex);
    }
    m_progress->setRange(0, 100);
    ShowEditValues();
}

bool CCurveTestStatusDlg::TakeEditValues()
{
    // Pairs each edit with the member it fills, so that one loop does the conversion and the error
    // handling for all five.
    struct Exchange {
        QLineEdit* edit;
        double* value;
    };
    const Exchange exchanges[] = {{m_editX, &m_pointX},
                                  {m_editY, &m_pointY},
                                  {m_editQDeviation, &m_qDeviationValue},
                                  {m_editMaxPower, &m_maxPowerValue},
                                  {m_editHop, &m_hopValue}};
    // Stops at the first edit without a number, which gets the focus. Members earlier in the table
    // have then already taken their new values, but m_settings is not touched here. All five edits
    // must parse, whichever button asked, including the disabled threshold edit.
    for (const Exchange& e : exchanges) {
        double v = 0;
        if (!ParseNumber(e.edit->text(), v)) {
            Warn(L"请输入一个数字。");
            e.edit->setFocus();
            return false;
        }
        *e.value = v;
    }
    return true;
}

void CCurveTestStatusDlg::ShowEditValues()
{
    // Rewrites the edits from the members, so text typed but not yet taken over is replaced.
    m_editX->setText(ExchangeText(m_pointX));
    m_editY->setText(ExchangeText(m_pointY));
    m_editQDeviation->setText(ExchangeText(m_qDeviationValue));
    m_editMaxPower->setText(ExchangeText(m_maxPowerValue));
    m_editHop->setText(ExchangeText(m_hopValue));
}

void CCurveTestStatusDlg::AddPointEntry(const CurvePoint& point)
{
    char text[96];
    // Two decimals are for display alone: a point at 0.4567 is listed as 0.46 while m_points keeps
    // the full value.
    std::snprintf(text, sizeof text, "(%.2f, %.2f)", point.x, point.y);
    m_list->addItem(QString::fromUtf8(text));
}

void CCurveTestStatusDlg::RebuildList()
{
    m_list->clear();
    for (const CurvePoint& p : m_points)
        AddPointEntry(p);
}

void CCurveTestStatusDlg::SortAndSetPoints()
{
    // Sorting before the list is rebuilt keeps row i equal to m_points[i], which OnDeletePoint
    // relies on. The sort is stable, so points with equal P/PEMax stay in the order they were
    // entered: (0.5, 0.95) added to the default curve lands after (0.5, 1) and before (1, 0.9).
    std::stable_sort(m_points.begin(), m_points.end(),
                     [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
    RebuildList();
    CharacterCurve::Instance().SetPoints(m_points);
}

void CCurveTestStatusDlg::SetDefaultPoints()
{
    // Replaces the whole curve; points entered by the operator are dropped.
    m_points.assign(std::begin(kDefaultPoints), std::end(kDefaultPoints));
    SortAndSetPoints();
}

void CCurveTestStatusDlg::OnAddPoint()
{
    if (!TakeEditValues())
        return;
    // Both ends are allowed here and for lambda below, so 0 and 1 are valid positions. A refused
    // point leaves the curve and the file unchanged.
    if (m_pointX < 0 || m_pointX > 1) {
        Warn(L"参数P/PEMax范围错误! P/PEMax范围为：0 <= P/PEMax <= 1");
        return;
    }
    if (m_pointY < -1 || m_pointY > 1) {
        Warn(L"参数cosφ范围错误! cosφ范围为：-1 <= P/PEMax <= 1");
        return;
    }
    m_points.push_back({m_pointX, m_pointY});
    SortAndSetPoints();
}

void CCurveTestStatusDlg::OnDeletePoint()
{
    if (m_list->count() == 0)
        return;
    const int row = m_list->currentRow();
    // A list can keep a current row that is no longer selected, so both are checked; otherwise an
    // entry the operator does not see marked could be deleted.
    if (row < 0 || !m_list->item(row)->isSelected()) {
        Warn(L"请选择要删除的特征点");
        return;
    }
    if (static_cast<std::size_t>(row) < m_points.size())
        m_points.erase(m_points.begin() + row);
    // takeItem hands ownership of the entry to the caller, hence the delete. The remaining points
    // are still sorted, so neither a sort nor a rebuild is needed.
    delete m_list->takeItem(row);
    CharacterCurve::Instance().SetPoints(m_points);
}

void CCurveTestStatusDlg::OnClearPoints()
{
    m_list->clear();
    m_points.clear();
    // The empty curve is published as well, so the file then records a Count of 0, and the next
    // start loads the default curve.
    CharacterCurve::Instance().SetPoints(m_points);
}

void CCurveTestStatusDlg::OnApply()
{
    // The text is kept as typed because the file receives it in that form, while the other two
    // values are written with fixed decimals.
    const std::string typed = m_editMaxPower->text().toStdString();
    // Not-a-number text converts to 0 and is refused with the other invalid values.
    if (!(std::atof(typed.c_str()) > 0)) {
        Warn(L"无效的数据最大有功功率");
        return;
    }
    // atof accepts a number with trailing text, such as "12abc"; this stricter conversion refuses
    // it.
    if (!TakeEditValues())
        return;
    if (m_qDeviationValue < 0) {
        Warn(L"无效的误差范围");
        return;
    }
    // From here on nothing is refused: up to this point neither the live settings nor the file
    // have changed.
    m_settings.maxPower = m_maxPowerValue;
    WriteText(kConfig, "MaxPower", typed);
    m_settings.qDeviation = m_qDeviationValue;
    WriteText(kConfig, "QDeviation", Format("%.5f", m_qDeviationValue));
    if (m_custom->isChecked()) {
        m_settings.hopThreshold = m_hopValue;
        WriteText(kConfig, "UserDefineHopValue", Format("%.4f", m_hopValue));
    } else {
        // The threshold follows the new maximum power, 20000 W giving 1000 W, and the file gets -1
        // so that the next start derives it again.
        m_hopValue = m_settings.hopThreshold = m_settings.maxPower * 0.05;
        WriteText(kConfig, "UserDefineHopValue", "-1");
    }
    // Passes the finished set on in one go, then refreshes the edits so that a derived threshold
    // becomes visible.
    HandBack();
    ShowEditValues();
}

void CCurveTestStatusDlg::OnCustomHop()
{
    // Changes the edit's state and the saved value; the live threshold in m_settings is set by
    // OnApply. If an edit holds no number, the file keeps its earlier entry.
    if (m_custom->isChecked()) {
        m_editHop->setEnabled(true);
        if (!TakeEditValues())
            return;
        WriteText(kConfig, "UserDefineHopValue", Format("%.4f", m_hopValue));
    } else {
        m_editHop->setEnabled(false);
        WriteText(kConfig, "UserDefineHopValue", "-1");
    }
}

void CCurveTestStatusDlg::OnSelChangeChannel()
{
    // The source is taken from the item's text, not its row, so the channel count does not matter.
    // "通道3" gives kind 0 and index 2; "∑B" gives kind 1 and index 1. An emptied combo box has no
    // text and leaves the source alone.
    const QString text = m_combo->currentText();
    if (text.isEmpty())
        return;
    if (text.contains(QStringLiteral("通道"))) {
        m_settings.sourceKind = 0;
        m_settings.sourceIndex = text.mid(2).toInt() - 1;
    } else {
        m_settings.sourceKind = 1;
        m_settings.sourceIndex = text.size() > 1 ? text.at(1).unicode() - u'A' : 0;
    }
    HandBack();
}

void CCurveTestStatusDlg::SetInputsEnabled(bool enabled)
{
    for (QWidget* w : m_inputs)
        w->setEnabled(enabled);
    // The threshold can be edited only when inputs are unlocked and the custom box is checked.
    m_editHop->setEnabled(enabled && m_custom->isChecked());
}

void CCurveTestStatusDlg::UpdateTestStatus(const TestStatusInfo* status)
{
    if (!status)
        return;
    // State 0 is stopped, 1 running and 2 paused. Pausing changes the text alone, so the inputs
    // stay as the previous state left them. While running, the status text comes from the prompts.
    switch (status->status) {
    case 0:
        SetInputsEnabled(true);
        m_status->setText(QStringLiteral("测试状态：测试未开始"));
        m_percent->setText(QStringLiteral("0%"));
        m_progress->setValue(0);
        // Done once, at the first report of state 0, so later stops keep the operator's choice.
        // With 4 elements and 2 groups the list becomes 通道1 to 通道4, ∑A and ∑B.
        if (!m_channelsFilled) {
            const QSignalBlocker block(m_combo);
            m_combo->clear();
            for (int i = 1; i <= status->elementCount; ++i)
                m_combo->addItem(QStringLiteral("通道%1").arg(i));
            for (int i = 0; i < status->groupCount; ++i)
                m_combo->addItem(QStringLiteral("∑") + QChar(u'A' + i));
            if (m_combo->count() > 0)
                m_combo->setCurrentIndex(0);
            m_channelsFilled = 1;
        }
        break;
    case 1:
        SetInputsEnabled(false);
        m_editHop->setEnabled(false);
        break;
    case 2:
        m_status->setText(QStringLiteral("测试状态：测试暂停中"));
        break;
    default:
        break;
    }
}

void CCurveTestStatusDlg::UpdateCurve(const CurvePromptInfo* info)
{
    if (!info)
        return;
    // Copied because the display runs after this call has returned. If several prompts arrive
    // before the event loop runs, each queued call shows the newest one.
    m_prompt = *info;
    // The posted 1125: the controls follow once the publication has returned.
    QMetaObject::invokeMethod(
        this, [this] { OnPromptReady(); }, Qt::QueuedConnection);
}

void CCurveTestStatusDlg::OnPromptReady()
{
    // Infinite and not-a-number values are replaced in m_prompt itself, so prompt() returns the
    // zeros too.
    for (double* v : {&m_prompt.P, &m_prompt.Q, &m_prompt.S, &m_prompt.lambda}) {
        if (!std::isfinite(*v))
            *v = 0;
    }
    m_editP->setText(QFormat("%.5f", m_prompt.P));
    m_editQ->setText(QFormat("%.5f", m_prompt.Q));
    m_editS->setText(QFormat("%.5f", m_prompt.S));
    m_editLambda->setText(QFormat("%.5f", m_prompt.lambda));
    // A value wider than its box shows its leading digits.
    for (QLineEdit* e : {m_editP, m_editQ, m_editS, m_editLambda})
        e->setCursorPosition(0);
    m_status->setText(QString::fromStdWString(m_prompt.text));
    // Progress applies to the wait after a jump; outside it the bar and the percentage return to
    // zero.
    if (m_prompt.waitingAfterHop) {
        m_percent->setText(QStringLiteral("%1%").arg(m_prompt.progress));
        m_progress->setValue(m_prompt.progress);
    } else {
        m_percent->setText(QStringLiteral("0%"));
        m_progress->setValue(0);
    }
}

void CCurveTestStatusDlg::OnCharacterCurveUpdate()
{
    // Saves what the shared curve holds, not m_points. Four points give Count=4 and the keys
    // point0_x to point3_y. Keys left from a longer curve are not removed; Count tells how many
    // pairs are current. Values are rounded to four decimals, so 0.33333 comes back as 0.3333 at
    // the next start.
    const std::vector<CurvePoint>& points = CharacterCurve::Instance().points();
    char text[64];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(points.size()));
    WriteText(kPoints, "Count", text);
    for (std::size_t i = 0; i < points.size(); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "point%d_x", static_cast<int>(i));
        WriteText(kPoints, key, Format("%.4f", points[i].x));
        std::snprintf(key, sizeof key, "point%d_y", static_cast<int>(i));
        WriteText(kPoints, key, Format("%.4f", points[i].y));
    }
}
