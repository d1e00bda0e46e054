/*
 * Looks up fixed data for a model number or a load result code, with a fallback entry for numbers
 * outside the known ones.
 */
#include "views/PMTabulon/core/PmTables.h"

namespace pmtabulon {

PmModel ModelOf(int modelType)
{
    switch (modelType) {
    case 1:
        return {"QW41", 1, 0};
    case 2:
        return {"QW45", 2, 1};
    case 3:
        return {"QW46", 3, 1};
    default:
        return {"", 0, 0};
    }
}

std::string LoadResultText(int code)
{
    static const char* const kTexts[] = {
        "加载成功",
        "请选择需要加载的文件",
        "加载的文件中存在空文件名",
        "加载的文件类型不一致",
        "加载的文件不存在!",
        "加载的文件长度为0!",
        "加载的文件不连续!",
        "加载的文件头信息异常!",
        "加载的文件来自不同设备或者具有不同配置信息!",
        "加载文件失败!",
        "未知错误!",
    };
    constexpr int kCount = static_cast<int>(sizeof kTexts / sizeof kTexts[0]);
    // The last text is also the fallback: of eleven entries, codes -1 and 11 both pick index 10.
    return kTexts[code >= 0 && code < kCount ? code : kCount - 1];
}

} // namespace pmtabulon
