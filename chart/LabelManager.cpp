/*
 * Keeps the labels in one id map per kind and turns the row's mouse events into label creation,
 * dragging and removal. A left press goes to all labels, then one captured label becomes active
 * and receives the moves and the release; with no active label, a release, a double click or a
 * right drag may add a label, depending on the add mode. AddLabel does the creation for every
 * gesture, and the gesture code then informs the listener. Draw purges closed labels when the
 * manager was invalidated, and labels query the row through the forwarding methods here.
 */
#include "chart/LabelManager.h"

#include "chart/LabelKinds.h"

#include <cstring>
#include <vector>

namespace chart {

CLabelManager::CLabelManager(ILabelHost& row) : m_row(row)
{
    for (int kind = LABEL_DOT; kind <= LABEL_TWO_POINT; ++kind) {
        // operator[] inserts an empty map, so each kind has an entry before any label exists.
        m_labels[kind];
        m_colours[kind] = 0xFFFFFF;
    }
}

CLabelManager::~CLabelManager() = default;

// Both walks go over copies of the id maps that hold their own references, so a callback may add or
// remove labels; a label removed during a walk is still visited by it.
template <class F> void CLabelManager::ForEachLabel(F f)
{
    // Map order makes a walk go by kind and then by ascending id, which is creation order within a
    // kind. Drawing and event delivery both depend on it.
    std::vector<std::pair<int, IdMap>> copies(m_labels.begin(), m_labels.end());
    for (auto& [kind, ids] : copies)
        for (auto& [id, label] : ids)
            f(kind, id, label);
}

template <class F> int CLabelManager::AnyLabel(bool stopAtFirst, F f)
{
    int result = 0;
    std::vector<std::pair<int, IdMap>> copies(m_labels.begin(), m_labels.end());
    for (auto& [kind, ids] : copies)
        for (auto& [id, label] : ids) {
            const int r = f(kind, id, label);
            result |= r;
            // Any nonzero answer comes back as plain 1, so a caller that needs the value itself
            // must capture it in f, as GetCursorKind does.
            if (stopAtFirst && r)
                return 1;
        }
    return result;
}

CLabelManager::LabelPtr CLabelManager::find(int kind, int id)
{
    // Uses find rather than operator[], so asking for an unknown kind does not create an entry.
    auto k = m_labels.find(kind);
    if (k == m_labels.end())
        return nullptr;
    auto it = k->second.find(id);
    return it == k->second.end() ? nullptr : it->second;
}

// Returns the new id, or -1 on failure. params must point to the type its kind reads: DotValues,
// RangeValues, one double for threshold and channel, or TwoPointValues. The listener's
// OnLabelAdded is left to the caller.
int CLabelManager::AddLabel(int kind, const void* params, int tag)
{
    if (kind < LABEL_DOT || kind > LABEL_TWO_POINT || !params)
        return -1;
    IdMap& ids = m_labels[kind];
    // Without multiple dots a new dot replaces the old ones. ClearKind empties the same map that
    // ids refers to, so the replacement gets id 0.
    if (kind == LABEL_DOT && !ids.empty() && !m_multipleDots)
        ClearKind(LABEL_DOT);
    // At most one range exists at a time, whatever the dot setting.
    if (kind == LABEL_RANGE)
        ClearKind(LABEL_RANGE);
    // Only the kind's own part of the parameter block is read: callers pass just that part.
    LabelPtr label;
    try {
        switch (kind) {
        case LABEL_DOT: {
            DotValues v;
            // Copying the bytes means params needs no particular alignment and is not kept after
            // the call.
            std::memcpy(&v, params, sizeof v);
            label = std::make_shared<DotLabel>(v);
            break;
        }
        case LABEL_RANGE: {
            RangeValues v;
            std::memcpy(&v, params, sizeof v);
            label = std::make_shared<StatisticLabel>(v.first, v.second);
            break;
        }
        case LABEL_THRESHOLD: {
            double y = 0;
            std::memcpy(&y, params, sizeof y);
            label = std::make_shared<ThresholdLabel>(y);
            break;
        }
        case LABEL_CHANNEL: {
            double x = 0;
            std::memcpy(&x, params, sizeof x);
            label = std::make_shared<ChannelLabel>(x);
            break;
        }
        // The range check above leaves only LABEL_TWO_POINT for this branch.
        default: {
            TwoPointValues v;
            std::memcpy(&v, params, sizeof v);
            label = std::make_shared<DotStatLabel>(v);
            break;
        }
        }
    } catch (...) {
        return -1;
    }
    // Must come before SetValueSetter, which rebuilds the text immediately and may need channel
    // data from the mediator.
    label->SetMediator(this);
    // One above the highest id, so gaps are not filled: ids 0 and 2 give 3. If the highest label
    // is removed its number is used again: 0, 1, 2 without 2 gives 2.
    const int id = ids.empty() ? 0 : ids.rbegin()->first + 1;
    label->SetId(id);
    label->SetTag(tag);
    label->SetValueSetter(m_listener);
    label->SetClosable(m_closableDefault);
    label->SetColor(m_colours[kind]);
    try {
        ids[id] = label;
    } catch (...) {
        return -1;
    }
    m_row.RedrawRow();
    return id;
}

ILabel* CLabelManager::GetLabel(int kind, int id)
{
    // The caller gets a plain pointer that owns nothing; it is valid only while the label is held
    // elsewhere, normally by the map.
    return find(kind, id).get();
}

// Does not tell the listener; callers that want OnLabelRemoving sent do it first. The row is
// redrawn only if something was removed.
int CLabelManager::RemoveLabel(int kind, int id)
{
    auto k = m_labels.find(kind);
    if (k == m_labels.end() || !k->second.erase(id))
        return 0;
    m_row.RedrawRow();
    return 1;
}

void CLabelManager::RemoveAllLabels()
{
    for (auto& [kind, ids] : m_labels)
        ids.clear();
    m_row.RedrawRow();
}

void CLabelManager::SetEventListener(ILabelEventListener* listener)
{
    // Null is ignored rather than treated as a reset; detaching goes through ClearEventListener.
    if (!listener)
        return;
    m_listener = listener;
    ForEachLabel([&](int, int, const LabelPtr& l) { l->SetValueSetter(listener); });
}

void CLabelManager::ClearEventListener()
{
    m_listener = nullptr;
    ForEachLabel([&](int, int, const LabelPtr& l) { l->ClearValueSetter(); });
}

void CLabelManager::SetLabelsClosable(int closable)
{
    // Remembered as well as applied, so labels added later get the same setting.
    m_closableDefault = closable;
    ForEachLabel([&](int, int, const LabelPtr& l) { l->SetClosable(closable); });
}

void CLabelManager::SetKindColor(int kind, COLORREF colour)
{
    m_colours[kind] = colour;
    // The check stops operator[] from creating a label map for an unknown kind.
    if (kind >= LABEL_DOT && kind <= LABEL_TWO_POINT)
        for (auto& [id, label] : m_labels[kind])
            label->SetColor(colour);
    m_row.RedrawRow();
}

int CLabelManager::GetLabelTag(int kind, int id, int* tag)
{
    LabelPtr l = find(kind, id);
    if (!l)
        return 0;
    if (tag)
        *tag = l->GetTag();
    return 1;
}

int CLabelManager::SetLabelTag(int kind, int id, int tag)
{
    LabelPtr l = find(kind, id);
    if (!l)
        return 0;
    l->SetTag(tag);
    return 1;
}

void CLabelManager::GetChannelValuesAt(double x, std::vector<ChannelValue>& out)
{
    m_row.CollectChannelValues(x, out);
}

int CLabelManager::GetChannelRange(int channel, double* lo, double* hi)
{
    return m_row.GetChannelRange(channel, lo, hi);
}

int CLabelManager::IsPointOnChannel(int channel, double x, double y)
{
    return m_row.IsPointOnChannel(channel, x, y);
}

int CLabelManager::IsChannelPresent(int channel)
{
    return m_row.IsChannelPresent(channel);
}

COLORREF CLabelManager::GetChannelColor(int channel)
{
    return m_row.GetChannelColor(channel);
}

void CLabelManager::ClearKind(int kind)
{
    // The copy lets the listener change the map during the callbacks. Its answer is ignored here,
    // so it cannot veto, and a label of this kind that it adds meanwhile is cleared too.
    IdMap ids = m_labels[kind];
    if (m_listener)
        for (auto& [id, label] : ids)
            m_listener->OnLabelRemoving(kind, id);
    m_labels[kind].clear();
}

void CLabelManager::PurgeClosedLabels()
{
    ForEachLabel([&](int kind, int id, const LabelPtr& l) {
        if (!l->IsClosed())
            return;
        if (m_listener)
            m_listener->OnLabelRemoving(kind, id);
        auto& ids = m_labels[kind];
        auto it = ids.find(id);
        // The callback may have removed the label and added another under the same id. Comparing
        // pointers ensures that only the closed label is erased, not its successor.
        if (it != ids.end() && it->second == l)
            ids.erase(it);
    });
}

void CLabelManager::Draw(const DrawInfo& info)
{
    if (m_dirty) {
        // Invalidate runs before the purge, so a label that becomes closed by it is removed before
        // the drawing below.
        ForEachLabel([](int, int, const LabelPtr& l) { l->Invalidate(); });
        PurgeClosedLabels();
        m_dirty = 0;
    }
    ForEachLabel([&](int, int, const LabelPtr& l) { l->Draw(info); });
}

void CLabelManager::OnLButtonDown(const _InfoEx& info)
{
    struct Candidate {
        int kind, id;
        LabelPtr label;
    };
    std::vector<Candidate> candidates;
    ForEachLabel([&](int, int, const LabelPtr& l) { l->OnLButtonDown(info); });
    // Captures are collected in a second walk, after every label has seen the press, so the choice
    // is made among all that claimed it.
    ForEachLabel([&](int kind, int id, const LabelPtr& l) {
        if (l->IsCaptured())
            candidates.push_back({kind, id, l});
    });
    const POINT pt = info.mouse ? info.mouse->point : POINT{};
    const Candidate* chosen = nullptr;
    // A hit on a close box wins over everything else. Otherwise the last candidate is taken, which
    // is the one drawn latest: if dots 0 and 1 both claim the press, dot 1 becomes active.
    for (const Candidate& c : candidates)
        if (c.label->HitCloseBox(pt)) {
            chosen = &c;
            break;
        }
    if (!chosen && !candidates.empty())
        chosen = &candidates.back();
    if (chosen) {
        m_active = chosen->label;
        m_activeKind = chosen->kind;
        m_activeId = chosen->id;
        m_captured = 1;
    } else {
        m_active.reset();
        m_activeKind = m_activeId = 0;
    }
}

void CLabelManager::OnLButtonUp(const _InfoEx& info)
{
    const POINT pt = info.mouse ? info.mouse->point : POINT{};
    if (m_active) {
        // This reference keeps the label alive through the listener call and RemoveLabel, whatever
        // happens to m_active.
        LabelPtr active = m_active;
        if (active->HitCloseBox(pt)) {
            // Having no listener counts as consent; a zero answer keeps the label in the map.
            const bool allowed = !m_listener || m_listener->OnLabelRemoving(m_activeKind, m_activeId);
            if (allowed && RemoveLabel(m_activeKind, m_activeId))
                active->OnLButtonUp(info);
        } else {
            active->OnLButtonUp(info);
        }
        m_active.reset();
        m_captured = 0;
        // A release that ends a label's gesture never goes on to add a new label.
        return;
    }
    // Only a release on the exact pixel of the press counts as a click: pressed at (40, 20) and
    // released at (41, 20) adds nothing.
    if ((m_addMode == LABEL_DOT || m_addMode == LABEL_TWO_POINT) && info.mouse && pt == info.pressPoint) {
        DotValues hit;
        if (m_row.HitTest(*info.mouse, &hit, m_row.GetDrawStyle() == 1 ? 1 : 0)) {
            if (m_addMode == LABEL_DOT) {
                const int id = AddLabel(LABEL_DOT, &hit, 0);
                // Sent after the label is in the map, so the listener can already fetch it by id.
                if (id >= 0 && m_listener)
                    m_listener->OnLabelAdded(LABEL_DOT, id);
            } else if (m_labels[LABEL_TWO_POINT].empty()) {
                TwoPointValues v;
                v.first = hit;
                // The first click supplies one point only; the second arrives through AddPoint on
                // a later click.
                v.secondValid = 0;
                const int id = AddLabel(LABEL_TWO_POINT, &v, 0);
                if (id >= 0 && m_listener)
                    m_listener->OnLabelAdded(LABEL_TWO_POINT, id);
            } else {
                LabelPtr first = m_labels[LABEL_TWO_POINT].begin()->second;
                // The cast holds because AddLabel puts only DotStatLabel objects in this map.
                // AddPoint bypasses AddLabel, so the redraw has to be requested here.
                static_cast<DotStatLabel&>(*first).AddPoint(hit.channel, hit.colour, hit.x, hit.y);
                m_row.RedrawRow();
            }
        }
    }
    m_captured = 0;
}

void CLabelManager::OnRButtonDown(const _InfoEx&)
{
    // Only arms the gesture. The range is created on the first move, so a right click without
    // movement adds none.
    if (m_addMode == LABEL_RANGE)
        m_rangeArmed = 1;
}

void CLabelManager::OnRButtonUp(const _InfoEx&)
{
    m_rangeArmed = 0;
    if (m_rangeBeingCreated) {
        // Still in the map or not, the label is alive only while the map holds it.
        for (auto& [id, label] : m_labels[LABEL_RANGE])
            if (label.get() == m_rangeBeingCreated)
                static_cast<StatisticLabel&>(*label).setRightDrag(0);
        m_rangeBeingCreated = nullptr;
    }
}

int CLabelManager::OnMouseMove(const _InfoEx& info)
{
    if (m_rangeArmed) {
        // Disarmed first, so one right press creates at most one range.
        m_rangeArmed = 0;
        const double x = info.mouse ? info.mouse->x : 0;
        // Both edges start at the pointer: at x = 12.5 the range is 12.5 to 12.5, and the right
        // edge is then set dragging.
        const RangeValues v{x, x};
        const int id = AddLabel(LABEL_RANGE, &v, 0);
        if (id >= 0) {
            if (m_listener)
                m_listener->OnLabelAdded(LABEL_RANGE, id);
            // Looked up again because the listener may have removed the label in OnLabelAdded.
            LabelPtr label = find(LABEL_RANGE, id);
            if (label) {
                static_cast<StatisticLabel&>(*label).setRightDrag(1);
                m_rangeBeingCreated = label.get();
            }
        }
        return 0;
    }
    // During a capture the other labels see no moves. A range being created does not set
    // m_captured, so its moves go through the walk below, which stops at the first label that
    // returns nonzero.
    if (m_captured)
        return m_active ? m_active->OnMouseMove(info) : 0;
    return AnyLabel(true, [&](int, int, const LabelPtr& l) { return l->OnMouseMove(info); });
}

int CLabelManager::OnLButtonDblClk(const _InfoEx& info)
{
    if (AnyLabel(true, [&](int, int, const LabelPtr& l) { return l->OnLButtonDblClk(info); }))
        return 1;
    if (m_addMode == LABEL_CHANNEL || m_addMode == LABEL_THRESHOLD) {
        // A channel label takes the pointer's x and a threshold takes y. Both kinds read a single
        // double, so one variable serves either.
        const double value = m_addMode == LABEL_CHANNEL ? (info.mouse ? info.mouse->x : 0) : info.y;
        const int id = AddLabel(m_addMode, &value, 0);
        if (id >= 0 && m_listener)
            m_listener->OnLabelAdded(m_addMode, id);
        // The double click counts as handled even if AddLabel failed.
        return 1;
    }
    return 0;
}

int CLabelManager::GetCursorKind(const _InfoEx& info)
{
    if (m_captured)
        return m_active ? m_active->GetCursorKind(info) : 0;
    int kind = 0;
    AnyLabel(true, [&](int, int, const LabelPtr& l) {
        // If no label claims the pointer, the last answer stored was 0, so the result is 0 as it
        // is with no labels.
        kind = l->GetCursorKind(info);
        return kind;
    });
    return kind;
}

} // namespace chart
