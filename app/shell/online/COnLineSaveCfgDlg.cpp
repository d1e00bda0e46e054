/*
 * Edits one settings object through a dialog and keeps it in step with the controls, the per-user
 * folder value and an ini file. Load reads both stores, ApplyLayout then fits the items to the two
 * devices and ends in ShowValues. The three time values enter the settings only through CheckEdit,
 * while TakeControlValues collects the other controls. Accept is the way to disk, and both the OK
 * button and closing the window run it. Controls are looked up by a decimal id used as object
 * name, so the ids in the tables, the constructor and CheckEdit have to agree.
 */
#include "app/shell/online/COnLineSaveCfgDlg.h"

#include "app/device/CIni.h"
#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/registry/Registry.h"
#include "compat/winmsg/WinMsg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace online {

namespace {

namespace wm = compat::winmsg;

// The two item sections use the same key names, ItemIndex0 to ItemIndex5, so they have to stay
// separate sections of the one ini file.
constexpr const char* kSection = "SAVE_CFG";
constexpr const char* kEtaSection = "SAVE_ETA_ITEM_CFG";
constexpr const char* kNormalSection = "SAVE_NORMAL_ITEM_CFG";
constexpr const char* kRegistryKey = "Software\\Tarvel\\OnLineSaveCfgPath";
constexpr const char* kRegistryValue = "OnLineSAVE_CFG";

constexpr int kEtaBoxes[6] = {1028, 1029, 1030, 1031, 1032, 1033};
constexpr int kNormalBoxes[6] = {1004, 1005, 1006, 1007, 1008, 1009};
// The first index is the device, the second the element or group, as in settings.elements and
// settings.groups.
constexpr int kElementBoxes[2][kElements] = {{1040, 1041, 1042, 1047, 1050, 1052, 1053},
                                             {1048, 1049, 1056, 1058, 1059, 1060, 1061}};
constexpr int kGroupBoxes[2][kGroups] = {{1043, 1054, 1055}, {1057, 1062, 1063}};
// The order follows StoreMode, because the combo box index is stored as the mode without any
// translation.
const char* const kModeNames[4] = {"计时", "记录数", "无限存储", "只显示不存储"};
const char* const kNormalNames[6] = {"U", "I", "P", "Pm", "Speed", "Torque"};
const char* const kElementNames[kElements] = {"通道一", "通道二", "通道三", "通道四",
                                              "通道五", "通道六", "通道七"};

std::string IniPath()
{
    return Utility::JoinPath(Utility::GetConfigFolder(), "OnLineSaveCfg.ini");
}

bool IsDirectory(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
    // examined counts as none.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Warn(QWidget* owner, const char* text, const char* caption)
{
    (void)owner;
    wm::MessageBox(nullptr, QString::fromUtf8(text).toStdWString(), QString::fromUtf8(caption).toStdWString(),
                   wm::MB_OK | wm::MB_ICONWARNING);
}

} // namespace

std::string RegistryFile()
{
    // The qualifier is needed: inside this namespace the bare name would find this function itself
    // and recurse.
    return compat::RegistryFile();
}

std::string ReadStoreFolderValue()
{
    std::string folder;
    // If the key cannot be opened the result stays empty, which Load takes as nothing stored and
    // answers with its default folder.
    if (auto key = compat::RegistryKey::Open(kRegistryKey, false))
        key->GetString(kRegistryValue, folder);
    return folder;
}

bool WriteStoreFolderValue(const std::string& folder)
{
    auto key = compat::RegistryKey::Open(kRegistryKey, true);
    return key && key->SetString(kRegistryValue, folder);
}

bool CreateFolderPrefixes(const std::string& path, std::string* failed)
{
    // The search starts at 1 to skip the root slash. For "/data/run/x" it makes "/data/" and then
    // "/data/run/", and leaves "x" alone, so a caller that wants the last part made must end the
    // path with a slash. Parents come before children because mkdir makes one level at a time.
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string prefix = path.substr(0, at + 1);
        if (IsDirectory(prefix))
            continue;
        // Another process may create the folder between the test and mkdir, so EEXIST is accepted
        // if a folder is there now; a plain file of that name still fails. errno is read before
        // IsDirectory, whose stat call could change it.
        if (::mkdir(prefix.c_str(), 0777) != 0 && !(errno == EEXIST && IsDirectory(prefix))) {
            if (failed)
                *failed = prefix;
            // Folders made before the failing one are left in place.
            return false;
        }
    }
    return true;
}

