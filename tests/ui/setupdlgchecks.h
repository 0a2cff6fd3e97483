/*
 * Fills test tables and runs checks for dialogs that have an automatic and a manual radio and
 * three address editors. Widgets are found by object name, driven with simulated clicks and keys,
 * and then compared with the expected row. The table functions stream the values that
 * checkProperty, checkFormRow and checkAccept take as arguments. The lists of three names, texts
 * or flags go in the order address, mask, gateway, so one index means the same editor everywhere.
 * Checks that may end with the dialog deleting itself take a QPointer, which turns null at that
 * moment.
 */
#pragma once

#include "editorfields.h"
#include "ipaddressedit.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

// The Tavik and the OrvelDevs setup dialogs follow the same rules for their
// radios, editors and buttons; these are the checks both tests run on them.
// Each is the last step of its test, so a failed check ends the test.
namespace SetupDlgChecks {

// Gives null when no descendant of this type has the name. checkAccept and
// checkRadiosSwitchEditors use the result directly, so the names passed to them must exist in the
// form.
inline IpAddressEdit *editor(const QDialog *dialog, const QString &name)
{
    return dialog->findChild<IpAddressEdit *>(name);
}

inline QRadioButton *radio(const QDialog *dialog, const char *name)
{
    return dialog->findChild<QRadioButton *>(QString::fromLatin1(name));
}

// The button is found by its standard role, so its caption or translation does not matter.
inline void clickOk(QDialog *dialog)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
}

// Rows of formProperties_data that both forms have: the two radios, the
// labels and the editors of the address, mask and gateway rows (the forms
// name them differently).
inline void addSharedFormRows(const QStringList &labelNames, const QStringList &editorNames)
{
    // No columns are added here, unlike in the two functions below. The caller must first add
    // three of its own, in this order: object name as QString, property as QByteArray, expected
    // value as QVariant.
    QTest::addRow("automatic text") << QStringLiteral("radioAuto") << QByteArray("text")
                                    << QVariant(QStringLiteral("Obtain an IP address automatically"));
    QTest::addRow("automatic checked") << QStringLiteral("radioAuto") << QByteArray("checked") << QVariant(true);
    QTest::addRow("manual text") << QStringLiteral("radioManual") << QByteArray("text")
                                 << QVariant(QStringLiteral("Use the following IP address"));
    QTest::addRow("manual unchecked") << QStringLiteral("radioManual") << QByteArray("checked") << QVariant(false);
    QTest::addRow("address label") << labelNames.at(0) << QByteArray("text") << QVariant(QStringLiteral("IP address"));
    QTest::addRow("mask label") << labelNames.at(1) << QByteArray("text") << QVariant(QStringLiteral("Subnet mask"));
    QTest::addRow("gateway label") << labelNames.at(2) << QByteArray("text")
                                   << QVariant(QStringLiteral("Default gateway"));
    QTest::addRow("address editor mode") << editorNames.at(0) << QByteArray("mode")
                                         << QVariant::fromValue(IpAddressEdit::IPv4);
    QTest::addRow("mask editor mode") << editorNames.at(1) << QByteArray("mode")
                                      << QVariant::fromValue(IpAddressEdit::SubnetMask);
    QTest::addRow("gateway editor mode") << editorNames.at(2) << QByteArray("mode")
                                         << QVariant::fromValue(IpAddressEdit::IPv4);
    // The editor name becomes part of the row tag, which keeps the tags distinct. Three names give
    // nine rows here, on top of the ten above.
    for (const QString &name : editorNames) {
        // Goes with the rows above that expect the automatic radio checked: the editors start out
        // disabled.
        QTest::addRow("%s disabled", qPrintable(name)) << name << QByteArray("enabled") << QVariant(false);
        QTest::addRow("%s minimum size", qPrintable(name)) << name << QByteArray("minimumSize") << QVariant(QSize(0, 24));
        QTest::addRow("%s size policy", qPrintable(name))
            << name << QByteArray("sizePolicy") << QVariant(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    }
}

// The rows of formLayoutRows_data: label and editor of each form row.
inline void addFormLayoutRows(const QStringList &labelNames, const QStringList &editorNames)
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("field");

    QTest::addRow("row 0 address") << 0 << labelNames.at(0) << editorNames.at(0);
    QTest::addRow("row 1 mask") << 1 << labelNames.at(1) << editorNames.at(1);
    QTest::addRow("row 2 gateway") << 2 << labelNames.at(2) << editorNames.at(2);
}

