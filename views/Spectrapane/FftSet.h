#pragma once

// The sender of the instrument's FFT point count: the view asks for a count on the user-interface thread and
// a worker thread of its own calls the controller's SetDisplayFftPoint, so that the window never waits for
// the instrument. Requests are sent one after another in the order asked; a request made while an earlier
// one is still waiting replaces it (only the last choice matters to the instrument). The worker touches no
// widget and ends, after the exchange in flight, when the sender is destroyed.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace device {
class IDevController;
}

namespace spectrapane {

class FFT_Set {
public:
    FFT_Set();
    ~FFT_Set();
    FFT_Set(const FFT_Set&) = delete;
    FFT_Set& operator=(const FFT_Set&) = delete;

    // Sends SetDisplayFftPoint(points) through controller on the worker; nothing without a controller.
    void Start(device::IDevController* controller, int points);
    // How many counts the worker has sent; for the tests.
    std::uint32_t Sent() const;

private:
    struct Request {
        device::IDevController* controller;
        int points;
    };
    void run(std::stop_token stop);

    mutable std::mutex m_lock;
    std::condition_variable_any m_wake;
    std::optional<Request> m_pending;
    std::uint32_t m_sent = 0;
    std::jthread m_worker;
};

} // namespace spectrapane
