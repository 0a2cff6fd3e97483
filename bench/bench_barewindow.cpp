#include <QApplication>
#include <QEvent>
#include <QHostAddress>
#include <QMainWindow>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

#include <functional>
#include <utility>

namespace {

// Calls back once after the watched widget's first paint, when that frame
// has reached the screen.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(std::function<void()> shown) : shown(std::move(shown)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && shown) {
            // The painted frame is flushed to the screen once the paint returns.
            QTimer::singleShot(0, this, std::exchange(shown, nullptr));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> shown;
};

} // namespace

// The yardstick for the program's start-up: a bare Qt Widgets window of the
// program's size with a list, which broadcasts one datagram once it has
// shown itself, its list painted: what a user of the program waits for
// before the first probe could matter to them.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto *list = new QTreeWidget;
    window.setCentralWidget(list);
    window.resize(800, 450);
    QUdpSocket socket;
    // The window is measured, not the system's proxy look-up.
    socket.setProxy(QNetworkProxy::NoProxy);
    // From the first interface address, as the program's workers send.
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (socket.state() == QAbstractSocket::BoundState || iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && socket.bind(entry.ip(), 0))
                break;
        }
    }
    FirstPaint firstPaint([&socket] {
        socket.writeDatagram(QByteArrayLiteral("bare window up"), QHostAddress(QHostAddress::Broadcast), 51455);
    });
    list->viewport()->installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}
