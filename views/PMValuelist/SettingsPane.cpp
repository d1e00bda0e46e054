/*
 * Builds the settings pane and the trigger dialog, and holds the one function through which
 * messages are shown. In the pane m_settings is the working copy: OnInitialUpdate loads it,
 * RefreshControls writes it to the controls, and the click handlers and TakeControls write the
 * controls back. OnConfirm checks that copy, saves it and asks the listener for the list pane. The
 * dialog edits a start and an end condition list, reads and writes the same settings file for the
 * model, and its lists are copied into m_settings after it closes.
 */
#include "views/PMValuelist/SettingsPane.h"

#include "app/device/CIni.h"
#include "base/ProgramFolder.h"
#include "views/PMValuelist/UiMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace pmview {

namespace {

MessageFunction& Replacement()
{
    // A local static is built on first use, so it works whatever the start-up order of other
    // statics. While it is empty, ShowMessage opens a real message box.
    static MessageFunction function;
    return function;
}

// The position of a text is the value kept in storeMode: RefreshControls selects the entry by it
// and OnStoreModeChanged stores the picked index. The order must therefore stay that of the mode
// constants.
const char* const kModeTexts[5] = {"计时", "记录数", "触发", "不存储只显示", "无限存储"};

// Leaving an edit runs its check; a refused value keeps the focus in the edit.
class LeaveFilter : public QObject {
public:
    LeaveFilter(QObject* parent, std::function<bool(QLineEdit*)> check)
        : QObject(parent), m_check(std::move(check))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The check can open a modal message box, which itself moves the focus and may send
        // another FocusOut. m_busy keeps that from starting a second check, and it stays set until
        // the focus is back in the refused edit.
        if (event->type() == QEvent::FocusOut && !m_busy) {
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
                m_busy = true;
                if (!m_check(edit))
                    edit->setFocus();
                m_busy = false;
            }
        }
        // The event is not swallowed, so the edit still does its own focus handling.
        return false;
    }

private:
    std::function<bool(QLineEdit*)> m_check;
    bool m_busy = false;
};

} // namespace

QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    if (Replacement())
        return Replacement()(parent, icon, title, text, buttons, defaultButton);
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // exec blocks until the user answers, so callers can act on the returned button straight away.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void SetMessageFunction(MessageFunction function)
{
    // Passing an empty function brings the real message box back.
    Replacement() = std::move(function);
}

// ---------------------------------------------------------------------------------------------------------

