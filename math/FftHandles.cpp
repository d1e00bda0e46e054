#include "math/FftHandles.h"

#include <array>
#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <vector>

namespace math {

FftPlan::~FftPlan()
{
    if (plan)
        fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}

namespace {

// Handle id = table index + 1, so that 0 (a null handle) is never valid. The lookup side is lock-free: a
// fixed array of chunk pointers, each chunk a fixed array of plan pointers, published with release stores
// under the planner lock and read with acquire loads. Freed ids are reused.
class PlanRegistry {
public:
    static constexpr std::uint32_t kChunkSize = 1024;
    static constexpr std::uint32_t kChunkCount = 2048; // room for about two million live handles

    FftPlan* find(MathFftHandle handle) const
    {
        if (handle <= 0)
            return nullptr;
        const auto index = static_cast<std::uint32_t>(handle) - 1u;
        const std::uint32_t chunk = index / kChunkSize;
        if (chunk >= kChunkCount)
            return nullptr;
        const Chunk* c = m_chunks[chunk].load(std::memory_order_acquire);
        return c ? c->slots[index % kChunkSize].load(std::memory_order_acquire) : nullptr;
    }

    MathFftHandle create(std::uint32_t n)
    {
        if (n == 0 || n > static_cast<std::uint32_t>(INT_MAX))
            return kMathFftInvalidHandle;
        std::scoped_lock guard(m_planner);
        auto plan = makePlan(n);
        if (!plan)
            return kMathFftInvalidHandle;
        std::uint32_t index;
        if (!m_freeIndices.empty()) {
            index = m_freeIndices.back();
            m_freeIndices.pop_back();
        } else {
            if (m_plans.size() >= std::size_t{kChunkSize} * kChunkCount)
                return kMathFftInvalidHandle; // plan is destroyed under the lock on the way out
            index = static_cast<std::uint32_t>(m_plans.size());
            m_plans.emplace_back();
        }
        const std::uint32_t chunk = index / kChunkSize;
        if (!m_ownedChunks[chunk]) {
            m_ownedChunks[chunk] = std::make_unique<Chunk>();
            m_chunks[chunk].store(m_ownedChunks[chunk].get(), std::memory_order_release);
        }
        m_ownedChunks[chunk]->slots[index % kChunkSize].store(plan.get(), std::memory_order_release);
        m_plans[index] = std::move(plan);
        ++m_live;
        return static_cast<MathFftHandle>(index + 1u);
    }

    void destroy(MathFftHandle handle)
    {
        std::scoped_lock guard(m_planner);
        if (!find(handle))
            return;
        const auto index = static_cast<std::uint32_t>(handle) - 1u;
        m_ownedChunks[index / kChunkSize]->slots[index % kChunkSize].store(nullptr,
                                                                           std::memory_order_release);
        m_plans[index].reset();
        m_freeIndices.push_back(index);
        --m_live;
    }

    void cleanup()
    {
        std::scoped_lock guard(m_planner);
        if (m_live == 0)
            fftw_cleanup();
    }

    ~PlanRegistry()
    {
        // At unload: plans still alive are released here, while the FFT library is still loaded.
        std::scoped_lock guard(m_planner);
        m_plans.clear();
    }

private:
    struct Chunk {
        std::array<std::atomic<FftPlan*>, kChunkSize> slots{};
    };

    // Called with the planner lock held.
    static std::unique_ptr<FftPlan> makePlan(std::uint32_t n)
    {
        auto p = std::make_unique<FftPlan>();
        p->n = n;
        p->in = static_cast<double*>(fftw_malloc(sizeof(double) * std::size_t{n}));
        p->out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (std::size_t{n} / 2 + 1)));
        if (!p->in || !p->out)
            return nullptr;
        p->plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), p->in, p->out, FFTW_ESTIMATE);
        if (!p->plan)
            return nullptr;
        return p;
    }

    std::array<std::atomic<Chunk*>, kChunkCount> m_chunks{};
    std::array<std::unique_ptr<Chunk>, kChunkCount> m_ownedChunks;
    std::vector<std::unique_ptr<FftPlan>> m_plans; // by index; null where free
    std::vector<std::uint32_t> m_freeIndices;
    std::uint32_t m_live = 0;
    // The FFT library's planner may not be entered from two threads at once: every plan creation and
    // destruction and the clean-up happen under this lock. Execution never takes it.
    std::mutex m_planner;
};

PlanRegistry& registry()
{
    static PlanRegistry instance;
    return instance;
}

} // namespace

MathFftHandle CreateFftPlan(std::uint32_t n)
{
    return registry().create(n);
}

void DestroyFftPlan(MathFftHandle handle)
{
    registry().destroy(handle);
}

void CleanupFftPlanner()
{
    registry().cleanup();
}

FftPlan* FindFftPlan(MathFftHandle handle)
{
    return registry().find(handle);
}

} // namespace math