bool IsDigitString(const QString& text)
{
    // Compares with the ASCII digits, so signs, blanks, decimal points and the digits of other
    // scripts are refused: "-5" and " 5" both give false.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

COnLineSaveCfgDlg::COnLineSaveCfgDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("6011"));
    setWindowTitle(QStringLiteral("保存配置"));
    auto* top = new QVBoxLayout(this);

    auto* modeBox = new QGroupBox(QStringLiteral("保存模式"), this);
    auto* grid = new QGridLayout(modeBox);
    grid->addWidget(new QLabel(QStringLiteral("存储模式："), modeBox), 0, 0);
    m_mode = new QComboBox(modeBox);
    m_mode->setObjectName(QStringLiteral("5107"));
    for (const char* name : kModeNames)
        m_mode->addItem(QString::fromUtf8(name));
    grid->addWidget(m_mode, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("存储时间："), modeBox), 1, 0);
    auto* timeRow = new QHBoxLayout;
    // The maxima repeat the upper limits of the rules in CheckEdit (199, 59, 59). If the two
    // differ, a spin can step to a value that the check then refuses.
    const struct {
        int edit, spin, max;
        const char* unit;
    } times[3] = {{5136, 5141, 199, "时"}, {5135, 5142, 59, "分"}, {5137, 5143, 59, "秒"}};
    for (const auto& t : times) {
        auto* edit = new QLineEdit(modeBox);
        edit->setObjectName(QString::number(t.edit));
        edit->setMaximumWidth(60);
        auto* spin = new QSpinBox(modeBox);
        spin->setObjectName(QString::number(t.spin));
        spin->setRange(0, t.max);
        spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        // The spin is narrowed to little more than its arrows, as the number itself is shown in
        // the edit beside it.
        spin->setMaximumWidth(22);
        // A step of the spin changes the edit without the edit ever having the focus, so it is taken
        // through the edit's own check at once: the time kept is the time shown.
        connect(spin, &QSpinBox::valueChanged, edit, [this, edit, id = t.edit](int v) {
            // The edit is written first because CheckEdit reads its text. CheckEdit then finds the
            // spin already at that value and leaves it alone, so the two do not call each other in
            // a loop.
            edit->setText(QString::number(v));
            CheckEdit(id);
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, id = t.edit] { CheckEdit(id); });
        timeRow->addWidget(edit);
        timeRow->addWidget(spin);
        timeRow->addWidget(new QLabel(QString::fromUtf8(t.unit), modeBox));
    }
    grid->addLayout(timeRow, 1, 1);
    // The helper captures by reference, which is fine while the constructor runs. The connected
    // lambda inside it lives on afterwards and therefore takes id by value.
    auto addEdit = [&](int id, const char* label, int row) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), modeBox), row, 0);
        auto* edit = new QLineEdit(modeBox);
        edit->setObjectName(QString::number(id));
        connect(edit, &QLineEdit::editingFinished, this, [this, id] { CheckEdit(id); });
        grid->addWidget(edit, row, 1);
        return edit;
    };
    addEdit(1044, "记录数：", 2);
    auto* split = new QCheckBox(QStringLiteral("拆分存储"), modeBox);
    split->setObjectName(QStringLiteral("6028"));
    grid->addWidget(split, 3, 0);
    addEdit(1064, "单文件记录数：", 4);
    // This edit goes through the same helper, but CheckEdit has no rule for 1045 and returns true.
    // It is read-only, so its text comes from ShowValues and ChooseFolder.
    QLineEdit* folder = addEdit(1045, "存储目录：", 5);
    folder->setReadOnly(true);
    auto* choose = new QPushButton(QStringLiteral("目 录"), modeBox);
    choose->setObjectName(QStringLiteral("5145"));
    grid->addWidget(choose, 5, 2);
    top->addWidget(modeBox);

    auto* items = new QGroupBox(QStringLiteral("存储项目"), this);
    auto* itemGrid = new QGridLayout(items);
    // The box starts as a child of items and is moved to the inner group when its layout takes it.
    // Box still finds it, because findChild searches the whole tree below the dialog.
    auto addBox = [&](QGridLayout* into, int id, const QString& text, int row, int col) {
        auto* box = new QCheckBox(text, items);
        box->setObjectName(QString::number(id));
        into->addWidget(box, row, col);
    };
    auto* etaGroup = new QGroupBox(QStringLiteral("效率数据"), items);
    auto* etaGrid = new QGridLayout(etaGroup);
    for (int q = 0; q < 6; ++q)
        addBox(etaGrid, kEtaBoxes[q], QStringLiteral("η%1").arg(q + 1), 0, q);
    itemGrid->addWidget(etaGroup, 0, 0);
    auto* normalGroup = new QGroupBox(QStringLiteral("常规数据"), items);
    auto* normalGrid = new QGridLayout(normalGroup);
    for (int k = 0; k < 6; ++k)
        addBox(normalGrid, kNormalBoxes[k], QString::fromUtf8(kNormalNames[k]), 0, k);
    itemGrid->addWidget(normalGroup, 1, 0);
    for (int d = 0; d < 2; ++d) {
        auto* devGroup = new QGroupBox(QStringLiteral("设备%1-通道/接线组").arg(d + 1), items);
        auto* devGrid = new QGridLayout(devGroup);
        for (int e = 0; e < kElements; ++e)
            addBox(devGrid, kElementBoxes[d][e], QString::fromUtf8(kElementNames[e]), 0, e);
        for (int g = 0; g < kGroups; ++g)
            addBox(devGrid, kGroupBoxes[d][g], QStringLiteral("接线组%1").arg(QChar('A' + g)), 1, g);
        itemGrid->addWidget(devGroup, 2 + d, 0);
    }
    top->addWidget(items);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(QStringLiteral("1046"));
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    cancel->setObjectName(QStringLiteral("1051"));
    cancel->setVisible(false);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    // Connected only after the modes were added: the first item added to an empty combo box
    // becomes current and would signal index 0, which would replace the default mode in settings.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int mode) {
        // A combo box without a selection reports -1, which is not a mode.
        if (mode >= 0) {
            settings.mode = mode;
            ApplyMode(mode);
        }
    });
    connect(split, &QCheckBox::toggled, this, [this](bool on) { Edit(1064)->setEnabled(on); });
    connect(choose, &QPushButton::clicked, this, &COnLineSaveCfgDlg::ChooseFolder);
    // Accept with a capital validates and saves, accept is Qt's own and closes the dialog. When
    // validation fails the second is not called and the dialog stays open.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Accept())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QLineEdit* COnLineSaveCfgDlg::Edit(int id) const
{
    return findChild<QLineEdit*>(QString::number(id));
}

