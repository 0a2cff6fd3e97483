/*
 * Builds a fixed reply for each family without a socket or device. The short ones are literals;
 * the others start as zero-filled buffers of the full size, and fields are then written at set
 * offsets. Nothing takes input, so repeated calls give identical bytes.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

// One accepted reply of each family, as a device in the lab sends it.
namespace BenchReplies {

inline QByteArray oldFirstAnswer()
{
    return QByteArray::fromHex("000000f700202002583920000110000062a70d30ff000000025c0ae80001");
}

inline QByteArray oldDetailAnswer()
{
    QByteArray reply(130, '\0');
    // Each replacement is as long as the range it replaces, so the size stays 130 and later
    // offsets hold.
    reply.replace(0, 5, QByteArray::fromHex("000000d2ff"));
    qToBigEndian<quint16>(420, reply.data() + 28);
    reply.replace(31, 11, "OLDSN000001");
    reply.replace(107, 9, "OLD-DEV-1");
    return reply;
}

inline QByteArray newAnswer()
{
    QByteArray reply(204, '\0');
    reply.replace(0, 8, QByteArray::fromHex("e1980000c0000009"));
    reply.replace(68, 4, QByteArray::fromHex("0ae80002"));
    reply.replace(80, 6, QByteArray::fromHex("025d0ae80002"));
    reply.replace(120, 3, "002");
    reply.replace(124, 3, "NEW");
    reply.replace(140, 7, "N000002");
    // Little-endian: 205 is 0x00cd, stored as cd 00.
    qToLittleEndian<quint16>(205, reply.data() + 148);
    return reply;
}

inline QByteArray tavikAnswer()
{
    return QByteArrayLiteral("IDENTIFY:025e0ae80003,Tavik,3,TV000003,1.07");
}

inline QByteArray orvelReply()
{
    QByteArray reply(84, '\0');
    reply[0] = char(0xff);
    reply[1] = char(84);
    reply[2] = char(0x02);
    reply[3] = char(1);   // firmware as MAJOR.MINOR
    reply[4] = char(4);   // serial number
    reply.replace(9, 6, QByteArray::fromHex("025f0ae80004"));
    qToLittleEndian<quint32>(0x0001000a, reply.data() + 15);
    reply.replace(19, 10, "OrvelDev-4");
    quint8 sum = 0;
    for (char byte : reply)
        sum = quint8(sum + quint8(byte));
    // Byte 83 was still zero while summing, so a sum of 0x30 stores 0xd0 here.
    reply[83] = char(quint8(-sum));  // all 84 bytes add up to 0
    return reply;
}

} // namespace BenchReplies
