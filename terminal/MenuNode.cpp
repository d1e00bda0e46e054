/*
 * Holds the soft-key menu as a tree of nodes and shows the visible children of one node at a time
 * on the keys. ShowPage draws a page by calling ShowButton on each child it has room for; both
 * write through the sink and binder they are handed, which in CMenuRoot lead to setLabel and bind.
 * OnKey runs the action bound to the pressed key, and for a sub-menu or paging key that action
 * draws another page. Key records and bound actions hold plain pointers to nodes and text
 * resources, so these must outlive the bindings.
 */
#include "terminal/MenuNode.h"

#include "terminal/StrResManager.h"

#include <algorithm>

namespace {

// A negative id means no text and gives an empty string; for other ids texts must not be null,
// which the callers check.
std::string TextAt(IStrResManager* texts, std::int32_t id)
{
    return id < 0 ? std::string() : texts->TextByIndex(static_cast<std::uint32_t>(id));
}

// Pages count from 0 inside and from 1 on the label: page 0 of 3 appends "(1/3)".
std::string PageMark(const std::string& text, std::uint32_t page, std::uint32_t pages)
{
    return text + "(" + std::to_string(page + 1) + "/" + std::to_string(pages) + ")";
}

} // namespace

CMenuNode::~CMenuNode()
{
    RemoveAllChildren();
}

int CMenuNode::SetParent(IMenuNode* parent)
{
    m_parent = parent;
    return 1;
}

void CMenuNode::SetMenuManager(IMenuManager* manager)
{
    m_manager = manager;
    for (IMenuNode* child : m_children)
        child->SetMenuManager(manager);
}

// The manager is passed down the whole subtree, so a branch may be built before it is hung in. A
// child must be added once and to one parent only, since each list destroys what it holds.
int CMenuNode::AddChild(IMenuNode* child)
{
    if (!child)
        return 0;
    child->SetParent(this);
    child->SetMenuManager(m_manager);
    m_children.push_back(child);
    return 1;
}

std::ptrdiff_t CMenuNode::indexOf(IMenuNode* child) const
{
    const auto found = std::find(m_children.begin(), m_children.end(), child);
    return found == m_children.end() ? -1 : found - m_children.begin();
}

int CMenuNode::RemoveChild(IMenuNode* child)
{
    const std::ptrdiff_t at = child ? indexOf(child) : -1;
    if (at < 0)
        return 0;
    // Taken off the list before it is destroyed, so the list never holds a dead pointer.
    m_children.erase(m_children.begin() + at);
    child->Destroy();
    return 1;
}

int CMenuNode::ReplaceChild(IMenuNode* old, IMenuNode* replacement)
{
    const std::ptrdiff_t at = old && replacement ? indexOf(old) : -1;
    if (at < 0)
        return 0;
    // The new node keeps its parent and manager as they are: the caller set them up.
    m_children[static_cast<std::size_t>(at)] = replacement;
    old->Destroy();
    return 1;
}

int CMenuNode::RemoveAllChildren()
{
    // The list is emptied first, so this node already has no children while the old ones are being
    // destroyed.
    std::vector<IMenuNode*> children;
    children.swap(m_children);
    for (IMenuNode* child : children)
        child->Destroy();
    return 1;
}

IMenuNode* CMenuNode::GetChild(std::uint32_t index)
{
    return index < m_children.size() ? m_children[index] : nullptr;
}

IMenuNode* CMenuNode::GetFirstChild()
{
    return m_children.empty() ? nullptr : m_children.front();
}

IMenuNode* CMenuNode::GetLastChild()
{
    return m_children.empty() ? nullptr : m_children.back();
}

IMenuNode* CMenuNode::GetChildBefore(IMenuNode* child)
{
    const std::ptrdiff_t at = child ? indexOf(child) : -1;
    return at > 0 ? m_children[static_cast<std::size_t>(at - 1)] : nullptr;
}

IMenuNode* CMenuNode::GetChildAfter(IMenuNode* child)
{
    const std::ptrdiff_t at = child ? indexOf(child) : -1;
    return at >= 0 && static_cast<std::size_t>(at) + 1 < m_children.size()
               ? m_children[static_cast<std::size_t>(at + 1)]
               : nullptr;
}

