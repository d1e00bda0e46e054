/*
 * Builds one translator container per data set for an index range and finds it again by data set
 * pointer. Each Generate discards the previous containers, so pointers obtained earlier become
 * invalid.
 */
#include "compat/datavault/Interfaces.h"

namespace Datavault {

void DataTranslatorUnion::Generate(IDataSetUnion* dataSets, DataFreshInfo* info)
{
    m_map.clear();
    if (!info)
        return;
    info->translators = this;
    if (!dataSets)
        return;
    auto it = dataSets->GetIterator();
    while (it && it->HasNext()) {
        IDataSet* set = it->Next();
        if (!set)
            continue;
        basekit::ScopedRef<IDataReader> reader(set->CreateDataReader());
        if (!reader)
            continue;
        // m_map[set] creates the container before the call, so it exists even if no translator is
        // pushed.
        if (DataRangeGenerator* generator = reader->GetDataRangeGenerator())
            generator->GenerateTranslator({info->first, info->second}, &m_map[set]);
    }
}

DataTranslatorContainer* DataTranslatorUnion::GetDataTranslator(IDataSet* set)
{
    auto it = m_map.find(set);
    return it == m_map.end() ? nullptr : &it->second;
}

} // namespace Datavault
