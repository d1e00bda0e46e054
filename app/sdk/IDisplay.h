#pragma once

#include "app/sdk/IBase.h"
#include "app/sdk/LiveFrame.h"
#include "base/SmartPtr.h"

class QwInfo;
class IQwInfo;
namespace qw40 {
struct MeasureData;
struct ADData;
} // namespace qw40

// The live-data display of an analyser or data-recorder view (IID_DISPLAY). Called by the device:
// Attach, Show and Hide where the device calls them (the user-interface thread when the view is added,
// the device's threads on disconnection), OnData on the acquisition thread outside the device's
// display-list lock. A display copies what it needs, keeps at most one update in flight and posts to its
// own window; it never blocks the acquisition thread.
class IQwDisplay : public IBase {
public:
    // Slot 1: hostTable is the device's host callback table (its request 19 looks up language texts),
    // info the device information. Non-zero accepts; on 0 the device forgets the display.
    virtual int Attach(const void* hostTable, QwInfo* info) = 0;
    // Slot 2: right after an accepted Attach, with the same information.
    virtual void Show(QwInfo* info) = 0;
    // Slot 3: one update: header, sample and extended records and their lengths in bytes. The records are
    // valid only during the call.
    virtual void OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended,
                        int headerLength, int sampleLength, int extendedLength) = 0;
    // Slot 4: the device closes its display list; it drops the display afterwards.
    virtual void Hide() = 0;
    // Slot 5: key input of a terminal-style display; not called by the host.
    virtual int OnKey(int key) = 0;
    // Slot 6: a change notice (code 0 with a rectangle moves the display window); not called by the host.
    virtual void OnChange(int code, void* data) = 0;
    // Slot 7: how the device delivers every update (acquisition thread, outside the display-list lock).
    // A display that keeps updates overrides it and keeps the frame's reference; this default hands the
    // frame's records to OnData, valid during that call.
    virtual void OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame)
    {
        OnData(&frame->Header(), &frame->Samples(), &frame->Extended(),
               static_cast<int>(frame->Header().size()), static_cast<int>(frame->Samples().size()),
               static_cast<int>(frame->Extended().size()));
    }

protected:
    ~IQwDisplay() = default;
};

// The live-data display of a QW750-series view (IID_DISPLAY): the same slots, other data.
class IQw750Display : public IBase {
public:
    // Slot 1: hostTable is null for this family; cache is the device's information cache.
    virtual int Attach(const void* hostTable, IQwInfo* cache) = 0;
    virtual void Show(IQwInfo* cache) = 0;
    // Slot 3: the raw update block, valid only during the call.
    virtual void OnData(const void* bytes, int length) = 0;
    virtual void Hide() = 0;
    virtual int OnKey(int key) = 0;
    virtual void OnChange(int code, void* data) = 0;

protected:
    ~IQw750Display() = default;
};

// A power-meter view (IID_PM_VIEW). Both operations run on the acquisition thread, numeric record first,
// outside the device's view-list lock; the view may keep its own reference.
class IPMView : public IBase {
public:
    virtual void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& data) = 0;
    virtual void OnADData(const Utility::SmartPtr<qw40::ADData>& data) = 0;

protected:
    ~IPMView() = default;
};
