#include <QApplication>
#include <QHostAddress>
#include <QMainWindow>
#include <QNetworkInterface>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

// The yardstick for the program's start-up: a bare Qt Widgets window of the
// program's size with a list, which broadcasts one datagram as soon as its
// event loop runs (the program's first probe leaves at about that point).
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QTreeWidget);
    window.resize(800, 450);
    window.show();
    QUdpSocket socket;
    // From the first interface address, as the program's workers send.
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (socket.state() == QAbstractSocket::BoundState || iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && socket.bind(entry.ip(), 0))
                break;
        }
    }
    QTimer::singleShot(0, &socket, [&socket] {
        socket.writeDatagram(QByteArrayLiteral("bare window up"), QHostAddress(QHostAddress::Broadcast), 51455);
    });
    return app.exec();
}
