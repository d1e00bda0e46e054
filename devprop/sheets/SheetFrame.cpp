/*
 * Runs a dialog whose list rows select pages that are built on first use, and gives those pages
 * shared helpers for reading typed numbers and sending settings. SetDevice comes first, then
 * AddPage for each page, then exec, which opens page 0. A row change and exec both go through
 * ShowPage, which builds, attaches and initialises a page once and afterwards just raises it. A
 * page index means the same position in m_pages, in the stack and in the navigator.
 */
#include "devprop/sheets/SheetFrame.h"

#include "compat/winmsg/WinMsg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <climits>

namespace devprop {

SheetPage::SheetPage(Messages messages) : m_messages(messages) {}

void SheetPage::Attach(IDevice* device, device::IDevController* controller)
{
    m_device = device;
    m_controller = controller;
}

std::optional<int> SheetPage::WholeNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!IsDigitString(trimmed))
        return std::nullopt;
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    // A text too long even for 64 bits clears ok and saturates too; "3000000000" converts but
    // exceeds INT_MAX, so it gives 2147483647.
    const qulonglong value = trimmed.toULongLong(&ok);
    // Ten digits at most reach here; what an int cannot hold saturates, as the wide conversion does.
    return !ok || value > static_cast<qulonglong>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

std::optional<double> SheetPage::DecimalNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!IsDecimalString(trimmed))
        return std::nullopt;
    if (trimmed.isEmpty() || trimmed == QLatin1String("."))
        return 0.0;
    return trimmed.toDouble();
}

// On either failure show does not run, so the controls keep what the user entered and the caller
// learns of it by the false result.
bool SheetPage::SetAndShow(const std::function<int()>& set, const std::function<void()>& show)
{
    if (!Connected()) {
        NetworkBox();
        return false;
    }
    if (set() != 0) {
        FailedBox();
        return false;
    }
    show();
    return true;
}

void SheetPage::NetworkBox() const
{
    Box("网络异常,设置失败!");
}

void SheetPage::FailedBox() const
{
    Box("设置失败!");
}

void SheetPage::Box(const char* text) const
{
    PanelBox(text, m_messages.caption, m_messages.icon);
}

SettingsSheet::SettingsSheet(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    m_navigator = new QListWidget(this);
    m_navigator->setObjectName(QStringLiteral("navigator"));
    m_navigator->setFixedWidth(120);
    body->addWidget(m_navigator);
    m_stack = new QStackedWidget(this);
    body->addWidget(m_stack, 1);
    outer->addLayout(body, 1);
    auto* done = new QPushButton(QStringLiteral("完 成"), this);
    done->setObjectName(QString::number(compat::winmsg::IDOK));
    done->setFixedSize(80, 30);
    done->setDefault(true);
    outer->addWidget(done, 0, Qt::AlignHCenter);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_navigator, &QListWidget::currentRowChanged, this, [this](int row) { ShowPage(row); });
}

SettingsSheet::~SettingsSheet() = default;

void SettingsSheet::AddPage(const QString& caption, PageFactory make)
{
    Entry entry;
    entry.make = std::move(make);
    // The controller is looked up now but m_device is handed over at first show, so the device
    // must be set before pages are added and stay the same afterwards.
    entry.controller = ControllerOf(m_device);
    m_pages.push_back(std::move(entry));
    // A place holder until the page is first shown.
    m_stack->addWidget(new QWidget(m_stack));
    m_navigator->addItem(caption);
}

void SettingsSheet::ShowPage(int index)
{
    // The navigator reports row -1 when no row is current.
    if (index < 0 || index >= PageCount())
        return;
    Entry& entry = m_pages[static_cast<size_t>(index)];
    if (!entry.page) {
        entry.page = entry.make();
        entry.page->Attach(m_device, entry.controller);
        QWidget* holder = m_stack->widget(index);
        // The page goes in before the holder comes out, so later pages end at their old indexes:
        // for index 1 of 3, the holder moves to 2 and the last page to 3, then removal brings the
        // last back to 2. removeWidget does not delete, hence deleteLater.
        m_stack->insertWidget(index, entry.page);
        m_stack->removeWidget(holder);
        holder->deleteLater();
        // Init needs the device from Attach, and it finishes before the page is raised.
        entry.page->Init();
    }
    m_stack->setCurrentIndex(index);
    if (m_navigator->currentRow() != index) {
        // Without the blocker the row change would call ShowPage again from inside itself.
        const QSignalBlocker quiet(m_navigator);
        m_navigator->setCurrentRow(index);
    }
}

SheetPage* SettingsSheet::Page(int index) const
{
    return index >= 0 && index < PageCount() ? m_pages[static_cast<size_t>(index)].page : nullptr;
}

int SettingsSheet::exec()
{
    // Running the sheet again returns to the first page without repeating its Init.
    if (PageCount() > 0)
        ShowPage(0);
    return QDialog::exec();
}

} // namespace devprop
