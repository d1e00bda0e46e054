/*
 * Turns the operator's choices into the settings record and the process's results into displayed
 * text. An accepted choice changes m_settings and then calls HandBack, so the fields must be
 * complete before that call. UpdateTestStatus tracks the run state that OnStepClicked checks, and
 * UpdateOverFrequency stores the latest record, whose rows tell OnStepClicked whether the previous
 * step has been judged. A start must therefore reach the dialog before a step above 0 is accepted.
 */
#include "views/gridwarden/overfrequency/OverFreStatusDlg.h"

#include "base/ProgramFolder.h"
#include "base/TickCount.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/winmsg/WinMsg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr const char* kSection = "Config";
constexpr const char* kMaxPowerKey = "MaxPower";
// The shortest time between two accepted steps: each step is given its settling minute.
constexpr std::uint32_t kStepSpacingMs = 60000;
const char* const kStepTitles[OverFreStatusDlg::kSteps] = {"50HZ",    "50.2HZ", "50.70HZ", "51.15HZ",
                                                           "50.70HZ", "50.2HZ", "50HZ"};

QString Number(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    return QString::fromLatin1(buffer);
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(id));
    edit->setReadOnly(true);
    return edit;
}

void Ask(const wchar_t* text, const wchar_t* caption)
{
    compat::winmsg::MessageBox(nullptr, text, caption, compat::winmsg::MB_OK);
}

} // namespace

std::string OverFreStatusDlg::SettingsPath()
{
    const std::string folder = Utility::GetConfigFolder();
    // The error code overload keeps a failed creation from throwing; the path is returned all the
    // same.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return Utility::JoinPath(folder, "OverFrequency.ini");
}

OverFreStatusDlg::OverFreStatusDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("1018"));
    // A QDialog is a window of its own by default; the plain widget flag lets it sit inside the
    // pane.
    setWindowFlags(Qt::Widget);

    m_settingsPath = SettingsPath();
    char text[21] = {};
    GetPrivateProfileString(kSection, kMaxPowerKey, "3.5", text, sizeof text, m_settingsPath.c_str());
    m_maxPowerValue = std::strtod(text, nullptr);
    m_settings.maxPower = m_maxPowerValue;

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("测试通道"), this), 0, 0);
    m_channel = new QComboBox(this);
    m_channel->setObjectName(QStringLiteral("1021"));
    for (int i = 1; i <= 7; ++i)
        m_channel->addItem(QStringLiteral("通道%1").arg(i));
    grid->addWidget(m_channel, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("最大有功功率"), this), 0, 2);
    m_maxPower = new QLineEdit(this);
    m_maxPower->setObjectName(QStringLiteral("1008"));
    grid->addWidget(m_maxPower, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("W"), this), 0, 4);
    m_setButton = new QPushButton(QStringLiteral("设置"), this);
    m_setButton->setObjectName(QStringLiteral("1010"));
    grid->addWidget(m_setButton, 0, 5);

    auto* steps = new QGroupBox(QStringLiteral("频率调节"), this);
    auto* stepGrid = new QGridLayout(steps);
    for (int i = 0; i < kSteps; ++i) {
        m_steps[i] = new QCheckBox(steps);
        m_steps[i]->setObjectName(QString::number(1040 + i));
        stepGrid->addWidget(m_steps[i], 0, i, Qt::AlignHCenter);
        stepGrid->addWidget(new QLabel(QString::fromLatin1(kStepTitles[i]), steps), 1, i, Qt::AlignHCenter);
        connect(m_steps[i], &QCheckBox::clicked, this, [this, i] { OnStepClicked(i); });
    }
    grid->addWidget(steps, 1, 0, 1, 6);

    const struct {
        const char* id;
        const char* label;
        const char* unit;
        QLineEdit** edit;
    } values[] = {{"1024", "频率测量值", "HZ", &m_frequency},
                  {"1023", "有功功率测量值", "W", &m_measured},
                  {"1025", "有功功率指定值", "W", &m_target},
                  {"1019", "有功功率偏差", "W", &m_deviation}};
    int row = 2;
    for (const auto& v : values) {
        const int column = (row - 2) % 2 * 3;
        const int line = 2 + (row - 2) / 2;
        grid->addWidget(new QLabel(QString::fromUtf8(v.label), this), line, column);
        *v.edit = ReadOnlyEdit(this, v.id);
        grid->addWidget(*v.edit, line, column + 1);
        grid->addWidget(new QLabel(QString::fromLatin1(v.unit), this), line, column + 2);
        ++row;
    }
    m_status = new QLabel(QStringLiteral("统计状态：不统计"), this);
    m_status->setObjectName(QStringLiteral("1022"));
    grid->addWidget(m_status, 4, 0, 1, 6);

    // Connected only after the list is filled, so adding the items does not run the handler; index
    // 0 is set by hand below.
    connect(m_channel, &QComboBox::currentIndexChanged, this, [this] { OnSelChangeChannel(); });
    connect(m_setButton, &QPushButton::clicked, this, [this] { OnSetMaxPower(); });

    // Initialisation: channel 1, step 0, PEMax as read.
    m_settings.index = 0;
    m_channel->setCurrentIndex(0);
    UpdateStepButtons(0);
    m_settings.step = 0;
    HandBack();
    m_maxPower->setText(QString::fromUtf8(text));
}

OverFreStatusDlg::~OverFreStatusDlg() = default;

void OverFreStatusDlg::UpdateStepButtons(int k)
{
    if (k >= kSteps)
        return;
    // setChecked does not emit clicked, so this cannot re-enter OnStepClicked. At k = 6 there is
    // no next box and none stays enabled.
    for (int i = 0; i < kSteps; ++i) {
        m_steps[i]->setChecked(i == k);
        m_steps[i]->setEnabled(i == k + 1);
    }
}

