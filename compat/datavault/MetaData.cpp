/*
 * Loads a recording's values and channel list from its database, and resolves channel file names
 * against a folder. The iterator refers to the meta-data it walks, so that object must outlive it
 * and keep its channel list unchanged. Init stores file names as read; it is GetAbsFileName that
 * rejects those leaving the folder.
 */
#include "compat/datavault/MetaData.h"

#include "base/TextConvert.h"
#include "compat/datavault/Store.h"

#include <limits>

namespace Datavault {

bool ChannelInfoMetaDataReader::Init(const std::wstring& path)
{
    channels.clear();
    failure.clear();
    const auto fail = [this](std::string why) {
        failure = std::move(why);
        return false;
    };
    store::Database db;
    if (!db.Open(Utility::wstringToString(path, Utility::lenientConversion)))
        return fail("no meta-data database");
    auto rec = db.Prepare("SELECT first, second, rate FROM recording");
    if (!rec || !rec->Step())
        return fail("no recording row in its meta-data database");
    if (!rec->IsInteger(0) || !rec->IsInteger(1) || !rec->IsInteger(2))
        return fail("the recording row's first, second and rate are not whole numbers");
    const int64_t rate = rec->Int64(2);
    if (rate < 0 || rate > std::numeric_limits<int32_t>::max())
        return fail("the recording's rate " + std::to_string(rate) + " is outside 0 to 2147483647");
    // Assigned only after every check on the row, so a failure above leaves the earlier values in
    // place.
    first_value = rec->Int64(0);
    second_value = rec->Int64(1);
    this->rate = static_cast<int32_t>(rate);
    auto ch = db.Prepare("SELECT idx, file, coefficient FROM channel ORDER BY rowid");
    if (!ch)
        return fail("no channel table in its meta-data database");
    while (ch->Step()) {
        // A channel whose index is not an integer or does not fit 32 bits is left out; the rest
        // still load.
        if (!ch->IsInteger(0))
            continue;
        const int64_t idx = ch->Int64(0);
        if (idx < std::numeric_limits<int32_t>::min() || idx > std::numeric_limits<int32_t>::max())
            continue;
        ChannelInfo info;
        info.index = static_cast<int32_t>(idx);
        info.file = Utility::stringToWstring(ch->Text(1), Utility::lenientConversion);
        info.coefficient = ch->IsNumber(2) ? ch->Double(2) : 1.0;
        channels.push_back(std::move(info));
    }
    return true;
}

const ChannelInfoMetaData::ChannelInfo* ChannelInfoMetaDataIterator::GetNextChannelInfo()
{
    if (m_next >= m_meta.channels.size())
        return nullptr;
    return &m_meta.channels[m_next++];
}

std::wstring GetDirectory(const std::wstring& path)
{
    const auto slash = path.find_last_of(L'/');
    // "/data/run/meta.db" gives "/data/run"; "/meta.db" gives an empty string, just like a bare
    // name.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring GetAbsFileName(const std::wstring& directory, const std::wstring& name)
{
    // An embedded null character would cut the path short once it is passed on as a C string.
    if (name.empty() || name.front() == L'/' || name.find(L'\0') != std::wstring::npos)
        return {};
    // Walk the name's parts: ".." may never climb above the directory itself.
    int depth = 0;
    size_t start = 0;
    // Depth counts the folders entered so far: "a/../b" runs 1, 0, 1 and passes, "a/../../b"
    // reaches -1 and is refused. Checking at each part matters, since the final depth alone would
    // hide a climb that is made up later.
    while (start <= name.size()) {
        size_t end = name.find(L'/', start);
        if (end == std::wstring::npos)
            end = name.size();
        const std::wstring part = name.substr(start, end - start);
        if (part == L"..") {
            if (--depth < 0)
                return {};
        } else if (!part.empty() && part != L".") {
            ++depth;
        }
        start = end + 1;
    }
    if (depth <= 0)
        return {}; // the folder itself is no channel file
    return directory.empty() ? name : directory + L"/" + name;
}

} // namespace Datavault
