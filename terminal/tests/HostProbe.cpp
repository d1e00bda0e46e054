// HostProbe: a stand-in terminal display module for the tests of the hosts. It keeps to the contract as a
// real module does (export GetInterface only, one DisplayLog per library, texts by name from the host) and
// makes what a host does visible: every host entry it calls, every settings event, every show and the
// place and window of the record it is created with are log lines through request 12, and its window is
// filled with one colour a test can look for.
//
// Settings channel (OnEvent), each block checked against its size:
//   1 / 257 int   2 / 258 float   3 / 259 SettingPair   4 SettingIndexed (4 entries)
//   5 SettingTriple (third = 10 x first + second)   6 / 262 texts (4 entries)   7 / 263 reals (4 entries)
// Key 23 writes "key23"=23 in section "HostProbe" of the current settings (entry 9) and saves them; the
// first show logs the value stored there (0 when there is none).
#include "app/shell/services/DisplayConfiger.h"
#include "base/records/QwInfo.h"
#include "terminal/DisplayLog.h"
#include "terminal/HostText.h"
#include "terminal/HostWindow.h"
#include "terminal/TerminalDisplay.h"

#include <QColor>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

namespace {

// The library's log, made on the first GetInterface call that brings a host table.
std::unique_ptr<DisplayLog>& ModuleLog()
{
    static std::unique_ptr<DisplayLog> log;
    return log;
}

template <class Block> bool Sized(const std::uint32_t* size)
{
    return size && *size == sizeof(Block);
}

class ProbeDisplay final : public IQwSubDisplay {
public:
    ProbeDisplay(const DisplayHostTable* host, int id, const QwInfo& record)
        : m_table(host), m_host(FirstNineEntries(host))
    {
        ModuleLog()->Log("create id=%d", id);
        LogPlace("create record", record);
    }
    ~ProbeDisplay() override { delete m_window.data(); }

    int Show(const QwInfo* record) override
    {
        if (!record)
            return 0;
        const auto x = static_cast<std::int32_t>(record->get(qwinfo::client_x));
        const auto y = static_cast<std::int32_t>(record->get(qwinfo::client_y));
        const auto width = static_cast<std::int32_t>(record->get(qwinfo::client_width));
        const auto height = static_cast<std::int32_t>(record->get(qwinfo::client_height));
        const std::uint32_t number = record->get(qwinfo::main_wnd_handle);
        LogPlace("show", *record);
        if (!m_window) {
            QWidget* parent = terminal::FindHostWindow(number);
            if (!parent)
                return 0;
            m_window = new QWidget(parent);
            m_window->setObjectName(QStringLiteral("HostProbeWindow"));
            QPalette palette = m_window->palette();
            palette.setColor(QPalette::Window, QColor(0, 128, 128));
            m_window->setPalette(palette);
            m_window->setAutoFillBackground(true);
            SetSoftKeys();
            LogStoredKey();
        }
        m_window->setGeometry(x, y, width, height);
        m_window->show();
        return 1;
    }

    int OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*) override
    {
        ++m_frames;
        return 1;
    }

    int Hide() override
    {
        ModuleLog()->Log("hide");
        if (m_window)
            m_window->hide();
        return 1;
    }

    int OnKey(int key) override
    {
        ModuleLog()->Log("key %d", key);
        if (key != 23)
            return terminal::kKeyNotHandled;
        DisplayConfiger* store = m_table ? m_table->currentSettings : nullptr;
        if (!store) {
            ModuleLog()->Log("entry 9 absent");
            return terminal::kKeyHandled;
        }
        const int section = store->GetDisplay("HostProbe");
        const bool set = store->SetInt(section, "key23", 23);
        const bool saved = store->Save();
        ModuleLog()->Log("entry 9 SetInt(HostProbe, key23, 23)=%d Save()=%d", set ? 1 : 0, saved ? 1 : 0);
        return terminal::kKeyHandled;
    }

    void OnChange(int code, const void* data) override
    {
        if (code == terminal::kChangeRectangle && data) {
            const auto* rect = static_cast<const terminal::DisplayRect*>(data);
            ModuleLog()->Log("change 0 %d,%d,%d,%d", rect->x, rect->y, rect->width, rect->height);
            if (m_window)
                m_window->setGeometry(rect->x, rect->y, rect->width, rect->height);
            return;
        }
        ModuleLog()->Log("change %d%s", code, data ? "" : " null");
    }

    int OnEvent(int, int code, void* data, std::uint32_t* size) override
    {
        const int result = Event(code, data, size);
        ModuleLog()->Log("event %d size=%u result=%d", code, size ? *size : 0u, result);
        return result;
    }

    int SetRecord(const QwInfo*) override
    {
        ModuleLog()->Log("record");
        return 1;
    }

    void Release() override
    {
        ModuleLog()->Log("release");
        delete this;
    }

private:
    // The rectangle and window a record places the display at.
    static void LogPlace(const char* what, const QwInfo& record)
    {
        ModuleLog()->Log("%s %d,%d,%d,%d window=%s", what,
                         static_cast<std::int32_t>(record.get(qwinfo::client_x)),
                         static_cast<std::int32_t>(record.get(qwinfo::client_y)),
                         static_cast<std::int32_t>(record.get(qwinfo::client_width)),
                         static_cast<std::int32_t>(record.get(qwinfo::client_height)),
                         terminal::FindHostWindow(record.get(qwinfo::main_wnd_handle)) ? "found" : "missing");
    }

