/*
 * Asks for the server, repeater, quick option, monitor and data-stream plug-in of one session and
 * stores the answers in its ClientConnection. The constructor builds the controls and Fill loads
 * them from the connection; loading a file or changing options alters the connection directly and
 * calls Fill again. accept carries the controls back, and TakePlugin loads and starts the plug-in
 * on the way. RunPass sends an unshown dialog through the same accept, where m_pass skips the
 * server text and goes on after a refusal. m_optionsChanged and m_configLoaded stop the quick
 * option from overriding settings chosen in detail.
 */
#include "remote/app/SessionDialog.h"

#include "compat/winmsg/WinMsg.h"
#include "remote/app/OptionsDialog.h"
#include "remote/core/ClientConnection.h"
#include "remote/core/ConnectionFile.h"
#include "remote/core/Log.h"
#include "remote/core/MRU.h"
#include "remote/core/ParseDisplay.h"
#include "remote/core/Texts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace remote {

namespace {

// The quick-option radios and the QuickOption value each stands for; any other value checks "manual".
struct QuickRadio {
    int id;
    int option;
    const char* text;
};
constexpr QuickRadio kQuickRadios[] = {
    {1093, 1, "Automatic: chosen by the measured line speed"},
    {1094, 2, "Local network: full colour"},
    {1095, 3, "Medium line: 256 colours"},
    {1096, 4, "Modem line: 64 colours"},
    {1097, 5, "Slow line: 8 colours"},
    {1100, 7, "Lumen encoding (fast networks)"},
    {1161, 8, "Manual: as set with Options..."},
};
constexpr int kManualRadio = 1161;

// toStdString gives UTF-8, so addresses typed with non-ASCII letters survive the conversion here.
void Warn(const char* text, const char* caption)
{
    compat::winmsg::MessageBox(nullptr, QString::fromUtf8(text).toStdWString(),
                               QString::fromUtf8(caption).toStdWString(),
                               compat::winmsg::MB_OK | compat::winmsg::MB_ICONWARNING);
}

} // namespace

// The connection is held by reference and edited in place. Fill comes last because it needs the
// controls and the m_buttons entries made before it.
SessionDialog::SessionDialog(QWidget* parent, ClientConnection& connection)
    : QDialog(parent), m_connection(connection)
{
    setObjectName("135");
    setWindowTitle("Farglass Connection");
    auto* layout = new QVBoxLayout(this);

    auto* server = new QGroupBox("Server", this);
    auto* serverLayout = new QGridLayout(server);
    serverLayout->addWidget(new QLabel("Instrument (host:display or host::port):", server), 0, 0);
    m_host = new QComboBox(server);
    m_host->setObjectName("1001");
    m_host->setEditable(true);
    m_host->setMinimumWidth(220);
    serverLayout->addWidget(m_host, 0, 1);
    serverLayout->addWidget(AddCheck(1126, "Proxy/Repeater"), 1, 0);
    m_repeater = new QLineEdit(server);
    m_repeater->setObjectName("1127");
    serverLayout->addWidget(m_repeater, 1, 1);
    layout->addWidget(server);

    auto* quick = new QGroupBox("Quick Options", this);
    auto* quickLayout = new QVBoxLayout(quick);
    auto* group = new QButtonGroup(this);
    for (const QuickRadio& r : kQuickRadios) {
        auto* radio = new QRadioButton(r.text, quick);
        radio->setObjectName(QString::number(r.id));
        group->addButton(radio, r.id);
        m_buttons[r.id] = radio;
        quickLayout->addWidget(radio);
    }
    layout->addWidget(quick);

    auto* checks = new QHBoxLayout;
    checks->addWidget(AddCheck(1098, "View Only"));
    checks->addWidget(AddCheck(1123, "Auto Scaling"));
    checks->addWidget(AddCheck(1160, "Confirm Exit"));
    checks->addWidget(AddCheck(1143, "Save connection settings as default"));
    layout->addLayout(checks);

    auto* monitorRow = new QHBoxLayout;
    monitorRow->addWidget(new QLabel("Monitor:", this));
    m_monitors = new QComboBox(this);
    m_monitors->setObjectName("1166");
    monitorRow->addWidget(m_monitors, 1);
    layout->addLayout(monitorRow);

    auto* plugin = new QGroupBox("Data-stream plug-in", this);
    auto* pluginLayout = new QHBoxLayout(plugin);
    pluginLayout->addWidget(AddCheck(1090, "Use QSXPlugin"));
    m_plugins = new QComboBox(plugin);
    m_plugins->setObjectName("1091");
    pluginLayout->addWidget(m_plugins, 1);
    auto* config = new QPushButton("Config", plugin);
    config->setObjectName("1092");
    m_buttons[1092] = config;
    pluginLayout->addWidget(config);
    layout->addWidget(plugin);
    connect(static_cast<QCheckBox*>(Button(1090)), &QCheckBox::toggled, this,
            &SessionDialog::UsePluginToggled);

    auto* buttons = new QDialogButtonBox(this);
    // ActionRole buttons emit neither accepted nor rejected, so Load... and Options... leave the
    // dialog open.
    auto* load = buttons->addButton("Load...", QDialogButtonBox::ActionRole);
    load->setObjectName("load");
    auto* options = buttons->addButton("Options...", QDialogButtonBox::ActionRole);
    options->setObjectName("options");
    buttons->addButton("Connect", QDialogButtonBox::AcceptRole)->setObjectName("1");
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(load, &QPushButton::clicked, this, [this] { LoadConnectionFile(); });
    connect(options, &QPushButton::clicked, this, &SessionDialog::ShowOptions);

    Fill();
}

