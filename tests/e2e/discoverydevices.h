/*
 * Pairs a fixed set of simulated devices with the exact text that discovering them should produce,
 * family by family. simulatorArguments is the input; the record and found-line functions spell out
 * the expected output instead of computing it, so a change to a healthy device has to be repeated
 * in both of its lists. The Sent templates still hold a %1 and are meant to pass through
 * sentLines(). fenceReply() builds one extra datagram for a family, and fenceRecords() and
 * fenceLines() give what two such datagrams add to the results.
 */
#pragma once

#include "e2esupport.h"
#include "simfamily.h"

#include <QByteArray>
#include <QStringList>

// The simulated devices of the discovery tests and, written out from their
// definitions, the records and log lines they must give.
namespace Devices {

using E2e::describe;
using E2e::nuls;

// Healthy devices come first and last in each family, the faulty ones lie
// between them, so every faulty reply travels next to healthy ones.
inline const QStringList simulatorArguments = {
    // Old protocol.
    QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.0.11,name=Gr%C3%BC%C3%9Fe,serial=SN-%22Q%22,fw=4.20,mac=02:5c:11:d1:ea:01"),
    QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.0.12,name=Ln%0ABreak%22Q%22abc,serial=0123456789ABCDEF,fw=655.35,mac=00:1a:2b:3c:4d:5e"),
    QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.0.13,name=Short,fault=short"),
    QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.0.14,name=Long,fault=long"),
    QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.0.15,name=BadHeader,fault=bad-header"),
    QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.0.16,name=Garbage,fault=garbage"),
    QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.0.17,name=Tab%09Back%5C,serial=X,fw=0.05,mac=02:50:0a:e8:00:11"),
    // New protocol.
    QStringLiteral("--device"), QStringLiteral("family=new,ip=10.232.0.21,name1=Sens%C3%B6r,name2=AB,serial=N%22001,fw=2.05,mac=02:51:0a:e8:00:15"),
    QStringLiteral("--device"), QStringLiteral("family=new,ip=10.232.0.22,name1=Q%22t%0A,name2=WXYZ,serial=N1234567,fw=169.61,mac=00:1a:2b:3c:4d:5f"),
    QStringLiteral("--device"), QStringLiteral("family=new,ip=10.232.0.23,fault=short"),
    QStringLiteral("--device"), QStringLiteral("family=new,ip=10.232.0.24,fault=long"),
    QStringLiteral("--device"), QStringLiteral("family=new,ip=10.232.0.25,fault=bad-header"),
    QStringLiteral("--device"), QStringLiteral("family=new,ip=10.232.0.26,fault=garbage"),
    QStringLiteral("--device"), QStringLiteral("family=new,ip=10.232.0.27,name=ABCDEFGHIJKLMNOP,serial=S3,fw=0.00,mac=02:51:0a:e8:00:1b"),
    // Tavik. A text reply has no length rule: one byte short or long still decodes.
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.31,f0=TK1,name1=W%C3%A4rme%22Q%22,name2=S%C3%BCd,serial=TV000031,fw=1.07"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.32,f0=TK2,name1=Line%0ABreak,name2=Tab%09,serial=T%5C2,fw=2.0%0D%0A"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.33,f0=TK3,name1=Short,name2=S,serial=TV000033,fw=1.07,fault=short"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.34,f0=TK4,name1=Long,name2=L,serial=TV000034,fw=1.07,fault=long"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.35,f0=TK5,name1=Lower,name2=x,serial=TV000035,fault=bad-header"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.36,fault=garbage"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.37,f0=TK7,name1=,name2=,serial=TV000037,fw=1.07"),
    // OrvelDevs.
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.41,name=K%C3%BChler%20%22Nord%22,serial=0x2a,fw=1.a,mac=00:1a:2b:3c:4d:5e"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.42,name=Esc%1B%0AEnd,serial=7,fw=65546,mac=02:53:0a:e8:00:2a"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.43,fault=short"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.44,fault=long"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.45,fault=bad-header"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.46,fault=bad-checksum"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.47,fault=garbage"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.48,name=0123456789012345678901234567890123456789012345678901234567890ABCD,serial=255,fw=1.a,fwflag=2,mac=02:53:0a:e8:00:30"),
};

