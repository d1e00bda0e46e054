#pragma once

// The controller of the QW750-series analysers (Qw750Device): the generated wrapping operations, and the
// operations that keep the device's information cache (CQwInfo) in step with what the instrument took or
// reported, telling the cache's listeners the field id of every change. This family has no voltage or
// current measuring modes: those slots answer 15 and send nothing.

#include "app/device/controller/ControllerBase.h"
#include "app/scpi/QWSCPIComm.h"

#include <mutex>

class CQwInfo;

namespace device {

// The QW750-series device as its controller needs it.
class Qw750CacheOwner : public ControllerOwner {
public:
    // The information cache, or null before Create and after Close. Called on the thread of the operation.
    virtual CQwInfo* InfoCache() = 0;
    // The lock over the cache, held around every read and write of it and never across an exchange.
    virtual std::unique_lock<std::recursive_mutex> LockCache() = 0;

protected:
    ~Qw750CacheOwner() = default;
};

class QW750DevController final : public ControllerBase<SCPI_COMM::QWSCPIComm> {
public:
    explicit QW750DevController(Qw750CacheOwner& owner);

    // The operations written by hand here: the cache and local slots of the slot table. The setters of
    // every element: the cache follows the instrument for every element (and the all-element current
    // ranges leave every element on the input whose range they set).
#include "app/device/controller/ControllerSlots.own.inc"

private:
    // The exchange through the failure rule, then, on success and with a cache, step(cache). The
    // exchange's code.
    template <class Exchange, class Step> int Keep(Exchange&& exchange, Step&& step);
    // The interval steps shared by SetRate and GetRate: the interval stored and told, and the
    // measurement-mode code recomputed from it unless the measurement record keeps its code.
    static void StoreInterval(CQwInfo& cache, uint32_t milliseconds);

    Qw750CacheOwner& m_cache;
};

} // namespace device
