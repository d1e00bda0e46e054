#pragma once
// The buffer lists a frame's elements live in: a container of merges, each a list of buffers. A frame read
// from the store is one merge of one buffer; the lookup walks the lists all the same, so that frames put
// together from several pieces read alike.
#include "compat/basekit/Check.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Datavault {

template <typename T> struct DataBuffer {
    bool has_data = false;
    int32_t size_ = 0;
    std::vector<T> data;
};

template <typename T> struct DataBufferMerge {
    int32_t data_size_ = 0;
    std::vector<DataBuffer<T>> buffers;

    bool GetAt(int64_t index, T* out) const
    {
        if (!(index >= 0 && index < data_size_)) {
            CheckLog("index>=0 && index<data_size_");
            return false;
        }
        int64_t before = 0;
        for (const DataBuffer<T>& b : buffers) {
            if (index < before + b.size_) {
                const int64_t inner = index - before;
                if (!b.has_data)
                    return false;
                if (!(inner < static_cast<int64_t>(b.data.size()))) {
                    CheckLog("index<(int)size_");
                    return false;
                }
                *out = b.data[static_cast<size_t>(inner)];
                return true;
            }
            before += b.size_;
        }
        CheckLog("index<(int)size_");
        return false;
    }

private:
    static void CheckLog(const char* c) { basekit::CheckLog(c); }
};

template <typename T> struct DataBufferContainer {
    std::vector<DataBufferMerge<T>> data_buffer_merge_list_;

    // One merge holding one buffer of the given elements.
    static DataBufferContainer FromVector(std::vector<T> values)
    {
        DataBufferContainer c;
        DataBufferMerge<T> m;
        DataBuffer<T> b;
        b.has_data = true;
        b.size_ = static_cast<int32_t>(values.size());
        b.data = std::move(values);
        m.data_size_ = b.size_;
        m.buffers.push_back(std::move(b));
        c.data_buffer_merge_list_.push_back(std::move(m));
        return c;
    }

    // The elements as one array when the container is one merge of one buffer with data (as every frame
    // read from the store is), else null: sequential reads take them without walking the lists.
    const T* Flat() const
    {
        if (data_buffer_merge_list_.size() != 1 || data_buffer_merge_list_[0].buffers.size() != 1)
            return nullptr;
        const DataBuffer<T>& b = data_buffer_merge_list_[0].buffers[0];
        const bool whole = b.has_data && b.size_ == data_buffer_merge_list_[0].data_size_ &&
                           b.data.size() == static_cast<size_t>(b.size_);
        return whole ? b.data.data() : nullptr;
    }

    bool GetAt(int64_t index, T* out) const
    {
        int64_t before = 0;
        for (const DataBufferMerge<T>& m : data_buffer_merge_list_) {
            if (index >= 0 && index < before + m.data_size_)
                return m.GetAt(index - before, out);
            before += m.data_size_;
        }
        basekit::CheckLog("iter!=data_buffer_merge_list_.end()");
        return false;
    }
};

// A run of elements with their first index; end is exclusive.
template <typename T> struct DataFrame {
    int64_t first = 0;
    int64_t end = 0;
    DataBufferContainer<T> values;

    bool Covers(int64_t i) const { return first <= i && i < end; }
    bool GetAt(int64_t i, T* out) const { return Covers(i) && values.GetAt(i - first, out); }
};

using SampleFrame = DataFrame<uint16_t>;
using EntryFrame = DataFrame<uint64_t>;

// Per-block extremes over the same block range: maxima first, minima second. Block k covers samples
// 128k to 128k + 127.
struct MinMaxValueDataFrame {
    DataFrame<uint16_t> maxima;
    DataFrame<uint16_t> minima;
};

using SampleFramePtr = std::shared_ptr<const SampleFrame>;
using EntryFramePtr = std::shared_ptr<const EntryFrame>;
using MinMaxFramePtr = std::shared_ptr<const MinMaxValueDataFrame>;

} // namespace Datavault