QCheckBox* COnLineSaveCfgDlg::Box(int id) const
{
    return findChild<QCheckBox*>(QString::number(id));
}

// Only enables and disables controls; the values in them stay, so switching the mode back and
// forth loses nothing.
void COnLineSaveCfgDlg::ApplyMode(int mode)
{
    const bool timed = mode == kTimed;
    for (int id : {5136, 5135, 5137})
        Edit(id)->setEnabled(timed);
    for (int id : {5141, 5142, 5143})
        findChild<QSpinBox*>(QString::number(id))->setEnabled(timed);
    Edit(1044)->setEnabled(mode == kCounted);
    // Nothing is written in this mode, so the records per file are locked whatever the split box
    // says. In the other modes the split box decides.
    if (mode == kShowOnly)
        Edit(1064)->setEnabled(false);
    else
        Edit(1064)->setEnabled(Box(6028)->isChecked());
}

void COnLineSaveCfgDlg::SetDeviceLayout(const DeviceLayout& device1, const DeviceLayout& device2)
{
    settings.layout[0] = device1;
    settings.layout[1] = device2;
    ApplyLayout();
}

// Element choices are rebuilt from the installed list on each call, so a choice made by hand lasts
// until the next Load or device change.
void COnLineSaveCfgDlg::ApplyLayout()
{
    for (int d = 0; d < 2; ++d) {
        int installed = 0;
        for (int e = 0; e < kElements; ++e) {
            const bool on = settings.layout[d].elements[e] != 0;
            installed += on ? 1 : 0;
            settings.elements[d][e] = on ? 1 : 0;
            Box(kElementBoxes[d][e])->setEnabled(on);
        }
        // With four or more installed elements all groups of the device are switched on. With
        // three or fewer the groups keep the values they had.
        if (installed > 3)
            for (int g = 0; g < kGroups; ++g)
                settings.groups[d][g] = 1;
    }
    // motor holds a character, so it is compared with '1' and not with the number 1. One device
    // with a motor is enough for both.
    const bool motor = settings.layout[0].motor == '1' || settings.layout[1].motor == '1';
    for (int k = 3; k < 6; ++k) {
        if (!motor)
            settings.normal[k] = 0;
        Box(kNormalBoxes[k])->setEnabled(motor);
    }
    ShowValues();
}

