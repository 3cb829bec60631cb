#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QString>

#include <vector>

// What the channel-list views drag among themselves: row numbers of the
// bouquets or of one bouquet's channels, and indexes into services.xml's
// services. Each kind has a MIME type of its own, so a view takes only the
// drags it can place.
namespace rowsmime {

inline const QString BouquetRows = QStringLiteral("application/x-marlune-bouquet-rows");
inline const QString ChannelRows = QStringLiteral("application/x-marlune-channel-rows");
inline const QString Services = QStringLiteral("application/x-marlune-services");

inline QMimeData *encode(const QString &type, const std::vector<int> &numbers)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(numbers.size());
    for (int n : numbers)
        out << qint32(n);
    auto *data = new QMimeData;
    data->setData(type, bytes);
    return data;
}

// Empty when data holds nothing of that type or is cut short.
inline std::vector<int> decode(const QMimeData *data, const QString &type)
{
    if (!data || !data->hasFormat(type))
        return {};
    QDataStream in(data->data(type));
    qint32 count = 0;
    in >> count;
    std::vector<int> numbers;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 n = 0;
        in >> n;
        numbers.push_back(n);
    }
    return in.status() == QDataStream::Ok ? numbers : std::vector<int>();
}

} // namespace rowsmime
