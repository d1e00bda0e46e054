/*
 * Lets a user edit one session's RVWOptions record, and builds the list of monitors offered for
 * it. The constructor creates the controls, fills them from the record and only then connects the
 * signals that tie encodings, colours and automatic selection together. Buttons are found by
 * numeric id through m_buttons, so an id has to be added before it is looked up. The record stays
 * unchanged until accept reads the controls back. The about box is a separate modal window that
 * shares none of this state.
 */
#include "remote/app/OptionsDialog.h"
#include "remote/app/MessageBoxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace remote {

namespace {

// The number is the suffix of the radio's id and the value kept in preferred_encoding. Of the
// numbers in kEncodingRadios only 17 reaches the default, so a number added there needs a case
// here too, or its radio will also read ZYWRLE.
const char* EncodingName(int n)
{
    switch (n) {
    case 0:
        return "Raw";
    case 2:
        return "RRE";
    case 4:
        return "CoRRE";
    case 5:
        return "Hextile";
    case 6:
        return "Zlib";
    case 7:
        return "Tight";
    case 8:
        return "ZlibHex";
    case 9:
        return "Lumen";
    case 10:
        return "Lumen2";
    case 16:
        return "ZRLE";
    default:
        return "ZYWRLE";
    }
}

// The position in this table is the eightBit value: 1100 is 0, 1134 is 2 and 1138 is 6.
// kColourNames runs in the same order, so reordering one table alone would give a stored value the
// wrong label.
constexpr int kColourRadios[7] = {1100, 1133, 1134, 1135, 1136, 1137, 1138};
const char* const kColourNames[7] = {"Full colors",   "256 colors",    "64 colors",      "8 colors",
                                     "8 Dark colors", "4 Grey colors", "Black and White"};

QLineEdit* NumberEdit(QWidget* parent, int id, int value)
{
    auto* e = new QLineEdit(QString::number(value), parent);
    e->setObjectName(QString::number(id));
    return e;
}

// toInt gives 0 for empty or non-numeric text, so such input becomes level 0; 12 becomes 9 and -3
// becomes 0.
int Clamp09(const QLineEdit* e)
{
    return std::clamp(e->text().toInt(), 0, 9);
}

} // namespace

// Entry 0 describes the whole virtual desktop and entry n the n-th screen, so a combo box index
// can be stored directly as selectedscreen. Two 1920 x 1080 screens side by side make entry 0 read
// 3840 x 1080. Without a screen, entry 0 is still written, with zeros, so the list is never empty.
QStringList MonitorTexts()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QStringList texts;
    const QRect all = screens.isEmpty() ? QRect() : screens.first()->virtualGeometry();
    const int depth = screens.isEmpty() ? 0 : screens.first()->depth();
    texts << QString("0. %1 x %2 @ %3,%4 - %5-bit ")
                 .arg(all.width())
                 .arg(all.height())
                 .arg(all.left())
                 .arg(all.top())
                 .arg(depth);
    int n = 0;
    for (QScreen* s : screens) {
        const QRect g = s->geometry();
        texts << QString("%1. %2 x %3 @ %4,%5 - %6-bit - %7 Hz")
                     .arg(++n)
                     .arg(g.width())
                     .arg(g.height())
                     .arg(g.left())
                     .arg(g.top())
                     .arg(s->depth())
                     .arg(qRound(s->refreshRate()));
    }
    return texts;
}

// The id serves both as objectName and as key in m_buttons. Button looks it up with at, which
// throws std::out_of_range for an id that was not added.
QAbstractButton* OptionsDialog::AddCheck(int id, const QString& text)
{
    auto* b = new QCheckBox(text, this);
    b->setObjectName(QString::number(id));
    m_buttons[id] = b;
    return b;
}

QAbstractButton* OptionsDialog::AddRadio(int id, const QString& text)
{
    auto* b = new QRadioButton(text, this);
    b->setObjectName(QString::number(id));
    m_buttons[id] = b;
    return b;
}

