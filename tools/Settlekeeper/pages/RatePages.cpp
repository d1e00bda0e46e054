/*
 * Reads the synchronisation sources and the update rate from the instrument, shows them, keeps
 * them in the shared record and sends a user's choice at once. Both pages work in the same loop: a
 * control's signal calls an On... handler, the handler sends, and a Show... method reads the value
 * back, so that label and record follow the instrument's answer and not the request. Init has to
 * run before a page is used, because it fills the lists the handlers index into. Without a
 * connection the Show... methods return before they touch a control or the record.
 */
#include "tools/Settlekeeper/pages/RatePages.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/CMyEdit.h"
#include "devprop/OptionTables.h"
#include "devprop/dialogs/DialogCommon.h"
#include "devprop/dialogs/RateRules.h"
#include "tools/Settlekeeper/core/InputHelpers.h"
#include "compat/winmsg/qt/ControlId.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace settlekeeper {

namespace {

namespace wm = compat::winmsg;

QLabel* Caption(const char* text, QWidget* parent)
{
    return new QLabel(QString::fromUtf8(text), parent);
}

using compat::winmsg::Named;

// Searches the table from the start and gives the text of the first match. A code the table does
// not hold gives an empty string, which ShowSyncSource takes as the sign to show and store
// nothing.
QString TextOf(std::span<const devprop::ValueTextItem> table, int code)
{
    for (const auto& item : table)
        if (item.value == code)
            return QString::fromUtf16(item.text);
    return {};
}

} // namespace

// The page keeps the plain pointer and never deletes it, so the record has to outlive the page.
// The Show... methods write through it without a null test.
OneKeyPage::OneKeyPage(OneKeyCfgRecord* record)
    : SheetPage({"异常提示", wm::MB_ICONWARNING}), m_record(record)
{
}

void OneKeyPage::ReadInstalled()
{
    // The element list and the source list of the synchronisation page are both built from these
    // flags, so this call comes first in that page's Init.
    m_installed = devprop::ReadInstalled(m_controller);
}

void OneKeyPage::Failure(const wchar_t* text, const wchar_t* caption)
{
    wm::MessageBox(nullptr, text, caption, wm::MB_ICONWARNING);
}

// ---- Synchronisation source

COneKeyCfgSyncPage::COneKeyCfgSyncPage(OneKeyCfgRecord* record) : OneKeyPage(record)
{
    setObjectName(QStringLiteral("8083"));
    auto* grid = new QGridLayout(this);
    m_elements = Named(new QComboBox(this), "7133");
    m_sources = Named(new QComboBox(this), "7132");
    m_current = Named(new QLabel(QStringLiteral("U4"), this), "7131");
    grid->addWidget(Caption("单元:", this), 0, 0);
    grid->addWidget(m_elements, 0, 1);
    grid->addWidget(Caption("同步源:", this), 1, 0);
    grid->addWidget(m_sources, 1, 1);
    grid->addWidget(Caption("当前同步源:", this), 2, 0);
    grid->addWidget(m_current, 2, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);
    connect(m_elements, &QComboBox::currentIndexChanged, this, [this] { OnElement(); });
    // A source picked here goes straight to the instrument. Code that only displays a value
    // therefore moves this list through SelectQuietly or under a QSignalBlocker.
    connect(m_sources, &QComboBox::currentIndexChanged, this, [this](int entry) { OnSource(entry); });
}

void COneKeyCfgSyncPage::Init()
{
    ReadInstalled();
    devprop::FillElementList(m_elements, m_installed, true);
    // The installed elements' voltage and current inputs, then none; the external input only as shown.
    const QSignalBlocker quiet(m_sources);
    m_sources->clear();
    // Cleared and refilled in step with the list, because OnSource uses the row as index into the
    // codes. With elements 1 and 3 installed the codes are 0, 1, 4, 5 and 15.
    m_sourceCodes.clear();
    for (int e = 0; e < kElements; ++e)
        if (m_installed[static_cast<std::size_t>(e)])
            for (int code : {2 * e, 2 * e + 1}) {
                m_sources->addItem(TextOf(devprop::SyncSourceItemsExt, code));
                m_sourceCodes.push_back(code);
            }
    m_sources->addItem(QStringLiteral("NONE"));
    m_sourceCodes.push_back(15);
    m_sources->setCurrentIndex(0);
    // The list text counts elements from 1, the controller and the record count from 0, hence
    // first - 1 below. For an entry that spans several elements the first one is shown.
    int first = 0, last = 0;
    if (ParseElementSpan(m_elements->currentText().toStdWString(), first, last))
        ShowSyncSource(first - 1);
}

