#pragma once

// What the long runs of the tool (read, apply, load, save) report: an overall line naming the running step
// and a step line naming its setting, each with a percentage. The tool's progress window implements it;
// tests record it.

#include <string>

namespace settlekeeper {

class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetOverallText(const std::wstring& text) = 0;
    // At 100 the window hides.
    virtual void SetOverallPercent(int percent) = 0;
    virtual void SetStepText(const std::wstring& text) = 0;
    // At 100 the window hides when the overall bar already stands at 100; otherwise the step bar starts
    // again at 1.
    virtual void SetStepPercent(int percent) = 0;
};

// Sets a step line: its text, then its percentage.
inline void Step(IProgress* progress, const wchar_t* text, int percent)
{
    if (!progress)
        return;
    progress->SetStepText(text);
    progress->SetStepPercent(percent);
}
inline void Overall(IProgress* progress, const wchar_t* text, int percent)
{
    if (!progress)
        return;
    progress->SetOverallText(text);
    progress->SetOverallPercent(percent);
}

} // namespace settlekeeper
