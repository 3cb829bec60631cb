/*
 * Holds the open services and bouquets, and runs every bouquet edit through edit(), which emits
 * edited() once the change has been applied.
 */
#include "channels/channellistdocument.h"

void ChannelListDocument::open(ServiceList services, BouquetList bouquets)
{
    m_services = std::move(services);
    m_bouquets = std::move(bouquets);
    emit opened();
}

void ChannelListDocument::edit(const std::function<void(BouquetList &)> &change)
{
    if (!m_bouquets)
        return;
    change(*m_bouquets);
    emit edited();
}

void ChannelListDocument::markSaved()
{
    if (m_bouquets)
        m_bouquets->markSaved();
}