void COnLineSaveCfgDlg::Load()
{
    // The default folder: app_data beside the program's folder; a stored value replaces it.
    std::string program = Utility::GetProgramFolder();
    // Cuts the last path part, so "/opt/x/bin" becomes "/opt/x" and the default is the app_data
    // folder in there. The slash added below keeps the form that ends in a separator, as
    // ChooseFolder and Accept do.
    if (const auto cut = program.find_last_of('/'); cut != std::string::npos)
        program.erase(cut);
    settings.folder = Utility::JoinPath(program, "app_data") + "/";
    if (const std::string stored = ReadStoreFolderValue(); !stored.empty())
        settings.folder = Utility::NormaliseSeparators(stored);

    const CIni ini(IniPath());
    settings.mode = ini.GetInt(kSection, "StoreMode", kEndless);
    // The mode is used as a combo box index, so a number outside 0 to 3 in the file, such as 7,
    // falls back to endless storing.
    if (settings.mode < kTimed || settings.mode > kShowOnly)
        settings.mode = kEndless;
    settings.hours = ini.GetInt(kSection, "StoreTimeH", 0);
    settings.minutes = ini.GetInt(kSection, "StoreTimeM", 5);
    settings.seconds = ini.GetInt(kSection, "StoreTimeS", 0);
    settings.storeCounts = ini.GetInt(kSection, "StoreCounts", 1000);
    settings.split = ini.GetBool() ? 1 : 0;
    settings.perFile = ini.GetInt(kSection, "SingleStoreCounts", 1000);
    for (int k = 0; k < 6; ++k) {
        const std::string key = "ItemIndex" + std::to_string(k);
        settings.eta[k] = ini.GetInt(kEtaSection, key.c_str(), 1) ? 1 : 0;
        settings.normal[k] = ini.GetInt(kNormalSection, key.c_str(), 1) ? 1 : 0;
    }
    // ApplyMode has to come second: showing the split box can enable edit 1064 through its toggled
    // handler, and ApplyMode then has the last word, for instance locking it again in show-only
    // mode.
    ApplyLayout(); // shows the values
    ApplyMode(settings.mode);
}

