#pragma once

#include <string_view>

#include <QString>

// The shared texts, UTF-16 like Qt's own, as Qt strings.
inline QString ToQString(std::u16string_view strText)
{
    return QStringView(strText.data(), static_cast<qsizetype>(strText.size())).toString();
}