SaveCfgDlg::SaveCfgDlg(QWidget* parent, int model) : QWidget(parent), m_settings(model)
{
    setObjectName(QStringLiteral("PMSaveCfg"));
    setAutoFillBackground(true);
    // Only a starting value: OnInitialUpdate replaces it with the application data folder or the
    // remembered one.
    m_settings.folder = "D:\\";
    auto* top = new QVBoxLayout(this);

    auto* items = new QGroupBox(QStringLiteral("存储项"), this);
    auto* itemGrid = new QGridLayout(items);
    // First and last are inclusive indexes into the item array: 16 general, 7 integration and 11
    // harmonic items, 34 together. OnItemBox and OnGroupBox repeat these limits, so a changed
    // range must be changed there too.
    const struct {
        const char* caption;
        int first, last, id;
    } groups[] = {{"常规数据项", 0, 15, 1047}, {"积分数据项", 16, 22, 1048}, {"谐波数据项", 23, 33, 1049}};
    int row = 0;
    for (int g = 0; g < 3; ++g) {
        m_groups[g] = new QCheckBox(QString::fromUtf8(groups[g].caption), items);
        m_groups[g]->setObjectName(QString::number(groups[g].id));
        itemGrid->addWidget(m_groups[g], row++, 0, 1, 8);
        // The boxes are connected through clicked, which setChecked does not emit. RefreshControls
        // and the group logic can therefore set ticks without setting off these handlers.
        connect(m_groups[g], &QCheckBox::clicked, this, [this, g] { OnGroupBox(g); });
        for (int i = groups[g].first; i <= groups[g].last; ++i) {
            const int n = i - groups[g].first;
            m_items[i] = new QCheckBox(QString::fromUtf8(kTrigerItemNames[i]), items);
            m_items[i]->setObjectName(QString::number(kFirstItemCode + i));
            itemGrid->addWidget(m_items[i], row + n / 8, n % 8);
            connect(m_items[i], &QCheckBox::clicked, this, [this, i] { OnItemBox(i); });
        }
        // Moves past the item rows, eight items to a row: the groups take 15 / 8 + 1 = 2, 6 / 8 +
        // 1 = 1 and 10 / 8 + 1 = 2 rows. With one caption row each, the captions land in grid rows
        // 0, 3 and 5.
        row += (groups[g].last - groups[g].first) / 8 + 1;
    }
    top->addWidget(items);

    auto* channels = new QGroupBox(QStringLiteral("通道与谐波次数"), this);
    auto* channelRow = new QHBoxLayout(channels);
    const char* const names[4] = {"通道1", "通道2", "通道3", "接线组"};
    for (int c = 0; c < 4; ++c) {
        m_channels[c] = new QCheckBox(QString::fromUtf8(names[c]), channels);
        m_channels[c]->setObjectName(QString::number(1040 + c));
        channelRow->addWidget(m_channels[c]);
        connect(m_channels[c], &QCheckBox::clicked, this, [this] { OnChannelBox(); });
    }
    m_channelAll = new QCheckBox(QStringLiteral("全选"), channels);
    m_channelAll->setObjectName(QStringLiteral("1050"));
    channelRow->addWidget(m_channelAll);
    connect(m_channelAll, &QCheckBox::clicked, this, [this] { OnChannelAll(); });
    channelRow->addSpacing(20);
    channelRow->addWidget(new QLabel(QStringLiteral("谐波次数:"), channels));
    m_orderBegin = new QComboBox(channels);
    m_orderBegin->setObjectName(QStringLiteral("1038"));
    m_orderEnd = new QComboBox(channels);
    m_orderEnd->setObjectName(QStringLiteral("1039"));
    channelRow->addWidget(m_orderBegin);
    channelRow->addWidget(new QLabel(QStringLiteral("~"), channels));
    channelRow->addWidget(m_orderEnd);
    channelRow->addStretch();
    // The first-order list starts at 1, so the order is index + 1. The last-order list starts at
    // the chosen first order, so its handler reads the text instead. activated comes only from a
    // user's pick, so refilling the lists doesn't call these handlers again.
    connect(m_orderBegin, &QComboBox::activated, this, [this](int index) {
        m_settings.harmOrderBegin = index + 1;
        FillHarmOrderCombos();
    });
    connect(m_orderEnd, &QComboBox::activated, this, [this](int) {
        m_settings.harmOrderEnd = m_orderEnd->currentText().toInt();
        FillHarmOrderCombos();
    });
    top->addWidget(channels);

    auto* mode = new QGroupBox(QStringLiteral("存储方式"), this);
    auto* modeGrid = new QGridLayout(mode);
    m_mode = new QComboBox(mode);
    m_mode->setObjectName(QStringLiteral("5107"));
    modeGrid->addWidget(new QLabel(QStringLiteral("方式:"), mode), 0, 0);
    modeGrid->addWidget(m_mode, 0, 1);
    modeGrid->addWidget(new QLabel(QStringLiteral("存储时间(时:分:秒):"), mode), 1, 0);
    auto* time = new QHBoxLayout;
    time->addWidget(m_hours = NumberEdit("5136"));
    time->addWidget(m_minutes = NumberEdit("5135"));
    time->addWidget(m_seconds = NumberEdit("5137"));
    time->addStretch();
    modeGrid->addLayout(time, 1, 1);
    modeGrid->addWidget(new QLabel(QStringLiteral("记录数:"), mode), 2, 0);
    modeGrid->addWidget(m_counts = NumberEdit("1044"), 2, 1);
    m_split = new QCheckBox(QStringLiteral("分文件存储, 单文件记录数:"), mode);
    m_split->setObjectName(QStringLiteral("6028"));
    modeGrid->addWidget(m_split, 3, 0);
    modeGrid->addWidget(m_perFile = NumberEdit("1064"), 3, 1);
    modeGrid->addWidget(new QLabel(QStringLiteral("存储目录:"), mode), 4, 0);
    auto* folderRow = new QHBoxLayout;
    m_folder = new QLineEdit(mode);
    m_folder->setObjectName(QStringLiteral("1045"));
    m_browse = new QPushButton(QStringLiteral("Folder"), mode);
    m_browse->setObjectName(QStringLiteral("5145"));
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    modeGrid->addLayout(folderRow, 4, 1);
    m_trigger = new QPushButton(QStringLiteral("触发设置"), mode);
    m_trigger->setObjectName(QStringLiteral("6011"));
    modeGrid->addWidget(m_trigger, 5, 1, Qt::AlignLeft);
    modeGrid->setColumnStretch(1, 1);
    top->addWidget(mode);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_confirm = new QPushButton(QStringLiteral("确 定"), this);
    m_confirm->setObjectName(QStringLiteral("1046"));
    m_cancel = new QPushButton(QStringLiteral("取 消"), this);
    m_cancel->setObjectName(QStringLiteral("1051"));
    m_cancel->hide();
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_cancel);
    top->addLayout(buttons);
    top->addStretch();

    connect(m_mode, &QComboBox::activated, this, [this](int index) { OnStoreModeChanged(index); });
    connect(m_split, &QCheckBox::clicked, this, [this](bool on) { m_perFile->setEnabled(on); });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        // The ticks and the typed folder are taken over first: the picker then opens at that
        // folder, and RefreshControls below doesn't put older values back over them.
        TakeControls();
        const QString picked = QFileDialog::getExistingDirectory(
            this, QStringLiteral("选择测量数据的存储目录"), QString::fromStdString(m_settings.folder));
        // A cancelled picker returns an empty string, and the folder stays as it was.
        if (!picked.isEmpty()) {
            m_settings.folder = QDir::toNativeSeparators(picked).toStdString();
            RefreshControls();
        }
    });
    connect(m_trigger, &QPushButton::clicked, this, [this] { OnTriggerSettings(); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { OnConfirm(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // One filter serves the five number edits. The folder edit is left out; CheckFolder tests it
    // on confirm.
    auto* filter = new LeaveFilter(this, [this](QLineEdit* edit) { return CheckEdit(edit); });
    for (QLineEdit* edit : {m_hours, m_minutes, m_seconds, m_counts, m_perFile})
        edit->installEventFilter(filter);
    InitControls();
}

QLineEdit* SaveCfgDlg::NumberEdit(const char* id)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(id));
    edit->setMaximumWidth(90);
    return edit;
}

void SaveCfgDlg::InitControls()
{
    for (int i = 0; i < 5; ++i)
        m_mode->addItem(QString::fromUtf8(kModeTexts[i]));
    if (m_settings.model == 1) {
        for (int c = 1; c < 4; ++c)
            m_channels[c]->setEnabled(false);
    } else if (m_settings.model == 2) {
        m_channels[1]->setEnabled(false);
    }
    RefreshControls();
}

void SaveCfgDlg::OnInitialUpdate()
{
    // The sources are laid over each other: the application data folder, then the remembered
    // folder if there is one, then the settings file of this model. RefreshControls comes last so
    // that the controls show the result.
    m_settings.folder = Utility::GetAppDataFolder();
    const std::string remembered = ReadRememberedFolder();
    if (!remembered.empty())
        m_settings.folder = remembered;
    m_settings.LoadFromIni(CIni(SettingsFilePath(m_settings.model)));
    // Model 1 has a single channel, so ticks loaded for the other three are dropped.
    if (m_settings.model == 1)
        m_settings.channels = {m_settings.channels[0], 0, 0, 0};
    RefreshControls();
}

void SaveCfgDlg::RefreshControls()
{
    // Data goes one way here, from m_settings to the controls. Text in an edit that was not yet
    // accepted is replaced, so callers take over first what they want to keep.
    m_filling = true;
    const auto& s = m_settings;
    for (int i = 0; i < kItemCount; ++i)
        m_items[i]->setChecked(s.items[i]);
    for (int c = 0; c < 4; ++c)
        m_channels[c]->setChecked(s.channels[c]);
    for (int g = 0; g < 3; ++g)
        m_groups[g]->setChecked(s.groupAll[g]);
    m_channelAll->setChecked(s.channelAll);
    m_mode->setCurrentIndex(s.storeMode);
    m_hours->setText(QString::number(s.storeTimeH));
    m_minutes->setText(QString::number(s.storeTimeM));
    m_seconds->setText(QString::number(s.storeTimeS));
    m_counts->setText(QString::number(s.storeCounts));
    m_split->setChecked(s.splitStore);
    m_perFile->setText(QString::number(s.singleStoreCounts));
    m_folder->setText(QString::fromStdString(s.folder));
    FillHarmOrderCombos();
    EnableForMode();
    m_filling = false;
}

void SaveCfgDlg::FillHarmOrderCombos()
{
    // The two lists limit each other, so a first order above the last can't be picked. With 3 to
    // 7, the first list holds 1 to 7 at index 2 and the second holds 3 to 50 at index 7 - 3 = 4.
    // This needs 1 <= begin <= end <= 50.
    m_orderBegin->clear();
    m_orderEnd->clear();
    for (int k = 1; k <= m_settings.harmOrderEnd; ++k)
        m_orderBegin->addItem(QString::number(k));
    for (int k = m_settings.harmOrderBegin; k <= 50; ++k)
        m_orderEnd->addItem(QString::number(k));
    m_orderBegin->setCurrentIndex(m_settings.harmOrderBegin - 1);
    m_orderEnd->setCurrentIndex(m_settings.harmOrderEnd - m_settings.harmOrderBegin);
}

void SaveCfgDlg::EnableForMode()
{
    const int mode = m_settings.storeMode;
    // Nearly everything here hangs on whether the mode stores at all; only the time edits, the
    // record count and the trigger button belong to one mode each.
    const bool time = mode == kTimed, item = mode != kDisplayOnly;
    for (QLineEdit* e : {m_hours, m_minutes, m_seconds})
        e->setEnabled(time);
    for (auto* box : m_items)
        box->setEnabled(item);
    for (auto* box : m_groups)
        box->setEnabled(item);
    m_split->setEnabled(item);
    // Needs both a storing mode and the split option.
    m_perFile->setEnabled(item && m_settings.splitStore);
    m_orderBegin->setEnabled(item);
    m_orderEnd->setEnabled(item);
    for (int c = 0; c < 4; ++c) {
        // Model 3 offers all four boxes, model 2 all but index 1, which is channel 2, and model 1
        // only index 0. OnChannelAll uses the same test, and OnChannelBox spells out the same
        // sets, so the three must change together.
        const bool offered = m_settings.model == 3 || c == 0 || (m_settings.model == 2 && c != 1);
        m_channels[c]->setEnabled(item && offered);
    }
    m_channelAll->setEnabled(item);
    m_browse->setEnabled(item);
    m_folder->setEnabled(item);
    m_counts->setEnabled(mode == kCount);
    m_trigger->setEnabled(mode == kTrigger);
}

void SaveCfgDlg::OnStoreModeChanged(int mode)
{
    // A combo box without a selection has index -1, and storeMode must stay an index into the five
    // mode texts.
    if (mode < 0 || mode > 4)
        return;
    m_settings.storeMode = mode;
    EnableForMode();
}

void SaveCfgDlg::OnItemBox(int index)
{
    m_settings.items[index] = m_items[index]->isChecked();
    // Index 20, for example, falls in group 1, items 16 to 22. The group box is ticked only while
    // the whole range is, so clearing one item clears it and ticking the last missing one sets it.
    const int g = index <= 15 ? 0 : index <= 22 ? 1 : 2;
    const int first = g == 0 ? 0 : g == 1 ? 16 : 23, last = g == 0 ? 15 : g == 1 ? 22 : 33;
    bool all = true;
    for (int i = first; i <= last; ++i)
        all = all && m_settings.items[i];
    m_settings.groupAll[g] = all;
    // This doesn't emit clicked. Otherwise OnGroupBox would run and clear the whole group as soon
    // as one item was unticked.
    m_groups[g]->setChecked(all);
}

void SaveCfgDlg::OnGroupBox(int g)
{
    const bool on = m_groups[g]->isChecked();
    const int first = g == 0 ? 0 : g == 1 ? 16 : 23, last = g == 0 ? 15 : g == 1 ? 22 : 33;
    // The items are set in m_settings and on screen together, since their own click handlers don't
    // run for setChecked.
    for (int i = first; i <= last; ++i) {
        m_settings.items[i] = on;
        m_items[i]->setChecked(on);
    }
    m_settings.groupAll[g] = on;
}

void SaveCfgDlg::OnChannelBox()
{
    for (int c = 0; c < 4; ++c)
        m_settings.channels[c] = m_channels[c]->isChecked();
    const auto& ch = m_settings.channels;
    const int model = m_settings.model;
    // Only the channels the model offers count. On model 2 channels 1 and 3 and the wiring group
    // are enough; asking for channel 2 as well would keep the box from ever being ticked by single
    // clicks.
    const bool all = model == 1   ? ch[0]
                     : model == 2 ? ch[0] && ch[2] && ch[3]
                                  : ch[0] && ch[1] && ch[2] && ch[3];
    m_settings.channelAll = all;
    m_channelAll->setChecked(all);
}

void SaveCfgDlg::OnChannelAll()
{
    const bool on = m_channelAll->isChecked();
    for (int c = 0; c < 4; ++c) {
        const bool offered = m_settings.model == 3 || c == 0 || (m_settings.model == 2 && c != 1);
        // Channels the model does not offer keep their value, so the all box can't switch on a
        // channel that doesn't exist.
        if (offered) {
            m_settings.channels[c] = on;
            m_channels[c]->setChecked(on);
        }
    }
    m_settings.channelAll = on;
}

bool SaveCfgDlg::CheckEdit(QLineEdit* edit)
{
    const std::string text = edit->text().trimmed().toStdString();
    // Nine digits at most, so stoll can't overflow and the value, at most 999999999, fits an int
    // when it is stored below. A longer text counts as no number and is refused.
    const bool digits = IsDigitString(text) && text.size() <= 9;
    const long long value = text.empty() || !digits ? 0 : std::stoll(text);
    QString message;
    // Each edit has its own inclusive range: 480 hours pass and 481 are refused. The digits test
    // has to stand beside the range, because a text that is not a number has become 0 above and
    // would pass as a valid time.
    if (edit == m_hours && !(digits && value <= 480))
        message = QStringLiteral("无效设置,请正确设置时值(0 ~ 480)!");
    else if (edit == m_minutes && !(digits && value <= 59))
        message = QStringLiteral("无效设置,请正确设置分值(0 ~ 59)!");
    else if (edit == m_seconds && !(digits && value <= 59))
        message = QStringLiteral("无效设置,请正确设置秒值(0 ~ 59)!");
    else if (edit == m_counts && !(digits && value >= 1 && value <= 5000000))
        message = QStringLiteral("无效设置,请正确设置记录数(1 ~ 5000000)!");
    else if (edit == m_perFile && !(digits && value >= 100 && value <= 50000))
        message = QStringLiteral("无效设置,请正确设置单文件记录数(%1 ~ %2)!").arg(100).arg(50000);
    // A refused text leaves m_settings at the last accepted value. False tells LeaveFilter and
    // TakeControls to put the focus back in the edit.
    if (!message.isEmpty()) {
        ShowMessage(this, QMessageBox::Warning, QStringLiteral("设置提示"), message);
        return false;
    }
    if (edit == m_hours)
        m_settings.storeTimeH = static_cast<int>(value);
    else if (edit == m_minutes)
        m_settings.storeTimeM = static_cast<int>(value);
    else if (edit == m_seconds)
        m_settings.storeTimeS = static_cast<int>(value);
    else if (edit == m_counts)
        m_settings.storeCounts = static_cast<uint32_t>(value);
    else if (edit == m_perFile)
        m_settings.singleStoreCounts = static_cast<int>(value);
    return true;
}

bool SaveCfgDlg::TakeControls()
{
    // The mode and the harmonic orders are not read here, as their handlers store them at once.
    // Ticks and folder are already taken over when an edit is refused and this returns false.
    for (int i = 0; i < kItemCount; ++i)
        m_settings.items[i] = m_items[i]->isChecked();
    for (int c = 0; c < 4; ++c)
        m_settings.channels[c] = m_channels[c]->isChecked();
    for (int g = 0; g < 3; ++g)
        m_settings.groupAll[g] = m_groups[g]->isChecked();
    m_settings.channelAll = m_channelAll->isChecked();
    m_settings.splitStore = m_split->isChecked();
    m_settings.folder = m_folder->text().trimmed().toStdString();
    // Only the edits of the current mode's controls are taken; a refused one stops here.
    std::vector<QLineEdit*> edits;
    if (m_settings.storeMode == kTimed)
        edits = {m_hours, m_minutes, m_seconds};
    if (m_settings.storeMode == kCount)
        edits.push_back(m_counts);
    // Reads the split flag taken from its box a few steps above, so the records per file are
    // checked only when they will be used.
    if (m_settings.storeMode != kDisplayOnly && m_settings.splitStore)
        edits.push_back(m_perFile);
    for (QLineEdit* edit : edits)
        if (!CheckEdit(edit)) {
            edit->setFocus();
            return false;
        }
    return true;
}

bool SaveCfgDlg::CheckFolder()
{
    // Nothing is written in this mode, so a missing or empty folder doesn't matter.
    if (m_settings.storeMode == kDisplayOnly)
        return true;
    std::string folder = Utility::NormaliseSeparators(m_settings.folder);
    std::error_code error;
    // The existing folder is tested first because create_directories returns false when it had
    // nothing to create. The error argument makes a bad path or a missing permission come back as
    // false instead of an exception.
    if (folder.empty() || (!std::filesystem::is_directory(folder, error) &&
                           !std::filesystem::create_directories(folder, error))) {
        ShowMessage(this, QMessageBox::NoIcon, QStringLiteral("路径提示"),
                    QStringLiteral("创建目标文件夹失败,因路径有误或无创建权限!"));
        return false;
    }
    return true;
}

void SaveCfgDlg::OnConfirm()
{
    // The steps run from cheap to lasting: controls, whole settings, folder. Each has shown its
    // own message or gets one here, and a failure leaves the pane open with the settings file
    // unchanged.
    if (!TakeControls())
        return;
    // Every setting is checked before anything is saved or used.
    const std::string problem = m_settings.Check();
    if (!problem.empty()) {
        ShowMessage(this, QMessageBox::Warning, QStringLiteral("设置提示"), QString::fromStdString(problem));
        return;
    }
    if (!CheckFolder())
        return;
    RememberFolder(m_settings.folder);
    m_settings.SaveToIni(CIni(SettingsFilePath(m_settings.model)));
    // Mode 2 asks for the list pane. The view's listener only posts the switch, so this handler
    // returns before the pane is hidden.
    if (m_showPane)
        m_showPane(2);
}

void SaveCfgDlg::OnCancel()
{
    // Mode 0 hides both panes. Nothing is saved, and m_settings is not rolled back.
    if (m_showPane)
        m_showPane(0);
}

void SaveCfgDlg::OnTriggerSettings()
{
    CTrigerSetDlg dialog(this, m_settings.model);
    dialog.exec();
    // The lists are taken whatever exec returned, while the file is written only by the finish
    // button.
    m_settings.startList = dialog.StartList();
    m_settings.endList = dialog.EndList();
}

// ---------------------------------------------------------------------------------------------------------
// Trigger dialog

CTrigerSetDlg::CTrigerSetDlg(QWidget* parent, int model) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("触发设置"));
    setObjectName(QStringLiteral("6007"));
    auto* top = new QHBoxLayout(this);
    // Row 0 is the start side and row 1 the end side, the meaning of l in the whole dialog. The
    // columns are item, channel, order, comparison, value, add, remove and the condition table.
    const int ids[2][8] = {{6012, 6024, 6026, 6014, 6016, 6018, 6020, 6022},
                           {6013, 6025, 6027, 6015, 6017, 6019, 6021, 6023}};
    const char* captions[2] = {"开始触发条件", "结束触发条件"};
    const char* addTips[2] = {"添加至开始触发条件列表", "添加至结束触发条件列表"};
    const char* removeTips[2] = {"从开始触发条件列表中删除勾选项", "从结束触发条件列表中删除勾选项"};
    for (int l = 0; l < 2; ++l) {
        auto* box = new QGroupBox(QString::fromUtf8(captions[l]), this);
        auto* grid = new QGridLayout(box);
        Editor& e = m_editors[l];
        auto combo = [&](int id) {
            auto* c = new QComboBox(box);
            c->setObjectName(QString::number(id));
            return c;
        };
        e.item = combo(ids[l][0]);
        e.channel = combo(ids[l][1]);
        e.order = combo(ids[l][2]);
        e.comparison = combo(ids[l][3]);
        e.value = new QLineEdit(QStringLiteral("0"), box);
        e.value->setObjectName(QString::number(ids[l][4]));
        for (const char* name : kTrigerItemNames)
            e.item->addItem(QString::fromUtf8(name));
        for (const char* text : kTrigerCondTexts)
            e.comparison->addItem(QString::fromUtf8(text));
        if (model == 1)
            e.channel->addItems({QStringLiteral("1")});
        else if (model == 2)
            e.channel->addItems({QStringLiteral("1"), QStringLiteral("3")});
        else
            e.channel->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        for (int k = 1; k <= 50; ++k)
            e.order->addItem(QString::number(k));
        grid->addWidget(new QLabel(QStringLiteral("触发项"), box), 0, 0);
        grid->addWidget(e.item, 1, 0);
        grid->addWidget(new QLabel(QStringLiteral("通道号"), box), 0, 1);
        grid->addWidget(e.channel, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("谐波次数"), box), 0, 2);
        grid->addWidget(e.order, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("条件"), box), 0, 3);
        grid->addWidget(e.comparison, 1, 3);
        grid->addWidget(new QLabel(QStringLiteral("值"), box), 0, 4);
        grid->addWidget(e.value, 1, 4);
        auto* add = new QPushButton(QStringLiteral("-->"), box);
        add->setObjectName(QString::number(ids[l][5]));
        add->setToolTip(QString::fromUtf8(addTips[l]));
        auto* remove = new QPushButton(QStringLiteral("<--"), box);
        remove->setObjectName(QString::number(ids[l][6]));
        remove->setToolTip(QString::fromUtf8(removeTips[l]));
        grid->addWidget(add, 2, 3);
        grid->addWidget(remove, 2, 4);
        e.rows = new QTreeWidget(box);
        e.rows->setObjectName(QString::number(ids[l][7]));
        e.rows->setRootIsDecorated(false);
        e.rows->setHeaderLabels({QStringLiteral("触发项"), QStringLiteral("通道号"),
                                 QStringLiteral("谐波次数"), QStringLiteral("条件"), QStringLiteral("值")});
        const int widths[5] = {80, 50, 60, 40, 80};
        for (int c = 0; c < 5; ++c)
            e.rows->setColumnWidth(c, widths[c]);
        grid->addWidget(e.rows, 3, 0, 1, 5);
        top->addWidget(box);
        connect(add, &QPushButton::clicked, this, [this, l] { Add(l); });
        connect(remove, &QPushButton::clicked, this, [this, l] { Remove(l); });
        // Connected after the lists are filled, so adding the entries doesn't call the handler.
        connect(e.item, &QComboBox::currentIndexChanged, this, [this, l](int) { OnItemChanged(l); });
        connect(e.value, &QLineEdit::editingFinished, this, [this, l] { CheckValue(l); });
    }
    auto* finish = new QPushButton(QStringLiteral("完 成"), this);
    finish->setObjectName(QStringLiteral("1"));
    finish->setToolTip(QStringLiteral("完成触发存储并退出设置"));
    top->addWidget(finish, 0, Qt::AlignBottom);
    connect(finish, &QPushButton::clicked, this, [this] { OnFinish(); });
    // Last, because it selects by index in the lists filled above.
    LoadFromIni();
}