QAbstractButton* SessionDialog::AddCheck(int id, const QString& text)
{
    auto* box = new QCheckBox(text, this);
    box->setObjectName(QString::number(id));
    m_buttons[id] = box;
    return box;
}

// The constructor fills the controls from the connection, and accept writes them back through the
// usual path without the dialog being shown. m_pass has to be set before accept, which would
// otherwise demand a valid server text.
bool SessionDialog::RunPass(ClientConnection& connection)
{
    SessionDialog dialog(nullptr, connection);
    dialog.m_pass = true;
    dialog.accept();
    return dialog.result() == QDialog::Accepted;
}

// Rebuilds the controls from the connection, so text or ticks not yet taken by accept are
// replaced. The save-as-default box is cleared each time.
void SessionDialog::Fill()
{
    const RVWOptions& o = m_connection.Options();
    m_host->clear();
    {
        MRU mru;
        std::string name;
        for (int i = 0; i < mru.NumItems(); ++i)
            if (mru.GetItem(i, name) > 0)
                m_host->addItem(QString::fromStdString(name));
    }
    // A server on port 5900 is shown by host alone; port 5901 on host bench reads bench::5901, the
    // form that gives the port itself.
    if (m_connection.Port() > 0 && !m_connection.Host().empty()) {
        const QString current =
            m_connection.Port() == 5900
                ? QString::fromStdString(m_connection.Host())
                : QString("%1::%2").arg(QString::fromStdString(m_connection.Host())).arg(m_connection.Port());
        m_host->setEditText(current);
    }
    m_repeater->setText(m_connection.ProxyHost().empty()
                            ? QString()
                            : QString("%1::%2")
                                  .arg(QString::fromStdString(m_connection.ProxyHost()))
                                  .arg(m_connection.ProxyPort()));

    m_monitors->clear();
    m_monitors->addItems(MonitorTexts());
    // A stored screen outside the list falls back to entry 0, the whole desktop: with two screens
    // the entries are 0 to 2, so 3 gives 0. OptionsDialog differs and takes the last entry, 2.
    m_monitors->setCurrentIndex(
        o.selectedscreen >= 0 && o.selectedscreen < m_monitors->count() ? o.selectedscreen : 0);
    FillPlugins();

    Button(1098)->setChecked(o.viewonly);
    Button(1123)->setChecked(o.AutoScaling);
    Button(1160)->setChecked(o.ExitCheck);
    Button(1126)->setChecked(o.UseProxy);
    Button(1143)->setChecked(false);
    // Values without a radio, such as 0 or 6, end at manual. Accepting then stores 8 in their
    // place, unless options were edited or a file was loaded, and this holds for the unseen pass
    // as well.
    int radio = kManualRadio;
    for (const QuickRadio& r : kQuickRadios)
        if (r.option == o.QuickOption && r.id != kManualRadio)
            radio = r.id;
    Button(radio)->setChecked(true);
}

