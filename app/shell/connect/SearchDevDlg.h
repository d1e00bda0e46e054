#pragma once

#include "app/sdk/DeviceEntry.h"
#include "app/shell/connect/LanSearch.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace shell::connect {

// The LAN search dialog: runs one search (LanSearch) from the moment it is shown, shows how many
// instruments were found and the latest one, and closes itself when the search is complete. The cancel
// button "1001" (and Enter, Escape and the window's close) stops the search and closes the dialog once
// the search thread has ended; the window keeps painting meanwhile, and no thread is ever killed. Labels:
// "1003" the count, "1029" the status, "1006" the running bar. The dialog returns Accepted on every way
// out. Texts are shown as plain text.
class SearchDevDlg : public QDialog, private SearchObserver {
    Q_OBJECT
public:
    // settingsError: when not empty, the settings could not be read; the dialog says so and does not
    // search. onFound receives each new instrument on the user-interface thread.
    SearchDevDlg(SearchSettings settings, std::string settingsError,
                 std::function<void(const DeviceEntry&)> onFound, QWidget* parent = nullptr);
    ~SearchDevDlg() override;

    // The instruments found so far, in order.
    const std::vector<DeviceEntry>& Found() const { return m_found; }
    // True while the search thread runs.
    bool Searching() const { return m_search && m_search->Running(); }

    void reject() override;
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnFound(const FoundInstrument& found) override;
    void OnReply(int foundCount, const std::string& model, const std::string& address) override;
    void OnEnded(bool complete) override;

    void StartSearch();
    void Cancel();
    void Finish();

    SearchSettings m_settings;
    std::string m_settingsError;
    std::function<void(const DeviceEntry&)> m_onFound;
    std::unique_ptr<LanSearch> m_search;
    std::vector<DeviceEntry> m_found;
    bool m_started = false;
    bool m_cancelling = false;
    bool m_ended = false;
    bool m_finished = false;

    QPushButton* m_cancel = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
};

// The entry handed on for a found instrument: Ethernet, its model, address, port and seven-channel flag.
DeviceEntry EntryOfFound(const FoundInstrument& found);

} // namespace shell::connect
