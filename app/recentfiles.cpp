/*
 * Keeps recent paths newest first, dropping the oldest, and shortens long paths for display.
 */
#include "app/recentfiles.h"

void RecentFiles::add(const QString &path)
{
    for (int i = Count - 1; i > 0; --i)
        m_slots[i] = m_slots[i - 1];
    m_slots[0] = path;
}

QString RecentFiles::caption(const QString &path)
{
    if (path.size() <= 50)
        return path;
    // A 60-character path becomes 22 + 3 + 22 = 47 characters.
    return path.left(22) + QLatin1String("...") + path.right(22);
}