void OverFreStatusDlg::OnStepClicked(int k)
{
    if (k < 0 || k >= kSteps)
        return;
    if (k == 0) {
        UpdateStepButtons(0);
        m_settings.step = 0;
        HandBack();
        return;
    }
    // clicked arrives after the box has toggled, so a refusal has to untick it again. A paused
    // test (2) is refused as well.
    if (m_testState != 1) {
        Ask(L"测试未开始，请先启动测试", L"操作提示");
        m_steps[k]->setChecked(false);
        return;
    }
    const std::uint32_t now = Utility::GetTickCount32();
    // The previous step is judged from its first frame after the settling minute on. A step accepted
    // before that frame came would leave the previous step without a row, and every later frame would be
    // held against the row before it: the next step waits for that frame as it waits for the minute.
    const bool previousJudged = m_info.stepRows.size() >= static_cast<std::size_t>(k - 1);
    // Unsigned subtraction stays right when the tick count wraps: a step at 4294960000 and a click
    // at 52704 give 60000, which passes. Step 1 skips this check, having no timed step before it;
    // step 3 needs two rows.
    if (k >= 2 &&
        (now - static_cast<std::uint32_t>(m_settings.stepTick) < kStepSpacingMs || !previousJudged)) {
        Ask(L"调整不能过快！", L"操作提示");
        m_steps[k]->setChecked(false);
        return;
    }
    m_settings.stepTick = now;
    m_settings.step = k;
    HandBack();
    UpdateStepButtons(k);
}

void OverFreStatusDlg::OnSelChangeChannel()
{
    const QString text = m_channel->currentText();
    if (text.isEmpty())
        return;
    const QString channel = QStringLiteral("通道");
    if (text.contains(channel)) {
        m_settings.useGroup = 0;
        m_settings.index = text.mid(text.indexOf(channel) + channel.size()).toInt() - 1;
        HandBack();
        return;
    }
    // A wiring group is named by the summation sign and a letter: ∑A gives index 0, ∑B gives 1.
    // Without a character after the sign nothing changes.
    const int sigma = text.indexOf(QChar(0x2211));
    if (sigma < 0 || sigma + 1 >= text.size())
        return;
    m_settings.useGroup = 1;
    m_settings.index = text.at(sigma + 1).unicode() - 'A';
    HandBack();
}

void OverFreStatusDlg::OnSetMaxPower()
{
    const QByteArray typed = m_maxPower->text().toUtf8();
    char* end = nullptr;
    const double value = std::strtod(typed.constData(), &end);
    // Text that holds no number leaves end at its start; the negated comparison also refuses NaN,
    // which a test for value <= 0 would let through.
    if (end == typed.constData() || !(value > 0)) {
        Ask(L"无效的数据", L"");
        return;
    }
    WritePrivateProfileString(kSection, kMaxPowerKey, typed.constData(), m_settingsPath.c_str());
    m_maxPowerValue = value;
    m_settings.maxPower = m_maxPowerValue;
    HandBack();
}

void OverFreStatusDlg::UpdateTestStatus(const TestStatusInfo* status)
{
    if (!status)
        return;
    // Read before the overwrite: case 1 needs it to tell a resumed run (2 to 1) from a new one.
    const int previous = m_testState;
    m_testState = status->status;
    switch (status->status) {
    case 1:
        m_channel->setEnabled(false);
        m_maxPower->setEnabled(false);
        m_setButton->setEnabled(false);
        // A new run begins at step 0; continuing after a pause keeps the step reached, whose frames
        // are still being judged.
        if (previous != 2) {
            m_settings.step = 0;
            HandBack();
            // The rows of the last run's record are not this run's.
            m_info.stepRows.clear();
        }
        break;
    case 2:
        m_channel->setEnabled(false);
        break;
    default:
        m_channel->setEnabled(true);
        m_maxPower->setEnabled(true);
        m_setButton->setEnabled(true);
        // Only the boxes go back to step 0; m_settings.step keeps the last step until the next
        // start resets it.
        UpdateStepButtons(0);
        // The first status other than 1 or 2 replaces the seven provisional channels with the
        // reported count; later ones leave the list and the choice alone.
        if (!m_channelsFilled) {
            m_channelsFilled = true;
            // Without the blocker, clearing and refilling would run OnSelChangeChannel in between.
            // It also silences setCurrentIndex, hence the direct call below; a count of 0 leaves
            // an empty text, which that call ignores.
            const QSignalBlocker quiet(m_channel);
            m_channel->clear();
            for (int i = 1; i <= status->elementCount; ++i)
                m_channel->addItem(QStringLiteral("通道%1").arg(i));
            if (m_channel->count() > 0)
                m_channel->setCurrentIndex(0);
            // Applied as if the user had chosen it.
            OnSelChangeChannel();
        }
        break;
    }
}

void OverFreStatusDlg::UpdateOverFrequency(const OverFrePromptInfo* info)
{
    if (!info)
        return;
    // Copied at once, since OnStepClicked counts its rows. The queued call reads m_info when it
    // runs, so of several records arriving before it only the last is shown; with the dialog as
    // context it is dropped once the dialog is gone.
    m_info = *info;
    QMetaObject::invokeMethod(
        this, [this] { OnPromptReady(); }, Qt::QueuedConnection);
}

void OverFreStatusDlg::OnPromptReady()
{
    m_status->setText(QString::fromStdWString(m_info.text));
    m_measured->setText(Number(m_info.measuredPower));
    m_frequency->setText(Number(m_info.frequency));
    // With statistics off both fields keep the text they had.
    if (m_info.statisticsOn) {
        m_target->setText(Number(m_info.targetPower));
        m_deviation->setText(Number(m_info.deviation));
    }
}
