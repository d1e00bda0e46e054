#pragma once

// The prompt records of the four grid-code tests reach their status panes through this publisher. Its
// observer list keeps each observer once, calls them in the order added (an observer added during a
// notification is called in that notification too) and lets an observer be removed during a notification.
// Observers are not owned; they copy the record and post to their own window, never keeping the pointer.
// User-interface thread only.

#include <cstddef>
#include <vector>

struct OverFrePromptInfo;
struct CurvePromptInfo;
struct AsymmetryPromptInfo;
struct PowerAccuracyPromptInfo;

// Each observer overrides only the operation of its own test.
class IUpdatePromptMsg {
public:
    virtual void UpdateOverFrequency(const OverFrePromptInfo*) {}
    virtual void UpdateCurve(const CurvePromptInfo*) {}
    virtual void UpdateAsymmetry(const AsymmetryPromptInfo*) {}
    virtual void UpdatePowerAccuracy(const PowerAccuracyPromptInfo*) {}

protected:
    ~IUpdatePromptMsg() = default;
};

class PromptInfoPublisher {
public:
    virtual ~PromptInfoPublisher() = default;

    // An observer already in the list is not added again.
    void AddObserver(IUpdatePromptMsg* observer);
    void RemoveObserver(IUpdatePromptMsg* observer);
    bool HasObserver(const IUpdatePromptMsg* observer) const;
    size_t ObserverCount() const;

    void NotifyOverFrequency(const OverFrePromptInfo* info);
    void NotifyCurve(const CurvePromptInfo* info);
    void NotifyAsymmetry(const AsymmetryPromptInfo* info);
    void NotifyPowerAccuracy(const PowerAccuracyPromptInfo* info);

private:
    template <typename F> void forEach(F&& call);

    // A removed observer leaves a null entry while a notification runs; the entries are compacted when the
    // outermost notification ends.
    std::vector<IUpdatePromptMsg*> m_observers;
    int m_notifying = 0;
};
