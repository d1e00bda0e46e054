#pragma once
// A recording's meta-data: its two 64-bit values, its sample rate and its channels, read from the folder's
// meta-data database; and the path helpers that place a channel's database in the folder.
#include <cstdint>
#include <string>
#include <vector>

namespace Datavault {

class ORVIX_EXPORT ChannelInfoMetaData {
public:
    struct ChannelInfo {
        int32_t index = 0;
        std::wstring file; // relative to the recording's folder
        double coefficient = 1.0;
    };

    int64_t first_value = 0;
    int64_t second_value = 0;
    int32_t rate = 0;
    std::vector<ChannelInfo> channels;
};

class ORVIX_EXPORT ChannelInfoMetaDataReader : public ChannelInfoMetaData {
public:
    // Reads the meta-data database at path; false when it cannot be opened or lacks its one recording row,
    // with failure saying which (a rate outside 0 to 2^31 - 1 is named with its value).
    bool Init(const std::wstring& path);
    std::string failure;
};

class ORVIX_EXPORT ChannelInfoMetaDataIterator {
public:
    explicit ChannelInfoMetaDataIterator(const ChannelInfoMetaData& meta) : m_meta(meta) {}
    // Each channel once, then null.
    const ChannelInfoMetaData::ChannelInfo* GetNextChannelInfo();

private:
    const ChannelInfoMetaData& m_meta;
    size_t m_next = 0;
};

// The folder part of a path (everything before its last '/'), empty when it has none.
ORVIX_EXPORT std::wstring GetDirectory(const std::wstring& path);
// The full path of a file named relative to the directory. A name that is empty, absolute or reaches
// outside the directory ("..", "a/../../b") gives an empty path: channel names come from a downloaded file.
ORVIX_EXPORT std::wstring GetAbsFileName(const std::wstring& directory, const std::wstring& name);

} // namespace Datavault
