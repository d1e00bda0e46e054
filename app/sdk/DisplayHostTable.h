#pragma once

// The host side of the terminal displays: the table of fifteen pointer-sized entries through which a
// terminal display module (a plug-in library that draws one instrument-terminal screen) calls back into
// its host, the records its requests carry and the request codes.
//
// Who does what:
// - The analyser device fills one table and keeps it, unmoved, for as long as the device lives; it hands
//   its address to each attached view's IQwDisplay::Attach (as the hostTable argument).
// - A hosting view either passes that address on to the module (the cycle view) or passes the address of
//   a copy that it keeps for as long as the module's display exists (the FFT, vector and histogram views).
// - A module copies the first nine entries (DisplayHostEntries) into its own objects at creation and
//   reaches entries 9 to 14 only through the table itself, so the table it was given must outlive the
//   display it created.
// - An entry that is null is absent: a caller skips it (CallRequest below does).
//
// Plain C++ with no Qt and nothing of the shell, so the device library below the shell fills it; the
// module side of the contract (the export, the display interface, the log) is in terminal/TerminalDisplay.h.
//
// Threads: every entry is called synchronously on the calling thread. The soft-key entries (0, 1) and the
// requests that draw or name things (menu title 3, texts 19) come from the user-interface thread. A
// display's log lines (12, 13) and the cycle display's measurement requests (31 among them) are also sent
// from inside OnData, on the acquisition thread: a host answers those without touching its windows (it
// posts to them), and its request function is callable from any thread.
//
// Texts: every 8-bit text that crosses this table (soft-key labels, titles, log lines, text names and the
// texts request 19 returns) is UTF-8 inside this process; where the instrument's own texts were in the
// Chinese code page, the host converts at the edge (files, instruments), never here.

#include "compat/wintypes.h"

#include <cstddef>
#include <cstdint>

// The host's settings store (interface of the shell's services). The table only carries pointers to
// stores; the modules that call them include app/shell/services/DisplayConfiger.h.
class DisplayConfiger;

// Entry 0: the label of soft key `index` (0 to 8, the terminal's soft-key column); index -1 clears every
// label (text null or empty, flags 0). flags: 0 or 1 how the key is drawn, 2 a key that opens a sub-menu.
// The text is valid only during the call.
using DisplaySetSoftKeyFunction = void (*)(std::int32_t index, const char* text, std::int32_t flags);
// Entry 1: fills *out with the screen rectangle of soft key `index`; a host without soft keys leaves it
// untouched.
using DisplayGetSoftKeyRectFunction = void (*)(std::int32_t index, RECT* out);
// Entry 2: every other request of a display (codes in namespace displayrequest). `arg` is a pointer to the
// code's record, or for the codes marked "by value" the integer itself (DisplayRequestValue). A host
// answers 0 for a code it does not serve; displays rely on no result but that of code 19.
using DisplayRequestFunction = std::int32_t (*)(std::int32_t code, void* arg);
// Entries 3, 4, 7, 12, 13 and 14: host functions that no display of this suite calls; a host leaves them
// null or fills them with functions that do nothing. Never called through this type.
using DisplayUnusedFunction = void (*)();

// The first nine entries, the part a display copies into its menus, text resources, dialogs and log.
struct DisplayHostEntries {
    DisplaySetSoftKeyFunction SetSoftKey = nullptr;         // 0
    DisplayGetSoftKeyRectFunction GetSoftKeyRect = nullptr; // 1
    DisplayRequestFunction Request = nullptr;               // 2
    DisplayUnusedFunction entry3 = nullptr;                 // 3
    DisplayUnusedFunction entry4 = nullptr;                 // 4
    const void* reserved5 = nullptr;                        // 5: no display may use it
    const void* reserved6 = nullptr;                        // 6: no display may use it
    DisplayUnusedFunction entry7 = nullptr;                 // 7
    const void* reserved8 = nullptr;                        // 8: no display may use it
};

