/*
 * Fills a table of math function pointers at run time through a library's exported GetInterface,
 * and keeps it only if the required slots are set; otherwise the table stays empty and an error
 * text is built.
 */
#include "views/lvrt/analysis/MathTable.h"

#include "compat/module/DllLoader.h"

namespace lvrt {

MathTable::MathTable(const std::string& library) : m_library(std::make_unique<dll_loader>(library))
{
    using GetInterfaceFunction = int (*)(MathFunctionTable*);
    const auto getInterface = m_library->function<GetInterfaceFunction>("GetInterface");
    if (getInterface) {
        // The returned int is ignored; the slots alone decide success.
        getInterface(&m_table);
        // A table whose slots the calculators call must be complete; a library that filled only part of
        // it is treated as missing.
        m_loaded = m_table.Multiply && m_table.ScaledSqrtDiff && m_table.SpectrumCrossImag &&
                   m_table.MeanOf3 && m_table.MeanOf3B && m_table.SumOf2 && m_table.SumOf2B &&
                   m_table.SumOf3 && m_table.SumOf3B && m_table.SumOf3C && m_table.ThirdSqrt3SumOf3 &&
                   m_table.HypotB && m_table.DivideE && m_table.FftCreate && m_table.FftDestroy &&
                   m_table.FftExecute && m_table.RectWindow;
    }
    // Reached by a missing export and an incomplete table alike; the reset leaves no partly filled
    // slots behind.
    if (!m_loaded) {
        m_table = MathFunctionTable{};
        const std::string path = compat::ResolveModulePath(library);
        // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is kept.
        const std::string file = path.substr(path.rfind('/') + 1);
        m_error = L"无法加载数学库 " + std::wstring(file.begin(), file.end()) +
                  L"（程序目录中缺少该库或其接口），无法进行低穿分析";
    }
}

MathTable::~MathTable() = default;

} // namespace lvrt
