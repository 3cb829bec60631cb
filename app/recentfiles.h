#pragma once

#include <QString>

#include <array>

// Datei1 ... Datei4, newest first. No duplicate or existence checks: the
// same path may stand in the list more than once.
class RecentFiles
{
public:
    static constexpr int Count = 4;

    // slot(1) is Datei1.
    QString slot(int number) const { return m_slots[number - 1]; }
    void setSlot(int number, const QString &path) { m_slots[number - 1] = path; }
    void add(const QString &path);

    // Menu caption: longer than 50 characters gives the first 22, "..." and the last 22.
    static QString caption(const QString &path);

private:
    std::array<QString, Count> m_slots;
};
