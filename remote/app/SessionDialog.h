#pragma once

#include <QDialog>

#include <map>
#include <string>

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace remote {

class ClientConnection;

// The session dialog (135) of a session that has not connected yet: the server, the repeater, the
// monitor, the data-stream plug-in, the quick option and a few options of the connection, a connection
// file to load (Load...) and the options dialog (Options...). OK writes them into the connection, its
// options and its plug-in. Controls carry their ids as objectNames. Window thread only.
//
// Before a session asks for its server, the dialog runs once as the session pass: it never shows itself,
// fills its controls from the options as they were loaded and confirms itself at once (RunPass).
class SessionDialog : public QDialog {
    Q_OBJECT
public:
    SessionDialog(QWidget* parent, ClientConnection& connection);

    // The session pass over connection: applies the quick option, takes the monitor, loads (or unloads)
    // the plug-in the options name. True when the pass confirmed itself; a plug-in that cannot be loaded
    // or started shows its box and leaves the plug-in out, and the pass is confirmed all the same.
    static bool RunPass(ClientConnection& connection);

    // The OK steps; the visible dialog also takes the server (a host without one keeps the dialog open).
    void accept() override;
    // Loads a connection file chosen by the file question: server, repeater, stored password and options.
    // False when none was chosen or the file names no port.
    bool LoadConnectionFile();

    // Set by OK: save the connection as the default file before connecting (control 1143).
    bool SaveAsDefault() const { return m_saveAsDefault; }
    bool OptionsChanged() const { return m_optionsChanged; }
    bool ConfigLoaded() const { return m_configLoaded; }

private:
    QAbstractButton* Button(int id) const { return m_buttons.at(id); }
    QAbstractButton* AddCheck(int id, const QString& text);
    // Fills the controls from the connection's options (its server too, when the dialog shows).
    void Fill();
    void FillPlugins();
    void ShowOptions();
    void UsePluginToggled(bool on);
    // The plug-in steps of OK; false when the plug-in could not be loaded or started (its box was shown).
    bool TakePlugin();

    ClientConnection& m_connection;
    bool m_pass = false;
    bool m_saveAsDefault = false;
    bool m_optionsChanged = false;
    bool m_configLoaded = false;
    std::map<int, QAbstractButton*> m_buttons;
    QComboBox* m_host = nullptr;
    QLineEdit* m_repeater = nullptr;
    QComboBox* m_monitors = nullptr;
    QComboBox* m_plugins = nullptr;
};

} // namespace remote
