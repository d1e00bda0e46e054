#include "comm/gpib/GpibComm.h"

#include "comm/TransportParams.h"
#include "compat/gpib/Gpib488.h"

#include <algorithm>

namespace BASE_COMM {

namespace {

int result(const compat::gpib::CallResult& r)
{
    return r.failed() ? kCommDriverError : 0;
}

// The driver's count, never more than the buffer it was given.
int count(const compat::gpib::CallResult& r, int len)
{
    if (r.failed())
        return kCommDriverError;
    return static_cast<int>(std::clamp<long>(r.count, 0, len));
}

} // namespace

int GpibComm::Open(const Utility::SmartPtr<Utility::MemBuffer>& params)
{
    if (!params)
        return kCommBadArgument;
    GPIB_PARAM block;
    // A block shorter than its layout is refused like a missing one: its bytes cannot be trusted.
    if (!DecodeParam(params->GetBuffer(), params->GetSize(), block))
        return kCommBadArgument;
    if (m_device != -1) {
        int closed = Close();
        m_device = -1;
        if (closed == kCommDriverError)
            return kCommDriverError;
    }
    auto r = compat::gpib::OpenDevice(block.boardIndex, block.primaryAddress, block.secondaryAddress,
                                      block.timeoutCode, block.eot, block.eos);
    // A failed ibdev leaves what the driver answered (-1 from NI-488.2).
    m_device = r.value;
    return result(r);
}

int GpibComm::Read(void* buf, int len)
{
    if (!buf || len <= 0)
        return kCommBadArgument;
    return count(compat::gpib::ReadDevice(m_device, buf, len), len);
}

int GpibComm::Write(const void* buf, int len, int)
{
    // A negative length would let the driver read before or past the caller's buffer.
    if (!buf || len < 0)
        return kCommBadArgument;
    return count(compat::gpib::WriteDevice(m_device, buf, len), len);
}

int GpibComm::Control(int cmd, int* value)
{
    if (cmd != 0)
        return result(compat::gpib::LastStatus());
    if (!value)
        return kCommBadArgument;
    return result(compat::gpib::SetTimeout(m_device, *value));
}

int GpibComm::Close()
{
    if (m_device == -1)
        return result(compat::gpib::LastStatus());
    auto r = compat::gpib::SetOnline(m_device, 0);
    m_device = -1;
    return result(r);
}

void GpibComm::Release()
{
    if (m_device != -1)
        compat::gpib::ClearDevice(m_device);
    delete this;
}

} // namespace BASE_COMM
