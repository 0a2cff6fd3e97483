#pragma once

#include <QString>

// What the address editors accept, in one place, so that a console command
// refuses and sends exactly what a dialog would.
namespace AddressRules {

// One octet as a user may type it: empty or 0..255 with at most three digits.
extern const char octetPattern[];

// The number an editor field shows for a pasted or reported octet text, or -1
// when it would leave the field empty.
int octetValue(const QString &text);

// One unbroken run of ones from bit 31, not all zeros.
bool isContiguousMask(quint32 mask);

// The text an editor returns after being given `address`: "a.b.c.d" with
// unreadable octets left empty; anything without four parts leaves an empty
// editor, "...".
QString editorText(const QString &address);

// Four typed octets; on success *value holds the address.
bool parseTyped(const QString &text, quint32 *value);

// A complete address as accepted for a fixed address or gateway, and a
// complete contiguous mask.
bool isAddress(const QString &text);

// The one form of a typed address that everything after the check uses:
// "a.b.c.d" in decimal without leading zeros, or a null string when the
// rules refuse the text. A system call would read 010 as octal and reach
// another box.
QString canonical(const QString &text);
bool isMask(const QString &text);

} // namespace AddressRules
