#pragma once
// Owns a wave row's labels: creates them from mouse gestures in the add mode the view chose, hands them
// the row's mouse events, cursor queries and drawing, removes closed ones and tells the view's listener.
#include "chart/ILabelManager.h"

#include <map>
#include <memory>

namespace chart {

class LabelBase;

// What the manager needs of its row; the wave row implements it.
class ILabelHost {
public:
    virtual void RedrawRow() = 0;
    virtual int GetDrawStyle() = 0;
    // A point of a visible channel near the pointer: channel id, colour and the point.
    virtual int HitTest(const MouseInfo& info, DotValues* hit, int strict) = 0;
    virtual void CollectChannelValues(double x, std::vector<ChannelValue>& out) = 0;
    virtual int GetChannelRange(int id, double* lo, double* hi) = 0;
    virtual int IsPointOnChannel(int id, double x, double y) = 0;
    virtual int IsChannelPresent(int id) = 0;
    virtual COLORREF GetChannelColor(int id) = 0;

protected:
    ~ILabelHost() = default;
};

class CLabelManager final : public ILabelManager, public ILabelMediator, public IControl {
public:
    explicit CLabelManager(ILabelHost& row);
    ~CLabelManager() override;
    CLabelManager(const CLabelManager&) = delete;
    CLabelManager& operator=(const CLabelManager&) = delete;

    // ILabelManager
    int AddLabel(int kind, const void* params, int tag) override;
    ILabel* GetLabel(int kind, int id) override;
    int RemoveLabel(int kind, int id) override;
    void RemoveAllLabels() override;
    void SetEventListener(ILabelEventListener* listener) override;
    void ClearEventListener() override;
    void SetAddMode(int kind) override { m_addMode = kind; }
    void SetLabelsClosable(int closable) override;
    void SetMultipleDots(int multiple) override { m_multipleDots = multiple; }
    void SetKindColor(int kind, COLORREF colour) override;
    int GetLabelTag(int kind, int id, int* tag) override;
    int SetLabelTag(int kind, int id, int tag) override;

    // ILabelMediator
    void GetChannelValuesAt(double x, std::vector<ChannelValue>& out) override;
    int GetChannelRange(int channel, double* lo, double* hi) override;
    int IsPointOnChannel(int channel, double x, double y) override;
    int IsChannelPresent(int channel) override;
    COLORREF GetChannelColor(int channel) override;

    // IControl
    void OnLButtonDown(const _InfoEx& info) override;
    void OnLButtonUp(const _InfoEx& info) override;
    void OnRButtonDown(const _InfoEx& info) override;
    void OnRButtonUp(const _InfoEx& info) override;
    int OnMouseMove(const _InfoEx& info) override;
    int OnLButtonDblClk(const _InfoEx& info) override;
    int GetCursorKind(const _InfoEx& info) override;
    int IsCaptured() override { return m_captured; }
    void Draw(const DrawInfo& info) override;
    void Invalidate() override { m_dirty = 1; }

    ILabelEventListener* listener() const { return m_listener; }

private:
    using LabelPtr = std::shared_ptr<LabelBase>;
    using IdMap = std::map<int, LabelPtr>;

    template <class F> void ForEachLabel(F f);
    template <class F> int AnyLabel(bool stopAtFirst, F f);
    void ClearKind(int kind);
    void PurgeClosedLabels();
    LabelPtr find(int kind, int id);

    ILabelHost& m_row;
    int m_addMode = 0;
    ILabelEventListener* m_listener = nullptr;
    std::map<int, IdMap> m_labels;
    std::map<int, COLORREF> m_colours;
    LabelPtr m_active;
    int m_activeKind = 0;
    int m_activeId = 0;
    int m_captured = 0;
    int m_closableDefault = 1;
    int m_multipleDots = 0;
    int m_rangeArmed = 0;
    LabelBase* m_rangeBeingCreated = nullptr;
    int m_dirty = 0;
};

} // namespace chart
