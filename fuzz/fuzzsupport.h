#pragma once

#include "basedeviceinfo.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QRegularExpression>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by the libFuzzer targets and by the corpus replay tests, which call
// the same LLVMFuzzerTestOneInput from a Qt Test.
namespace Fuzz {

// Millions of inputs would flood the terminal; the lines are still composed,
// so the formatting code is exercised all the same.
inline void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Creates the application object once, unless a test already made one.
template<typename Application>
void ensureApplication()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qInstallMessageHandler(quiet);
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "skelvo-fuzz";
    static char *argv[] = {name, nullptr};
    new Application(argc, argv);
}

// A broken expectation is a finding: abort so libFuzzer keeps the input.
inline void require(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "skelvo fuzz: expectation failed: %s\n", what);
    std::abort();
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The payload is the whole input; the sender follows from its length, so the
// bytes stay intact and a first and a detail answer of the old protocol (30
// and 130 bytes) share a sender. IPv4-mapped and plain IPv6 senders included.
inline QNetworkDatagram datagram(const uint8_t *data, size_t size, quint16 port)
{
    static const QHostAddress senders[] = {
        QHostAddress(QStringLiteral("10.232.0.9")),
        QHostAddress(QStringLiteral("::ffff:10.232.0.9")),
        QHostAddress(QStringLiteral("10.232.31.254")),
        QHostAddress(QStringLiteral("fe80::1")),
    };
    QNetworkDatagram received(bytes(data, size), QHostAddress(QStringLiteral("10.231.0.1")), port);
    received.setSender(senders[size % 4], 40321);
    return received;
}

inline bool isDottedIPv4(const QString &text)
{
    static const QRegularExpression dotted(QStringLiteral(R"(^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$)"));
    const QRegularExpressionMatch match = dotted.match(text);
    if (!match.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i) {
        if (match.captured(i).toInt() > 255)
            return false;
    }
    return true;
}

inline bool isMac(const QString &text, const QRegularExpression &pattern)
{
    return pattern.match(text).hasMatch();
}

} // namespace Fuzz
