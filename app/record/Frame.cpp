#include "app/record/Frame.h"

namespace qwdata {

void qwdata_frame::ReleaseRecords()
{
    m_root.hdr = nullptr;
    m_root.data = nullptr;
    m_root.ex = nullptr;
    m_header.reset();
    m_samples.reset();
    m_processed.reset();
    m_count = 0;
}

void qwdata_frame::AttachFrameHeader(QW_DATA_HDR header)
{
    m_count = header.elements();
    m_header = std::move(header);
    m_root.hdr = &*m_header;
}

void qwdata_frame::AttachSampleData(QW_DATA samples)
{
    m_count = samples.channels();
    m_samples = std::move(samples);
    m_root.data = &*m_samples;
}

void qwdata_frame::AttachProcessedData(QW_DATA_EX processed)
{
    m_count = processed.elements();
    m_processed = std::move(processed);
    m_root.ex = &*m_processed;
}

} // namespace qwdata