// Starts from the state without a plug-in, then restores the stored choice. When the folder offers
// none, the list holds a message text in place of a name.
void SessionDialog::FillPlugins()
{
    const RVWOptions& o = m_connection.Options();
    m_plugins->clear();
    for (const std::string& name : CQSXPlugin::ListPlugins(m_connection.PluginFolder()))
        m_plugins->addItem(QString::fromStdString(name));
    if (m_plugins->count() == 0)
        m_plugins->addItem(text::Message(50075));
    m_plugins->setCurrentIndex(0);
    Button(1092)->setEnabled(false);
    Button(1090)->setChecked(false);
    if (o.UseQSXPlugin && !o.QSXPlugin.empty()) {
        // A plug-in the options name but the folder lacks stays chosen, so that its failed load is shown:
        // dropping it unseen would let a session meant to be encrypted go on in clear without a word.
        int found = m_plugins->findText(QString::fromStdString(o.QSXPlugin));
        if (found < 0) {
            m_plugins->insertItem(0, QString::fromStdString(o.QSXPlugin));
            found = 0;
        }
        m_plugins->setCurrentIndex(found);
        Button(1090)->setChecked(true);
        Button(1092)->setEnabled(true);
    }
}

void SessionDialog::UsePluginToggled(bool on)
{
    Button(1092)->setEnabled(on);
}

// Returns false only when a ticked plug-in fails to load or start; an unticked box counts as
// success. The name and UseQSXPlugin are stored before the attempt, so after a failure the options
// still name the plug-in while the plug-in itself is disabled.
bool SessionDialog::TakePlugin()
{
    RVWOptions& o = m_connection.Options();
    CQSXPlugin& plugin = m_connection.Plugin();
    if (!Button(1090)->isChecked()) {
        o.UseQSXPlugin = false;
        if (plugin.Enabled()) {
            plugin.UnloadPlugin();
            plugin.SetEnabled(false);
        }
        return true;
    }
    const std::string name = m_plugins->currentText().toStdString();
    o.QSXPlugin = name;
    o.UseQSXPlugin = true;
    // A plug-in already loaded under the chosen name is kept; another one is unloaded first.
    // Loaded is asked again after LoadPlugin, because that is how a failed load is noticed.
    if (plugin.Loaded() && plugin.LoadedName() != name)
        plugin.UnloadPlugin();
    if (!plugin.Loaded())
        plugin.LoadPlugin(name, m_connection.PluginFolder());
    if (!plugin.Loaded()) {
        plugin.SetEnabled(false);
        Warn(text::Message(50069), text::Message(50070));
        return false;
    }
    // After a failed start the plug-in is disabled but not unloaded here, so another try with the
    // same name can go straight to Startup.
    if (plugin.Startup() < 0) {
        plugin.SetEnabled(false);
        Warn(text::Message(50071), text::Message(50070));
        return false;
    }
    o.oldplugin = !plugin.OffersInterfaces();
    plugin.SetEnabled(true);
    plugin.DescribePlugin();
    return true;
}