void CTrigerSetDlg::OnItemChanged(int l)
{
    // The order box is usable only for items that take a harmonic order; Add stores 0 as the order
    // for the others.
    m_editors[l].order->setEnabled(ItemTakesOrder(kFirstItemCode + m_editors[l].item->currentIndex()));
}

bool CTrigerSetDlg::CheckValue(int l)
{
    // Runs when editing of the value ends and again in Add, so a condition is not added with a
    // text that is no number.
    if (IsNumberText(m_editors[l].value->text().toStdString()))
        return true;
    ShowMessage(this, QMessageBox::Warning, QStringLiteral("设置提示"),
                l == 0 ? QStringLiteral("含无效符号,请正确设置开始存储触发值(仅数字或可为小数)!")
                       : QStringLiteral("含无效符号,请正确设置结束存储触发值(仅数字或可为小数)!"));
    m_editors[l].value->setFocus();
    return false;
}

int CTrigerSetDlg::ChannelOf(int l) const
{
    const int index = m_editors[l].channel->currentIndex();
    // On model 2 index 1 gives 3; on model 3 the same index gives 2.
    return m_model == 2 && index == 1 ? 3 : index + 1;
}

void CTrigerSetDlg::AddRow(int l, const TrigerCondition& c)
{
    const int index = c.item - kFirstItemCode;
    auto* row = new QTreeWidgetItem(m_editors[l].rows);
    // An item or comparison code outside its table shows the first entry, so the array is never
    // read out of bounds. Only the row is affected, not the condition in m_lists.
    row->setText(0, QString::fromUtf8(kTrigerItemNames[index >= 0 && index < kItemCount ? index : 0]));
    row->setText(1, QString::number(c.channel));
    // Order 0 stands for an item without an order and is shown as an empty cell.
    row->setText(2, c.order ? QString::number(c.order) : QString());
    row->setText(
        3, QString::fromUtf8(kTrigerCondTexts[c.comparison >= 0 && c.comparison < 6 ? c.comparison : 0]));
    row->setText(4, QString::asprintf("%0.5lf", c.value));
    for (int col = 0; col < 5; ++col)
        row->setTextAlignment(col, Qt::AlignCenter);
    // Rows can be ticked but not selected; Remove goes by the ticks.
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    row->setCheckState(0, c.ticked ? Qt::Checked : Qt::Unchecked);
}

