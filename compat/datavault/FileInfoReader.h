#pragma once
// One channel database of a recording: its sample index range, its trigger and zero entry ranges, and the
// frames that hold a sample, a block's extremes or an entry. A frame is read into its own buffers and
// shared: the reader keeps the one of each kind it handed out last (Clear drops them), and every reader of
// the channel keeps its own.
#include "compat/datavault/Buffers.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Datavault {

class IDataSet;
namespace store {
class Database;
class Statement;
} // namespace store

class ORVIX_EXPORT FileInfoReader {
public:
    FileInfoReader();
    ~FileInfoReader();
    FileInfoReader(const FileInfoReader&) = delete;
    FileInfoReader& operator=(const FileInfoReader&) = delete;

    void SetPrefixDirectory(const std::wstring& directory) { m_prefix = directory; }
    // Opens the channel database; the ranges stay empty and false comes back when it cannot be read. The
    // data set is kept either way.
    bool Init(const std::wstring& file, IDataSet* set);
    void Clear();

    SampleFramePtr GetAt(const int64_t& sample);
    MinMaxFramePtr GetMinMaxValueAt(const int64_t& block);
    // The first block after `block` that a min-max frame holds, so that a walk over blocks can step over
    // a gap; false when none follows.
    bool NextBlockAfter(int64_t block, int64_t* next);
    EntryFramePtr GetTriggerFrameAt(const int64_t& entry);
    EntryFramePtr GetZeroFrameAt(const int64_t& entry);

    IDataSet* DataSet() const { return m_set; }

    int64_t first_sample = 0;
    int64_t end_sample = 0;
    int64_t trigger_first = 0;
    int64_t trigger_end = 0;
    int64_t zero_first = 0;
    int64_t zero_end = 0;

private:
    EntryFramePtr ReadEntries(store::Statement* stmt, int64_t entry);

    std::wstring m_prefix;
    IDataSet* m_set = nullptr;
    std::unique_ptr<store::Database> m_db;
    std::unique_ptr<store::Statement> m_frame;
    std::unique_ptr<store::Statement> m_block;
    std::unique_ptr<store::Statement> m_nextBlock;
    std::unique_ptr<store::Statement> m_trigger;
    std::unique_ptr<store::Statement> m_zero;
    SampleFramePtr m_lastFrame;
    MinMaxFramePtr m_lastBlock;
    EntryFramePtr m_lastTrigger;
    EntryFramePtr m_lastZero;
};

} // namespace Datavault