void COneKeyCfgSyncPage::ShowSyncSource(int element)
{
    if (!Connected() || element < 0 || element >= kElements)
        return;
    int code = 16;
    if (m_controller->GetInputSynchronize(element, code) != 0)
        return;
    const QString text = TextOf(devprop::SyncSourceItemsExt, code);
    if (text.isEmpty())
        return;
    m_current->setText(text);
    // A code that has a text but no row, such as an input of an element that is not installed,
    // leaves the list where it stands. The label above and the record below still take it.
    for (std::size_t j = 0; j < m_sourceCodes.size(); ++j)
        if (m_sourceCodes[j] == code) {
            devprop::SelectQuietly(m_sources, static_cast<int>(j));
            break;
        }
    m_record->syncType[static_cast<std::size_t>(element)] = code;
}

void COneKeyCfgSyncPage::OnElement()
{
    if (m_elements->currentIndex() < 0)
        return;
    const std::vector<int> chosen = devprop::ChosenElements(m_elements, m_installed);
    if (chosen.size() == 1) {
        ShowSyncSource(chosen.front());
        return;
    }
    // All elements: one source shown only when they agree.
    std::optional<int> reference;
    // Elements that give no answer are left out of the comparison. If the answers are 2, none, 2,
    // they agree and the first element that answered is shown. If they are 2, 2, 4, the list goes
    // to no entry, the label is emptied and the record stays as it was.
    int firstAnswered = -1;
    if (Connected())
        for (int e : chosen) {
            int code = 16;
            if (m_controller->GetInputSynchronize(e, code) != 0)
                continue;
            if (!reference) {
                reference = code;
                firstAnswered = e;
            } else if (*reference != code) {
                devprop::SelectQuietly(m_sources, -1);
                m_current->clear();
                return;
            }
        }
    ShowSyncSource(firstAnswered >= 0 ? firstAnswered : 0);
}

void COneKeyCfgSyncPage::OnSource(int entry)
{
    // An index of -1, which a combo box reports when it has no current entry, must not reach the
    // code table.
    if (entry < 0 || static_cast<std::size_t>(entry) >= m_sourceCodes.size())
        return;
    if (!Connected()) {
        Failure(L"网络异常,设置失败!");
        return;
    }
    const std::vector<int> chosen = devprop::ChosenElements(m_elements, m_installed);
    for (int e : chosen)
        if (m_controller->SetInputSynchronize(e, m_sourceCodes[static_cast<std::size_t>(entry)]) != 0) {
            Failure(L"设置失败!");
            return;
        }
    // Every element sent is read back, so that the record the next export writes holds each one's source;
    // the first of them stays shown.
    for (auto e = chosen.rbegin(); e != chosen.rend(); ++e)
        ShowSyncSource(*e);
}

// ---- Update rate

COneKeyCfgUpdateRatePage::COneKeyCfgUpdateRatePage(OneKeyCfgRecord* record) : OneKeyPage(record)
{
    setObjectName(QStringLiteral("8084"));
    auto* grid = new QGridLayout(this);
    m_current = Named(new QLabel(QStringLiteral("100ms"), this), "7052");
    m_rates = Named(new QComboBox(this), "7049");
    m_custom = Named(new QLineEdit(this), "7051");
    new devprop::CMyEdit(m_custom);
    m_apply = Named(new QPushButton(QStringLiteral("应 用"), this), "7050");
    grid->addWidget(Caption("当前设备更新率:", this), 0, 0);
    grid->addWidget(m_current, 0, 1);
    grid->addWidget(Caption("更新率:", this), 1, 0);
    grid->addWidget(m_rates, 1, 1);
    grid->addWidget(Caption("自定义更新率:", this), 2, 0);
    grid->addWidget(m_custom, 2, 1);
    grid->addWidget(Caption("ms", this), 2, 2);
    grid->addWidget(m_apply, 3, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(3, 1);
    connect(m_rates, &QComboBox::currentIndexChanged, this, [this](int row) { OnRate(row); });
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApplyCustom(); });
}

