#pragma once

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

#include <deque>

// Sends datagrams in order, optionally paced, and retries a send that the
// kernel refused for the moment (a full send buffer when thousands of devices
// answer one probe).
class Outbox : public QObject
{
public:
    explicit Outbox(int paceCount, int paceMs, QObject *parent = nullptr);

    void send(QUdpSocket *socket, const QNetworkDatagram &datagram);
    // Sends at once if nothing waits and the kernel takes it; otherwise the
    // datagram is dropped (for disposable traffic that must not queue up).
    bool offer(QUdpSocket *socket, const QNetworkDatagram &datagram);

private:
    struct Item
    {
        QPointer<QUdpSocket> socket;
        QNetworkDatagram datagram;
        int attempts = 0;
    };

    void drain();

    std::deque<Item> queue;
    QTimer timer;
    QElapsedTimer window;
    int paceCount = 0;
    int paceMs = 0;
    int sentInWindow = 0;
};

// One line on standard output, flushed at once so a reading test sees it.
void printLine(const QByteArray &line);