// The whole table, fifteen pointer-sized entries in this order.
struct DisplayHostTable {
    DisplaySetSoftKeyFunction SetSoftKey = nullptr;         // 0
    DisplayGetSoftKeyRectFunction GetSoftKeyRect = nullptr; // 1
    DisplayRequestFunction Request = nullptr;               // 2
    DisplayUnusedFunction entry3 = nullptr;                 // 3
    DisplayUnusedFunction entry4 = nullptr;                 // 4
    const void* reserved5 = nullptr;                        // 5
    const void* reserved6 = nullptr;                        // 6
    DisplayUnusedFunction entry7 = nullptr;                 // 7
    const void* reserved8 = nullptr;                        // 8
    // 9: the current display settings (read-write; Config/Current/display.xml under the device's folder).
    DisplayConfiger* currentSettings = nullptr;
    // 10: the default display settings (read-only; Config/Default/display.xml).
    DisplayConfiger* defaultSettings = nullptr;
    // 11: the skin settings (read-write; Config/Default/display_skin.xml, created empty when missing).
    DisplayConfiger* skinSettings = nullptr;
    DisplayUnusedFunction entry12 = nullptr; // 12
    DisplayUnusedFunction entry13 = nullptr; // 13
    DisplayUnusedFunction entry14 = nullptr; // 14
};

inline constexpr std::size_t kDisplayHostEntryCount = 15;
inline constexpr std::size_t kDisplayHostCopiedEntries = 9;
static_assert(sizeof(DisplayHostTable) == kDisplayHostEntryCount * sizeof(void*));
static_assert(sizeof(DisplayHostEntries) == kDisplayHostCopiedEntries * sizeof(void*));
static_assert(offsetof(DisplayHostTable, Request) == 2 * sizeof(void*));
static_assert(offsetof(DisplayHostTable, currentSettings) == 9 * sizeof(void*));
static_assert(offsetof(DisplayHostTable, defaultSettings) == 10 * sizeof(void*));

// The first nine entries of a table (what a display keeps of it); all null for a null table.
inline DisplayHostEntries FirstNineEntries(const DisplayHostTable* table)
{
    if (!table)
        return {};
    return {table->SetSoftKey, table->GetSoftKeyRect, table->Request, table->entry3,   table->entry4,
            table->reserved5,  table->reserved6,      table->entry7,  table->reserved8};
}

// Request codes (entry 2). Unless marked otherwise, arg points to the record named.
namespace displayrequest {
inline constexpr std::int32_t kMode = 2;             // DisplayModeRecord, each time a display is shown
inline constexpr std::int32_t kMenuTitle = 3;        // const char*: the soft-key menu's title
inline constexpr std::int32_t kLog = 12;             // const char*: one log line
inline constexpr std::int32_t kLogVerbose = 13;      // const char*: one verbose log line
inline constexpr std::int32_t kNotice = 16;          // by value: a notice number (601, 605)
inline constexpr std::int32_t kText = 19;            // DisplayTextRequest: a text by name
inline constexpr std::int32_t kTriggerSlope = 21;    // by value: 0 rising, 1 falling, 2 both
inline constexpr std::int32_t kTriggerSource = 22;   // by value: an EncodeSource code
inline constexpr std::int32_t kSoftKeysCleared = 23; // by value 0: the histogram display's key 240
inline constexpr std::int32_t kTriggerLevel = 26;    // const float*: between -1 and 1, valid during the call
inline constexpr std::int32_t kCycleCount = 29;      // by value
inline constexpr std::int32_t kCycleTimeout = 30;    // by value: seconds (a stored 0 is sent as 86400)
inline constexpr std::int32_t kCycleState = 31;      // by value 0
inline constexpr std::int32_t kCycleStart = 32;      // by value 0
inline constexpr std::int32_t kSyncSource = 33;      // by value: an EncodeSource code
inline constexpr std::int32_t kSyncSlope = 34;       // by value
} // namespace displayrequest

// Request 19. The display sets name and a null text; the host points text at the named text (UTF-8,
// NUL-terminated, valid until the host's language changes) or leaves it null when it has none, and answers
// non-zero when it served the request. The display copies the text at once, at most kDisplayTextBytes
// bytes (kSoftKeyLabelBytes for a soft-key label), cut only between characters.
struct DisplayTextRequest {
    const char* name = nullptr;
    const char* text = nullptr;
};
static_assert(sizeof(DisplayTextRequest) == 2 * sizeof(void*));
inline constexpr std::size_t kDisplayTextBytes = 1024;
inline constexpr std::size_t kSoftKeyLabelBytes = 100;

// Request 2: the display's mode, {kind, the kind's data or null}; valid during the call.
struct DisplayModeRecord {
    std::int32_t kind = 0;
    const void* data = nullptr;
};

// The argument of a request that carries an integer by value.
inline void* DisplayRequestValue(std::intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

// Calls entry 2 when it is present; 0 (nothing called) when it is absent.
inline std::int32_t CallRequest(DisplayRequestFunction request, std::int32_t code, void* arg)
{
    return request ? request(code, arg) : 0;
}