// The server text is checked before anything is written, so a refused address leaves the
// connection as it was. Refusals of the repeater or the plug-in come after some options have been
// stored; the visible dialog then stays open for another try.
void SessionDialog::accept()
{
    RVWOptions& o = m_connection.Options();
    std::string host;
    int port = 0;
    if (!m_pass) {
        const std::string text = m_host->currentText().trimmed().toStdString();
        if (!ParseDisplay(text, host, port) || host.empty() || port <= 0 || port > 65535) {
            Warn(("\"" + text + "\" is not an instrument address.").c_str(), "Farglass");
            return;
        }
    }
    m_saveAsDefault = Button(1143)->isChecked();
    o.selectedscreen = m_monitors->currentIndex();
    // The options carry no repeater, so the pass leaves it as it is; a repeater typed in the dialog is
    // parsed as a server text.
    std::string proxyHost = m_connection.ProxyHost();
    int proxyPort = m_connection.ProxyPort();
    const std::string repeater = m_repeater->text().trimmed().toStdString();
    // An empty field keeps the connection's repeater; it does not clear it.
    if (!repeater.empty() && !ParseDisplay(repeater, proxyHost, proxyPort)) {
        Warn(("\"" + repeater + "\" is not a repeater address.").c_str(), "Farglass");
        if (!m_pass)
            return;
    }
    o.UseProxy = Button(1126)->isChecked();
    m_connection.SetProxy(proxyHost, proxyPort, o.UseProxy);
    // A plug-in that cannot be loaded or started keeps the visible dialog open, so that another can be
    // chosen; the invisible pass cannot be answered and goes on with the plug-in left out.
    if (!TakePlugin() && !m_pass)
        return;
    // The quick radio and the three boxes count only when neither Options... nor a loaded file has
    // set the options; after either, the record is taken as it stands.
    if (!m_optionsChanged && !m_configLoaded) {
        for (const QuickRadio& r : kQuickRadios)
            if (Button(r.id)->isChecked())
                o.QuickOption = r.option;
        // Applied first, so the three boxes have the last word over what the quick option sets.
        m_connection.ApplyQuickOption();
        o.viewonly = Button(1098)->isChecked();
        o.AutoScaling = Button(1123)->isChecked();
        o.ExitCheck = Button(1160)->isChecked();
    }
    // In the pass, host and port are still empty and 0 and would overwrite the server already set.
    if (!m_pass)
        m_connection.SetServer(host, port);
    QDialog::accept();
}

// Reads the file into local data and a copy of the options, so a cancelled question or a file
// without a server leaves the connection untouched. On success the connection is changed at once,
// not when Connect is pressed.
bool SessionDialog::LoadConnectionFile()
{
    compat::winmsg::FileQuestion question;
    question.kind = compat::winmsg::FileQuestionKind::OpenFiles;
    question.caption = L"Open Connection";
    question.filter = L"RVW files (*.rvw);;All files (*.*)";
    question.defaultSuffix = L"rvw";
    question.name = L"LoadConnection";
    const std::vector<std::wstring> files = compat::winmsg::AskFiles(question);
    if (files.empty())
        return false;
    const std::string path = QString::fromStdWString(files.front()).toStdString();
    ConnectionFileData data;
    RVWOptions options = m_connection.Options();
    if (ReadConnectionFile(path, data, &options) != 0) {
        Log(0, "Connection file %s names no server\n", path.c_str());
        Warn(("The connection file \"" + path + "\" names no server.").c_str(), "Farglass");
        return false;
    }
    m_connection.Options() = options;
    m_connection.SetServer(data.host, data.port);
    m_connection.SetProxy(data.proxyHost, data.proxyPort, data.useProxy);
    m_connection.SetStoredPassword(data.password);
    RVWOptions::RegisterFileAssociation();
    Fill();
    m_configLoaded = true;
    return true;
}

void SessionDialog::ShowOptions()
{
    // Passing false leaves the Shared box editable. The dialog edits the connection's own record,
    // so Fill has to follow an OK to show the changed values here.
    OptionsDialog dialog(this, m_connection.Options(), false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_optionsChanged = true;
    Fill();
}

} // namespace remote
