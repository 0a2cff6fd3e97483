#pragma once

#include "device.h"

#include <QByteArray>

// The wire formats, written from the byte tables of the four families.
namespace Wire {

constexpr quint16 oldPort = 30718;
constexpr quint16 newPort = 51455;
constexpr quint16 tavikIdentifyPort = 10001;
constexpr quint16 tavikSetPort = 10000;
constexpr quint16 orvelPort = 23;
constexpr quint16 orvelRpcPort = 2353;

QByteArray oldProbe();
QByteArray oldDetailRequest();
QByteArray newProbe();
QByteArray tavikProbe();
QByteArray orvelProbe();

QByteArray oldFirstAnswer(const Device &device);
QByteArray oldDetailAnswer(const Device &device);
QByteArray newAnswer(const Device &device);
QByteArray tavikIdentifyAnswer(const Device &device);
QByteArray tavikConfirmation(const Device &device);
QByteArray orvelReply(const Device &device);

// The reply as a faulty device sends it (header, length, checksum faults).
QByteArray withShapeFaults(Family family, QByteArray reply, const Faults &faults);

quint16 tavikSerialCrc(const QByteArray &serialLatin1);

// Pseudo-random bytes that no family's decoder accepts.
QByteArray garbage(int length, quint32 seed);

// Bytes for a one-line output: printable ASCII kept, everything else \xNN.
QByteArray escaped(const QByteArray &bytes);

} // namespace Wire
