#pragma once

#include <QString>
#include <QStringList>

// Turns "description|pattern|description|pattern" into QFileDialog name
// filters "description (pattern)". Patterns separated by ';' become Qt's
// space-separated list, and "*.*" becomes "*" so files without a dot show.
// A trailing description without a pattern is dropped.
QStringList QtNameFilters(const QString& strFilterList);
