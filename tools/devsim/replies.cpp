/*
 * Builds the probes and replies of the four families byte by byte from a Device. The binary
 * answers start as a block of fixed length into which fields are written at fixed offsets; the
 * Tavik ones are joined text. withShapeFaults() then deforms a finished reply, so the builders
 * themselves know nothing of faults. No state is kept between calls.
 */
#include "replies.h"

#include <QtEndian>

namespace Wire {

namespace {

// Old protocol. The first answer is the one known answer, with the answering
// device's MAC in its last six bytes.
constexpr quint8 oldFirstAnswerTemplate[] = {0x00, 0x00, 0x00, 0xf7, 0x00, 0x20, 0x20, 0x02, 0x58, 0x39,
                                             0x20, 0x00, 0x01, 0x10, 0x00, 0x00, 0x62, 0xa7, 0x0d, 0x30,
                                             0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr int oldFirstAnswerLength = 30;
constexpr int oldFirstAnswerMac = 24;
constexpr quint8 oldDetailHeader[] = {0x00, 0x00, 0x00, 0xd2, 0xff};
constexpr int oldDetailLength = 130;
constexpr int oldDetailFirmware = 28;
constexpr int oldDetailSerial = 31;
constexpr int oldDetailSerialLength = 16;
constexpr int oldDetailName = 107;
constexpr int oldDetailNameLength = 14;
// The byte that tells the old answers apart; a wrong header changes it.
constexpr int oldKindByte = 3;

// New protocol.
constexpr quint8 newAnswerHeader[] = {0xe1, 0x98, 0x00, 0x00, 0xc0, 0x00, 0x00, 0x09};
constexpr int newAnswerLength = 204;
constexpr int newAddress = 68;
constexpr int newMac = 80;
// The offsets leave 4 bytes for the second name (120 to 123), 16 for the first (124 to 139) and 8
// for the serial number (140 to 147).
constexpr int newNameSecond = 120;
constexpr int newNameFirst = 124;
constexpr int newSerial = 140;
constexpr int newFirmware = 148;

// Tavik.
constexpr char tavikIdentifyPrefix[] = "IDENTIFY:";
constexpr char tavikWrongIdentifyPrefix[] = "identify:";
constexpr char tavikConfirmationPrefix[] = "INTO:";
constexpr char tavikWrongConfirmationPrefix[] = "into:";

// OrvelDevs.
constexpr int orvelReplyLength = 84;
constexpr quint8 orvelFirstByte = 0xff;
constexpr int orvelLength = 1;
constexpr int orvelCommand = 2;
constexpr quint8 orvelDiscoveryCommand = 0x02;
constexpr int orvelFormatFlag = 3;
constexpr int orvelSerial = 4;
// Bytes 5..8 are not read by the system; the checksum lives in the first.
constexpr int orvelChecksum = 5;
constexpr int orvelMac = 9;
constexpr int orvelFirmware = 15;
constexpr int orvelName = 19;
// A length below 4 together with another command code makes the reply foreign.
constexpr quint8 orvelForeignLength = 0x03;
constexpr quint8 orvelForeignCommand = 0x01;

// Overwrites as many bytes as the field has, so the length and the other offsets hold as long as
// the field ends inside the block. It does not cut: fitting the field is up to the caller.
void put(QByteArray &bytes, int offset, const QByteArray &field)
{
    bytes.replace(offset, field.size(), field);
}

// Returns the value that brings the low byte of the sum over the first n bytes to zero, n being
// the reply's own length byte. The checksum's place is skipped, so what it held before does not
// matter.
quint8 orvelChecksumFor(const QByteArray &reply)
{
    const int n = quint8(reply[orvelLength]);
    quint8 sum = 0;
    for (int i = 0; i < n && i < reply.size(); ++i)
        if (i != orvelChecksum)
            sum = quint8(sum + quint8(reply[i]));
    return quint8(0x100 - sum);
}

} // namespace

QByteArray oldProbe() { return QByteArray::fromHex("000100f6"); }
QByteArray oldDetailRequest() { return QByteArray::fromHex("000100e2"); }
QByteArray newProbe() { return QByteArray::fromHex("cdf1000000000009f938a8df"); }
QByteArray tavikProbe() { return QByteArrayLiteral("IDENTIFY?"); }
// The last byte follows the same sum rule as the replies: ff + 04 + 02 is 0x105, and adding fb
// gives 0x200, whose low byte is zero.
QByteArray orvelProbe() { return QByteArray::fromHex("ff0402fb"); }

QByteArray oldFirstAnswer(const Device &device)
{
    QByteArray answer(reinterpret_cast<const char *>(oldFirstAnswerTemplate), oldFirstAnswerLength);
    put(answer, oldFirstAnswerMac, device.mac);
    return answer;
}

QByteArray oldDetailAnswer(const Device &device)
{
    QByteArray answer(oldDetailLength, '\0');
    put(answer, 0, QByteArray(reinterpret_cast<const char *>(oldDetailHeader), sizeof oldDetailHeader));
    // High byte first here, low byte first in newAnswer(): 123 is sent as 00 7b by the old family
    // and as 7b 00 by the new one.
    qToBigEndian<quint16>(device.firmwareHundredths, answer.data() + oldDetailFirmware);
    // Zero bytes fill a short text up to its room and a long one is cut to it, counted in bytes,
    // so neither can reach a neighbouring field.
    put(answer, oldDetailSerial, device.serial.leftJustified(oldDetailSerialLength, '\0', true));
    put(answer, oldDetailName, device.name.leftJustified(oldDetailNameLength, '\0', true));
    return answer;
}

QByteArray newAnswer(const Device &device)
{
    QByteArray answer(newAnswerLength, '\0');
    put(answer, 0, QByteArray(reinterpret_cast<const char *>(newAnswerHeader), sizeof newAnswerHeader));
    qToBigEndian<quint32>(device.address.toIPv4Address(), answer.data() + newAddress);
    put(answer, newMac, device.mac);
    // Zero bytes are already there: a text that fills its room goes without one.
    put(answer, newNameSecond, device.nameSecond);
    put(answer, newNameFirst, device.nameFirst);
    put(answer, newSerial, device.serial);
    qToLittleEndian<quint16>(device.firmwareHundredths, answer.data() + newFirmware);
    return answer;
}

QByteArray tavikIdentifyAnswer(const Device &device)
{
    // The order of the five fields carries their meaning; an empty one still leaves its comma, so
    // the later ones keep their places.
    return QByteArray(tavikIdentifyPrefix) + device.tavikField0 + ',' + device.nameFirst + ',' + device.nameSecond
           + ',' + device.serial + ',' + device.firmwareText;
}

QByteArray tavikConfirmation(const Device &device)
{
    return QByteArray(tavikConfirmationPrefix) + device.serial + device.tavikConfirmationEnd;
}

QByteArray orvelReply(const Device &device)
{
    QByteArray reply(orvelReplyLength, '\0');
    reply[0] = char(orvelFirstByte);
    reply[orvelLength] = char(orvelReplyLength);
    reply[orvelCommand] = char(orvelDiscoveryCommand);
    reply[orvelFormatFlag] = char(device.firmwareFlag);
    reply[orvelSerial] = char(device.serialByte);
    put(reply, orvelMac, device.mac);
    qToLittleEndian<quint32>(device.firmwareValue, reply.data() + orvelFirmware);
    put(reply, orvelName, device.name);
    // Has to come last, since it sums the length byte and the fields written above.
    reply[orvelChecksum] = char(orvelChecksumFor(reply));
    return reply;
}

// Works on its own copy of the reply. The faults combine, and their order matters: the header
// fault computes a fresh checksum, so the checksum fault must follow it, and the length changes
// last. The Old, New and OrvelDevs header cases index fixed bytes and need a full-length reply.
QByteArray withShapeFaults(Family family, QByteArray reply, const Faults &faults)
{
    if (faults.badHeader) {
        switch (family) {
        case Family::Old:
            // Flipping the top bit turns f7 into 77 and d2 into 52, so neither answer can pass for
            // the other.
            reply[oldKindByte] = char(quint8(reply[oldKindByte]) ^ 0x80);
            break;
        case Family::New:
            reply[0] = char(quint8(reply[0]) ^ 0x80);
            break;
        case Family::Tavik:
            // sizeof counts the closing zero of the literal, hence the minus one. Each wrong
            // prefix is as long as the right one, so only the case of the letters changes.
            if (reply.startsWith(tavikIdentifyPrefix))
                reply.replace(0, int(sizeof tavikIdentifyPrefix) - 1, tavikWrongIdentifyPrefix);
            else if (reply.startsWith(tavikConfirmationPrefix))
                reply.replace(0, int(sizeof tavikConfirmationPrefix) - 1, tavikWrongConfirmationPrefix);
            break;
        case Family::OrvelDevs:
            reply[orvelLength] = char(orvelForeignLength);
            reply[orvelCommand] = char(orvelForeignCommand);
            // With length 3 only ff, 03 and 01 are summed, giving 0x103, so the checksum becomes
            // fd. It fits the new header, which leaves the header as the one thing wrong.
            reply[orvelChecksum] = char(orvelChecksumFor(reply));
            break;
        }
    }
    // Being one off is enough to break the sum; ff wraps to 00. The other families have no such
    // byte here and stay as they are.
    if (faults.badChecksum && family == Family::OrvelDevs)
        reply[orvelChecksum] = char(quint8(reply[orvelChecksum]) + 1);
    // An orvel reply's length byte is left alone, so it then disagrees with the size of the
    // datagram.
    if (faults.lengthChange < 0)
        reply.chop(1);
    else if (faults.lengthChange > 0)
        reply.append('\0');
    return reply;
}

quint16 tavikSerialCrc(const QByteArray &serialLatin1)
{
    // CRC-16/ARC; the trailing zero byte belongs to the checked data.
    quint16 crc = 0;
    // The zero byte is not neutral: it shifts the CRC eight more times and so changes the result
    // for a serial number whose CRC was not already zero.
    const QByteArray data = serialLatin1 + '\0';
    for (char c : data) {
        // Without the cast a byte from 0x80 up could be sign-extended and disturb the high half of
        // the CRC.
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray garbage(int length, quint32 seed)
{
    // These are the lengths of the binary answers; 30 becomes 31, and no raised length meets
    // another entry.
    for (int fixedLength : {30, 84, 130, 204})
        if (length == fixedLength)
            ++length;
    QByteArray bytes(length, '\0');
    // The xorshift steps below would stay at zero forever from a zero state, so seed 0 gets a
    // fixed start. The same seed and length give the same bytes.
    quint32 state = seed ? seed : 0x9e3779b9u;
    for (int i = 0; i < length; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state >> 24);
    }
    // Never a Tavik prefix, and never one of the fixed binary lengths.
    if (length > 0)
        bytes[0] = char(0xa5);
    return bytes;
}

QByteArray escaped(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const quint8 b = quint8(c);
        // The backslash is escaped too, so one in the output always starts an escape. Two digits
        // are always written: a newline becomes \x0a, not \xa.
        if (b >= 0x20 && b < 0x7f && b != '\\')
            out.append(c);
        else
            out.append("\\x").append(QByteArray::number(b, 16).rightJustified(2, '0'));
    }
    return out;
}

} // namespace Wire
