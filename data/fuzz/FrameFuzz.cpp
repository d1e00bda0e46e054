// Walks arbitrary bytes as a QW750 frame and asks every accessor of every data class for the first
// indexes: the parse must end, and no accessor may read outside the buffer.

#include "data/CQwDataContainer.h"

#include <cstddef>
#include <cstdint>

using namespace data;

namespace {

// Volatile, so that the reads feeding it are carried out even though the sum is never used.
volatile uint64_t g_sink;

// Reads the first and last byte, so that a sanitizer sees a span reaching outside the buffer at
// either end. The empty test comes first because front() and back() need at least one byte.
void Touch(bytes::Bytes b)
{
    if (!b.empty())
        g_sink = g_sink + b.front() + b.back();
}

// toVector copies the elements out, which takes the reads through the whole array and not just its
// ends.
template <class T> void Touch(const records::Array<T>& a)
{
    if (!a.empty())
        g_sink = g_sink + a.size();
    (void)a.toVector();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CQwDataContainer container;
    // The result is ignored on purpose: a refused frame keeps the blocks filed before the fault,
    // and the accessors must cope with that state too.
    container.Parse(bytes::Bytes(data, size));
    // The default limits hold seven elements, so indexes 7 to 9 ask past the element table.
    for (uint32_t i = 0; i < 10; ++i) {
        if (auto* s = container.GetData<CQwDataStatus>()) {
            Touch(s->GetElementStatus(i));
            Touch(s->GetMotorStatus(i));
            g_sink = g_sink + s->IsVoltageOverRange(i) + s->IsCurrentOverRange(i);
        }
        if (auto* n = container.GetData<CQwNormalData>()) {
            Touch(n->GetElementWave(i));
            Touch(n->GetAuxWave(i));
            Touch(n->GetElementValues(i));
            Touch(n->GetMotorValues(i));
            Touch(n->GetElementValuesEx(i));
            Touch(n->GetGroupValues(i));
            Touch(n->GetGroupValuesEx(i));
            Touch(n->GetElementExtra(i));
            Touch(n->GetUserValues());
            Touch(n->GetUserFunctions());
        }
        if (auto* h = container.GetData<CQwHarmonicData>()) {
            Touch(h->GetElementHarmonics(i));
            g_sink = g_sink + h->GetOrderCount(i);
            // The largest 32-bit kind is there for the offset arithmetic: kind times array length
            // has to be computed in 64 bits to be refused properly.
            for (uint32_t kind : {0u, 5u, 18u, 0xFFFFFFFFu}) {
                Touch(h->GetOrderArray(i, kind));
                Touch(h->GetOrderArrayEx(i, kind));
            }
        }
        if (auto* f = container.GetData<CQwFFTData>()) {
            g_sink = g_sink + f->GetElementPointCount(i) + f->GetGroupPointCount(i);
            // Kind 4 lies beyond the four element spectra, 0 to 3, and takes the path for any
            // other kind.
            for (uint32_t kind = 0; kind < 5; ++kind) {
                Touch(f->GetElementSpectrum(i, kind));
                Touch(f->GetGroupSpectrum(i, kind));
            }
        }
        if (auto* e = container.GetData<CQwIECHarmonicData>()) {
            Touch(e->GetStatValues(i));
            Touch(e->GetInterStatValues(i));
            Touch(e->GetSubGroupValues(i));
            Touch(e->GetISubGroupValues(i));
            Touch(e->GetPhaseValues(i));
            g_sink = g_sink + e->GetPhaseCount(i);
        }
        if (auto* c = container.GetData<CQwCycleData>()) {
            Touch(c->GetCycleValues(i));
            Touch(c->GetCycleMotorValues(i));
            Touch(c->GetCycleValuesEx(i));
        }
        if (auto* fl = container.GetData<CQwFlickerData>()) {
            Touch(fl->GetFlickerValues(i));
            Touch(fl->GetIfsValues(i));
            Touch(fl->GetCpfValues(i));
            g_sink = g_sink + fl->GetIfsCount(i) + fl->GetCpfCount(i);
        }
    }
    container.Reset();
    return 0;
}