void COneKeyCfgUpdateRatePage::Init()
{
    devprop::FillTable(m_rates, devprop::UpdateRateItemsCustom);
    // The field and its button belong to the custom row alone. Both start disabled and ShowRate
    // enables them when that row applies; without a connection they stay disabled.
    m_custom->setEnabled(false);
    m_apply->setEnabled(false);
    ShowRate(true);
}

// The flag store is true on page start and after a successful send, and false when the user has
// just picked the custom row. The record changes only when it is true and the read succeeded.
void COneKeyCfgUpdateRatePage::ShowRate(bool store)
{
    if (!Connected())
        return;
    std::uint32_t v = 0;
    const bool read = m_controller->GetRate(v) == 0;
    // Asked for the custom entry (store false), the rate in force shows in milliseconds, not as its row.
    const devprop::ShownRate shown =
        devprop::ShowRate(read ? std::optional<std::uint32_t>(v) : std::nullopt, store);
    // What the instrument runs at goes into the record, a custom rate too, so that an export writes the
    // rate the page showed.
    if (read && store)
        m_record->updateRate = static_cast<int>(v);
    // Once the custom row is chosen the list stays on it, whatever shown.row says. Otherwise a
    // typed rate that also has a row of its own would move the list away and disable the field the
    // user is working in.
    if (m_rates->currentIndex() == devprop::kCustomRateRow) {
        m_custom->setEnabled(true);
        m_apply->setEnabled(true);
    } else {
        devprop::SelectQuietly(m_rates, shown.row);
        m_custom->setEnabled(shown.row == devprop::kCustomRateRow);
        m_apply->setEnabled(shown.row == devprop::kCustomRateRow);
    }
    // ShowRate in devprop gives a result for a failed read too, so the label and the field are
    // rewritten in both cases.
    m_current->setText(QString::fromStdU16String(shown.current));
    m_custom->setText(QString::number(shown.milliseconds));
}

void COneKeyCfgUpdateRatePage::OnRate(int row)
{
    // The custom entry is the last row: in a table of 10 entries it is row 9. It has to be caught
    // before the SetRate call below, which sends the row's table value.
    const int custom = static_cast<int>(devprop::UpdateRateItemsCustom.size()) - 1;
    if (row < 0 || !Connected()) {
        Failure(L"网络异常,设置更新率失败!");
        return;
    }
    if (row == custom) {
        // Nothing is sent for this row and the record keeps its rate; the user still has to type a
        // value and apply it.
        ShowRate(false);
        return;
    }
    if (m_controller->SetRate(static_cast<std::uint32_t>(
            devprop::UpdateRateItemsCustom[static_cast<std::size_t>(row)].value)) != 0) {
        Failure(L"网络异常,设置更新率失败!");
        return;
    }
    ShowRate(true);
}

void COneKeyCfgUpdateRatePage::OnApplyCustom()
{
    // No value comes back for text that TypedRate rejects. Then nothing is sent, and the focus
    // returns to the field so the entry can be corrected.
    const std::optional<std::uint32_t> n = devprop::TypedRate(m_custom->text().toStdString());
    if (!n) {
        Failure(L"无效设置,请正确设置更新率(10ms~20000ms)!", L"设置提示");
        m_custom->setFocus();
        return;
    }
    // The connection is tested first, so the controller is not called without one; both cases end
    // in the same message.
    if (!Connected() || m_controller->SetRate(*n) != 0) {
        Failure(L"网络异常,设置更新率失败!");
        return;
    }
    ShowRate(true);
}

} // namespace settlekeeper