    // The two soft-key labels of the probe's one menu page, texts by name as every module takes them.
    void SetSoftKeys()
    {
        const char* names[2] = {"Vector", "Hold"};
        for (int key = 0; key < 2; ++key) {
            const std::string text = terminal::RequestText(m_host, names[key], kSoftKeyLabelBytes);
            ModuleLog()->Log("entry 2 Request(19, %s)", names[key]);
            ModuleLog()->Log("text %s=%s", names[key], text.c_str());
            if (m_host.SetSoftKey) {
                m_host.SetSoftKey(key, text.c_str(), 0);
                ModuleLog()->Log("entry 0 SetSoftKey(%d, %s, 0)", key, text.c_str());
            }
        }
    }

    // What an earlier key 23 left in the current settings, so that a host's test sees them kept.
    void LogStoredKey()
    {
        DisplayConfiger* store = m_table ? m_table->currentSettings : nullptr;
        if (!store)
            return;
        const int section = store->GetDisplay("HostProbe");
        ModuleLog()->Log("entry 9 GetInt(HostProbe, key23)=%d", store->GetInt(section, "key23", 0));
    }

    int Event(int code, void* data, std::uint32_t* size)
    {
        using namespace terminal;
        if (!data)
            return 0;
        switch (code) {
        case 1:
            return Sized<std::int32_t>(size) ? (std::memcpy(data, &m_int, 4), 1) : 0;
        case kSettingWrite + 1:
            return Sized<std::int32_t>(size) ? (std::memcpy(&m_int, data, 4), 1) : 0;
        case 2:
            return Sized<float>(size) ? (std::memcpy(data, &m_real, 4), 1) : 0;
        case kSettingWrite + 2:
            return Sized<float>(size) ? (std::memcpy(&m_real, data, 4), 1) : 0;
        case 3:
            if (!Sized<SettingPair>(size))
                return 0;
            *static_cast<SettingPair*>(data) = m_pair;
            return 1;
        case kSettingWrite + 3:
            if (!Sized<SettingPair>(size))
                return 0;
            m_pair = *static_cast<SettingPair*>(data);
            return 1;
        case 4: {
            auto* block = static_cast<SettingIndexed*>(data);
            if (!Sized<SettingIndexed>(size) || block->index < 0 || block->index >= 4)
                return 0;
            block->value = m_indexed[static_cast<std::size_t>(block->index)];
            return 1;
        }
        case 5: {
            auto* block = static_cast<SettingTriple*>(data);
            if (!Sized<SettingTriple>(size))
                return 0;
            block->third = 10 * block->first + block->second;
            return 1;
        }
        case kTextRead: {
            auto* block = static_cast<SettingTextQuery*>(data);
            if (!Sized<SettingTextQuery>(size) || block->index < 0 || block->index >= 4)
                return 0;
            block->length = static_cast<std::uint32_t>(
                CopyText(m_texts[static_cast<std::size_t>(block->index)], block->buffer, block->length));
            return 1;
        }
        case kTextWrite: {
            auto* block = static_cast<SettingText*>(data);
            if (!Sized<SettingText>(size) || block->index < 0 || block->index >= 4 || !block->text)
                return 0;
            m_texts[static_cast<std::size_t>(block->index)] = block->text;
            return 1;
        }
        case kIndexedRealRead: {
            auto* block = static_cast<SettingIndexedReal*>(data);
            if (!Sized<SettingIndexedReal>(size) || block->index < 0 || block->index >= 4)
                return 0;
            block->value = m_reals[static_cast<std::size_t>(block->index)];
            return 1;
        }
        case kIndexedRealWrite: {
            auto* block = static_cast<SettingIndexedReal*>(data);
            if (!Sized<SettingIndexedReal>(size) || block->index < 0 || block->index >= 4)
                return 0;
            m_reals[static_cast<std::size_t>(block->index)] = block->value;
            return 1;
        }
        default:
            return 0;
        }
    }

    const DisplayHostTable* m_table;
    DisplayHostEntries m_host;
    QPointer<QWidget> m_window; // gone with the host's window when that goes first
    std::atomic<int> m_frames{0};
    std::int32_t m_int = 41;
    float m_real = 2.5f;
    terminal::SettingPair m_pair{7, 8};
    std::array<std::int32_t, 4> m_indexed = {100, 101, 102, 103};
    std::array<std::string, 4> m_texts = {"zero", "one", "two", "three"};
    std::array<double, 4> m_reals = {0.25, 1.25, 2.25, 3.25};
};

} // namespace

extern "C" ORVIX_EXPORT IQwSubDisplay* GetInterface(int id, const DisplayHostTable* host,
                                                    const QwInfo* record)
{
    if (!host || !record)
        return nullptr;
    if (!ModuleLog())
        ModuleLog() = std::make_unique<DisplayLog>(host);
    return new ProbeDisplay(host, id, *record);
}
static_assert(std::is_same_v<decltype(&GetInterface), GetInterfaceFunction>);
