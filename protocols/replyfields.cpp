#include "replyfields.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QStringBuilder>

namespace ReplyFields {

QString senderIPv4(const QHostAddress &sender)
{
    // Formatted here rather than by QHostAddress: this runs for every reply.
    const quint32 address = sender.toIPv4Address();
    return QString::number(address >> 24) % u'.' % QString::number((address >> 16) & 0xff) % u'.'
            % QString::number((address >> 8) & 0xff) % u'.' % QString::number(address & 0xff);
}

QString receivingIPv4(const QNetworkDatagram &datagram)
{
    const QHostAddress local = datagram.destinationAddress();
    return local.isNull() ? QString() : senderIPv4(local);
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
    // Built directly: two argument substitutions cost a quarter of a decoded reply.
    const int cents = value % 100;
    return QString::number(value / 100) % u'.' % QChar(u'0' + cents / 10) % QChar(u'0' + cents % 10);
}

namespace {

// Text that the debug stream would write between its quotes unchanged:
// printable ASCII other than the quote and the backslash.
bool isPlain(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7e || u == u'"' || u == u'\\')
            return false;
    }
    return true;
}

} // namespace

void logFound(const BaseDeviceInfo &info)
{
    // Written for every reply. The stream's per-character escaping costs more
    // than the rest of the line, so plain values, by far the usual case, are
    // quoted here; the stream still writes anything it would escape.
    if (isPlain(info.name) && isPlain(info.ipAddress) && isPlain(info.serialNumber) && isPlain(info.firmwareVersion)) {
        const QChar quote = u'"';
        const QString line = QLatin1String("Found ") % quote % info.name % QLatin1String("\" | IP: \"")
                % info.ipAddress % QLatin1String("\" | SN: \"") % info.serialNumber % QLatin1String("\" | FW: \"")
                % info.firmwareVersion % quote;
        qDebug().noquote() << line;
        return;
    }
    qDebug() << "Found" << info.name << "| IP:" << info.ipAddress << "| SN:" << info.serialNumber << "| FW:"
             << info.firmwareVersion;
}

QString withoutTrailingBlanks(const QString &text)
{
    static const QString blanks = QStringLiteral(" \t\r\n") + QChar(u'\0');
    qsizetype end = text.size();
    while (end > 0 && blanks.contains(text.at(end - 1)))
        --end;
    return text.left(end);
}

} // namespace ReplyFields
