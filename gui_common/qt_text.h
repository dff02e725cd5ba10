#pragma once

#include <QLocale>
#include <QString>
#include <string_view>

namespace corvessa {

/// A QString of UTF-8 text from the core.
inline QString toQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

/// The decimal separator of the default locale, as the core's value texts take it.
inline char32_t decimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    // Every locale Qt knows has a one-code-unit separator; fall back to "." all the same.
    return point.size() == 1 ? char32_t{point.front().unicode()} : U'.';
}

} // namespace corvessa