// The siblings are those of this node, found through its parent; node is the one whose neighbour
// is wanted.
IMenuNode* CMenuNode::GetPrevSibling(IMenuNode* node)
{
    return m_parent ? m_parent->GetChildBefore(node) : nullptr;
}

IMenuNode* CMenuNode::GetNextSibling(IMenuNode* node)
{
    return m_parent ? m_parent->GetChildAfter(node) : nullptr;
}

int CMenuNode::SetKind(std::int32_t kind)
{
    m_kind = kind;
    return 1;
}

int CMenuNode::SetValueText(menu::ValueText valueText)
{
    m_valueText = std::move(valueText);
    return 1;
}

int CMenuNode::SetAction(menu::KeyAction action)
{
    m_action = std::move(action);
    return 1;
}

// A child without a test counts as visible. The tests run anew on each call, so the page count can
// change between two calls.
std::vector<IMenuNode*> CMenuNode::visibleChildren() const
{
    std::vector<IMenuNode*> visible;
    for (IMenuNode* child : m_children) {
        const menu::VisibleTest test = child->GetVisibleTest();
        if (!test || test())
            visible.push_back(child);
    }
    return visible;
}

std::uint32_t CMenuNode::pageCount(std::size_t visible) const
{
    const std::size_t n = m_manager->GetButtonCount();
    // One or two keys leave no room for paging keys: one page with the first n children.
    if (visible <= n || n <= 2)
        return 1;
    if (visible <= 2 * n - 2)
        return 2;
    // The first and last page together hold 2n - 2 children, each middle page n - 2, rounded up.
    // With 9 keys, 17 children leave 1 for the middle and make 3 pages; 24 leave 8 and make 4.
    const std::size_t middle = visible - (2 * n - 2);
    return static_cast<std::uint32_t>(2 + (middle + (n - 2) - 1) / (n - 2));
}

std::uint32_t CMenuNode::firstChildOfPage(std::uint32_t page) const
{
    const std::uint32_t n = m_manager->GetButtonCount();
    if (page == 0 || n <= 2)
        return 0;
    // The first page holds n - 1 children and each middle page n - 2: with 9 keys, page 1 starts
    // at child 8 and page 2 at child 15.
    return page * (n - 2) + 1;
}

std::uint32_t CMenuNode::GetPageCount()
{
    return m_manager ? pageCount(visibleChildren().size()) : 0;
}

int CMenuNode::SetCurPage(std::uint32_t page)
{
    if (page >= GetPageCount())
        return 0;
    m_page = page;
    return 1;
}

int CMenuNode::ShowButton(std::uint32_t key, IStrResManager* texts, const menu::LabelSink& sink,
                          const menu::KeyBinder& binder)
{
    if (!texts || !sink || !binder || !m_manager)
        return 0;
    // On a key the node's own name comes before the resource text; the page title puts them the
    // other way round. The value text is asked for at each drawing, so a redraw shows the current
    // value.
    std::string label = m_name + TextAt(texts, m_textId);
    if (m_valueText) {
        std::string value;
        m_valueText(key, value);
        label += value;
    }
    switch (m_kind) {
    case menu::kEmpty:
        sink(key, std::string(), 0);
        binder(key, {}, nullptr);
        break;
    case menu::kCommand:
        sink(key, label, 1);
        binder(key, m_action, this);
        break;
    case menu::kSubMenu:
        // Drawing the key of a sub-menu sets that sub-menu back to its first page, so it opens
        // there. The bound action keeps its own copies of sink and binder, because it runs long
        // after this call.
        m_page = 0;
        sink(key, label, 2);
        binder(
            key, [this, texts, sink, binder](std::uint32_t) { return RedrawPage(texts, sink, binder); },
            this);
        break;
    case menu::kPlain:
        sink(key, label, 0);
        binder(key, m_action, this);
        break;
    default:
        break;
    }
    return 1;
}

