#pragma once

// The terminal display contract: what a terminal display module (a plug-in library that draws one
// instrument-terminal screen: the cycle, FFT, histogram and vector displays) exports, the display object
// it hands out, and the blocks of its settings channel. The host's side (the host table the module calls
// back through, its requests and records) is app/sdk/DisplayHostTable.h.
//
// Lifecycle, as every host drives it:
//   load the library by absolute path -> look up GetInterface by name -> GetInterface(id, host, record)
//   -> Show(record) -> OnData ... / OnKey / OnChange / OnEvent / SetRecord -> Hide -> Release
//   -> the library is given back.
// The host keeps the host table it passed (and everything its entries point to) alive and unmoved until
// Release has returned.
//
// Threads: OnData and OnFrame are called on the device's acquisition thread, never twice at once; every other
// operation on the user-interface thread. A display copies what it needs in OnData and posts to its own
// window (or, the cycle display, sends and waits); it takes no host lock.
//
// Results: 1 done, 0 refused or nothing to do. Key handlers answer kKeyHandled, kKeyNotHandled or
// kKeyHandledClearedSoftKeys.
//
// Texts: the 8-bit texts of the modules are UTF-8 inside this process.

#include "app/sdk/DisplayHostTable.h"
#include "app/sdk/LiveFrame.h"

#include <cstdint>

class QwInfo;
class QW_DATA_HDR;
class QW_DATA;
class QW_DATA_EX;

// The display object of a module. Nine operations, in this slot order.
class IQwSubDisplay {
public:
    // Slot 0. Hosts end a display with Release, never with delete.
    virtual ~IQwSubDisplay() = default;
    // Slot 1: creates the display's window under the record's parent window when it does not exist yet,
    // places it at the record's rectangle (QwInfo words 0 to 3: x, y, width, height; word 4: the parent
    // window's number, see terminal/HostWindow.h) and shows it. 1 when shown, 0 when the window cannot
    // be made. The record is valid only during the call.
    virtual int Show(const QwInfo* record) = 0;
    // Slot 2: one update (header, sample and extended records of the device's frame), valid only during
    // the call; acquisition thread. The 32-bit word at byte 24 of the header is the frame kind.
    virtual int OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended) = 0;
    // Slot 3: hides the window; 1 hidden, 0 refused.
    virtual int Hide() = 0;
    // Slot 4: one terminal key; kKeyHandled, kKeyNotHandled (the host may act on it) or
    // kKeyHandledClearedSoftKeys.
    virtual int OnKey(int key) = 0;
    // Slot 5: one field of the record changed (a QwInfo field code); data points to the new value, valid
    // during the call. Code kChangeRectangle carries a DisplayRect.
    virtual void OnChange(int code, const void* data) = 0;
    // Slot 6: the settings and event channel of the host's own panes. source is 0 from every host and not
    // looked at. The FFT, vector and histogram displays read setting n with code n and write it with
    // terminal::kSettingWrite + n; data is the block of the setting (the structs in namespace terminal
    // below, or one int or float) and *size its length in bytes (sizeof the block). The cycle display
    // takes its own codes and ignores size, which may then be null.
    virtual int OnEvent(int source, int code, void* data, std::uint32_t* size) = 0;
    // Slot 7: a new device record (the display re-reads what it takes from it); valid during the call.
    virtual int SetRecord(const QwInfo* record) = 0;
    // Slot 8: destroys the window, the dialogs and the object, inside the module's library.
    virtual void Release() = 0;
    // Slot 9: one update as the device's shared frame, which never changes (app/sdk/LiveFrame.h);
    // acquisition thread. A display that keeps updates may keep the frame's reference instead of copying
    // its records. This default hands the frame's records to OnData; a null frame is no update.
    virtual int OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame)
    {
        return frame ? OnData(&frame->Header(), &frame->Samples(), &frame->Extended()) : 1;
    }
};

// The module's one export, found by name (kGetInterfaceExport). Without a host table or without a record
// it returns null. id names the kind of display the host expects (4 cycle, 11 FFT, 2 vector, 8 histogram);
// the modules do not look at it. Both pointers must stay valid as the lifecycle above says; the record
// only during the call (the display copies it).
extern "C" {
using GetInterfaceFunction = IQwSubDisplay* (*)(int id, const DisplayHostTable* host, const QwInfo* record);
}
inline constexpr const char* kGetInterfaceExport = "GetInterface";

