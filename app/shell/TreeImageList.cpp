/*
 * Keeps the tree's icons in a vector and their positions in a map by name; images are only
 * appended, so an index once given stays valid.
 */
#include "app/shell/TreeImageList.h"

namespace shell {

TreeImageList& TreeImageList::Instance()
{
    static TreeImageList list;
    return list;
}

void TreeImageList::AddIcon(const std::wstring& name, const QIcon* icon)
{
    // A name first remembered as -1 stays at -1, even when a usable icon follows.
    if (m_index.count(name))
        return;
    int index = -1;
    if (icon && !icon->isNull()) {
        m_images.push_back(*icon);
        index = static_cast<int>(m_images.size()) - 1;
    }
    m_index.emplace(name, index);
}

int TreeImageList::GetImageIndex(const std::wstring& name) const
{
    auto found = m_index.find(name);
    return found == m_index.end() ? -1 : found->second;
}

QIcon TreeImageList::Image(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return m_images[static_cast<std::size_t>(index)];
}

} // namespace shell
