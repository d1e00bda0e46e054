// The tables LiveViewDemo's "dump:" step prints and the texts of its boxes, read back from its output.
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

// What follows mark on its line of the demo's output (the path a box says a file was saved to), leading
// blanks dropped; empty when mark is missing.
inline std::string TextAfter(const std::string& out, const std::string& mark)
{
    const size_t at = out.find(mark);
    if (at == std::string::npos)
        return {};
    std::string text = out.substr(at + mark.size(), out.find('\n', at) - at - mark.size());
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    return text;
}

} // namespace support
