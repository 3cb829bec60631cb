/*
 * Plays the main window's configuration side for tests: every getter returns a public member and
 * every setter writes one, so a test can preset values and check what the code under test stored.
 * showRecentFiles only counts its calls in recentShown.
 */
#pragma once

#include "base/configplaces.h"
#include "base/connectionsettings.h"

#include <QStringList>

// The main window's side of the configuration, in plain members.
class FakeConfigPlaces : public ConfigPlaces
{
public:
    explicit FakeConfigPlaces(ConnectionSettings &settings) : settings(settings) {}

    ConnectionSettings &connectionSettings() override { return settings; }
    // Indices count from 1, so index 1 is recent[0]; value() gives an empty string for an index
    // outside the four slots.
    QString recentFile(int index) const override { return recent.value(index - 1); }
    void setRecentFile(int index, const QString &path) override { recent[index - 1] = path; }
    void showRecentFiles() override { ++recentShown; }
    qint16 language() const override { return languageValue; }
    void setLanguage(qint16 value) override { languageValue = value; }
    bool debugMode() const override { return debug; }
    void setDebugMode(bool on) override { debug = on; }
    QString caption() const override { return title; }
    void setCaption(const QString &caption) override { title = caption; }

    ConnectionSettings &settings;
    QStringList recent = {QString(), QString(), QString(), QString()};
    int recentShown = 0;
    qint16 languageValue = 0;
    bool debug = false;
    QString title = QStringLiteral("Marlune V1.00");
};
