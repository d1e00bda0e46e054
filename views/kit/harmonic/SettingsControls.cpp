/*
 * Supplies the building blocks of the settings pages: named controls, number conversion and the
 * import and export buttons. The buttons' handlers go through AskSettingsFile, which asks for a
 * path and passes it to the caller's function.
 */
#include "views/kit/harmonic/SettingsControls.h"

#include "compat/winmsg/WinMsg.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include <cmath>
#include <utility>

namespace overtonia::form {

namespace wm = compat::winmsg;

void Refuse(const wchar_t* text)
{
    wm::MessageBox(nullptr, text, L"设置非法", wm::MB_OK | wm::MB_ICONWARNING);
}

QComboBox* Combo(QWidget* parent, int id, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::number(id));
    box->addItems(items);
    return box;
}

QLineEdit* Edit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    return edit;
}

QString Number4(double v)
{
    // Uses a decimal point whatever the locale, which NumberOf reads back: 1 becomes "1.0000".
    return QString::asprintf("%.4f", v);
}

std::optional<double> NumberOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional(v) : std::nullopt;
}

QStringList Range(int from, int to)
{
    QStringList items;
    // Both ends are included: 0 to 23 gives 24 items, and from above to gives none.
    for (int i = from; i <= to; ++i)
        items << QString::number(i);
    return items;
}

std::string WithSuffix(std::string path, const std::string& suffix)
{
    // The length is compared first because the subtraction would wrap around for a path shorter
    // than the suffix. The comparison is case-sensitive.
    if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        path += suffix;
    return path;
}

namespace {

// Asks for a settings file and hands the chosen path to act; failure is said when act fails.
void AskSettingsFile(wm::FileQuestionKind kind, std::wstring filter, const wchar_t* name,
                     const std::function<bool(const std::string&)>& act, const wchar_t* failure)
{
    wm::FileQuestion q;
    q.kind = kind;
    q.filter = std::move(filter);
    q.name = name;
    const auto paths = wm::AskFiles(q);
    // A cancelled question gives no path: act is not called and no failure is reported.
    if (!paths.empty() && !act(QString::fromStdWString(paths.front()).toStdString()))
        wm::MessageBox(nullptr, failure, L"配置文件", wm::MB_OKCANCEL);
}

} // namespace

void AddSettingsFileButtons(QWidget* dialog, QBoxLayout* layout, const std::wstring& suffix,
                            std::function<bool(const std::string&)> load,
                            std::function<bool(const std::string&)> save, std::function<bool()> ready)
{
    auto* buttons = new QHBoxLayout;
    auto* import = new QPushButton(QStringLiteral("导入标准配置"), dialog);
    import->setObjectName(QStringLiteral("6177"));
    auto* exportButton = new QPushButton(QStringLiteral("导出标准配置"), dialog);
    exportButton->setObjectName(QStringLiteral("6178"));
    buttons->addStretch(1);
    buttons->addWidget(import);
    buttons->addWidget(exportButton);
    layout->addLayout(buttons);
    // The handler outlives this call, so it owns copies of suffix and the functions. With dialog
    // as context, the connection ends when the dialog is destroyed.
    QObject::connect(import, &QPushButton::clicked, dialog, [suffix, ready, load = std::move(load)] {
        // An empty ready counts as consent.
        if (!ready || ready())
            AskSettingsFile(wm::FileQuestionKind::OpenFiles, L"IEC谐波数据 (*" + suffix + L")",
                            L"ImportConfig", load, L"加载配置文件失败！");
    });
    QObject::connect(exportButton, &QPushButton::clicked, dialog, [suffix, ready, save = std::move(save)] {
        if (!ready || ready())
            AskSettingsFile(wm::FileQuestionKind::SaveFile, L"IEC配置 (*" + suffix + L")", L"ExportConfig",
                            save, L"保存配置文件失败！");
    });
}

} // namespace overtonia::form