// The dialog keeps a reference to options, so the record has to outlive it. Filling the controls
// before the handlers at the end are connected keeps it from triggering their rules, such as
// Lumen2 forcing full colours over the stored depth.
OptionsDialog::OptionsDialog(QWidget* parent, RVWOptions& options, bool inSession)
    : QDialog(parent), m_options(options)
{
    setObjectName("151");
    setWindowTitle(" Connection Options...");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    const RVWOptions& o = options;
    auto* grid = new QGridLayout(this);

    auto* encodings = new QGroupBox("Format and Encoding", this);
    auto* encLayout = new QGridLayout(encodings);
    encLayout->addWidget(AddCheck(1033, "Auto select best settings"), 0, 0, 1, 2);
    auto* encGroup = new QButtonGroup(this);
    int i = 0;
    for (int n : kEncodingRadios) {
        QAbstractButton* r = AddRadio(2000 + n, EncodingName(n));
        encGroup->addButton(r);
        r->setChecked(n == o.preferred_encoding);
        encLayout->addWidget(r, 1 + i / 2, i % 2);
        ++i;
    }
    // First free row under the two-column radios: the 11 radios fill rows 1 to 6, i ends at 11,
    // and 2 + 11 / 2 is 7.
    int row = 2 + i / 2;
    encLayout->addWidget(AddCheck(32777, "CopyRect encoding"), row++, 0);
    encLayout->addWidget(AddCheck(1038, "Cache encoding"), row++, 0);
    encLayout->addWidget(AddCheck(1101, "Use compression level"), row, 0);
    m_compress = NumberEdit(this, 1103, o.compresslevel);
    encLayout->addWidget(m_compress, row++, 1);
    encLayout->addWidget(AddCheck(1102, "Use JPEG quality"), row, 0);
    m_quality = NumberEdit(this, 1104, o.quality);
    encLayout->addWidget(m_quality, row++, 1);
    grid->addWidget(encodings, 0, 0, 3, 1);

    auto* colours = new QGroupBox("Colors", this);
    auto* colourLayout = new QVBoxLayout(colours);
    auto* colourGroup = new QButtonGroup(this);
    for (int i = 0; i < 7; ++i) {
        QAbstractButton* r = AddRadio(kColourRadios[i], kColourNames[i]);
        colourGroup->addButton(r);
        // An out-of-range eightBit selects the nearest end, so 9 shows as Black and White and is
        // stored as 6 on OK.
        r->setChecked(i == std::clamp(o.eightBit, 0, 6));
        colourLayout->addWidget(r);
    }
    grid->addWidget(colours, 0, 1);

    auto* mouse = new QGroupBox("Mouse and keyboard", this);
    auto* mouseLayout = new QVBoxLayout(mouse);
    mouseLayout->addWidget(AddCheck(1005, "View only (inputs ignored)"));
    mouseLayout->addWidget(AddCheck(1024, "Emulate 3 buttons (with 2-button click)"));
    mouseLayout->addWidget(AddCheck(32785, "Swap mouse buttons 2 and 3"));
    mouseLayout->addWidget(AddCheck(1159, "Japanese keyboard"));
    auto* cursorGroup = new QButtonGroup(this);
    for (const auto& [id, text] : {std::pair{1036, "Track remote cursor locally"},
                                   std::pair{1037, "Let remote server deal with mouse cursor"},
                                   std::pair{1034, "Don't show remote cursor"}})
        cursorGroup->addButton(AddRadio(id, text)), mouseLayout->addWidget(Button(id));
    // Two flags make three choices: without cursorshape the cursor is not shown, whatever
    // noremotecursor says; with it, noremotecursor picks between the server and local tracking.
    Button(!o.cursorshape ? 1034 : o.noremotecursor ? 1037 : 1036)->setChecked(true);
    mouseLayout->addWidget(new QLabel("Mouse throttle (ms):", this));
    m_throttle = NumberEdit(this, 1165, o.ThrottleMouse);
    mouseLayout->addWidget(m_throttle);
    grid->addWidget(mouse, 1, 1);

    auto* display = new QGroupBox("Display", this);
    auto* displayLayout = new QGridLayout(display);
    displayLayout->addWidget(AddCheck(1107, "Show buttons bar"), 0, 0, 1, 2);
    displayLayout->addWidget(AddCheck(1029, "Auto scaling"), 1, 0, 1, 2);
    displayLayout->addWidget(new QLabel("Scale (%):", this), 2, 0);
    m_scale = new QComboBox(this);
    m_scale->setObjectName("1091");
    m_scale->setEditable(true);
    for (int p : {25, 50, 75, 80, 85, 90, 95, 100, 125, 150, 200, 300, 400})
        m_scale->addItem(QString::number(p));
    // Shown as a whole percentage: 1/2 gives 50 and 1/3 gives 33, the fraction being cut. A zero
    // denominator shows 100 instead of dividing by it.
    m_scale->setEditText(QString::number(o.scale_den ? o.scale_num * 100 / o.scale_den : 100));
    displayLayout->addWidget(m_scale, 2, 1);
    displayLayout->addWidget(new QLabel("Server scale:", this), 3, 0);
    m_serverScale = NumberEdit(this, 1040, o.ServerScale);
    displayLayout->addWidget(m_serverScale, 3, 1);
    displayLayout->addWidget(AddCheck(1027, "Full screen mode"), 4, 0, 1, 2);
    displayLayout->addWidget(AddCheck(1162, "DirectX display"), 5, 0, 1, 2);
    displayLayout->addWidget(new QLabel("Monitor:", this), 6, 0);
    m_screens = new QComboBox(this);
    m_screens->setObjectName("1166");
    m_screens->addItems(MonitorTexts());
    // MonitorTexts returns at least one entry, so the upper bound is never below 0, which
    // std::clamp requires.
    m_screens->setCurrentIndex(std::clamp(o.selectedscreen, 0, int(m_screens->count()) - 1));
    displayLayout->addWidget(m_screens, 6, 1);
    grid->addWidget(display, 2, 1);

    auto* misc = new QGroupBox("Misc", this);
    auto* miscLayout = new QGridLayout(misc);
    miscLayout->addWidget(AddCheck(1000, "Shared session"), 0, 0, 1, 2);
    miscLayout->addWidget(AddCheck(1001, "Deiconify on Bell"), 1, 0, 1, 2);
    miscLayout->addWidget(AddCheck(1028, "Disable clipboard transfer"), 2, 0, 1, 2);
    miscLayout->addWidget(AddCheck(1115, "Request updates before drawing"), 3, 0, 1, 2);
    miscLayout->addWidget(new QLabel("Reconnect attempts:", this), 4, 0);
    m_reconnect = NumberEdit(this, 1155, o.shared ? o.Reconnect : 0);
    miscLayout->addWidget(m_reconnect, 4, 1);
    miscLayout->addWidget(new QLabel("Reconnect after (s):", this), 5, 0);
    m_autoReconnect = NumberEdit(this, 1167, o.shared ? o.AutoReconnect : 0);
    miscLayout->addWidget(m_autoReconnect, 5, 1);
    grid->addWidget(misc, 3, 0, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 4, 0, 1, 2);

    const std::pair<int, bool> checks[] = {
        {1033, o.autoDetect},       {32777, o.use_encoding[1]},  {1001, o.belldeiconify},
        {1028, o.disableclipboard}, {32785, o.swapmouse},        {1000, o.shared},
        {1005, o.viewonly},         {1107, o.showtoolbar},       {1029, o.AutoScaling},
        {1038, o.EnableCache},      {1027, o.fullscreen},        {1162, o.directx},
        {1024, o.emulate3},         {1159, o.JapKeyboard},       {1101, o.usecompresslevel},
        {1102, o.usequality},       {1115, o.PreemptiveUpdates},
    };
    for (const auto& [id, on] : checks)
        Button(id)->setChecked(on);
    Button(1000)->setEnabled(!inSession);
    // Called by hand because the toggled handler is connected below and would have missed the
    // initial state.
    EnableByAutoDetect();

    connect(Button(1033), &QAbstractButton::toggled, this, [this] { EnableByAutoDetect(); });
    connect(Button(2006), &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            Button(1038)->setChecked(true);
    });
    // Lumen2 is paired with full colours from both sides: selecting it checks 1100 here, and
    // clicking a colour radio, 1100 included, moves the choice from Lumen2 to Lumen below.
    connect(Button(2010), &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            Button(1100)->setChecked(true);
    });
    // clicked, unlike toggled, is emitted for user action and not for setChecked. With toggled,
    // the handler above would set this one off when it checks 1100, and Lumen2 chosen at a reduced
    // depth would be dropped at once.
    for (int id : kColourRadios)
        connect(Button(id), &QAbstractButton::clicked, this, [this] {
            if (Button(2010)->isChecked())
                Button(2009)->setChecked(true);
        });
    raise();
    activateWindow();
}

