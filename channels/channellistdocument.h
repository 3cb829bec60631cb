#pragma once

#include "channels/channellist.h"

#include <QObject>

#include <functional>
#include <optional>

// The services and bouquets open in the channel-list window, shared by its
// models: every edit of the bouquets goes through edit(), so that each
// model and the window learn of it from one signal.
class ChannelListDocument : public QObject
{
    Q_OBJECT

public:
    explicit ChannelListDocument(QObject *parent = nullptr) : QObject(parent) {}

    bool isOpen() const { return m_services && m_bouquets; }
    // Null while nothing is open.
    const ServiceList *services() const { return m_services ? &*m_services : nullptr; }
    const BouquetList *bouquets() const { return m_bouquets ? &*m_bouquets : nullptr; }

    void open(ServiceList services, BouquetList bouquets);
    // Runs change on the open bouquets (nothing when none are open).
    void edit(const std::function<void(BouquetList &)> &change);
    // The bouquets as they are now are on the disk or the box; no edit.
    void markSaved();

signals:
    // After open(): the models show the lists anew.
    void opened();
    // After every edit(); the services stay as they were.
    void edited();

private:
    std::optional<ServiceList> m_services;
    std::optional<BouquetList> m_bouquets;
};
