#pragma once

#include "base/RefCounter.h"
#include "base/SmartPtr.h"
#include "base/records/QwData.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"

#include <memory>
#include <utility>

// One update of an analyser as every display of the device receives it: built once on the acquisition
// thread and never changed afterwards, so any thread may read it without a lock. Shared by reference: a
// view that keeps the latest update holds a Utility::SmartPtr to it (one reference), never a copy of the
// three records.
class QwLiveFrame final : public Utility::RefCounter {
public:
    static Utility::SmartPtr<QwLiveFrame> Make(QW_DATA_HDR header, QW_DATA samples, QW_DATA_EX extended)
    {
        return Make(std::make_shared<const QW_DATA_HDR>(std::move(header)),
                    std::make_shared<const QW_DATA>(std::move(samples)),
                    std::make_shared<const QW_DATA_EX>(std::move(extended)));
    }
    // A frame of records that nobody changes any more (the device's decoded blocks share theirs, and
    // decode the next update into other records while this one is held): no copy of the records.
    static Utility::SmartPtr<QwLiveFrame> Make(std::shared_ptr<const QW_DATA_HDR> header,
                                               std::shared_ptr<const QW_DATA> samples,
                                               std::shared_ptr<const QW_DATA_EX> extended)
    {
        return Utility::SmartPtr<QwLiveFrame>(
            new QwLiveFrame(std::move(header), std::move(samples), std::move(extended)));
    }

    const QW_DATA_HDR& Header() const { return *m_header; }
    const QW_DATA& Samples() const { return *m_samples; }
    const QW_DATA_EX& Extended() const { return *m_extended; }

private:
    QwLiveFrame(std::shared_ptr<const QW_DATA_HDR> header, std::shared_ptr<const QW_DATA> samples,
                std::shared_ptr<const QW_DATA_EX> extended)
        : m_header(std::move(header)), m_samples(std::move(samples)), m_extended(std::move(extended))
    {
    }
    ~QwLiveFrame() override = default;

    const std::shared_ptr<const QW_DATA_HDR> m_header;
    const std::shared_ptr<const QW_DATA> m_samples;
    const std::shared_ptr<const QW_DATA_EX> m_extended;
};