// The healthy devices of each family as records, one each.
inline QStringList oldRecords()
{
    // The fields are family number, name, IP, serial, firmware and MAC. An old name takes 14 bytes
    // and a serial 16, and unused zero bytes stay in the decoded string. Padding is counted in
    // UTF-8 bytes, not letters: Grüße has 5 letters but 7 bytes, so 14 - 7 = 7 zeros follow, while
    // SN-"Q" has 6 bytes and gets 10. The second device fills both fields and has no zeros; its
    // firmware 655.35 is the most that a 16-bit count of hundredths can hold.
    return {
        describe({0, QStringLiteral("Grüße") + nuls(7), QStringLiteral("10.232.0.11"), QStringLiteral("SN-\"Q\"") + nuls(10),
                  QStringLiteral("4.20"), QStringLiteral("02-5c-11-d1-ea-01")}),
        describe({0, QStringLiteral("Ln\nBreak\"Q\"abc"), QStringLiteral("10.232.0.12"), QStringLiteral("0123456789ABCDEF"),
                  QStringLiteral("655.35"), QStringLiteral("00-1a-2b-3c-4d-5e")}),
        describe({0, QStringLiteral("Tab\tBack\\") + nuls(5), QStringLiteral("10.232.0.17"), QStringLiteral("X") + nuls(15),
                  QStringLiteral("0.05"), QStringLiteral("02-50-0a-e8-00-11")}),
    };
}

// Texts of the new protocol end at a zero byte, so short fields show no padding here. The name is
// the first part, a dash and the second part; the dash stays when the second part is empty, as in
// the last record.
inline QStringList newRecords()
{
    // In the datagram the second part comes first, then the first part, serial and firmware, with
    // nothing between them. That order decides what a full field runs into. The firmware is a
    // count of hundredths with the low byte first: 169.61 is 16961, or 0x4241, hence the bytes 41
    // 42 that show up as AB after the serial.
    return {
        describe({1, QStringLiteral("Sensör-AB"), QStringLiteral("10.232.0.21"), QStringLiteral("N\"001"), QStringLiteral("2.05"),
                  QStringLiteral("02-51-0a-e8-00-15")}),
        // A second part that fills its four bytes runs on into the first part,
        // a serial that fills its eight bytes into the firmware bytes 41 42.
        describe({1, QStringLiteral("Q\"t\n-WXYZQ\"t\n"), QStringLiteral("10.232.0.22"), QStringLiteral("N1234567AB"),
                  QStringLiteral("169.61"), QStringLiteral("00-1a-2b-3c-4d-5f")}),
        // A first part that fills its sixteen bytes runs on into the serial.
        describe({1, QStringLiteral("ABCDEFGHIJKLMNOPS3-"), QStringLiteral("10.232.0.27"), QStringLiteral("S3"), QStringLiteral("0.00"),
                  QStringLiteral("02-51-0a-e8-00-1b")}),
    };
}

// Tavik records join the two names with a space and a comma and have no MAC, so the last field is
// a null QString. Empty names still give the separator alone, as for 10.232.0.37.
inline QStringList tavikRecords()
{
    // The short and long faults give records here, unlike in the other families. Short loses the
    // last byte, so 1.07 becomes 1.0; long gains a zero byte, which stays at the end of the
    // firmware text. Only the bad-header and garbage devices, .35 and .36, are left out.
    return {
        describe({2, QStringLiteral("Wärme\"Q\" ,Süd"), QStringLiteral("10.232.0.31"), QStringLiteral("TV000031"), QStringLiteral("1.07"), QString()}),
        describe({2, QStringLiteral("Line\nBreak ,Tab\t"), QStringLiteral("10.232.0.32"), QStringLiteral("T\\2"), QStringLiteral("2.0\r\n"), QString()}),
        describe({2, QStringLiteral("Short ,S"), QStringLiteral("10.232.0.33"), QStringLiteral("TV000033"), QStringLiteral("1.0"), QString()}),
        describe({2, QStringLiteral("Long ,L"), QStringLiteral("10.232.0.34"), QStringLiteral("TV000034"), QStringLiteral("1.07") + nuls(1), QString()}),
        describe({2, QStringLiteral(" ,"), QStringLiteral("10.232.0.37"), QStringLiteral("TV000037"), QStringLiteral("1.07"), QString()}),
    };
}

