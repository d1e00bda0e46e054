/*
 * Lets the user pick a synchronisation source for one element or for all, and sends it as soon as
 * it is picked. The source list is built from the installed elements, so its positions differ from
 * those of the source table, and the item data carries the code that links the two. Choosing an
 * element shows its source, or a blank when the elements of a full range disagree. Selections made
 * by the code itself are quiet, since a signal from the source list would send a setting.
 */
#include "devprop/dialogs/CSyncDlg.h"

#include "app/device/IDevController.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace devprop {

namespace {

// Item data of the NONE entry, sent to the controller like the other codes.
constexpr int kNone = 15;

} // namespace

CSyncDlg::CSyncDlg(IDevice* device, device::IDevController* controller, QWidget* parent)
    : QDialog(parent), m_device(device), m_controller(controller)
{
    setObjectName(QStringLiteral("7025"));
    setWindowTitle(QStringLiteral("同步源设置"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("单元:"), this), 0, 0);
    m_elements = new QComboBox(this);
    m_elements->setObjectName(QStringLiteral("7133"));
    grid->addWidget(m_elements, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("同步源:"), this), 1, 0);
    m_sources = new QComboBox(this);
    m_sources->setObjectName(QStringLiteral("7132"));
    grid->addWidget(m_sources, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("当前同步源:"), this), 2, 0);
    m_current = new QLabel(QStringLiteral("U4"), this);
    m_current->setObjectName(QStringLiteral("7131"));
    grid->addWidget(m_current, 2, 1);
    auto* done = new QPushButton(QStringLiteral("完 成"), this);
    done->setObjectName(QStringLiteral("7061"));
    done->setDefault(true);
    grid->addWidget(done, 3, 1);

    m_installed = ReadInstalled(m_controller);
    FillElementList(m_elements, m_installed, true);
    {
        const QSignalBlocker quiet(m_sources);
        // Each installed element adds two sources, 2n and 2n+1: element 3 has n = 2 and adds codes
        // 4 and 5. The code also serves as the row index here, so the first 14 rows of the table
        // must stay in code order.
        for (size_t n = 0; n < m_installed.size(); ++n)
            if (m_installed[n] == 1)
                for (int code : {static_cast<int>(2 * n), static_cast<int>(2 * n + 1)})
                    m_sources->addItem(QString::fromUtf16(SyncSourceItemsExt[static_cast<size_t>(code)].text),
                                       code);
        m_sources->addItem(QStringLiteral("NONE"), kNone);
        m_sources->setCurrentIndex(0);
    }
    // With no element installed the list holds only the entry for all, the result is empty and the
    // label keeps its initial text.
    const std::vector<int> first = ChosenElements(m_elements, m_installed);
    if (!first.empty())
        ShowSource(first.front());

    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_elements, &QComboBox::currentIndexChanged, this, [this] { OnElementChosen(); });
    connect(m_sources, &QComboBox::currentIndexChanged, this,
            [this](int position) { OnSourceChosen(position); });
}

// Shows the source of one 0-based element. A failed read or a code without a table row leaves both
// the label and the list as they were.
void CSyncDlg::ShowSource(int element)
{
    if (!IsLinked(m_device, m_controller))
        return;
    int code = -1;
    if (m_controller->GetInputSynchronize(element, code) != 0)
        return;
    const int entry = PositionOfCode(SyncSourceItemsExt, code);
    if (entry < 0)
        return;
    m_current->setText(QString::fromUtf16(SyncSourceItemsExt[static_cast<size_t>(entry)].text));
    // The external input is not offered: the list keeps what it showed.
    const int position = m_sources->findData(code);
    // The position must come from findData and not from the table: if only element 3 is installed,
    // code 4 is table row 4 but list position 0.
    if (position >= 0)
        SelectQuietly(m_sources, position);
}

void CSyncDlg::OnElementChosen()
{
    const auto range = ParseElementRange(m_elements->currentText());
    const std::vector<int> elements = InstalledIn(range, m_installed);
    if (IsAllElements(range) && IsLinked(m_device, m_controller)) {
        std::optional<int> reference;
        // Compares each readable element with the first one read and skips failed reads. Codes 0,
        // 0, 4 clear the list and the label at the third element; if no difference is found, the
        // first element's source is shown below.
        for (int e : elements) {
            int code = -1;
            if (m_controller->GetInputSynchronize(e, code) != 0)
                continue;
            if (!reference)
                reference = code;
            else if (*reference != code) {
                SelectQuietly(m_sources, -1);
                m_current->clear();
                return;
            }
        }
    }
    if (!elements.empty())
        ShowSource(elements.front());
}

void CSyncDlg::OnSourceChosen(int position)
{
    if (!IsLinked(m_device, m_controller)) {
        PanelBox("网络异常,设置失败!", "异常提示");
        return;
    }
    // A cleared selection has no item data to send.
    if (position < 0)
        return;
    const int code = m_sources->itemData(position).toInt();
    const std::vector<int> elements = ChosenElements(m_elements, m_installed);
    // Sends in ascending element order and stops at the first refusal, so the elements before it
    // have already been given the new code.
    for (int e : elements)
        if (m_controller->SetInputSynchronize(e, code) != 0) {
            PanelBox("设置失败!", "异常提示");
            return;
        }
    // One element is enough for the display, as the loop has just sent the same code to all of
    // them.
    if (!elements.empty())
        ShowSource(elements.front());
}

} // namespace devprop