bool CTrigerSetDlg::Add(int l)
{
    Editor& e = m_editors[l];
    // An index of -1 means that nothing is selected, and it would turn into a wrong item code or
    // channel.
    if (e.item->currentIndex() < 0 || e.channel->currentIndex() < 0 || e.order->currentIndex() < 0 ||
        e.comparison->currentIndex() < 0)
        return false;
    if (!CheckValue(l))
        return false;
    if (m_lists[l].size() >= kMaxConditions) {
        ShowMessage(this, QMessageBox::Warning, QStringLiteral("添加提示"),
                    l == 0 ? QStringLiteral("开始触发条件列表已达到上限30条!")
                           : QStringLiteral("结束触发条件列表已达到上限30条!"));
        return false;
    }
    TrigerCondition c;
    c.item = kFirstItemCode + e.item->currentIndex();
    c.channel = ChannelOf(l);
    // The order list starts at 1, so index 0 is order 1.
    c.order = ItemTakesOrder(c.item) ? e.order->currentIndex() + 1 : 0;
    c.comparison = e.comparison->currentIndex();
    c.value = e.value->text().toDouble();
    // The condition and its row are appended together: row i of the table belongs to element i of
    // m_lists. Remove and SaveToIni rely on that.
    m_lists[l].push_back(c);
    AddRow(l, c);
    return true;
}