int CMenuNode::ShowPage(IStrResManager* texts, const menu::LabelSink& sink, const menu::KeyBinder& binder)
{
    if (m_children.empty() || !texts || !sink || !binder || !m_manager)
        return 0;
    const std::uint32_t n = m_manager->GetButtonCount();
    // The page count and the drawing below use this one list, so they agree even if a visible test
    // changes its answer later.
    const std::vector<IMenuNode*> visible = visibleChildren();
    const std::uint32_t pages = pageCount(visible.size());
    const std::uint32_t page = m_page;
    if (page >= pages)
        return 0;
    // Paging keys are taken from the top end and slots shrinks with each. With 9 keys and 20
    // visible children, page 1 has next on key 8, previous on key 7 and children 8 to 14 on keys 0
    // to 6; page 2, the last, has previous on key 8.
    std::uint32_t slots = n;
    if (page + 1 < pages) {
        binder(
            slots - 1, [this, texts, sink, binder](std::uint32_t) { return NextPage(texts, sink, binder); },
            nullptr);
        sink(slots - 1, PageMark(texts->TextByName("MenuNext"), page, pages), 0);
        --slots;
    }
    if (page > 0) {
        binder(
            slots - 1, [this, texts, sink, binder](std::uint32_t) { return PrevPage(texts, sink, binder); },
            nullptr);
        sink(slots - 1, PageMark(texts->TextByName("MenuPrev"), page, pages), 0);
        --slots;
    }
    sink(menu::kTitle, TextAt(texts, m_textId) + m_name, 2);
    std::uint32_t key = 0;
    for (std::size_t i = firstChildOfPage(page); i < visible.size() && key < slots; ++i, ++key)
        visible[i]->ShowButton(key, texts, sink, binder);
    // Keys left over are blanked and unbound, so that none still runs an action of the page shown
    // before.
    for (; key < slots; ++key) {
        sink(key, std::string(), 0);
        binder(key, {}, nullptr);
    }
    return 0;
}

int CMenuNode::RedrawPage(IStrResManager* texts, const menu::LabelSink& sink, const menu::KeyBinder& binder)
{
    if (sink)
        sink(menu::kClearAll, std::string(), 0);
    return ShowPage(texts, sink, binder);
}

int CMenuNode::PrevPage(IStrResManager* texts, const menu::LabelSink& sink, const menu::KeyBinder& binder)
{
    if (m_page == 0)
        return 0;
    --m_page;
    return RedrawPage(texts, sink, binder);
}

int CMenuNode::NextPage(IStrResManager* texts, const menu::LabelSink& sink, const menu::KeyBinder& binder)
{
    // Counted again at the key press, as children may have been hidden since the page was drawn.
    if (m_page + 1 >= GetPageCount())
        return 0;
    ++m_page;
    return RedrawPage(texts, sink, binder);
}

// m_keys takes its size from m_buttons, which is declared, and so initialised, before it.
CMenuRoot::CMenuRoot() : m_current(&m_root), m_keys(m_buttons)
{
    m_root.SetMenuManager(this);
    m_sink = [this](std::uint32_t index, const std::string& text, std::uint32_t flags) {
        return setLabel(index, text, flags);
    };
    m_binder = [this](std::uint32_t key, menu::KeyAction action, IMenuNode* node) {
        return bind(key, std::move(action), node);
    };
}

CMenuRoot::~CMenuRoot()
{
    // m_root is declared first and would be destroyed last; emptying it here deletes the tree
    // while the manager's other members still exist.
    m_root.RemoveAllChildren();
}

void CMenuRoot::SetStrResManager(IStrResManager* texts)
{
    if (texts)
        m_texts = texts;
}

void CMenuRoot::SetHostTable(const DisplayHostTable* host)
{
    if (host)
        m_host = FirstNineEntries(host);
}

