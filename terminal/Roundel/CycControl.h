#pragma once

// Everything the user sets on the cycle display: the settings record with its defaults and their storage
// in the display configuration (section "cycle"), the soft-key menus and their labels, the panel keys,
// the configuration dialog that a soft key opens beside itself, and the start of a measurement with its
// requests to the host. Made by the manager with the host table; every key reaches it. User-interface
// thread.

#include "app/sdk/DisplayHostTable.h"
#include "terminal/Roundel/CycDialogs.h"
#include "terminal/Roundel/CycSettings.h"

#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class CCycleManager;
class CDlgCycle;
class DisplayConfiger;
class QRect;

// Bindings of settings words to the keys of one section of a settings store. Limits bring stored values
// (and the defaults) into range.
class CSettingList {
public:
    struct Binding {
        void* value;
        std::string defaultText;
        int type; // 0 int, 1 double
        std::string key;
        std::string maximum; // empty: no limit
        std::string minimum;
    };

    CSettingList(DisplayConfiger* store, const char* section);
    void Bind(void* value, const char* defaultText, int type, const char* key, const char* maximum = "",
              const char* minimum = "");
    void Load();
    void Write();
    void Save();

private:
    DisplayConfiger* m_store;
    int m_section = 0;
    std::vector<Binding> m_bindings;
};

// The function keys' cycling through a fixed group of functions.
struct FunctionKeyCycler {
    std::vector<std::int32_t> sequence;
    int position = 0;
    int lastKey = -1;
    // The column's new function.
    std::int32_t Step(int key, const std::vector<std::int32_t>& choices, std::int32_t current);
};

struct CycMenuItem {
    int menu;
    int keyIndex; // 0 is soft key 1
    int labelFlags;
    int command;
    int dialogKind; // 0 none
    const char* textName;
    bool locked; // may change only while stopped
    std::int32_t* value;
};

class CCycControl {
public:
    // Internal commands to the main dialog.
    static constexpr int kCmdReset = 1544;
    static constexpr int kCmdDisplayType = 1553;
    static constexpr int kCmdRefreshTrends = 1554;
    static constexpr int kCmdClearTrends = 1792;

    CCycControl(const DisplayHostTable* host, CCycleManager* manager, int elements, int groups);
    ~CCycControl();

    void SetDialog(CDlgCycle* dialog) { m_dialog = dialog; }
    CycSettings& Settings() { return m_settings; }
    const CycSettings& Defaults() const { return m_defaults; }
    // The state word, read and written whole on any thread (the acquisition thread looks at it).
    std::int32_t State() const;
    void SetState(std::int32_t state);

    int OnPanelEvent(int key);
    int OnSoftKey(int k);
    int OnBack();
    int SelectMenu(int menu);
    void ShowMenu();
    void UpdateMenu();
    void Refresh();
    void OpenConfigDialog(int kind, int command, std::int32_t* value, const QRect& key);
    void CloseConfigDialog();
    void StartMeasurement();
    void Command(int code, int argument = 0);
    int RestoreDefaults();
    bool IsElementPresent(int index) const;
    void SaveSettings() { m_list.Save(); }
    void WriteSettings() { m_list.Write(); }
    // The host's request (entry 2), skipped when absent.
    std::int32_t Request(std::int32_t code, std::intptr_t value);

    int CurrentMenu() const { return m_menu; }
    bool Active() const { return m_active; }
    CDlgCycCommon* OpenDialog() const { return m_open.data(); }
    int ElementCount() const { return m_elements; }
    int GroupCount() const { return m_groups; }
    const DisplayHostTable* Host() const { return m_table; }
    const DisplayHostEntries& Entries() const { return m_host; }
    // The text of a name through the host; empty when it has none.
    std::string Text(const char* name) const;
    std::string SourceName(int source) const;
    std::string ChannelLabel(int channel) const;
    std::string ValueText(const CycMenuItem& item) const;
    const std::vector<CycMenuItem>& Menu() const { return m_items; }

private:
    void bind(CSettingList& list, CycSettings& s);
    void buildMenus();
    void emptyBuffers();

    const DisplayHostTable* m_table;
    DisplayHostEntries m_host;
    CCycleManager* m_manager;
    CDlgCycle* m_dialog = nullptr;
    int m_elements;
    int m_groups;
    int m_menu = 0;
    CycSettings m_settings;
    CycSettings m_defaults;
    FunctionKeyCycler m_cyclers[7];
    CSettingList m_list;
    std::vector<CycMenuItem> m_items;
    bool m_active = false;
    bool m_hidden = false;
    QPointer<CDlgCycCommon> m_open;
    int m_lastCommand = -1;
};