void CTrigerSetDlg::Remove(int l)
{
    Editor& e = m_editors[l];
    bool removed = false;
    // From the end to the start, so a removal doesn't shift rows still to be visited. With rows 1
    // and 3 ticked, 3 goes first and 1 is still at index 1.
    for (int i = e.rows->topLevelItemCount() - 1; i >= 0; --i) {
        if (e.rows->topLevelItem(i)->checkState(0) == Qt::Checked) {
            // takeTopLevelItem hands the item to the caller, so it has to be deleted here. The
            // same index is then erased from m_lists to keep both in step.
            delete e.rows->takeTopLevelItem(i);
            m_lists[l].erase(m_lists[l].begin() + i);
            removed = true;
        }
    }
    if (!removed)
        ShowMessage(this, QMessageBox::Warning, QStringLiteral("删除提示"),
                    l == 0 ? QStringLiteral("未勾选开始触发条件列表中的触发项!")
                           : QStringLiteral("未勾选结束触发条件列表中的触发项!"));
}

namespace {

// An editor's value as plain decimal text with the five decimals the file keeps, trailing zeros dropped:
// it reads back as the same number and passes the value check (a text with an exponent would not).
QString EditorValueText(double value)
{
    // 12.5 becomes 12.50000 and then 12.5. 100 becomes 100.00000, the zeros are dropped up to the
    // point and then the point itself, so the zeros of 100 stay.
    QString text = QString::number(value, 'f', 5);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative such as -0.000001 rounds to -0.00000 and is cut down to -0, which is shown
    // as 0.
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

} // namespace

void CTrigerSetDlg::LoadFromIni()
{
    const CIni ini(SettingsFilePath(m_model));
    const char* editors[2] = {"BeginTriger", "EndTriger"};
    const char* lists[2] = {"BeginTrigerList", "EndTrigerList"};
    for (int l = 0; l < 2; ++l) {
        const TrigerEditor t = LoadTrigerEditor(ini, editors[l], m_model);
        Editor& e = m_editors[l];
        e.item->setCurrentIndex(t.item);
        // Capped at the last entry, as the list is shorter on some models: with one channel on
        // model 1 the index can be at most 0.
        e.channel->setCurrentIndex(std::min(t.channel, e.channel->count() - 1));
        e.order->setCurrentIndex(t.order);
        e.comparison->setCurrentIndex(t.comparison);
        e.value->setText(EditorValueText(t.value));
        // Called directly because setCurrentIndex emits nothing when the index doesn't change, and
        // the order box would then keep its old state.
        OnItemChanged(l);
        m_lists[l] = LoadTrigerList(ini, lists[l], m_model);
        e.rows->clear();
        for (const auto& c : m_lists[l])
            AddRow(l, c);
    }
}

void CTrigerSetDlg::SaveToIni()
{
    const CIni ini(SettingsFilePath(m_model));
    const char* editors[2] = {"BeginTriger", "EndTriger"};
    const char* lists[2] = {"BeginTrigerList", "EndTrigerList"};
    for (int l = 0; l < 2; ++l) {
        const Editor& e = m_editors[l];
        // The editors are kept as list positions, the form in which LoadFromIni puts them back,
        // and not as item codes or channel numbers.
        TrigerEditor t{e.item->currentIndex(), e.channel->currentIndex(), e.order->currentIndex(),
                       e.comparison->currentIndex(), e.value->text().toDouble()};
        SaveTrigerEditor(ini, editors[l], t);
        // A user's tick lives only in the table until now, so it is copied into the condition of
        // the same index before the list is saved.
        for (int i = 0; i < e.rows->topLevelItemCount() && i < static_cast<int>(m_lists[l].size()); ++i)
            m_lists[l][i].ticked = e.rows->topLevelItem(i)->checkState(0) == Qt::Checked;
        SaveTrigerList(ini, lists[l], m_lists[l]);
    }
}

void CTrigerSetDlg::OnFinish()
{
    // Saved before accept ends the dialog's exec, so the file is written by the time
    // OnTriggerSettings goes on.
    SaveToIni();
    accept();
}

} // namespace pmview
