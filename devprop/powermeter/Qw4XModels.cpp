#include "devprop/powermeter/Qw4XModels.h"

#include "app/sdk/IPMDevController.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <sstream>

namespace devprop {

namespace {

constexpr const char* kMath41[] = {"电压峰值因数U1", "电流峰值因数I1",  "A+B", "A-B", "A*B", "A/B", "A/B^2",
                                   "A^2/B",          "积分平均有效功率"};
constexpr int kMathCodes41[] = {0, 3, 7, 8, 9, 10, 11, 12, 13};
constexpr const char* kMath45[] = {"电压峰值因数U1",
                                   "电压峰值因数U3",
                                   "电流峰值因数I1",
                                   "电流峰值因数I3",
                                   "效率",
                                   "A+B",
                                   "A-B",
                                   "A*B",
                                   "A/B",
                                   "A/B^2",
                                   "A^2/B",
                                   "积分平均有效功率(CH1)",
                                   "积分平均有效功率(CH3)",
                                   "积分平均有效功率(η(CH1~CH3))"};
constexpr int kMathCodes45[] = {0, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16};
constexpr const char* kMath46[] = {"电压峰值因数U1",
                                   "电压峰值因数U2",
                                   "电压峰值因数U3",
                                   "电流峰值因数I1",
                                   "电流峰值因数I2",
                                   "电流峰值因数I3",
                                   "效率",
                                   "A+B",
                                   "A-B",
                                   "A*B",
                                   "A/B",
                                   "A/B^2",
                                   "A^2/B",
                                   "积分平均有效功率(CH1)",
                                   "积分平均有效功率(CH2)",
                                   "积分平均有效功率(CH3)",
                                   "积分平均有效功率(η(CH1~CH3))"};
constexpr int kMathCodes46[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr const char* kLineFilterFrequencies[] = {"关闭", "500Hz", "5000Hz", "10000Hz"};
constexpr const char* kLineFilterSwitch[] = {"关闭", "开启"};
constexpr const char* kPll41[] = {"U", "I"};
constexpr int kPllCodes41[] = {0, 1};
constexpr const char* kPll45[] = {"U1", "U3", "I1", "I3"};
constexpr int kPllCodes45[] = {0, 4, 1, 5};
// All voltages first, then all currents; the controller's code is 2 (element - 1), + 1 for a current.
constexpr const char* kPll46[] = {"U1", "U2", "U3", "I1", "I2", "I3"};
constexpr int kPllCodes46[] = {0, 2, 4, 1, 3, 5};

constexpr Qw4XModel kQw41{"Qw41", kMath41, kMathCodes41, Qw4XModel::Outside::Invalid, kLineFilterFrequencies,
                          true,   kPll41,  kPllCodes41,  {true, false, false}};
constexpr Qw4XModel kQw45{"Qw45", kMath45, kMathCodes45, Qw4XModel::Outside::First, kLineFilterSwitch,
                          false,  kPll45,  kPllCodes45,  {true, false, true}};
constexpr Qw4XModel kQw46{"Qw46", kMath46, kMathCodes46, Qw4XModel::Outside::Same, kLineFilterSwitch,
                          false,  kPll46,  kPllCodes46,  {true, true, true}};

bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

void Fill(QComboBox* list, std::span<const char* const> texts)
{
    if (!list)
        return;
    const QSignalBlocker quiet(list);
    list->clear();
    for (const char* text : texts)
        list->addItem(QString::fromUtf8(text));
    list->setCurrentIndex(-1);
}

int PositionOf(std::span<const int> codes, int code)
{
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == code)
            return static_cast<int>(i);
    return -1;
}

int CodeAt(std::span<const int> codes, int position)
{
    return position >= 0 && position < static_cast<int>(codes.size()) ? codes[static_cast<size_t>(position)]
                                                                      : -1;
}

} // namespace

const Qw4XModel* CreateModelDescription(const std::wstring& model)
{
    if (Contains(model, L"QW41H") || Contains(model, L"QW41"))
        return &kQw41;
    if (Contains(model, L"QW45"))
        return &kQw45;
    if (Contains(model, L"QW46H") || Contains(model, L"QW46") || Contains(model, L"QW43"))
        return &kQw46;
    return nullptr;
}

void FillMathList(const Qw4XModel& model, QComboBox* list)
{
    Fill(list, model.mathTexts);
}

int MathCodeToIndex(const Qw4XModel& model, int code)
{
    return PositionOf(model.mathCodes, code);
}

int MathIndexToCode(const Qw4XModel& model, int position)
{
    if (position >= 0 && position < static_cast<int>(model.mathCodes.size()))
        return model.mathCodes[static_cast<size_t>(position)];
    switch (model.mathOutside) {
    case Qw4XModel::Outside::Invalid:
        return -1;
    case Qw4XModel::Outside::First:
        return 0;
    case Qw4XModel::Outside::Same:
        break;
    }
    return position;
}

void FillLineFilterList(const Qw4XModel& model, QComboBox* list)
{
    Fill(list, model.lineFilterTexts);
}

int LineFilterIndexToCode(const Qw4XModel& model, int position)
{
    if (!model.lineFilterByFrequency)
        return position == 0 ? 0 : 1;
    return position >= 0 && position <= 3 ? position : -1;
}

int LineFilterValueToIndex(const Qw4XModel& model, int value)
{
    if (!model.lineFilterByFrequency)
        return value == 0 ? 0 : 1;
    switch (value) {
    case 0:
        return 0;
    case 500:
        return 1;
    case 5000:
        return 2;
    case 10000:
        return 3;
    default:
        return -1;
    }
}

void FillPllSourceList(const Qw4XModel& model, QComboBox* list)
{
    Fill(list, model.pllTexts);
}

int PllCodeToIndex(const Qw4XModel& model, int code)
{
    return PositionOf(model.pllCodes, code);
}

int PllIndexToCode(const Qw4XModel& model, int position)
{
    return CodeAt(model.pllCodes, position);
}

QString ScalingText(double value)
{
    std::ostringstream text;
    text << value;
    return QString::fromStdString(text.str());
}

QString ScalingEditName(int kind, int element)
{
    static const char* const kStems[] = {"vt", "ct", "sf", "hg"};
    // The sensor ratio edits are named "eidt" in the window's layout, and the handlers know them so.
    return QStringLiteral("%1_%2_%3")
        .arg(QLatin1String(kStems[kind]))
        .arg(element)
        .arg(kind == 3 ? QStringLiteral("eidt") : QStringLiteral("edit"));
}

QString ScalingCaptionName(int kind, int element)
{
    static const char* const kStems[] = {"vt", "ct", "sf", "hg"};
    return QStringLiteral("%1_%2").arg(QLatin1String(kStems[kind])).arg(element);
}

void ShowScaling(const Qw4XModel& model, QWidget* window, IPMDevController* controller)
{
    if (!window)
        return;
    for (int element = 1; element <= 3; ++element) {
        const bool present = model.elements[element - 1];
        for (int kind = 0; kind < 4; ++kind) {
            auto* edit = window->findChild<QLineEdit*>(ScalingEditName(kind, element));
            QWidget* caption = window->findChild<QWidget*>(ScalingCaptionName(kind, element));
            if (!present) {
                if (caption)
                    caption->setEnabled(false);
                if (edit) {
                    edit->setEnabled(false);
                    edit->clear();
                }
                continue;
            }
            if (!edit || !controller)
                continue;
            double value = 0;
            if (kind < 3)
                controller->GetInputScaling(kind, element, &value);
            else
                controller->GetInputCurrentSensorRatio(element, &value);
            edit->setText(ScalingText(value));
        }
    }
}

} // namespace devprop
