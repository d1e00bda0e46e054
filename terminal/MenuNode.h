#pragma once

// The soft-key menus of the terminal displays: a tree of menu nodes and the manager that shows the
// children of one node on the soft keys, splits long lists into pages with a next and a previous key, runs
// the action of a pressed key, goes back to the parent on key 0 and writes the labels and the title
// through the host's entries. User-interface thread only; the host is called synchronously.
//
// Ownership: a node owns its children (deleting a node deletes its subtree); a manager owns its root
// node. Parents and managers are not owned by the nodes that point at them.
//
// Page arithmetic for c visible children and n keys a page: c <= n one page; c <= 2n - 2 two pages (the
// first gives its last key to the next key, the second to the previous key); otherwise middle pages lose
// two keys. With one or two keys there is no room for paging keys: such a node has one page showing its
// first n visible children.

#include "app/sdk/DisplayHostTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IStrResManager;
class IMenuManager;
class IMenuNode;

namespace menu {
// Writes a label: index 0 .. n-1 a key of the page, kClearAll every label, kTitle the menu title.
using LabelSink = std::function<int(std::uint32_t index, const std::string& text, std::uint32_t flags)>;
using KeyAction = std::function<int(std::uint32_t key)>;
// Makes a key run an action; node is the node shown on the key (null for a paging or an empty key).
using KeyBinder = std::function<int(std::uint32_t key, KeyAction action, IMenuNode* node)>;
using ValueText = std::function<int(std::uint32_t key, std::string& text)>;
using VisibleTest = std::function<int()>;

inline constexpr std::uint32_t kClearAll = 0xFFFFFFFFu;
inline constexpr std::uint32_t kTitle = 0xFFFFFFFEu;

// How a node is shown on its key (the flags go unchanged to the host's SetSoftKey).
enum Kind : std::int32_t {
    kEmpty = 0,   // blank label, no action
    kCommand = 1, // label with flags 1, runs the action
    kSubMenu = 2, // label with flags 2, shows the node's own children
    kPlain = 3,   // label with flags 0, runs the action
};

// Terminal keys the manager handles: kBack goes to the parent; '1' .. '9' press soft key 0 .. 8.
inline constexpr std::uint32_t kKeyBack = 0;
inline constexpr std::uint32_t kFirstSoftKey = 49;
inline constexpr std::uint32_t kLastSoftKey = 57;
} // namespace menu

class IMenuNode {
public:
    virtual ~IMenuNode() = default;
    virtual int SetParent(IMenuNode* parent) = 0;
    virtual IMenuNode* GetParent() = 0;
    // Stores the manager in this node and every descendant.
    virtual void SetMenuManager(IMenuManager* manager) = 0;
    virtual IMenuManager* GetMenuManager() = 0;
    virtual std::uint32_t GetChildCount() = 0;
    virtual int AddChild(IMenuNode* child) = 0; // takes ownership; 0 for null
    virtual int RemoveChild(IMenuNode* child) = 0;
    virtual int ReplaceChild(IMenuNode* old, IMenuNode* replacement) = 0;
    virtual int RemoveAllChildren() = 0;
    virtual IMenuNode* GetChild(std::uint32_t index) = 0;
    virtual IMenuNode* GetFirstChild() = 0;
    virtual IMenuNode* GetLastChild() = 0;
    virtual IMenuNode* GetChildBefore(IMenuNode* child) = 0;
    virtual IMenuNode* GetChildAfter(IMenuNode* child) = 0;
    virtual IMenuNode* GetPrevSibling(IMenuNode* node) = 0;
    virtual IMenuNode* GetNextSibling(IMenuNode* node) = 0;
    virtual int SetKind(std::int32_t kind) = 0;
    virtual std::int32_t GetKind() = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual std::string* GetName() = 0;
    // Index of the node's text in the text resources' name table; -1 for none.
    virtual void SetTextId(std::int32_t id) = 0;
    virtual std::int32_t GetTextId() = 0;
    virtual int SetValueText(menu::ValueText valueText) = 0;
    virtual menu::ValueText GetValueText() = 0;
    virtual int SetAction(menu::KeyAction action) = 0;
    virtual menu::KeyAction GetAction() = 0;
    virtual void SetVisibleTest(menu::VisibleTest test) = 0;
    virtual menu::VisibleTest GetVisibleTest() = 0;
    virtual std::uint32_t GetPageCount() = 0; // 0 without a manager
    virtual std::uint32_t GetCurPage() = 0;
    virtual int SetCurPage(std::uint32_t page) = 0; // 0 (unchanged) unless page < GetPageCount()
    virtual int ShowButton(std::uint32_t key, IStrResManager* texts, const menu::LabelSink& sink,
                           const menu::KeyBinder& binder) = 0;
    virtual int ShowPage(IStrResManager* texts, const menu::LabelSink& sink,
                         const menu::KeyBinder& binder) = 0;
    virtual int RedrawPage(IStrResManager* texts, const menu::LabelSink& sink,
                           const menu::KeyBinder& binder) = 0;
    virtual void Destroy() = 0;
};

class CMenuNode : public IMenuNode {
public:
    CMenuNode() = default;
    ~CMenuNode() override;
    CMenuNode(const CMenuNode&) = delete;
    CMenuNode& operator=(const CMenuNode&) = delete;

