#pragma once

// The test status of a test view told to its status panes: a listener is held at most once and is called
// in the order it was added, synchronously on the notifying thread.

#include "views/kit/testview/TestRecords.h"

#include <vector>

class IUpdateTestStatus {
public:
    virtual void UpdateTestStatus(const TestStatusInfo* status) = 0;

protected:
    ~IUpdateTestStatus() = default;
};

class TestStatusChangedPublisher {
public:
    virtual ~TestStatusChangedPublisher() = default;

    // A listener already in the list is not added again. The listener must outlive its registration.
    void AddObserver(IUpdateTestStatus* listener);
    void RemoveObserver(IUpdateTestStatus* listener);
    void NotifyTestStatus(const TestStatusInfo* status);

private:
    std::vector<IUpdateTestStatus*> m_observers;
};
