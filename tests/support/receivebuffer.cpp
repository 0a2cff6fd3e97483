#include "receivebuffer.h"

#include <QUdpSocket>
#include <QVariant>

namespace ReceiveBuffer {

QString capLibrary()
{
    return qEnvironmentVariable("SKELVO_RCVBUF_CAP");
}

QProcessEnvironment capped(QProcessEnvironment environment)
{
    QString preload = capLibrary();
    if (environment.contains(QStringLiteral("LD_PRELOAD")))
        preload += u' ' + environment.value(QStringLiteral("LD_PRELOAD"));
    environment.insert(QStringLiteral("LD_PRELOAD"), preload);
    // A sanitized program refuses to start when a preloaded library comes
    // before the sanitizer's runtime; the shim itself is not instrumented.
    QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty())
        asan += u':';
    environment.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral("verify_asan_link_order=0"));
    return environment;
}

int reportedFor(const QHostAddress &address, int bytes)
{
    QUdpSocket socket;
    if (!socket.bind(address, 0))
        return -1;
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, bytes);
    return socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
}

} // namespace ReceiveBuffer
