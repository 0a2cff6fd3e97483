/*
 * Sends UDP datagrams in order, each from the address of the device it stands for. send() appends
 * to the queue and drain() empties it until the pace is used up or the kernel refuses for the
 * moment; then the single-shot timer calls drain() again. offer() goes past both the queue and the
 * pace count.
 */
#include "outbox.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// A send the kernel refuses for the moment is retried this often, a
// millisecond apart, before the datagram is given up.
constexpr int maxAttempts = 2000;

// Qt fills in_pktinfo's ipi_addr, which Linux ignores when sending; the
// source address of an outgoing datagram is ipi_spec_dst.
int sendFromDevice(int fd, const QNetworkDatagram &datagram)
{
    // The message only points at these bytes, so the copy must live until sendmsg returns.
    const QByteArray payload = datagram.data();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(datagram.destinationPort()));
    to.sin_addr.s_addr = htonl(datagram.destinationAddress().toIPv4Address());
    iovec vector{const_cast<char *>(payload.constData()), size_t(payload.size())};
    // The CMSG macros treat this buffer as a cmsghdr, hence the alignment.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &to;
    message.msg_namelen = sizeof to;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(datagram.senderAddress().toIPv4Address());
    memcpy(CMSG_DATA(header), &info, sizeof info);
    return sendmsg(fd, &message, MSG_DONTWAIT) < 0 ? errno : 0;
}

} // namespace

Outbox::Outbox(int paceCount, int paceMs, QObject *parent)
    : QObject(parent), paceCount(paceCount), paceMs(paceMs)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &Outbox::drain);
    window.start();
}

void Outbox::send(QUdpSocket *socket, const QNetworkDatagram &datagram)
{
    queue.push_back(Item{socket, datagram, 0});
    // A longer queue or a running timer means earlier datagrams still wait, and the timer's
    // drain() will reach this one in its turn.
    if (queue.size() == 1 && !timer.isActive())
        drain();
}

bool Outbox::offer(QUdpSocket *socket, const QNetworkDatagram &datagram)
{
    if (!queue.empty() || !socket)
        return false;
    return sendFromDevice(int(socket->socketDescriptor()), datagram) == 0;
}

void Outbox::drain()
{
    while (!queue.empty()) {
        if (paceCount > 0) {
            // With paceCount 100 and paceMs 50, a hundred sends done after 20 ms leave the rest
            // waiting 30 ms for a new window.
            if (window.elapsed() >= paceMs) {
                window.restart();
                sentInWindow = 0;
            }
            if (sentInWindow >= paceCount) {
                timer.start(int(qMax<qint64>(1, paceMs - window.elapsed())));
                return;
            }
        }
        Item &item = queue.front();
        // The QPointer turns null when its socket is destroyed; such a datagram is dropped without
        // using up pace.
        if (!item.socket) {
            queue.pop_front();
            continue;
        }
        const int error = sendFromDevice(int(item.socket->socketDescriptor()), item.datagram);
        // The item stays at the front while it is retried, which keeps the order but holds back
        // those behind it. The 2000th refusal falls through, is reported like a lasting error and
        // drops the datagram.
        if ((error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS) && ++item.attempts < maxAttempts) {
            timer.start(1);
            return;
        }
        if (error)
            fprintf(stderr, "devsim: cannot send from %s to %s: %s\n",
                    qPrintable(item.datagram.senderAddress().toString()),
                    qPrintable(item.datagram.destinationAddress().toString()), strerror(error));
        ++sentInWindow;
        queue.pop_front();
    }
}

void printLine(const QByteArray &line)
{
    fwrite(line.constData(), 1, size_t(line.size()), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}
