#pragma once

#include <QIcon>

#include <map>
#include <string>
#include <vector>

namespace shell {

// The 16x16 images of the device tree, by name: "QW" (the analyser family), every view key and every group
// name. A name keeps its first image. Used on the user-interface thread only.
class TreeImageList {
public:
    static TreeImageList& Instance();

    // When name is new: appends a copy of icon and remembers its index under name; a null or empty icon is
    // remembered as -1.
    void AddIcon(const std::wstring& name, const QIcon* icon);
    // The index of name's image, -1 when name is unknown or has none.
    int GetImageIndex(const std::wstring& name) const;
    // The image at index, a null icon for an index out of range.
    QIcon Image(int index) const;
    int Count() const { return static_cast<int>(m_images.size()); }

private:
    std::vector<QIcon> m_images;
    std::map<std::wstring, int> m_index;
};

} // namespace shell