// The serial is written as eight upper-case hex digits whichever way the argument gives it: 0x2a
// becomes 0000002A and 255 becomes 000000FF. The MAC is in upper case too, while the old and new
// families use lower case.
inline QStringList orvelDevsRecords()
{
    // Firmware 1.a packs 1 into the high 16 bits and 0xa into the low ones: 0x1000A, or 65546. The
    // first device shows it as 1.a; the last has the same version but fwflag=2 and shows the plain
    // decimal number.
    return {
        describe({3, QStringLiteral("Kühler \"Nord\""), QStringLiteral("10.232.0.41"), QStringLiteral("0000002A"), QStringLiteral("1.a"),
                  QStringLiteral("00-1A-2B-3C-4D-5E")}),
        describe({3, QStringLiteral("Esc\x1b\nEnd"), QStringLiteral("10.232.0.42"), QStringLiteral("00000007"), QStringLiteral("65546"),
                  QStringLiteral("02-53-0A-E8-00-2A")}),
        // A name that fills its 65 bytes has no zero and ends with the datagram.
        describe({3, QStringLiteral("0123456789012345678901234567890123456789012345678901234567890ABCD"), QStringLiteral("10.232.0.48"),
                  QStringLiteral("000000FF"), QStringLiteral("65546"), QStringLiteral("02-53-0A-E8-00-30")}),
    };
}

// The log lines each healthy device's accepted reply writes, once each.
inline QStringList oldFoundLines()
{
    return {
        QStringLiteral(R"(Found "Grüße\u0000\u0000\u0000\u0000\u0000\u0000\u0000" | IP: "10.232.0.11" | SN: "SN-\"Q\"\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000" | FW: "4.20")"),
        QStringLiteral(R"(Found "Ln\nBreak\"Q\"abc" | IP: "10.232.0.12" | SN: "0123456789ABCDEF" | FW: "655.35")"),
        QStringLiteral(R"(Found "Tab\tBack\\\u0000\u0000\u0000\u0000\u0000" | IP: "10.232.0.17" | SN: "X\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000" | FW: "0.05")"),
    };
}

inline QStringList newFoundLines()
{
    // Same devices and order as newRecords(). The line has no MAC, so a wrong MAC shows up only in
    // the records.
    return {
        QStringLiteral(R"(Found "Sensör-AB" | IP: "10.232.0.21" | SN: "N\"001" | FW: "2.05")"),
        QStringLiteral(R"(Found "Q\"t\n-WXYZQ\"t\n" | IP: "10.232.0.22" | SN: "N1234567AB" | FW: "169.61")"),
        QStringLiteral(R"(Found "ABCDEFGHIJKLMNOPS3-" | IP: "10.232.0.27" | SN: "S3" | FW: "0.00")"),
    };
}

// Each Tavik device writes two lines: the reply as received, then the decoded result.
inline QStringList tavikFoundLines()
{
    // The whole Response text is one quoted string, so quotes and control characters from the
    // device are escaped inside it. It shows the name parts with a bare comma, where the Found
    // line has a space before it. The reply for .37 has three commas in a row because both names
    // are empty.
    return {
        QStringLiteral(R"("Response from 10.232.0.31 : IDENTIFY:TK1,Wärme\"Q\",Süd,TV000031,1.07")"),
        QStringLiteral(R"(Found "Wärme\"Q\" ,Süd" | IP: "10.232.0.31" | SN: "TV000031" | FW: "1.07")"),
        QStringLiteral(R"("Response from 10.232.0.32 : IDENTIFY:TK2,Line\nBreak,Tab\t,T\\2,2.0\r\n")"),
        QStringLiteral(R"(Found "Line\nBreak ,Tab\t" | IP: "10.232.0.32" | SN: "T\\2" | FW: "2.0\r\n")"),
        QStringLiteral(R"("Response from 10.232.0.33 : IDENTIFY:TK3,Short,S,TV000033,1.0")"),
        QStringLiteral(R"(Found "Short ,S" | IP: "10.232.0.33" | SN: "TV000033" | FW: "1.0")"),
        QStringLiteral(R"("Response from 10.232.0.34 : IDENTIFY:TK4,Long,L,TV000034,1.07\u0000")"),
        QStringLiteral(R"(Found "Long ,L" | IP: "10.232.0.34" | SN: "TV000034" | FW: "1.07\u0000")"),
        QStringLiteral(R"("Response from 10.232.0.37 : IDENTIFY:TK7,,,TV000037,1.07")"),
        QStringLiteral(R"(Found " ," | IP: "10.232.0.37" | SN: "TV000037" | FW: "1.07")"),
    };
}

inline QStringList orvelDevsFoundLines()
{
    return {
        QStringLiteral(R"(Found "Kühler \"Nord\"" | IP: "10.232.0.41" | SN: "0000002A" | FW: "1.a")"),
        QStringLiteral(R"(Found "Esc\u001B\nEnd" | IP: "10.232.0.42" | SN: "00000007" | FW: "65546")"),
        QStringLiteral(R"(Found "0123456789012345678901234567890123456789012345678901234567890ABCD" | IP: "10.232.0.48" | SN: "000000FF" | FW: "65546")"),
    };
}

