#pragma once

#include <QString>

// The recent-files list of the File menu: a loaded file enters it.
class RecentList
{
public:
    virtual ~RecentList() = default;

    virtual void addRecentFile(const QString &path) = 0;
};
