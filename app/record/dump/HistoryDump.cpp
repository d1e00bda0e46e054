// HistoryDump <meta-data file>: what the suite reads of a data recorder's recording, as text. The union's
// name, then per channel its file, rate, sample range and count, extreme codes, trigger count and ten
// evenly spaced values, then the record set's record count and decimation. A recording that cannot be
// opened prints why, with exit status 1.
#include "app/record/MXRRecordSet.h"
#include "base/TextConvert.h"
#include "compat/datavault/MetaData.h"
#include "history/Archivist/FileDataReader.h"
#include "history/Archivist/HistoryDataSetUnionReader.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Values : Datavault::IDataReader::InterpolateDataPusher::InterpolateData {
    std::vector<double> v;
    void PushValue(double value) override { v.push_back(value); }
};

std::string Narrow(const std::wstring& w)
{
    return Utility::wstringToString(w, Utility::lenientConversion);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: HistoryDump <meta-data file>\n");
        return 2;
    }
    const std::wstring path = Utility::stringToWstring(argv[1], Utility::lenientConversion);
    Datavault::ChannelInfoMetaDataReader meta;
    basekit::ScopedRef<Datavault::HistoryDataSetUnionReader> history(
        new Datavault::HistoryDataSetUnionReader());
    if (!meta.Init(path)) {
        std::printf("refused: %s is not a readable recording (%s)\n", argv[1], meta.failure.c_str());
        return 1;
    }
    if (!history->Init(path)) {
        std::printf(
            "refused: %s is not a readable recording (no meta-data database with its recording row)\n",
            argv[1]);
        return 1;
    }
    std::printf("%s\n", Narrow(history->GetDataSetUnionDes()->name).c_str());
    auto it = history->GetIterator();
    size_t n = 0;
    while (it->HasNext()) {
        Datavault::IDataSet* set = it->Next();
        const Datavault::IDataSourceDescription* des = set->GetDataSourceDescription();
        basekit::ScopedRef<Datavault::IDataReader> reader(set->CreateDataReader());
        const int64_t begin = reader->GetBeginIndex();
        const int64_t end = reader->GetEndIndex();
        uint16_t lo = 0;
        uint16_t hi = 0;
        reader->GetMinAndMaxValue(begin, end, reinterpret_cast<uint8_t*>(&lo),
                                  reinterpret_cast<uint8_t*>(&hi));
        const std::string file = n < meta.channels.size() ? Narrow(meta.channels[n].file) : std::string();
        ++n;
        std::printf("channel %d file=%s rate=%.0f begin=%" PRId64 " end=%" PRId64 " samples=%" PRId64
                    " min=%u max=%u triggers=%d\n",
                    des->GetChannelIndex(), file.c_str(), des->GetSampleRate(), begin, end, end - begin,
                    static_cast<unsigned>(lo), static_cast<unsigned>(hi), reader->GetTriggerDataCount());
        // Ten values a tenth of the channel apart.
        Values values;
        if (end > begin) {
            const int64_t step = std::max<int64_t>((end - begin) / 10, 1);
            reader->GetInterpolatePusher()->SetSamplesPerPoint(
                static_cast<int>(std::min<int64_t>(step, INT32_MAX)));
            Datavault::DataTranslatorUnion translators;
            Datavault::DataFreshInfo info{begin, end, nullptr};
            translators.Generate(history.get(), &info);
            reader->GetInterpolatePusher()->PushData(&info, &values);
        }
        std::printf(" ");
        for (size_t k = 0; k < values.v.size() && k < 10; ++k)
            std::printf(" %.6g", values.v[k]);
        std::printf("\n");
    }

    // The record set as the recorder device opens it: six elements on channels 2j and 2j + 1.
    QwInfo info = *QwInfo::Create(6, 1);
    record::MXRElementMap map{};
    for (int j = 0; j < 6; ++j) {
        map.entries[j][0] = static_cast<uint8_t>(2 * j);
        map.entries[j][1] = static_cast<uint8_t>(2 * j + 1);
        map.entries[j][2] = 1;
    }
    static int deviceToken;
    IRecordSet* set = nullptr;
    const int result = record::CreateMXRRecordSet(reinterpret_cast<IDevice*>(&deviceToken), &set, nullptr,
                                                  path.c_str(), &info, map);
    if (result != 0) {
        std::printf("refused: the record set gives %d\n", result);
        return 1;
    }
    std::printf("records %u decimation %d\n", set->GetRecordCount(),
                record::MXRDecimation(history->GetDataSetUnionDes()->sample_rate));
    set->Release();
    return 0;
}
