/*
 * Opens a recording for a device and steps through its frames. CreateRecordSet builds a set and
 * opens it; Open checks the file against the device's information, then joins a file loader, a
 * record parser and a memory record that turns raw records into frames. The current index is
 * shared state: SetCurrentIndex and MoveNext only change it, and ReadCurrentFrame does the
 * reading. The set holds one frame at a time, so a frame is valid until the next read or Release.
 */
#include "app/record/RecordSet.h"

#include "app/record/FileLoad.h"
#include "app/record/MemRecord.h"
#include "app/record/RecordParser.h"
#include "app/sdk/IAllocator.h"
#include "base/RefCounter.h"
#include "base/TextConvert.h"
#include "base/records/QwInfoWrapper.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace record {

namespace {

// Frames are cut from the set's pool, so a pool holds the largest frame the set reads; like the
// application's allocator, a set of its own gets this much when it wishes for no particular size.
constexpr int kOwnPoolSize = 100 * 1024 * 1024;

// The pool buffer of a set whose opener gives no allocator. Zeroed pages are only committed when the pool
// writes to them.
class OwnAllocator final : public IAllocator {
public:
    void* GetBuffer(int* size) override
    {
        // One buffer at a time: a second request gets null and leaves its size untouched until
        // Reset has taken the first back.
        if (!size || m_buffer)
            return nullptr;
        if (*size <= 0)
            *size = kOwnPoolSize;
        m_buffer.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(*size), 1)));
        if (!m_buffer)
            *size = 0;
        return m_buffer.get();
    }
    void Reset(void* buffer) override
    {
        // A pointer that did not come from this allocator is ignored.
        if (buffer == m_buffer.get())
            m_buffer.reset();
    }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> m_buffer;
};

// Matches three spellings anywhere in the name; a missing name counts as not mini.
bool IsMiniName(const std::optional<std::string>& name)
{
    if (!name)
        return false;
    return name->find("mini") != std::string::npos || name->find("Mini") != std::string::npos ||
           name->find("MINI") != std::string::npos;
}

class QWRecordSet final : public IRecordSet, public Utility::RefCounter {
public:
    QWRecordSet(AdoptDeviceInfo adopt, IAllocator* allocator)
        : m_adopt(std::move(adopt)), m_allocator(allocator)
    {
        if (!m_allocator) {
            m_own = std::make_unique<OwnAllocator>();
            m_allocator = m_own.get();
        }
    }

    int Open(const wchar_t* path, IDevice* device, const QwInfo* info);

    uint32_t GetRecordCount() override { return m_loader ? m_loader->GetRecordCount() : 0; }
    uint32_t GetCurrentIndex() override { return m_index; }
    int SetCurrentIndex(uint32_t index) override
    {
        // An index past the end is refused and the old position stays.
        if (index >= GetRecordCount())
            return 0;
        m_index = index;
        return 1;
    }
    int MoveNext() override
    {
        const uint32_t count = GetRecordCount();
        if (count == 0)
            return 0; // nowhere to go
        // Wraps round: with 3 records, index 2 is followed by 0.
        m_index = (m_index + 1) % count;
        return 1;
    }
    QW_FRAME* ReadCurrentFrame() override;
    void Release() override;
    uint32_t GetVersion() override { return m_loader ? m_loader->GetVersion() : 0; }
    int ReadHeader() override;

private:
    // Private, so that a set ends through its reference count and not by a plain delete.
    ~QWRecordSet() override = default;
    void freeAll();

    // The parser and the memory record are given this member's address; being declared first, it
    // is destroyed last.
    CQwInfoWrapper m_info;
    std::unique_ptr<IFileLoad> m_loader;
    std::unique_ptr<IRecordParser> m_parser;
    std::unique_ptr<IQwMemRecord> m_memRecord;
    QW_FRAME* m_current = nullptr;
    AdoptDeviceInfo m_adopt;
    IAllocator* m_allocator = nullptr;
    // Declared after m_memRecord and so destroyed before it, which is why freeAll drops the memory
    // record, and its use of this buffer, earlier.
    std::unique_ptr<OwnAllocator> m_own;
    IDevice* m_device = nullptr;
    uint32_t m_index = 0;
};

