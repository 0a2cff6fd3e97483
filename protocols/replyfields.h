#pragma once

#include "basedeviceinfo.h"

#include <QByteArray>
#include <QString>

class QHostAddress;
class QNetworkDatagram;

// Field readers and the "Found" line shared by the discovery decoders.
namespace ReplyFields {

// Sender as dotted IPv4; an IPv4-mapped IPv6 sender is reduced to its IPv4
// part, any other non-IPv4 sender gives 0.0.0.0.
QString senderIPv4(const QHostAddress &sender);

// The local address the reply came in on, as dotted IPv4; empty when the
// datagram names none.
QString receivingIPv4(const QNetworkDatagram &datagram);

// UTF-8 text from offset up to the first zero byte, or to the end of data.
// An offset at or beyond the end gives an empty text.
QString zeroTerminatedText(const QByteArray &data, qsizetype offset);

// A version number sent multiplied by 100, as "4.20", whatever the locale.
QString hundredths(quint16 value);

void logFound(const BaseDeviceInfo &info);

// Devices end a text with a line end, NUL padding or spaces: the text
// before them, as a Tavik confirmation's serial number.
QString withoutTrailingBlanks(const QString &text);

} // namespace ReplyFields