void COnLineSaveCfgDlg::ShowValues()
{
    // Blocked so that showing a value does not count as a choice by the user; Load calls ApplyMode
    // itself.
    m_mode->blockSignals(true);
    m_mode->setCurrentIndex(settings.mode);
    m_mode->blockSignals(false);
    const std::pair<int, int> times[3] = {
        {5136, settings.hours}, {5135, settings.minutes}, {5137, settings.seconds}};
    for (const auto& [id, value] : times) {
        Edit(id)->setText(QString::number(value));
        // The spin beside the edit starts from the edit's value.
        auto* spin = findChild<QSpinBox*>(QString::number(id == 5136 ? 5141 : id == 5135 ? 5142 : 5143));
        // Without the block the spin's handler would write the edit again and run CheckEdit, which
        // may open a warning in the middle of showing the values.
        spin->blockSignals(true);
        spin->setValue(value);
        spin->blockSignals(false);
    }
    Edit(1044)->setText(QString::number(settings.storeCounts));
    Box(6028)->setChecked(settings.split != 0);
    Edit(1064)->setText(QString::number(settings.perFile));
    Edit(1045)->setText(QString::fromStdString(settings.folder));
    for (int k = 0; k < 6; ++k) {
        Box(kEtaBoxes[k])->setChecked(settings.eta[k] != 0);
        Box(kNormalBoxes[k])->setChecked(settings.normal[k] != 0);
    }
    for (int d = 0; d < 2; ++d) {
        for (int e = 0; e < kElements; ++e)
            Box(kElementBoxes[d][e])->setChecked(settings.elements[d][e] != 0);
        for (int g = 0; g < kGroups; ++g)
            Box(kGroupBoxes[d][g])->setChecked(settings.groups[d][g] != 0);
    }
}

// Leaves out hours, minutes and seconds, which CheckEdit has already stored after checking them.
// Disabled boxes are read like the others, since being disabled does not change their checked
// state.
void COnLineSaveCfgDlg::TakeControlValues()
{
    settings.mode = m_mode->currentIndex();
    settings.storeCounts = Edit(1044)->text().toInt();
    settings.split = Box(6028)->isChecked() ? 1 : 0;
    settings.perFile = Edit(1064)->text().toInt();
    settings.folder = Edit(1045)->text().toStdString();
    for (int k = 0; k < 6; ++k) {
        settings.eta[k] = Box(kEtaBoxes[k])->isChecked() ? 1 : 0;
        settings.normal[k] = Box(kNormalBoxes[k])->isChecked() ? 1 : 0;
    }
    for (int d = 0; d < 2; ++d) {
        for (int e = 0; e < kElements; ++e)
            settings.elements[d][e] = Box(kElementBoxes[d][e])->isChecked() ? 1 : 0;
        for (int g = 0; g < kGroups; ++g)
            settings.groups[d][g] = Box(kGroupBoxes[d][g])->isChecked() ? 1 : 0;
    }
}

bool COnLineSaveCfgDlg::CheckEdit(int controlId)
{
    // Both limits are inclusive. target is null for the two counts, which are only checked here
    // and are taken from their edits by TakeControlValues.
    struct Rule {
        int id, low, high;
        const char* message;
        int* target;
    };
    const Rule rules[] = {
        {5136, 0, 199, "无效设置,请正确设置时值(0 ~ 199)!", &settings.hours},
        {5135, 0, 59, "无效设置,请正确设置分值(0 ~ 59)!", &settings.minutes},
        {5137, 0, 59, "无效设置,请正确设置秒值(0 ~ 59)!", &settings.seconds},
        {1044, 1, 10000000, "无效设置,请正确设置记录数(1 ~ 10000000)!", nullptr},
        {1064, 100, 50000, "无效设置,请正确设置单文件记录数(100 ~ 50000)!", nullptr},
    };
    for (const Rule& r : rules) {
        if (r.id != controlId)
            continue;
        QLineEdit* edit = Edit(r.id);
        const QString text = edit->text();
        // Nine digits give at most 999999999, which fits an int, so toInt cannot overflow for a
        // text that passes.
        bool ok = IsDigitString(text) && text.size() <= 9;
        // An empty text counts as 0: it passes for the time edits, whose lower limit is 0, and
        // fails for the counts, which start at 1 and 100.
        const int value = text.isEmpty() ? 0 : text.toInt();
        ok = ok && value >= r.low && value <= r.high;
        if (!ok) {
            Warn(this, r.message, "设置提示");
            edit->setFocus();
            return false;
        }
        if (r.target) {
            *r.target = value;
            // The spin beside a time edit steps from the number the edit holds, as a typed one too.
            const int spinId = r.id == 5136 ? 5141 : r.id == 5135 ? 5142 : 5143;
            if (auto* spin = findChild<QSpinBox*>(QString::number(spinId)); spin && spin->value() != value) {
                // Blocked because the spin's handler would rewrite the edit and enter CheckEdit
                // again: a typed "07" would turn into "7" under the user's hands.
                spin->blockSignals(true);
                spin->setValue(value);
                spin->blockSignals(false);
            }
        }
        return true;
    }
    return true;
}