// Under automatic selection the manual controls are greyed but keep their values, so accept stores
// them either way. An encoding radio also needs its use_encoding entry set before it can be
// chosen.
void OptionsDialog::EnableByAutoDetect()
{
    const bool manual = !Button(1033)->isChecked();
    for (int n : kEncodingRadios)
        Button(2000 + n)->setEnabled(manual && m_options.use_encoding[std::size_t(n)]);
    for (int id : kColourRadios)
        Button(id)->setEnabled(manual);
    for (int id : {32777, 1038, 1101, 1102})
        Button(id)->setEnabled(manual);
    m_compress->setEnabled(manual);
    m_quality->setEnabled(manual);
}

// Writes the whole record and closes. Text that is not a number becomes 0 in the fields read with
// a bare toInt, while the scale and the mouse throttle keep their old value.
void OptionsDialog::accept()
{
    RVWOptions& o = m_options;
    o.autoDetect = Button(1033)->isChecked();
    for (int n : kEncodingRadios)
        if (Button(2000 + n)->isChecked())
            o.preferred_encoding = n;
    o.use_encoding[1] = Button(32777)->isChecked();
    o.EnableCache = Button(1038)->isChecked();
    o.swapmouse = Button(32785)->isChecked();
    o.belldeiconify = Button(1001)->isChecked();
    o.disableclipboard = Button(1028)->isChecked();
    for (int i = 0; i < 7; ++i)
        if (Button(kColourRadios[i])->isChecked())
            o.eightBit = i;
    o.shared = Button(1000)->isChecked();
    o.viewonly = Button(1005)->isChecked();
    o.showtoolbar = Button(1107)->isChecked();
    o.AutoScaling = Button(1029)->isChecked();

    bool isNumber = false;
    const int percent = m_scale->currentText().toInt(&isNumber);
    // A rejected percentage, such as an empty text or 0, leaves the old fraction. An accepted one
    // is stored over 100, so 50 becomes 50/100 before NormalizeScale sees it.
    if (isNumber && percent > 0) {
        o.scale_num = percent;
        o.scale_den = 100;
    }
    o.Scaling = o.scale_num != 100;
    o.ServerScale = m_serverScale->text().toInt();
    if (o.Scaling || o.AutoScaling) {
        // A false result only brings up the warning; the remaining fields are still stored and the
        // dialog still closes.
        if (!o.NormalizeScale())
            ShowBox(this, QMessageBox::Warning, "Argument error",
                    "Invalid scale factor - resetting to normal scale");
    } else {
        // With 100 typed and auto scaling off, 100/100 is stored as plain 1/1.
        o.scale_num = o.scale_den = 1;
        // Also catches the 0 that unreadable text gives.
        if (o.ServerScale < 1 || o.ServerScale > 9)
            o.ServerScale = 1;
    }
    o.Reconnect = o.shared ? m_reconnect->text().toInt() : 0;
    o.AutoReconnect = o.shared ? m_autoReconnect->text().toInt() : 0;
    o.fullscreen = Button(1027)->isChecked();
    o.directx = Button(1162)->isChecked();
    o.emulate3 = Button(1024)->isChecked();
    o.JapKeyboard = Button(1159)->isChecked();
    o.usecompresslevel = Button(1101)->isChecked();
    o.compresslevel = Clamp09(m_compress);
    o.quality = Clamp09(m_quality);
    o.usequality = Button(1102)->isChecked();
    // The reverse of the constructor's choice: 1036 stores true and false, 1037 stores true twice
    // and 1034 stores false twice.
    o.cursorshape = Button(1036)->isChecked() || Button(1037)->isChecked();
    o.noremotecursor = Button(1037)->isChecked();
    o.PreemptiveUpdates = Button(1115)->isChecked();
    if (const int t = m_throttle->text().toInt(&isNumber); isNumber)
        o.ThrottleMouse = t;
    o.selectedscreen = m_screens->currentIndex();
    QDialog::accept();
}

// exec blocks until the box is closed; the box lives on the stack and destroys its child widgets
// with it.
void ShowAboutBox(QWidget* parent)
{
    QDialog box(parent);
    box.setObjectName("109");
    box.setWindowTitle(" About RVWviewer");
    auto* layout = new QGridLayout(&box);
    auto* title = new QLabel("<b>Farglass</b> remote front-panel viewer", &box);
    layout->addWidget(title, 0, 0, 1, 2);
    layout->addWidget(new QLabel("Built:", &box), 1, 0);
    // The compiler's date and time of this file: month abbreviation, day, year, hours:minutes:seconds.
    auto* built = new QLabel(QString("%1 %2").arg(__DATE__, __TIME__), &box);
    built->setObjectName("1034");
    layout->addWidget(built, 1, 1);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    ok->button(QDialogButtonBox::Ok)->setObjectName("1");
    QObject::connect(ok, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(ok, 2, 0, 1, 2);
    box.raise();
    box.activateWindow();
    box.exec();
}

} // namespace remote
