#pragma once

#include <string>
#include <string_view>

#include <QString>

// The shared texts, in UTF-16 on both sides, to Qt's strings and back.
inline QString ToQString(std::u16string_view strText)
{
    return QStringView(strText.data(), static_cast<qsizetype>(strText.size())).toString();
}

inline std::u16string ToU16(const QString& strText) { return strText.toStdU16String(); }
