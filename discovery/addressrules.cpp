#include "addressrules.h"

#include <QRegularExpression>
#include <QStringList>

namespace AddressRules {

const char octetPattern[] = "^(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$";

namespace {
constexpr int octetCount = 4;
}

int octetValue(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // Base 10 is fixed, so "010" reads as 10, not as octal.
    return ok && value >= 0 && value <= 255 ? value : -1;
}

bool isContiguousMask(quint32 mask)
{
    // Inverted, a mask is one less than a power of two, so adding one clears
    // every inverted bit.
    const quint32 inverted = ~mask;
    return mask != 0 && (inverted & (inverted + 1)) == 0;
}

QString editorText(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    QStringList octets(octetCount);
    if (parts.size() == octetCount) {
        for (int i = 0; i < octetCount; ++i) {
            const int value = octetValue(parts.at(i));
            if (value >= 0)
                octets[i] = QString::number(value);
        }
    }
    return octets.join(QLatin1Char('.'));
}

bool parseTyped(const QString &text, quint32 *value)
{
    // Anchored at the very end too: "$" alone lets a final line break through.
    static const QRegularExpression octet(QRegularExpression::anchoredPattern(QString::fromLatin1(octetPattern)));
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() != octetCount)
        return false;
    quint32 result = 0;
    for (const QString &part : parts) {
        // The editor lets a field be empty while typing; a finished one is not.
        if (part.isEmpty() || !octet.match(part).hasMatch())
            return false;
        result = (result << 8) | quint32(part.toUInt());
    }
    if (value)
        *value = result;
    return true;
}

bool isAddress(const QString &text)
{
    return parseTyped(text, nullptr);
}

QString canonical(const QString &text)
{
    quint32 value = 0;
    if (!parseTyped(text, &value))
        return QString();
    return QStringLiteral("%1.%2.%3.%4").arg(value >> 24).arg((value >> 16) & 0xFF).arg((value >> 8) & 0xFF).arg(value & 0xFF);
}

bool isMask(const QString &text)
{
    quint32 value = 0;
    return parseTyped(text, &value) && isContiguousMask(value);
}

} // namespace AddressRules
