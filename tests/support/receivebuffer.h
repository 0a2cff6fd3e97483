#pragma once

#include <QHostAddress>
#include <QProcessEnvironment>
#include <QString>

// Receive buffers as stock Linux grants them, for a program a test or the
// bench starts: the shim (rcvbufcap) preloaded into it caps every request.
namespace ReceiveBuffer {

// Stock Linux's net.core.rmem_max: the most a request gets there.
constexpr int stockLimitBytes = 212992;

// The shim, from the environment (SKELVO_RCVBUF_CAP); empty where none was built.
QString capLibrary();

// `environment` with the shim preloaded (AddressSanitizer is told that it
// comes first on purpose).
QProcessEnvironment capped(QProcessEnvironment environment);

// What this process's kernel grants a socket bound to `address` that asks for
// `bytes`, as the socket reports it (Linux reports twice the request it took);
// -1 if no socket could be bound there.
int reportedFor(const QHostAddress &address, int bytes);

} // namespace ReceiveBuffer