    int SetParent(IMenuNode* parent) override;
    IMenuNode* GetParent() override { return m_parent; }
    void SetMenuManager(IMenuManager* manager) override;
    IMenuManager* GetMenuManager() override { return m_manager; }
    std::uint32_t GetChildCount() override { return static_cast<std::uint32_t>(m_children.size()); }
    int AddChild(IMenuNode* child) override;
    int RemoveChild(IMenuNode* child) override;
    int ReplaceChild(IMenuNode* old, IMenuNode* replacement) override;
    int RemoveAllChildren() override;
    IMenuNode* GetChild(std::uint32_t index) override;
    IMenuNode* GetFirstChild() override;
    IMenuNode* GetLastChild() override;
    IMenuNode* GetChildBefore(IMenuNode* child) override;
    IMenuNode* GetChildAfter(IMenuNode* child) override;
    IMenuNode* GetPrevSibling(IMenuNode* node) override;
    IMenuNode* GetNextSibling(IMenuNode* node) override;
    int SetKind(std::int32_t kind) override;
    std::int32_t GetKind() override { return m_kind; }
    void SetName(const std::string& name) override { m_name = name; }
    std::string* GetName() override { return &m_name; }
    void SetTextId(std::int32_t id) override { m_textId = id; }
    std::int32_t GetTextId() override { return m_textId; }
    int SetValueText(menu::ValueText valueText) override;
    menu::ValueText GetValueText() override { return m_valueText; }
    int SetAction(menu::KeyAction action) override;
    menu::KeyAction GetAction() override { return m_action; }
    void SetVisibleTest(menu::VisibleTest test) override { m_visible = std::move(test); }
    menu::VisibleTest GetVisibleTest() override { return m_visible; }
    std::uint32_t GetPageCount() override;
    std::uint32_t GetCurPage() override { return m_page; }
    int SetCurPage(std::uint32_t page) override;
    int ShowButton(std::uint32_t key, IStrResManager* texts, const menu::LabelSink& sink,
                   const menu::KeyBinder& binder) override;
    int ShowPage(IStrResManager* texts, const menu::LabelSink& sink, const menu::KeyBinder& binder) override;
    int RedrawPage(IStrResManager* texts, const menu::LabelSink& sink,
                   const menu::KeyBinder& binder) override;
    void Destroy() override { delete this; }

    int PrevPage(IStrResManager* texts, const menu::LabelSink& sink, const menu::KeyBinder& binder);
    int NextPage(IStrResManager* texts, const menu::LabelSink& sink, const menu::KeyBinder& binder);

private:
    std::vector<IMenuNode*> visibleChildren() const;
    std::uint32_t pageCount(std::size_t visible) const;
    std::uint32_t firstChildOfPage(std::uint32_t page) const;
    std::ptrdiff_t indexOf(IMenuNode* child) const;

    std::vector<IMenuNode*> m_children; // owned, in insertion order
    IMenuNode* m_parent = nullptr;
    IMenuManager* m_manager = nullptr;
    std::int32_t m_kind = menu::kEmpty;
    std::string m_name;
    std::int32_t m_textId = -1;
    menu::ValueText m_valueText;
    menu::KeyAction m_action;
    menu::VisibleTest m_visible;
    std::uint32_t m_page = 0;
};

class IMenuManager {
public:
    virtual ~IMenuManager() = default;
    virtual void SetStrResManager(IStrResManager* texts) = 0;    // ignored when null; not owned
    virtual void SetHostTable(const DisplayHostTable* host) = 0; // first nine entries; ignored when null
    virtual void SetLabelHandler(menu::LabelSink handler) = 0;   // used only without host entries
    virtual int ShowRoot() = 0;
    virtual int Refresh() = 0;
    virtual int HideMenu() = 0;
    virtual int IsHidden() = 0;
    virtual int ResetToRoot() = 0;
    virtual int UpdatePage() = 0;
    virtual int RefreshSelected() = 0;
    virtual int SetButtonCount(std::uint32_t count) = 0;
    virtual std::uint32_t GetButtonCount() = 0;
    virtual int OnKey(std::uint32_t key) = 0; // 1 handled, 2 not handled
};

// The menu of one display: a root node (the module hangs its tree below it), n soft keys (9 at first) and
// what each key of the page on show runs.
class CMenuRoot final : public IMenuManager {
public:
    CMenuRoot();
    ~CMenuRoot() override;
    CMenuRoot(const CMenuRoot&) = delete;
    CMenuRoot& operator=(const CMenuRoot&) = delete;

    CMenuNode* Root() { return &m_root; }
    IMenuNode* CurrentNode() { return m_current; }

    void SetStrResManager(IStrResManager* texts) override;
    void SetHostTable(const DisplayHostTable* host) override;
    void SetLabelHandler(menu::LabelSink handler) override { m_handler = std::move(handler); }
    int ShowRoot() override;
    int Refresh() override;
    int HideMenu() override;
    int IsHidden() override { return m_hidden; }
    int ResetToRoot() override;
    int UpdatePage() override;
    int RefreshSelected() override;
    int SetButtonCount(std::uint32_t count) override;
    std::uint32_t GetButtonCount() override { return m_buttons; }
    int OnKey(std::uint32_t key) override;

private:
    struct KeyRecord {
        IMenuNode* node = nullptr;
        menu::KeyAction action;
    };

    int showCurrent(std::uint32_t page);
    int setLabel(std::uint32_t index, const std::string& text, std::uint32_t flags);
    int bind(std::uint32_t key, menu::KeyAction action, IMenuNode* node);

    CMenuNode m_root;
    std::uint32_t m_buttons = 9;
    int m_hidden = 0;
    IMenuNode* m_current;
    std::int32_t m_lastKey = -1;
    std::vector<KeyRecord> m_keys;
    DisplayHostEntries m_host;
    menu::LabelSink m_handler;
    IStrResManager* m_texts = nullptr;
    menu::LabelSink m_sink;   // setLabel, handed to the nodes
    menu::KeyBinder m_binder; // bind, handed to the nodes
};
