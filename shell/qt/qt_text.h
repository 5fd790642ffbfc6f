// Texts between the shell's 8-bit strings and Qt's strings, in the
// system's local 8-bit encoding both ways.
#pragma once
#include <QString>
#include <string>

inline QString QtText(const std::string &s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string StdText(const QString &q)
{
    QByteArray b = q.toLocal8Bit();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}
