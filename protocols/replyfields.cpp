#include "replyfields.h"

#include <QDebug>
#include <QHostAddress>

namespace ReplyFields {

QString senderIPv4(const QHostAddress &sender)
{
    return QHostAddress(sender.toIPv4Address()).toString();
}

QString zeroTerminatedText(const QByteArray &data, qsizetype offset)
{
    if (offset >= data.size())
        return QString();
    qsizetype end = data.indexOf('\0', offset);
    if (end < 0)
        end = data.size();
    return QString::fromUtf8(data.constData() + offset, end - offset);
}

QString hundredths(quint16 value)
{
    return QStringLiteral("%1.%2").arg(value / 100).arg(value % 100, 2, 10, QLatin1Char('0'));
}

void logFound(const BaseDeviceInfo &info)
{
    qDebug() << "Found" << info.name << "| IP:" << info.ipAddress << "| SN:" << info.serialNumber << "| FW:"
             << info.firmwareVersion;
}

} // namespace ReplyFields