int CMenuRoot::setLabel(std::uint32_t index, const std::string& text, std::uint32_t flags)
{
    // Both host entries are needed, otherwise the label handler gets the text. The title goes out
    // as a request without its flags; kClearAll reaches SetSoftKey as index -1.
    if (m_host.SetSoftKey && m_host.Request) {
        if (index == menu::kTitle)
            m_host.Request(displayrequest::kMenuTitle, const_cast<char*>(text.c_str()));
        else
            m_host.SetSoftKey(static_cast<std::int32_t>(index), text.c_str(),
                              static_cast<std::int32_t>(flags));
        return 1;
    }
    if (m_handler) {
        m_handler(index, text, flags);
        return 1;
    }
    return 0;
}

int CMenuRoot::bind(std::uint32_t key, menu::KeyAction action, IMenuNode* node)
{
    if (key >= m_keys.size())
        return 0;
    m_keys[key] = {node, std::move(action)};
    // Showing a page binds every key of it, so the node whose children are on the keys becomes current.
    if (node)
        m_current = node->GetParent();
    return 1;
}

int CMenuRoot::showCurrent(std::uint32_t page)
{
    if (m_keys.empty() || !m_texts)
        return 0;
    // Old bindings go first, so none survives if ShowPage draws nothing. The root's title set next
    // is replaced by the current node's own once its page is drawn.
    m_keys.assign(m_buttons, KeyRecord{});
    setLabel(menu::kTitle, TextAt(m_texts, m_root.GetTextId()), 0);
    m_current->SetCurPage(page);
    m_current->ShowPage(m_texts, m_sink, m_binder);
    return 0;
}

int CMenuRoot::ShowRoot()
{
    m_hidden = 0;
    m_current = &m_root;
    return showCurrent(0);
}

int CMenuRoot::Refresh()
{
    return showCurrent(m_root.GetCurPage());
}

int CMenuRoot::HideMenu()
{
    // Only the labels are cleared; bindings and current node stay. The flag keeps RefreshSelected
    // from writing on the cleared keys.
    m_hidden = 1;
    setLabel(menu::kClearAll, std::string(), 0);
    return 1;
}

int CMenuRoot::ResetToRoot()
{
    m_hidden = 0;
    m_current = &m_root;
    m_root.SetCurPage(0);
    return UpdatePage();
}

int CMenuRoot::UpdatePage()
{
    if (m_keys.empty() || !m_texts)
        return 0;
    // Draws the current node at the page it is on, without emptying the key records first.
    m_current->ShowPage(m_texts, m_sink, m_binder);
    return 1;
}

// Rewrites the label of the key pressed last, for whichever node is on it now, and only if that
// node has a value text. Paging and empty keys have no node and are passed over.
int CMenuRoot::RefreshSelected()
{
    if (m_hidden || m_lastKey < 0)
        return 0;
    const auto key = static_cast<std::uint32_t>(m_lastKey);
    if (key >= m_keys.size())
        return 1;
    IMenuNode* node = m_keys[key].node;
    if (node && node->GetValueText())
        node->ShowButton(key, m_texts, m_sink, m_binder);
    return 1;
}

int CMenuRoot::SetButtonCount(std::uint32_t count)
{
    // At least one key is required, as ShowPage counts down from the last one. The new count drops
    // all bindings, so a page must be shown again.
    if (count == 0)
        return 0;
    m_buttons = count;
    m_keys.assign(count, KeyRecord{});
    return 1;
}

int CMenuRoot::OnKey(std::uint32_t key)
{
    if (key == menu::kKeyBack) {
        // At the root there is nowhere to go back to, and the key is reported as not handled.
        if (m_keys.empty() || !m_current->GetParent())
            return 2;
        m_current = m_current->GetParent();
        showCurrent(0);
        return 1;
    }
    if (key < menu::kFirstSoftKey || key > menu::kLastSoftKey)
        return 2;
    // '1' is 49 and gives index 0, '3' gives 2. The index is kept even when no action is bound to
    // it, so RefreshSelected checks its range.
    const std::uint32_t index = key - menu::kFirstSoftKey;
    m_lastKey = static_cast<std::int32_t>(index);
    if (index >= m_keys.size() || !m_keys[index].action)
        return 2;
    // The action may rebind the keys (a page or sub-menu key does): run a copy of it.
    const menu::KeyAction action = m_keys[index].action;
    return action(index) ? 1 : 2;
}