// "Sent" lines from the lab's first address.
inline const QString oldProbeSent = QStringLiteral(R"(Sent "\x00\x01\x00\xF6" to 255.255.255.255 from "10.231.0.1" via "%1")");
// Differs from the old probe only in the last byte, E2 instead of F6, so a comparison has to cover
// the whole line.
inline const QString oldDetailRequestSent = QStringLiteral(R"(Sent "\x00\x01\x00\xE2" to 255.255.255.255 from "10.231.0.1" via "%1")");
// The pair of quotes after \xF9 belongs to the expected text. QDebug closes and reopens the string
// there because the next byte prints as 8, a hex digit that would otherwise read as part of the
// escape. The \t before it is the byte 09.
inline const QString newProbeSent = QStringLiteral(R"(Sent "\xCD\xF1\x00\x00\x00\x00\x00\t\xF9""8\xA8\xDF" to 255.255.255.255 from "10.231.0.1" via "%1")");
inline const QString tavikProbeSent = QStringLiteral(R"(Sent "IDENTIFY?" to 255.255.255.255 from "10.231.0.1" via "%1")");
// The second byte is the length, 4, and the four bytes add up to 512, which is zero in the low
// byte.
inline const QString orvelDevsProbeSent = QStringLiteral(R"(Sent "\xFF\x04\x02\xFB" to 255.255.255.255 from "10.231.0.1" via "%1")");
// The same from the second address.
inline const QString oldProbeSent2 = QStringLiteral(R"(Sent "\x00\x01\x00\xF6" to 255.255.255.255 from "10.231.0.3" via "%1")");
inline const QString oldDetailRequestSent2 = QStringLiteral(R"(Sent "\x00\x01\x00\xE2" to 255.255.255.255 from "10.231.0.3" via "%1")");
inline const QString newProbeSent2 = QStringLiteral(R"(Sent "\xCD\xF1\x00\x00\x00\x00\x00\t\xF9""8\xA8\xDF" to 255.255.255.255 from "10.231.0.3" via "%1")");
inline const QString tavikProbeSent2 = QStringLiteral(R"(Sent "IDENTIFY?" to 255.255.255.255 from "10.231.0.3" via "%1")");
inline const QString orvelDevsProbeSent2 = QStringLiteral(R"(Sent "\xFF\x04\x02\xFB" to 255.255.255.255 from "10.231.0.3" via "%1")");

// Turns the Sent templates into expected log lines by passing each through E2e::viaLab(). The
// result has one line per template in the same order, and an empty list gives an empty list.
inline QStringList sentLines(const QStringList &templates)
{
    QStringList lines;
    for (const QString &line : templates)
        lines << E2e::viaLab(line);
    return lines;
}

// it: it proves that a datagram sent before it on the same path was handled.
inline QByteArray fenceReply(Family family)
{
    // Fields are built at fixed widths: leftJustified() fills a short text with zero bytes, and
    // the zero runs between them keep later fields at their offsets. Changing one length shifts
    // everything after it.
    switch (family) {
    case Family::Old:
        // 130 bytes in all: firmware at offset 28, serial at 31 and name at 107. The firmware has
        // its high byte first, so 00 01 is one hundredth and reads 0.01. The lower-case name and
        // upper-case serial show at once if the two fields are swapped.
        return QByteArray::fromHex("000000d2ff") + QByteArray(23, '\0') + QByteArray::fromHex("0001") + QByteArray(1, '\0')
            + QByteArray("FENCE").leftJustified(16, '\0') + QByteArray(60, '\0') + QByteArray("fence").leftJustified(14, '\0')
            + QByteArray(9, '\0');
    case Family::New:
        return QByteArray::fromHex("e1980000c0000009") + QByteArray(60, '\0') + QByteArray::fromHex("0ae70009") + QByteArray(8, '\0')
            + QByteArray::fromHex("020000000009") + QByteArray(34, '\0') + QByteArray("F").leftJustified(4, '\0')
            + QByteArray("Fence").leftJustified(16, '\0') + QByteArray("FENCE").leftJustified(8, '\0') + QByteArray::fromHex("0100")
            + QByteArray(54, '\0');
    case Family::Tavik:
        return QByteArrayLiteral("IDENTIFY:FN,Fence,F,FENCE,0.01");
    case Family::OrvelDevs: {
        // Length 0x54 = 84: the checksum covers the whole reply.
        QByteArray reply = QByteArray::fromHex("ff540200090000000002000000000901000000") + QByteArray("Fence").leftJustified(65, '\0');
        // The sum is kept in one byte and wraps at 256. Here the bytes add up to 843, which leaves
        // 75, so the balancing value is 256 - 75 = 181. A sum of 0 would give 256, which the cast
        // turns back into 0.
        quint8 sum = 0;
        for (char byte : reply)
            sum = quint8(sum + quint8(byte));
        reply[5] = char(quint8(0x100 - sum));
        return reply;
    }
    }
    return {};
}

