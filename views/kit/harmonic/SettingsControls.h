#pragma once

// The small pieces the harmonic tests' settings pages build their controls from, the same for every
// standard: the warning on an input the page refuses, boxes and edits named by their control ids, numbers
// as the pages show and read them, and the dialog's buttons that import and export a settings file.
//
// User-interface thread only.

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

class QBoxLayout;
class QWidget;

namespace overtonia::form {

// The warning "设置非法" with text, for an input the page does not take.
void Refuse(const wchar_t* text);

QComboBox* Combo(QWidget* parent, int id, const QStringList& items);
QLineEdit* Edit(QWidget* parent, int id);

// A value as the pages show it: four decimals.
QString Number4(double v);
// The text read as a number; nullopt when it is none.
std::optional<double> NumberOf(const QString& text);
// The numbers from to to as the items of a box.
QStringList Range(int from, int to);

// path ending in suffix, which is added when it is missing.
std::string WithSuffix(std::string path, const std::string& suffix);

// The buttons 导入标准配置 (6177) and 导出标准配置 (6178) of a settings dialog, added to layout below its
// pages: each asks for a settings file (*suffix) and hands its path to load or save, a warning following
// when that fails. Without ready() (when ready is given) a click asks nothing.
void AddSettingsFileButtons(QWidget* dialog, QBoxLayout* layout, const std::wstring& suffix,
                            std::function<bool(const std::string&)> load,
                            std::function<bool(const std::string&)> save, std::function<bool()> ready = {});

} // namespace overtonia::form
