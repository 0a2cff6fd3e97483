#include "device.h"
#include "outbox.h"
#include "simulator.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// One listening socket per simulated device address needs more descriptors
// than the usual soft limit allows.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

QString helpText()
{
    return QStringLiteral(R"(Usage: devsim [options]

Imitates network devices of the four families for the Skelvo test lab. Run it
only inside the lab's device namespace (scripts/lab.sh), where the range
10.232.0.0/19 is local: every device answers from its own address there.
Without --device or --generate it starts one device of each family on
10.232.0.1 (old), .2 (new), .3 (tavik) and .4 (orvel).

Options:
  --device DEF             add one device (repeatable), DEF below
  --generate FAM:COUNT[:FIRSTIP]
                           add COUNT devices of family FAM with default
                           texts, on consecutive addresses from FIRSTIP (or
                           the next free ones from 10.232.0.1)
  --fault FAM:FAULTS       add FAULTS to every device of family FAM
                           (FAM may be "all")
  --quiet, -q              print only the one summary line per probe, not a
                           line per replying device
  --pace COUNT:MS          send at most COUNT datagrams every MS milliseconds
                           (default: as fast as the kernel takes them)
  --help, -h               this text

Families: old (UDP 30718), new (UDP 51455), tavik (UDP 10001 discovery,
10000 settings), orvel or orveldevs (UDP 23 discovery, TCP 2353 JSON-RPC).

Device DEF: comma-separated key=value items; every text value is
percent-decoded as UTF-8 bytes, so %2C is a comma, %25 a percent sign, %0A a
line end, %22 a quotation mark, %C3%A9 an e with acute accent.
  family=FAM     required
  ip=A.B.C.D     default: next free address from 10.232.0.1
  name=TEXT      old: 14 bytes at most; orvel: 65 bytes at most.
                 new and tavik: split at the first '-' into the first and
                 the second part (no '-': all first part, second empty).
                 new: first part 16 bytes, second part 4 bytes at most; a
                 part that fills its room goes without a terminating zero.
                 tavik: the parts are the fields F1 and F2.
  name1=, name2= the first and second name part (new, tavik) explicitly
  serial=TEXT    old: 16 bytes at most; new: 8; tavik: any text.
                 orvel: one byte, 0..255 or 0x00..0xff
  fw=VERSION     old, new: 0.00..655.35, sent as hundredths; tavik: the text
                 of field F4; orvel: MAJOR.MINOR in hexadecimal (format flag
                 1, e.g. 1.a) or a decimal number (format flag 0)
  fwflag=N       orvel: the format flag byte as given
  mac=HEX        six bytes, e.g. 02:5c:11:d1:ea:01 or 025c11d1ea01
  f0=TEXT        tavik: field F0 (default: the MAC as 12 hex digits)
  ipmode=N, netmask=A.B.C.D, gateway=A.B.C.D
                 settings held in memory (orvel config.get; tavik);
                 defaults 0, 255.255.224.0, 10.232.31.254
  reported=A.B.C.D
                 orvel: the inet_address config.get reports; the service
                 listens on this address too
  fault=FAULTS   see below

Defaults: names OLD-DEV-k, NEW-kkk, Tavik-k, OrvelDev-k; serials OLDSNkkkkkk,
Nkkkkkk, TVkkkkkk, k mod 256; firmware 4.20, 2.05, 1.07, 1.10; MAC
02:5X:<four address bytes> with X the family (0 old .. 3 orvel).

FAULTS: items joined by '+', e.g. fault=late:500+split or
--fault orvel:rpc-reset@set.
 Discovery replies (every UDP reply of the device, also tavik confirmations):
  silent           no reply (a tavik set command is then not applied)
  garbage          37 pseudo-random bytes instead of the reply
  late:MS          the reply MS milliseconds late
  split[:MS]       the reply in two datagrams (halves), MS apart
  short, long      the reply one byte short, or one zero byte long
  bad-header       old: byte 3 flipped; new: byte 0 flipped; tavik: lower-case
                   prefix; orvel: length byte 3 with command byte 1
  bad-checksum     orvel: checksum one off
  flood:COUNT      COUNT garbage datagrams of 1..300 bytes before the reply
  flood-for:MS     after the reply, garbage datagrams of 1..300 bytes to the
                   asker as fast as the kernel takes them, for MS ms (a new
                   request from the same asker extends it); then one line
                   "flood FAM DEVICE-IP -> IP:PORT: N datagrams in MS ms"
 Configuration service (orvel); each rpc-* item may end in @get, @set,
 @reboot or a '/'-joined list of them (default: every method):
  no-rpc           nothing listens on the device's address: connection refused
  rpc-silent       read the request, never answer
  rpc-garbage      answer bytes that are not JSON but hold the "id":N marker
  rpc-late:MS      answer MS milliseconds late
  rpc-split-first[:MS]   answer in two writes MS (default 300) apart, the
                   marker in the first (only the closing brace in the second)
  rpc-split-second[:MS]  likewise, the first write ends before the marker
  rpc-error        "error":{"code":-32000,"message":"Settings rejected by device"}
  rpc-error-bare   "error":{}
  rpc-false        "result":false
  rpc-id-space     write "id": N with a space after the colon
  rpc-reset        reset the connection on receipt of the request
  rpc-big[:SIZE]   config.get result with a "padding" member of SIZE bytes
                   (e.g. 500k, 4M; default 4M)

Service answers are compact: {"jsonrpc":"2.0","result":...,"id":N} with the
request's id. config.get reports inet_ipmode, inet_address, inet_netmask and
inet_gateway; config.set stores them (answer true); reboot answers true and
closes the connection. Requests are read as complete JSON objects, however
they are split, and several may follow on one connection.

Output, one line each, flushed; text from the wire is printed with every byte
outside printable ASCII, and the backslash, as \xNN:
  devsim ready: N devices (old a, new b, tavik c, orvel d), L rpc listeners
  reply FAM KIND DEVICE-IP -> IP:PORT [FAULTS]      (not with --quiet)
  silent FAM KIND DEVICE-IP -> IP:PORT              (not with --quiet)
  probe FAM KIND from IP:PORT to DEST: R replies, S silent
  ignored port P from IP:PORT to DEST: N bytes BYTES
  tavik-set RESULT DEVICE-IP|- from IP:PORT: BYTES
        RESULT: applied, bad-crc, silent, unknown-serial, malformed
  rpc LOCAL-IP METHOD from IP:PORT [FAULTS]: BYTES  (METHOD (not-json) if so)
  settings DEVICE-IP ipmode=N address=A netmask=M gateway=G
  devsim stopped
A probe sent to one device's own address is answered by that device only.
Errors go to standard error; the exit code is then 1. SIGTERM and SIGINT end
the simulator cleanly.
)");
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Options options;
    bool help = false;
    QString error;
    if (!parseCommandLine(app.arguments().mid(1), &options, &help, &error)) {
        fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    if (help) {
        fputs(helpText().toUtf8().constData(), stdout);
        return 0;
    }
    raiseDescriptorLimit();

    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        perror("devsim: socketpair");
        return 1;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    Simulator simulator(options);
    if (!simulator.start(&error)) {
        fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    printLine(simulator.readyLine());
    const int code = app.exec();
    printLine("devsim stopped");
    return code;
}
