/*
 * Feeds arbitrary text to the address field and aborts when the result breaks the field's rules.
 * One widget serves the whole run, so each input meets the text and mode left by the one before;
 * this is why the text is read before and after setText.
 */
#include "fuzzsupport.h"
#include "ipaddressedit.h"

#include <QApplication>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Must be set before the application is created, which is when Qt picks its platform;
    // offscreen needs no display.
    if (!QCoreApplication::instance() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Fuzz::ensureApplication<QApplication>();
    static IpAddressEdit *edit = new IpAddressEdit;

    const QString input = QString::fromUtf8(Fuzz::bytes(data, size));
    const QString before = edit->text();
    edit->setText(input);
    const QString after = edit->text();

    const QStringList fields = after.split(QLatin1Char('.'));
    Fuzz::require(fields.size() == 4, "four fields");
    for (const QString &field : fields) {
        bool ok = false;
        const int value = field.toInt(&ok);
        // Printing the number back catches spellings that merely parse: "01" gives 1, which prints
        // as "1" and differs.
        Fuzz::require(field.isEmpty() || (ok && value >= 0 && value <= 255 && QString::number(value) == field),
                      "each field empty or a canonical octet");
    }
    if (input.split(QLatin1Char('.')).size() != 4)
        Fuzz::require(after == before, "a text of another shape changes nothing");

    const bool complete = !fields.contains(QString());
    edit->setMode(IpAddressEdit::IPv4);
    Fuzz::require(edit->validate() == complete, "every complete address passes in IPv4 mode");
    Fuzz::require(edit->isInvalid() == !complete, "red exactly when incomplete");
    // Checked one way only, since a complete address need not be a mask.
    edit->setMode(IpAddressEdit::SubnetMask);
    if (edit->validate())
        Fuzz::require(complete, "a mask passes only when complete");
    return 0;
}
