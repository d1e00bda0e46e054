#pragma once

// What the power meter window's files share: its controls are named in Latin-1 and its captions are UTF-8
// literals, its pictures lie in the program folder's skin, and its update rates are one list of texts with
// the periods they stand for.

#include "base/ProgramFolder.h"

#include <QIcon>
#include <QString>

namespace devprop {

inline QString L1(const char* text)
{
    return QString::fromLatin1(text);
}

inline QString U8(const char* text)
{
    return QString::fromUtf8(text);
}

inline QIcon Picture(const char* file)
{
    return QIcon(QString::fromStdString(Utility::GetProgramFolder()) + QStringLiteral("/skin/Property/") +
                 L1(file));
}

// The update rate list's rows and the period of each, in milliseconds.
inline constexpr const char* kRateTexts[] = {"100MS",  "250MS",  "500MS",   "1000MS",
                                             "2000MS", "5000MS", "10000MS", "20000MS"};
inline constexpr int kRateMs[] = {100, 250, 500, 1000, 2000, 5000, 10000, 20000};

} // namespace devprop