// Stops at the first check that fails and returns its code. A loader that is already open by then
// stays in the set, and the Release in CreateRecordSet closes it.
int QWRecordSet::Open(const wchar_t* path, IDevice* device, const QwInfo* info)
{
    // A set without the device's information could read nothing for it.
    if (m_info.Assign(info) == 0)
        return kRecordSetNoDeviceInfo;
    if (!path)
        return kRecordSetCannotOpen;
    const std::wstring wide(path);
    const int type = wide.find(L".qwd") != std::wstring::npos ? 0 : 1;
    const std::string name = Utility::wstringToString(wide, Utility::lenientConversion);
    m_loader = CreateFileLoad(type);
    m_loader->SetFileName(name);
    if (name.empty() || !m_loader->Open()) {
        m_loader.reset();
        return kRecordSetCannotOpen;
    }
    const bool mini = IsMiniName(info->text(qwinfo::device_name));
    // An indexed file and a mini device must go together; the code returned tells which side is
    // the odd one.
    if ((m_loader->IsIndexedFile() != 0) != mini)
        return mini ? kRecordSetNotMiniFile : kRecordSetNotMiniDevice;
    // The device may have more channels than the file but not fewer: a 4-channel file opens on 8
    // channels, an 8-channel file is refused on 4.
    if (m_info.record()->channel() < m_loader->GetChannelCount())
        return kRecordSetTooManyChannels;
    m_memRecord = CreateMemRecord(&m_info, name, type);
    m_parser = CreateRecordInfoParser(type, &m_info);
    m_memRecord->SetRecordParser(m_parser.get());
    // Each open recording reads its frames from a pool of its own, of the size the allocator gives.
    m_memRecord->CreatePool(m_allocator);
    m_device = device;
    return kRecordSetOpened;
}

QW_FRAME* QWRecordSet::ReadCurrentFrame()
{
    if (!m_loader || !m_memRecord || !m_loader->IsOpen() || m_index >= m_loader->GetRecordCount())
        return nullptr;
    // The previous frame goes back before the new one is read, so it is gone even when this read
    // fails.
    if (m_current) {
        m_memRecord->FreeFrame(m_current);
        m_current = nullptr;
    }
    if (!m_loader->GetRecord(m_index, nullptr))
        return nullptr;
    QW_FRAME* frame = nullptr;
    if (!m_memRecord->ReadFrame(m_loader.get(), m_index, &frame) || !frame)
        return nullptr;
    // Numbered from 1 for the reader: index 0 becomes frame 1.
    frame->frame_number = m_index + 1;
    frame->record_count = m_loader->GetRecordCount();
    m_current = frame;
    return frame;
}

int QWRecordSet::ReadHeader()
{
    if (!m_loader || !m_memRecord || !m_loader->IsOpen())
        return 0;
    const QwInfo* info = nullptr;
    if (!m_memRecord->ReadHeader(m_loader.get(), &info))
        return 0;
    // The information is lent to the callback for this call only, as it is freed right after;
    // without a callback the result is 0.
    const int result = m_adopt && info ? m_adopt(info) : 0;
    m_memRecord->FreeHeader(info);
    return result;
}

void QWRecordSet::freeAll()
{
    // The frame must go back while the memory record that made it still exists.
    if (m_current && m_memRecord)
        m_memRecord->FreeFrame(m_current);
    m_current = nullptr;
    m_memRecord.reset();
    if (m_loader)
        m_loader->Close();
    m_loader.reset();
    m_parser.reset();
}

void QWRecordSet::Release()
{
    freeAll();
    Utility::RefCounter::Release();
}

} // namespace

int CreateRecordSet(IDevice* device, IRecordSet** out, const wchar_t* path, const QwInfo* info,
                    AdoptDeviceInfo adopt, IAllocator* allocator)
{
    // Cleared first, so the caller finds null after every failure.
    if (out)
        *out = nullptr;
    if (!device)
        return kRecordSetNoDevice;
    auto* set = new QWRecordSet(std::move(adopt), allocator);
    set->AddRef();
    const int result = set->Open(path, device, info);
    if (result != kRecordSetOpened) {
        set->Release();
        return result;
    }
    // The reference taken above passes to the caller, who ends it with Release. Without an out
    // pointer the set is closed again and only the result of opening is told.
    if (out)
        *out = set;
    else
        set->Release();
    return result;
}

} // namespace record
