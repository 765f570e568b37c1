/*
 * Splits the list at each bar and walks it in pairs, rewriting each pattern half through
 * QtPatterns.
 */
#include "name_filters.h"

namespace {

QString QtPatterns(const QString& strPatterns)
{
    QStringList patterns = strPatterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& strPattern : patterns) {
        strPattern = strPattern.trimmed();
        if (strPattern == QLatin1String("*.*"))
            strPattern = QStringLiteral("*");
    }
    return patterns.join(QLatin1Char(' '));
}

}  // namespace

QStringList QtNameFilters(const QString& strFilterList)
{
    const QStringList parts = strFilterList.split(QLatin1Char('|'));
    QStringList filters;
    // "Text|*.txt; *.*" becomes "Text (*.txt *)"; an empty list splits into one part, so no pair
    // is formed.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QtPatterns(parts[i + 1]) + QLatin1Char(')');
    return filters;
}