// What the two fences of fenceReply() give, one sent to each socket: from
// 10.231.0.3 to the first socket and from 10.231.0.1 to the second.
inline QStringList fenceRecords(Family family)
{
    // Old, Tavik and OrvelDevs replies carry no IP, so the record shows the sender's address and
    // the two fences differ. They are listed by address, .1 before .3, not by socket.
    switch (family) {
    case Family::Old:
        return {
            describe({0, QStringLiteral("fence") + nuls(9), QStringLiteral("10.231.0.1"), QStringLiteral("FENCE") + nuls(11), QStringLiteral("0.01"), QString()}),
            describe({0, QStringLiteral("fence") + nuls(9), QStringLiteral("10.231.0.3"), QStringLiteral("FENCE") + nuls(11), QStringLiteral("0.01"), QString()}),
        };
    case Family::New: {
        const QString newFence = describe({1, QStringLiteral("Fence-F"), QStringLiteral("10.231.0.9"), QStringLiteral("FENCE"), QStringLiteral("0.01"),
                                           QStringLiteral("02-00-00-00-00-09")});
        return {newFence, newFence};
    }
    case Family::Tavik:
        return {
            describe({2, QStringLiteral("Fence ,F"), QStringLiteral("10.231.0.1"), QStringLiteral("FENCE"), QStringLiteral("0.01"), QString()}),
            describe({2, QStringLiteral("Fence ,F"), QStringLiteral("10.231.0.3"), QStringLiteral("FENCE"), QStringLiteral("0.01"), QString()}),
        };
    case Family::OrvelDevs:
        // The firmware bytes 01 00 00 00, low byte first, are shown as the plain number 1.
        return {
            describe({3, QStringLiteral("Fence"), QStringLiteral("10.231.0.1"), QStringLiteral("00000009"), QStringLiteral("1"),
                      QStringLiteral("02-00-00-00-00-09")}),
            describe({3, QStringLiteral("Fence"), QStringLiteral("10.231.0.3"), QStringLiteral("00000009"), QStringLiteral("1"),
                      QStringLiteral("02-00-00-00-00-09")}),
        };
    }
    return {};
}

inline QStringList fenceLines(Family family)
{
    // The lines follow the order of fenceRecords(), and their values must match those records
    // field by field. Only the MAC has no counterpart here.
    switch (family) {
    case Family::Old:
        return {
            QStringLiteral(R"(Found "fence\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000" | IP: "10.231.0.1" | SN: "FENCE\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000" | FW: "0.01")"),
            QStringLiteral(R"(Found "fence\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000" | IP: "10.231.0.3" | SN: "FENCE\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000" | FW: "0.01")"),
        };
    case Family::New: {
        // Two equal lines, as for the records: the log must hold this text once per fence.
        const QString newFenceLine = QStringLiteral(R"(Found "Fence-F" | IP: "10.231.0.9" | SN: "FENCE" | FW: "0.01")");
        return {newFenceLine, newFenceLine};
    }
    case Family::Tavik:
        // Four lines for two fences, since each Tavik reply is logged as received and again once
        // decoded.
        return {
            QStringLiteral(R"("Response from 10.231.0.1 : IDENTIFY:FN,Fence,F,FENCE,0.01")"),
            QStringLiteral(R"(Found "Fence ,F" | IP: "10.231.0.1" | SN: "FENCE" | FW: "0.01")"),
            QStringLiteral(R"("Response from 10.231.0.3 : IDENTIFY:FN,Fence,F,FENCE,0.01")"),
            QStringLiteral(R"(Found "Fence ,F" | IP: "10.231.0.3" | SN: "FENCE" | FW: "0.01")"),
        };
    case Family::OrvelDevs:
        return {
            QStringLiteral(R"(Found "Fence" | IP: "10.231.0.1" | SN: "00000009" | FW: "1")"),
            QStringLiteral(R"(Found "Fence" | IP: "10.231.0.3" | SN: "00000009" | FW: "1")"),
        };
    }
    // A family without a case expects no lines, matching the empty reply and the empty record list
    // of the other two functions.
    return {};
}

} // namespace Devices