bool COnLineSaveCfgDlg::Accept()
{
    TakeControlValues();
    // The folder is checked (and made) before anything of it is kept: a folder that cannot be made never
    // reaches the user's settings.
    std::string folder = settings.folder;
    // The path must be absolute: a relative one would depend on the working directory, and
    // CreateFolderPrefixes skips the first character on the assumption that it is the root slash.
    if (folder.empty() || folder.front() != '/') {
        Warn(this, "创建目标文件夹失败,因路径有误或无创建权限!", "路径提示");
        return false;
    }
    // Without the closing slash CreateFolderPrefixes would make "/data" for "/data/run" but not
    // "run" itself.
    if (folder.back() != '/')
        folder.push_back('/');
    if (!CreateFolderPrefixes(folder)) {
        Warn(this, "创建目标文件夹失败,因路径有误或无创建权限!", "路径提示");
        return false;
    }
    // The total comes from the time values CheckEdit last accepted, not from the texts in the
    // edits.
    if (settings.TotalSeconds() == 0) {
        Warn(this, "无效设置,存储时间应不少于1s!", "设置提示");
        return false;
    }
    // Both checks have passed from here on, so the form with the closing slash replaces the text
    // taken from the edit, in memory and in the user's settings alike.
    settings.folder = folder;
    WriteStoreFolderValue(settings.folder);
    const CIni ini(IniPath());
    ini.WriteInt(kSection, "StoreMode", settings.mode);
    ini.WriteInt(kSection, "SplitStore", settings.split);
    ini.WriteInt(kSection, "StoreTimeH", settings.hours);
    ini.WriteInt(kSection, "StoreTimeM", settings.minutes);
    ini.WriteInt(kSection, "StoreTimeS", settings.seconds);
    ini.WriteInt(kSection, "StoreCounts", settings.storeCounts);
    ini.WriteInt(kSection, "SingleStoreCounts", settings.perFile);
    for (int k = 0; k < 6; ++k) {
        const std::string key = "ItemIndex" + std::to_string(k);
        ini.WriteInt(kEtaSection, key.c_str(), settings.eta[k]);
        ini.WriteInt(kNormalSection, key.c_str(), settings.normal[k]);
    }
    return true;
}

int COnLineSaveCfgDlg::Run()
{
    // Reading the stored values again on each run replaces changes that an earlier run left in
    // settings without saving them.
    Load();
    return exec();
}

// Closing the window is treated like OK: the settings are validated and saved, and if that fails
// the event is ignored and the window stays.
void COnLineSaveCfgDlg::closeEvent(QCloseEvent* event)
{
    if (Accept())
        event->accept();
    else
        event->ignore();
}

void COnLineSaveCfgDlg::ChooseFolder()
{
    // Brings settings in line with the controls first, so the folder picker opens at the folder
    // now shown.
    TakeControlValues();
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("选择测量数据的存储目录"),
                                                             QString::fromStdString(settings.folder));
    // An empty result means the picker was cancelled; the folder stays as it was.
    if (chosen.isEmpty())
        return;
    settings.folder = chosen.toStdString();
    // back() is valid because the empty case has returned. "/data/run" becomes "/data/run/", and
    // the choice is not stored until Accept.
    if (settings.folder.back() != '/')
        settings.folder.push_back('/');
    Edit(1045)->setText(QString::fromStdString(settings.folder));
}

} // namespace online