// The rows of accept_data: both dialogs check their editors alike.
inline void addAcceptRows()
{
    // The values of each row below must be streamed in this column order and with these types.
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QList<bool>>("red");

    // Serves every row that is accepted. checkAccept reads this column for manual rows only, so in
    // the two automatic rows it has no effect.
    const QList<bool> noneRed{false, false, false};
    // Empty strings leave an editor empty.
    QTest::addRow("automatic accepts with empty editors")
        << false << QStringList{QString(), QString(), QString()} << true << noneRed;
    QTest::addRow("automatic accepts without checking an improper mask")
        << false << QStringList{QStringLiteral("10.0.0.2"), QStringLiteral("255.0.255.0"), QString()} << true << noneRed;
    QTest::addRow("fixed with all three valid accepts")
        << true << QStringList{QStringLiteral("192.168.1.50"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1")}
        << true << noneRed;
    QTest::addRow("fixed address 0.0.0.0 passes")
        << true << QStringList{QStringLiteral("0.0.0.0"), QStringLiteral("255.255.0.0"), QStringLiteral("0.0.0.0")}
        << true << noneRed;
    QTest::addRow("fixed with empty gateway turns only the gateway red")
        << true << QStringList{QStringLiteral("192.168.1.50"), QStringLiteral("255.255.255.0"), QString()}
        << false << QList<bool>{false, false, true};
    QTest::addRow("fixed with mask 255.0.255.0 turns only the mask red")
        << true << QStringList{QStringLiteral("192.168.1.50"), QStringLiteral("255.0.255.0"), QStringLiteral("192.168.1.1")}
        << false << QList<bool>{false, true, false};
    QTest::addRow("fixed with incomplete address turns only the address red")
        << true << QStringList{QStringLiteral("192.168.1."), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1")}
        << false << QList<bool>{true, false, false};
    QTest::addRow("fixed with all empty turns all three red")
        << true << QStringList{QString(), QString(), QString()} << false << QList<bool>{true, true, true};
}

// `objectName` is the dialog's own name or a child's.
inline void checkProperty(QDialog *dialog, const QString &dialogName, const QString &objectName,
                          const QByteArray &property, const QVariant &expected)
{
    QCOMPARE(dialog->objectName(), dialogName);
    // findChild searches descendants and never returns the object it is called on, so the dialog's
    // own name needs its own branch.
    QObject *object = objectName == dialog->objectName() ? dialog : dialog->findChild<QObject *>(objectName);
    QVERIFY2(object, qPrintable(objectName));
    // An unknown property name gives an invalid QVariant, which differs from the expected value
    // and fails the check. For types without a text form, such as QSize, the message names the
    // property but shows no value.
    const QVariant actual = object->property(property.constData());
    QVERIFY2(actual == expected, qPrintable(QStringLiteral("%1 is %2").arg(QString::fromLatin1(property), actual.toString())));
}

inline void checkFormRow(QDialog *dialog, int row, const QString &label, const QString &field)
{
    auto *form = dialog->findChild<QFormLayout *>(QStringLiteral("formLayout"));
    QVERIFY(form);
    // Checked before the items are read, because itemAt gives null for a row that does not exist.
    QCOMPARE(form->rowCount(), 3);
    QCOMPARE(form->itemAt(row, QFormLayout::LabelRole)->widget()->objectName(), label);
    QCOMPARE(form->itemAt(row, QFormLayout::FieldRole)->widget()->objectName(), field);
}

// OK with these texts in the editors: accepted or not, and which editors
// turn red. Every editor starts red, so a passing one must be cleared.
inline void checkAccept(QPointer<QDialog> dialog, const QStringList &editorNames, bool manual, const QStringList &texts,
                        bool accepted, const QList<bool> &red)
{
    // Must be connected before the click, as a spy does not see earlier signals.
    QSignalSpy acceptedSpy(dialog.data(), &QDialog::accepted);
    for (int i = 0; i < 3; ++i) {
        editor(dialog, editorNames.at(i))->setText(texts.at(i));
        editor(dialog, editorNames.at(i))->setInvalid(true);
    }
    // Automatic rows click nothing and rely on the dialog opening with the automatic radio
    // checked. The comparison below confirms that, and also that the manual click took effect.
    if (manual)
        QTest::mouseClick(radio(dialog, "radioManual"), Qt::LeftButton);
    QCOMPARE(radio(dialog, "radioManual")->isChecked(), manual);

    clickOk(dialog);

    QCOMPARE(acceptedSpy.count(), accepted ? 1 : 0);
    // A refused OK leaves the result at its starting value, which equals Rejected. The visibility
    // check below is what shows that the dialog stayed open.
    QCOMPARE(dialog->result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dialog->isVisible(), !accepted);
    for (int i = 0; i < 3; ++i) {
        // Automatic mode examines nothing, so the earlier red stays.
        const bool expectedRed = manual ? red.at(i) : true;
        QVERIFY2(editor(dialog, editorNames.at(i))->isInvalid() == expectedRed, qPrintable(editorNames.at(i)));
    }
    // The result, visibility and red states above have to be read while the dialog still exists.
    // This wait then runs the event loop until the deletion has happened. A refused dialog stays
    // with the caller.
    if (accepted)
        QTRY_VERIFY(dialog.isNull());
}

// Clicks the radios named in `clicks` in turn; the editors, down to each
// octet field, follow the last one and keep their texts.
inline void checkRadiosSwitchEditors(QDialog *dialog, const QStringList &editorNames, const QStringList &clicks,
                                     bool enabled)
{
    // Three different texts, so a value that is cleared or lands in another editor shows up.
    const QStringList texts{QStringLiteral("10.0.0.9"), QStringLiteral("255.255.0.0"), QStringLiteral("10.0.0.1")};
    for (int i = 0; i < 3; ++i)
        editor(dialog, editorNames.at(i))->setText(texts.at(i));

    for (const QString &name : clicks)
        QTest::mouseClick(dialog->findChild<QRadioButton *>(name), Qt::LeftButton);

    // `enabled` stands for manual mode after the last click. With the clicks radioManual,
    // radioAuto it must be false: the manual radio is off, the automatic one on and the editors
    // are disabled.
    QCOMPARE(radio(dialog, "radioManual")->isChecked(), enabled);
    QCOMPARE(radio(dialog, "radioAuto")->isChecked(), !enabled);
    for (int i = 0; i < 3; ++i) {
        IpAddressEdit *each = editor(dialog, editorNames.at(i));
        QCOMPARE(each->isEnabled(), enabled);
        for (const QLineEdit *field : fieldsOf(each))
            QCOMPARE(field->isEnabled(), enabled);
        QCOMPARE(each->text(), texts.at(i));
    }
}

// `how`: "ok", "cancel", "escape" or "close"; the dialog deletes itself either way.
inline void checkClosing(QPointer<QDialog> dialog, const QString &how, bool accepted)
{
    // Both signals are watched so that the counts below prove that exactly one was sent, once: 1
    // and 0 when accepted, 0 and 1 otherwise.
    QSignalSpy acceptedSpy(dialog.data(), &QDialog::accepted);
    QSignalSpy rejectedSpy(dialog.data(), &QDialog::rejected);
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));

    // Any word other than the three tested here ends in close(), so a misspelt one closes the
    // window instead of failing.
    if (how == QLatin1String("ok"))
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    else if (how == QLatin1String("cancel"))
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->close();

    QCOMPARE(acceptedSpy.count(), accepted ? 1 : 0);
    QCOMPARE(rejectedSpy.count(), accepted ? 0 : 1);
    QTRY_VERIFY(dialog.isNull());
}

} // namespace SetupDlgChecks
