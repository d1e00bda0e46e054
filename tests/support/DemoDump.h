// The tables LiveViewDemo's "dump:" step prints, read back from its output.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace support {

// The rows between "dump <name>" and "dump end" of the demo's output (the header line first), cells split
// at tabs; none when the dump is missing or never ended.
inline std::vector<QStringList> DumpRows(const std::string& out, const std::string& name)
{
    std::vector<QStringList> rows;
    bool in = false;
    for (const QString& line : QString::fromStdString(out).split(QLatin1Char('\n'))) {
        if (in && line == QStringLiteral("dump end"))
            return rows;
        if (in)
            rows.push_back(line.split(QLatin1Char('\t')));
        else if (line == QString::fromStdString("dump " + name))
            in = true;
    }
    return {};
}

} // namespace support