// Interface ids the hosts pass to GetInterface.
inline constexpr int kCycleDisplayId = 4;
inline constexpr int kFftDisplayId = 11;
inline constexpr int kVectorDisplayId = 2;
inline constexpr int kHistogramDisplayId = 8;

// The host's source code of a cycle-display source index (0 "U1", 1 "I1", 2 "U2", ..., 11 "I6",
// 12 "Trig In"): 0xFFFF for the trigger input; otherwise bit 16 set for a current input and the element
// number, counted from 0, in the low word.
constexpr int EncodeSource(int index)
{
    return index == 12 ? 0xFFFF : ((index & 1) << 16) + index / 2;
}

namespace terminal {

// Key results.
inline constexpr int kKeyHandled = 1;
inline constexpr int kKeyNotHandled = 2;
inline constexpr int kKeyHandledClearedSoftKeys = 3;

// Terminal key codes that hosts send.
inline constexpr int kKeyBack = 0;
inline constexpr int kKeyEnter = 11;
inline constexpr int kKeyActivate = 240; // clear the soft keys and show the root menu
inline constexpr int kKeyLeave = 241;

// Frame kinds (the word at byte 24 of the header) that the displays take.
inline constexpr std::uint32_t kFrameFft10000 = 128;
inline constexpr std::uint32_t kFrameFft100000 = 129;
inline constexpr std::uint32_t kFrameCycle = 134;

// OnChange code of a new display rectangle; the data is a DisplayRect.
inline constexpr int kChangeRectangle = 0;

// A display rectangle {x, y, width, height} in the parent window's pixels.
struct DisplayRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
static_assert(sizeof(DisplayRect) == 16);

// OnEvent codes of the FFT, vector and histogram displays' settings channel: n reads setting n,
// kSettingWrite + n writes it. The apply commands make the display take the setting and redraw.
inline constexpr int kSettingWrite = 256;
inline constexpr int kFftApply = 281;      // SettingApply {n, trace}
inline constexpr int kApply = 256;         // SettingApply {n, trace or 0}: histogram and vector displays
inline constexpr int kIndexedRealRead = 7; // SettingIndexedReal
inline constexpr int kIndexedRealWrite = 263;
inline constexpr int kTextRead = 6;    // SettingTextQuery
inline constexpr int kTextWrite = 262; // SettingText

// The blocks of the settings channel. Both sides use these structs and pass sizeof of the block as the
// size; a display refuses a block whose size is not that of the struct it expects.
struct SettingPair { // in and out
    std::int32_t first = 0;
    std::int32_t second = 0;
};
static_assert(sizeof(SettingPair) == 8);

struct SettingIndexed { // index in, value in and out
    std::int32_t index = 0;
    std::int32_t value = 0;
};
static_assert(sizeof(SettingIndexed) == 8);

struct SettingIndexedReal { // index in, value in and out
    std::int32_t index = 0;
    std::int32_t padding = 0;
    double value = 0;
};
static_assert(sizeof(SettingIndexedReal) == 16);

// Text read: the display copies the text of entry `index` into buffer (UTF-8, NUL-terminated, cut only
// between characters so that it fits `length` bytes with its NUL) and sets length to the bytes written
// before the NUL.
struct SettingTextQuery {
    std::int32_t index = 0;
    char* buffer = nullptr;
    std::uint32_t length = 0;
};
static_assert(sizeof(SettingTextQuery) == 3 * sizeof(void*));

// Text write: the display copies the text (UTF-8, NUL-terminated) during the call.
struct SettingText {
    std::int32_t index = 0;
    const char* text = nullptr;
};
static_assert(sizeof(SettingText) == 2 * sizeof(void*));

struct SettingTriple { // first two in, third in and out
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t third = 0;
};
static_assert(sizeof(SettingTriple) == 12);

struct SettingApply {
    std::int32_t setting = 0;
    std::int32_t trace = 0;
};
static_assert(sizeof(SettingApply) == 8);

} // namespace terminal
