/*
 * Drives an IpAddressEdit with key events, clipboard text and property calls, and checks its text,
 * focus, cursor, red state and painted pixels. One counting style is installed for the whole run,
 * while init builds a new editor for each data row and cleanup destroys it. `fields` holds the
 * editor's four line edits, leftmost first, so the tests can set and inspect an octet without
 * going through the editor. Tests that depend on focus call showAndFocus before they send keys.
 * Tests that look at colours grab the widget into an image and read pixels from its middle row.
 */
#include "editorfields.h"
#include "ipaddressedit.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Counts how often the style polishes each widget; style sheets wrap the
// application style, so every re-polish of the editor reaches it.
class PolishCountingStyle : public QProxyStyle
{
public:
    using QProxyStyle::polish;
    // Overriding one overload hides the others of that name, and the using declaration keeps the
    // palette and application versions visible. The call to the base class must stay, or widgets
    // would no longer be polished by the wrapped style.
    void polish(QWidget *widget) override
    {
        ++polished[widget];
        QProxyStyle::polish(widget);
    }
    // The pointers serve as keys only and are never followed, so entries of destroyed widgets may
    // remain. A later widget can get the same address, which is why polishOncePerChange clears the
    // table before it counts.
    QHash<const QWidget *, int> polished;
};

// Reads the octets one by one, so setText can be checked without relying on the editor's own
// text().
QStringList fieldTexts(const IpAddressEdit &editor)
{
    QStringList texts;
    for (const QLineEdit *field : fieldsOf(&editor))
        texts << field->text();
    return texts;
}

// Gives -1 when nothing has the focus or when the focused widget is not one of the four fields, so
// a lost focus fails the comparison with an expected index.
int focusedField(const IpAddressEdit &editor)
{
    return int(fieldsOf(&editor).indexOf(qobject_cast<QLineEdit *>(QApplication::focusWidget())));
}

// Each character goes to whichever field has the focus at that moment, as
// it would when a user types.
void typeIntoFocus(const QString &keys)
{
    // The focus widget is asked for again at each key because a key can move it. With "10.5" the
    // digits 1 and 0 go to field 0, the period moves on, and 5 goes to field 1. The keys must be
    // Latin-1, as toLatin1 gives 0 for other characters.
    for (const QChar key : keys)
        QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
}

// The same colour as #ff4d4d in the style sheet checked by styleSheetIsVerbatim. The two must
// change together.
const QColor invalidBorderColor(0xff, 0x4d, 0x4d);

// The red state is a style sheet rule on the editor, so it shows only in
// what the editor paints: its two-pixel border.
bool paintedRed(IpAddressEdit &editor)
{
    // The middle row keeps clear of the rounded corners. Both of the outer two pixels must match,
    // so a red border one pixel wide does not count.
    const QImage image = editor.grab().toImage();
    const int middle = image.height() / 2;
    return image.pixel(0, middle) == invalidBorderColor.rgb() && image.pixel(1, middle) == invalidBorderColor.rgb();
}

} // namespace

// QTest runs the private slots in the order declared here, once for each row of the matching _data
// slot. showAndFocus is not a slot, so it is not taken for a test.
class tst_IpAddressEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void construction();
    void styleSheetIsVerbatim();
    void designerInterface_data();
    void designerInterface();

    void keyTable_data();
    void keyTable();
    void typing_data();
    void typing();
    void paste_data();
    void paste();

    void text_data();
    void text();
    void setText_data();
    void setText();
    void validate_data();
    void validate();
    void setModeKeepsState_data();
    void setModeKeepsState();

    void polishOncePerChange_data();
    void polishOncePerChange();
    void redStaysUntilNextValidate_data();
    void redStaysUntilNextValidate();
    void borderIsPaintedThroughStyle_data();
    void borderIsPaintedThroughStyle();
    void enabledStateReachesFields_data();
    void enabledStateReachesFields();

private:
    // False means that the window did not become active or the field did not get the focus in
    // time. Callers wrap it in QVERIFY, since keys sent after that would prove nothing.
    bool showAndFocus(int field);

    // Owned by the application once it is installed. The pointer is kept to read the counts.
    PolishCountingStyle *style = nullptr;
    std::unique_ptr<IpAddressEdit> editor;
    // Pointers into the current editor, which owns the line edits. They are valid between init and
    // cleanup only.
    QList<QLineEdit *> fields;
};

void tst_IpAddressEdit::initTestCase()
{
    // Installed before init creates the first editor, so polishing passes through the counter from
    // the start.
    style = new PolishCountingStyle;
    QApplication::setStyle(style);
}

void tst_IpAddressEdit::init()
{
    editor = std::make_unique<IpAddressEdit>();
    // A fixed size makes the pixel checks repeatable. With a height of 30 the sampled row is 15,
    // far from the corner radius of 4.
    editor->resize(220, 30);
    fields = fieldsOf(editor.get());
    // The tests index the fields from 0 to 3 without further checks. A failure here makes QTest
    // skip the test function for this row.
    QCOMPARE(fields.size(), 4);
    // The clipboard belongs to the whole application, so text from an earlier paste row would
    // otherwise still be there.
    QGuiApplication::clipboard()->clear();
}

void tst_IpAddressEdit::cleanup()
{
    // The list goes first so that it never holds pointers to deleted line edits. QTest calls
    // cleanup after a failed test too.
    fields.clear();
    editor.reset();
}

bool tst_IpAddressEdit::showAndFocus(int field)
{
    editor->show();
    // A widget gets the real keyboard focus only in an active window, so activation is requested
    // and waited for before setFocus.
    QApplication::setActiveWindow(editor.get());
    if (!QTest::qWaitForWindowActive(editor.get()))
        return false;
    // A line edit selects its whole text when it gets the focus by Tab or a shortcut. This reason
    // does not, so a selection found later comes from the editor's own handling.
    fields.at(field)->setFocus(Qt::OtherFocusReason);
    return QTest::qWaitFor([&] { return fields.at(field)->hasFocus(); });
}

void tst_IpAddressEdit::construction()
{
    QCOMPARE(editor->objectName(), QStringLiteral("IpAddressContainer"));
    QCOMPARE(editor->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(editor->mode(), IpAddressEdit::IPv4);
    QVERIFY(!editor->isInvalid());

    auto *layout = qobject_cast<QHBoxLayout *>(editor->layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(2, 0, 2, 0));
    QCOMPARE(layout->spacing(), 1);

    // Left to right: field, dot, field, dot, field, dot, field.
    QCOMPARE(layout->count(), 7);
    // Compared by pointer below: the four fields must use one and the same validator object, not
    // four equal ones.
    const QValidator *shared = fields.at(0)->validator();
    QVERIFY(shared);
    for (int i = 0; i < layout->count(); ++i) {
        QWidget *item = layout->itemAt(i)->widget();
        // Even items are fields and odd ones are dots, so item 4 must be field 2. This also proves
        // that the order of `fields` is the order on screen, which the focus tests depend on.
        if (i % 2 == 0) {
            auto *field = qobject_cast<QLineEdit *>(item);
            QVERIFY2(field == fields.at(i / 2), qPrintable(QStringLiteral("layout item %1").arg(i)));
            QVERIFY(!field->hasFrame());
            QCOMPARE(field->alignment(), Qt::AlignCenter);
            QCOMPARE(field->maximumWidth(), 45);
            QCOMPARE(field->validator(), shared);
        } else {
            auto *dot = qobject_cast<QLabel *>(item);
            QVERIFY2(dot, qPrintable(QStringLiteral("layout item %1").arg(i)));
            QCOMPARE(dot->text(), QStringLiteral("."));
            // Equal minimum and maximum fix the width of the dot, so extra space goes to the
            // fields.
            QCOMPARE(dot->minimumWidth(), 10);
            QCOMPARE(dot->maximumWidth(), 10);
            QCOMPARE(dot->alignment(), Qt::AlignCenter);
        }
    }
}

void tst_IpAddressEdit::styleSheetIsVerbatim()
{
    // Every character counts, including the runs of three spaces and the missing space between a
    // closing brace and the next selector. Any change to the editor's sheet has to be repeated
    // here.
    QCOMPARE(editor->styleSheet(),
             QStringLiteral("IpAddressEdit {   border: 1px solid palette(mid);   border-radius: 4px;   "
                            "background-color: palette(base);   padding: 2px; }IpAddressEdit QLineEdit {   "
                            "border: none; background: transparent;   color: palette(text);   font-size: 13px; }"
                            "IpAddressEdit QLabel {   color: palette(text);   font-weight: bold;   margin: 0; "
                            "padding: 0; }IpAddressEdit[invalid=true] {   border: 2px solid #ff4d4d;   "
                            "background-color: rgba(255, 0, 0, 15); }IpAddressEdit[invalid=true] QLineEdit {   "
                            "color: #ff3333; }IpAddressEdit:disabled {   background-color: palette(window);   "
                            "border: 1px solid palette(disabled-mid); }IpAddressEdit:disabled QLineEdit, "
                            "IpAddressEdit:disabled QLabel {   color: palette(disabled-text); }"));
}

void tst_IpAddressEdit::designerInterface_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("invalidAfter");
    QTest::addColumn<IpAddressEdit::Mode>("modeAfter");

    // A string given to an enum property is looked up among the enum's key names, so this row
    // needs the Mode enum to be known to the meta-object system. The next row sets the same value
    // as a number.
    QTest::addRow("mode set by name") << QByteArray("mode") << QVariant(QStringLiteral("SubnetMask"))
                                      << false << IpAddressEdit::SubnetMask;
    QTest::addRow("mode set by value") << QByteArray("mode") << QVariant(int(IpAddressEdit::SubnetMask))
                                       << false << IpAddressEdit::SubnetMask;
    QTest::addRow("invalid set as property") << QByteArray("invalid") << QVariant(true)
                                             << true << IpAddressEdit::IPv4;
}

void tst_IpAddressEdit::designerInterface()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(bool, invalidAfter);
    QFETCH(IpAddressEdit::Mode, modeAfter);

    const QMetaObject *meta = editor->metaObject();
    // An unknown name gives index -1 and with it an invalid QMetaProperty, which the next check
    // catches.
    const QMetaProperty metaProperty = meta->property(meta->indexOfProperty(property.constData()));
    QVERIFY(metaProperty.isValid());
    QVERIFY(metaProperty.isStored());
    QVERIFY(metaProperty.isDesignable());
    QVERIFY(!metaProperty.hasNotifySignal());

    // setProperty returns true only for a declared property. For any other name it would store a
    // dynamic one and return false.
    QVERIFY(editor->setProperty(property.constData(), value));
    QCOMPARE(editor->isInvalid(), invalidAfter);
    QCOMPARE(editor->mode(), modeAfter);
    QCOMPARE(editor->property("mode").value<IpAddressEdit::Mode>(), modeAfter);
    QCOMPARE(editor->property("invalid").toBool(), invalidAfter);

    // Forms connect signals to setInvalid by signature.
    QVERIFY(meta->indexOfSlot("setInvalid(bool)") >= 0);
    // Passes the opposite of the present state, so a call that does nothing cannot pass. In the
    // row that set `invalid` to true, it has to come back to false.
    QVERIFY(QMetaObject::invokeMethod(editor.get(), "setInvalid", Q_ARG(bool, !invalidAfter)));
    QCOMPARE(editor->isInvalid(), !invalidAfter);
}

void tst_IpAddressEdit::keyTable_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("focusAfter");
    QTest::addColumn<int>("cursorAfter");
    QTest::addColumn<QString>("selectedAfter");
    QTest::addColumn<QString>("textAfter");

    // Two digits in each field give three clearly different cursor positions: 0 is the start, 1
    // the inside and 2 the end.
    const QStringList full{QStringLiteral("12"), QStringLiteral("34"), QStringLiteral("56"), QStringLiteral("78")};
    const QString fullText = QStringLiteral("12.34.56.78");

    // Every field's cursor starts at the given position, so a move shows in
    // the cursor of the field that receives the focus.
    QTest::addRow("right at end of field 0 goes to start of field 1")
        << full << 0 << 2 << Qt::Key_Right << 1 << 0 << QString() << fullText;
    QTest::addRow("right at end of field 2 goes to start of field 3")
        << full << 2 << 2 << Qt::Key_Right << 3 << 0 << QString() << fullText;
    QTest::addRow("right inside field 0 moves the cursor only")
        << full << 0 << 1 << Qt::Key_Right << 0 << 2 << QString() << fullText;
    // Field 3 has no right neighbour, so focus and cursor must both stay where they are.
    QTest::addRow("right at end of field 3 stays")
        << full << 3 << 2 << Qt::Key_Right << 3 << 2 << QString() << fullText;

    // All cursors start at 0 here, so the 2 expected in field 0 can only come from a move to its
    // end.
    QTest::addRow("left at start of field 1 goes to end of field 0")
        << full << 1 << 0 << Qt::Key_Left << 0 << 2 << QString() << fullText;
    QTest::addRow("left at start of field 3 goes to end of field 2")
        << full << 3 << 0 << Qt::Key_Left << 2 << 2 << QString() << fullText;
    QTest::addRow("left inside field 1 moves the cursor only")
        << full << 1 << 1 << Qt::Key_Left << 1 << 0 << QString() << fullText;
    QTest::addRow("left at start of field 0 stays")
        << full << 0 << 0 << Qt::Key_Left << 0 << 0 << QString() << fullText;

    // The period works from the middle of a number as well. The cursor ends at 2 because selecting
    // all of "34" leaves it behind the last digit.
    QTest::addRow("period in filled field 0 selects field 1")
        << full << 0 << 1 << Qt::Key_Period << 1 << 2 << QStringLiteral("34") << fullText;
    QTest::addRow("greater-than in filled field 2 selects field 3")
        << full << 2 << 0 << Qt::Key_Greater << 3 << 2 << QStringLiteral("78") << fullText;
    // The empty octet appears as two dots in a row in the expected text, which shows that the
    // period itself was not inserted.
    QTest::addRow("period in empty field 1 does nothing")
        << QStringList{QStringLiteral("1"), QString(), QStringLiteral("3"), QStringLiteral("4")} << 1 << 0
        << Qt::Key_Period << 1 << 0 << QString() << QStringLiteral("1..3.4");
    QTest::addRow("greater-than in empty field 0 does nothing")
        << QStringList{QString(), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")} << 0 << 0
        << Qt::Key_Greater << 0 << 0 << QString() << QStringLiteral(".2.3.4");
    QTest::addRow("period in filled field 3 is refused")
        << full << 3 << 2 << Qt::Key_Period << 3 << 2 << QString() << fullText;

    // The cursor of field 1 stays at 0 and "23" keeps both digits: the key press moves the focus
    // and is then used up.
    QTest::addRow("backspace in empty field 2 goes to field 1 deleting nothing")
        << QStringList{QStringLiteral("1"), QStringLiteral("23"), QString(), QStringLiteral("4")} << 2 << 0
        << Qt::Key_Backspace << 1 << 0 << QString() << QStringLiteral("1.23..4");
    // The start position 1 is cut to 0 in the empty field 3 but holds in field 2. It is still 1
    // afterwards, so the move leaves the receiving field's cursor alone instead of sending it to
    // the end.
    QTest::addRow("backspace in empty field 3 goes to field 2")
        << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("34"), QString()} << 3 << 1
        << Qt::Key_Backspace << 2 << 1 << QString() << QStringLiteral("1.2.34.");
    QTest::addRow("backspace in filled field 2 deletes a digit")
        << full << 2 << 2 << Qt::Key_Backspace << 2 << 1 << QString() << QStringLiteral("12.34.5.78");
    QTest::addRow("backspace in empty field 0 stays")
        << QStringList{QString(), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")} << 0 << 0
        << Qt::Key_Backspace << 0 << 0 << QString() << QStringLiteral(".2.3.4");
}

void tst_IpAddressEdit::keyTable()
{
    QFETCH(QStringList, texts);
    QFETCH(int, field);
    QFETCH(int, cursor);
    QFETCH(Qt::Key, key);
    QFETCH(int, focusAfter);
    QFETCH(int, cursorAfter);
    QFETCH(QString, selectedAfter);
    QFETCH(QString, textAfter);

    for (int i = 0; i < 4; ++i)
        fields.at(i)->setText(texts.at(i));
    QVERIFY(showAndFocus(field));
    // Done after focusing, because gaining the focus may change the cursor or the selection.
    // Setting the position also removes any selection. A position beyond the text is cut to its
    // length, so 2 becomes 0 in an empty field.
    for (QLineEdit *each : std::as_const(fields))
        each->setCursorPosition(qMin(cursor, int(each->text().size())));

    QTest::keyClick(fields.at(field), key);

    QCOMPARE(focusedField(*editor), focusAfter);
    QCOMPARE(fields.at(focusAfter)->cursorPosition(), cursorAfter);
    QCOMPARE(fields.at(focusAfter)->selectedText(), selectedAfter);
    QCOMPARE(editor->text(), textAfter);
}

void tst_IpAddressEdit::typing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("focusAfter");
    QTest::addColumn<QString>("selectedAfter");
    QTest::addColumn<QString>("textAfter");

    // Filled neighbours show whether the next field's text gets selected.
    const QString start = QStringLiteral(".77..9");

    // The start text leaves fields 0 and 2 empty, with "77" in field 1 and "9" in field 3. The
    // third digit completes field 0 and moves on without a period.
    QTest::addRow("three digits advance to field 1 and select it")
        << start << 0 << QStringLiteral("192") << 1 << QStringLiteral("77") << QStringLiteral("192.77..9");
    QTest::addRow("three digits in field 2 advance to field 3")
        << start << 2 << QStringLiteral("100") << 3 << QStringLiteral("9") << QStringLiteral(".77.100.9");
    QTest::addRow("two digits stay")
        << start << 0 << QStringLiteral("19") << 0 << QString() << QStringLiteral("19.77..9");
    QTest::addRow("two digits and a period advance")
        << start << 0 << QStringLiteral("19.") << 1 << QStringLiteral("77") << QStringLiteral("19.77..9");
    QTest::addRow("a period in an empty field does nothing")
        << start << 0 << QStringLiteral(".") << 0 << QString() << QStringLiteral(".77..9");
    // The 6 would make 256, which is over 255, so it is refused. The field is left with two digits
    // and therefore does not advance.
    QTest::addRow("2 5 6 leaves 25")
        << start << 0 << QStringLiteral("256") << 0 << QString() << QStringLiteral("25.77..9");
    QTest::addRow("3 0 0 leaves 30")
        << start << 2 << QStringLiteral("300") << 2 << QString() << QStringLiteral(".77.30.9");
    // The advance depends on the number of digits, not on the value: 010 counts as three. Typed
    // zeros are kept, while setText and paste drop them.
    QTest::addRow("leading zeros stay as typed")
        << start << 0 << QStringLiteral("010") << 1 << QStringLiteral("77") << QStringLiteral("010.77..9");
    QTest::addRow("a letter is refused")
        << start << 0 << QStringLiteral("1a") << 0 << QString() << QStringLiteral("1.77..9");
    QTest::addRow("three digits in field 3 stay")
        << QStringLiteral("1.2.3.") << 3 << QStringLiteral("255") << 3 << QString() << QStringLiteral("1.2.3.255");
    // The period selects "77" in field 1, so the 5 replaces it instead of being added to it.
    QTest::addRow("typing over the selection replaces it")
        << start << 0 << QStringLiteral("10.5") << 1 << QString() << QStringLiteral("10.5..9");
    // After 192 the focus is already in the empty field 1, where the typed period does nothing, so
    // no field is skipped. After the single digit 1 it is the period that moves on to field 3.
    QTest::addRow("a whole address typed into empty fields")
        << QStringLiteral("...") << 0 << QStringLiteral("192.168.1.20") << 3 << QString() << QStringLiteral("192.168.1.20");
}

void tst_IpAddressEdit::typing()
{
    QFETCH(QString, start);
    QFETCH(int, field);
    QFETCH(QString, keys);
    QFETCH(int, focusAfter);
    QFETCH(QString, selectedAfter);
    QFETCH(QString, textAfter);

    editor->setText(start);
    QVERIFY(showAndFocus(field));

    typeIntoFocus(keys);

    QCOMPARE(focusedField(*editor), focusAfter);
    QCOMPARE(fields.at(focusAfter)->selectedText(), selectedAfter);
    QCOMPARE(editor->text(), textAfter);
}

void tst_IpAddressEdit::paste_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("textAfter");

    // The spaces and the line break around the address must be trimmed, or the first and last
    // parts would not be plain numbers.
    QTest::addRow("padded address fills all four fields")
        << QStringLiteral("  192.168.10.254 \n") << 0 << QStringLiteral("192.168.10.254");
    QTest::addRow("address pasted in field 3")
        << QStringLiteral("\t10.0.0.1\r\n") << 3 << QStringLiteral("10.0.0.1");
    // Parts are stored as numbers: 010 becomes 10 and 000 becomes 0. The address also fills the
    // fields from the left, although it is pasted in field 1.
    QTest::addRow("leading zeros are dropped")
        << QStringLiteral("010.001.000.9") << 1 << QStringLiteral("10.1.0.9");
    QTest::addRow("three parts change nothing")
        << QStringLiteral("10.0.1") << 0 << QStringLiteral("1.22.3.44");
    QTest::addRow("five parts change nothing")
        << QStringLiteral("10.0.1.2.3") << 2 << QStringLiteral("1.22.3.44");
    QTest::addRow("empty clipboard changes nothing")
        << QString() << 1 << QStringLiteral("1.22.3.44");
    // Four parts are enough for the paste to be taken. Each one that is not a number from 0 to 255
    // then empties its field.
    QTest::addRow("four non-numbers clear all fields")
        << QStringLiteral("a.b.c.d") << 0 << QStringLiteral("...");
    QTest::addRow("one part over 255 clears only that field")
        << QStringLiteral("10.256.0.1") << 0 << QStringLiteral("10..0.1");
}

void tst_IpAddressEdit::paste()
{
    QFETCH(QString, clipboard);
    QFETCH(int, field);
    QFETCH(QString, textAfter);

    editor->setText(QStringLiteral("1.22.3.44"));
    QVERIFY(showAndFocus(field));
    // With all cursors at 0, the position expected at the end of field 3 shows that the paste
    // moved it there.
    for (QLineEdit *each : std::as_const(fields))
        each->setCursorPosition(0);
    QGuiApplication::clipboard()->setText(clipboard);

    QTest::keyClick(fields.at(field), Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(editor->text(), textAfter);
    // Expected in every row, even when the paste changes nothing: the focus goes to field 3, with
    // the cursor behind its text and nothing selected. With the unchanged start text "44" that is
    // position 2.
    QCOMPARE(focusedField(*editor), 3);
    QCOMPARE(fields.at(3)->cursorPosition(), int(fields.at(3)->text().size()));
    QCOMPARE(fields.at(3)->selectedText(), QString());
}

void tst_IpAddressEdit::text_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("expected");

    QTest::addRow("four filled fields") << QStringList{QStringLiteral("192"), QStringLiteral("168"), QStringLiteral("1"), QStringLiteral("20")}
                                        << QStringLiteral("192.168.1.20");
    QTest::addRow("an empty field gives an empty part")
        << QStringList{QStringLiteral("192"), QStringLiteral("168"), QString(), QStringLiteral("1")}
        << QStringLiteral("192.168..1");
    // text() joins what the fields hold and does not turn it into numbers, so 010 comes back
    // unchanged.
    QTest::addRow("leading zeros stay") << QStringList{QStringLiteral("010"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")}
                                        << QStringLiteral("010.0.0.1");
    QTest::addRow("all empty gives three dots") << QStringList{QString(), QString(), QString(), QString()}
                                                << QStringLiteral("...");
}

void tst_IpAddressEdit::text()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, expected);

    // The fields are filled directly, so a fault in setText cannot hide one in text().
    for (int i = 0; i < 4; ++i)
        fields.at(i)->setText(texts.at(i));
    QCOMPARE(editor->text(), expected);
}

void tst_IpAddressEdit::setText_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("expected");

    // Must match the 9, 8, 7, 6 that setText() writes into the fields as 9 - i before the call.
    const QStringList unchanged{QStringLiteral("9"), QStringLiteral("8"), QStringLiteral("7"), QStringLiteral("6")};

    QTest::addRow("four parts") << QStringLiteral("192.168.1.20")
                                << QStringList{QStringLiteral("192"), QStringLiteral("168"), QStringLiteral("1"), QStringLiteral("20")};
    QTest::addRow("zero address") << QStringLiteral("0.0.0.0")
                                  << QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    QTest::addRow("three parts change nothing") << QStringLiteral("1.2.3") << unchanged;
    QTest::addRow("five parts change nothing") << QStringLiteral("1.2.3.4.5") << unchanged;
    QTest::addRow("empty string changes nothing") << QString() << unchanged;
    // The trailing dot yields an empty fourth part, so the count is four and the address is used.
    // The same text without that dot has three parts and is ignored, as in the row above.
    QTest::addRow("trailing dot clears field 3")
        << QStringLiteral("1.2.3.") << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QString()};
    QTest::addRow("leading zeros are dropped")
        << QStringLiteral("001.2.3.4") << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    QTest::addRow("one part over 255 clears only that field")
        << QStringLiteral("10.0.300.1") << QStringList{QStringLiteral("10"), QStringLiteral("0"), QString(), QStringLiteral("1")};
    // A minus sign can be part of a number, so this row needs the lower limit of 0 and not just a
    // failed conversion.
    QTest::addRow("negative part clears only that field")
        << QStringLiteral("10.-1.0.1") << QStringList{QStringLiteral("10"), QString(), QStringLiteral("0"), QStringLiteral("1")};
    QTest::addRow("non-numbers clear their fields")
        << QStringLiteral("a.2.b.4") << QStringList{QString(), QStringLiteral("2"), QString(), QStringLiteral("4")};
    QTest::addRow("empty parts clear all fields") << QStringLiteral("...")
                                                  << QStringList{QString(), QString(), QString(), QString()};
}

void tst_IpAddressEdit::setText()
{
    QFETCH(QString, address);
    QFETCH(QStringList, expected);

    for (int i = 0; i < 4; ++i)
        fields.at(i)->setText(QString::number(9 - i));
    // Starts red to show that setText neither validates nor clears the mark, even when the new
    // address is good.
    editor->setInvalid(true);
    QList<QSignalSpy *> edits;
    // A line edit sends textEdited for changes by the user but not for its own setText. The spies
    // are held by pointer because QSignalSpy cannot be copied into a list.
    for (QLineEdit *field : std::as_const(fields))
        edits << new QSignalSpy(field, &QLineEdit::textEdited);

    editor->setText(address);

    QCOMPARE(fieldTexts(*editor), expected);
    QVERIFY(editor->isInvalid());
    // Programmatic changes are not edits, so they never advance the focus.
    for (const QSignalSpy *spy : std::as_const(edits))
        QCOMPARE(spy->count(), 0);
    qDeleteAll(edits);
}

void tst_IpAddressEdit::validate_data()
{
    QTest::addColumn<IpAddressEdit::Mode>("mode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");

    const struct {
        const char *address;
        // The result expected in SubnetMask mode. In IPv4 mode the same eight texts must all pass,
        // so each entry gives two rows.
        bool properMask;
    } masks[] = {
        {"255.255.255.255", true}, {"255.255.255.0", true}, {"128.0.0.0", true},
        {"255.255.254.0", true},   {"0.0.0.0", false},      {"255.0.255.0", false},
        {"255.255.255.1", false},  {"0.255.255.255", false},
    };
    for (const auto &mask : masks) {
        QTest::addRow("mask %s %s", mask.address, mask.properMask ? "passes" : "fails")
            << IpAddressEdit::SubnetMask << QString::fromLatin1(mask.address) << mask.properMask;
        QTest::addRow("address %s passes", mask.address)
            << IpAddressEdit::IPv4 << QString::fromLatin1(mask.address) << true;
    }
    // An empty field fails in both modes, so completeness is checked apart from the mask rule.
    QTest::addRow("address with empty field fails") << IpAddressEdit::IPv4 << QStringLiteral("192.168..1") << false;
    QTest::addRow("mask with empty field fails") << IpAddressEdit::SubnetMask << QStringLiteral("255.255.255.") << false;
    QTest::addRow("empty address fails") << IpAddressEdit::IPv4 << QStringLiteral("...") << false;
    QTest::addRow("empty mask fails") << IpAddressEdit::SubnetMask << QStringLiteral("...") << false;
}

void tst_IpAddressEdit::validate()
{
    QFETCH(IpAddressEdit::Mode, mode);
    QFETCH(QString, address);
    QFETCH(bool, valid);

    editor->setMode(mode);
    editor->setText(address);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    // Start in the opposite state, so the check has to change it.
    editor->setInvalid(valid);
    // Confirms the opposite start state on screen. A good address is painted red here, and
    // validate() has to clear it.
    QCOMPARE(paintedRed(*editor), valid);

    QCOMPARE(editor->validate(), valid);

    QCOMPARE(editor->isInvalid(), !valid);
    QCOMPARE(editor->property("invalid").toBool(), !valid);
    // QLineEdit declares no `invalid` property, so the value read here is a dynamic one that the
    // editor has to keep equal to its own state.
    for (const QLineEdit *field : std::as_const(fields))
        QCOMPARE(field->property("invalid").toBool(), !valid);
    QCOMPARE(paintedRed(*editor), !valid);
    QCOMPARE(editor->text(), address);
}

void tst_IpAddressEdit::setModeKeepsState_data()
{
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<QString>("address");

    QTest::addRow("red with an improper mask") << true << QStringLiteral("255.0.255.0");
    // The mode changes to SubnetMask while the text is an improper mask. The editor must stay
    // clear, so setMode does not validate.
    QTest::addRow("clear with an improper mask") << false << QStringLiteral("255.0.255.0");
    QTest::addRow("red with an empty field") << true << QStringLiteral("1.2..4");
}

void tst_IpAddressEdit::setModeKeepsState()
{
    QFETCH(bool, invalid);
    QFETCH(QString, address);

    editor->setText(address);
    editor->setInvalid(invalid);

    editor->setMode(IpAddressEdit::SubnetMask);
    QCOMPARE(editor->mode(), IpAddressEdit::SubnetMask);
    QCOMPARE(editor->isInvalid(), invalid);
    QCOMPARE(editor->text(), address);

    editor->setMode(IpAddressEdit::IPv4);
    QCOMPARE(editor->mode(), IpAddressEdit::IPv4);
    QCOMPARE(editor->isInvalid(), invalid);
    QCOMPARE(editor->text(), address);
}

void tst_IpAddressEdit::polishOncePerChange_data()
{
    QTest::addColumn<QList<bool>>("calls");
    QTest::addColumn<int>("polishes");
    QTest::addColumn<bool>("invalidAfter");

    QTest::addRow("true twice re-polishes once") << QList<bool>{true, true} << 1 << true;
    QTest::addRow("false on a fresh editor does nothing") << QList<bool>{false} << 0 << false;
    QTest::addRow("true then false re-polishes twice") << QList<bool>{true, false} << 2 << false;
    // Starting from false, the five calls change the state at the first, third and fifth, which
    // gives three polishes.
    QTest::addRow("each repeat is ignored") << QList<bool>{true, true, false, false, true} << 3 << true;
}

void tst_IpAddressEdit::polishOncePerChange()
{
    QFETCH(QList<bool>, calls);
    QFETCH(int, polishes);
    QFETCH(bool, invalidAfter);

    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    // Showing a widget polishes it for the first time. Clearing after the window is exposed leaves
    // only the polishes caused by setInvalid.
    style->polished.clear();

    for (bool call : calls)
        editor->setInvalid(call);

    QCOMPARE(editor->isInvalid(), invalidAfter);
    // value() gives 0 for a widget without an entry, which is what the row with no change expects.
    QCOMPARE(style->polished.value(editor.get()), polishes);
    // The fields must be polished as often as the editor, no more and no less, because their text
    // colour depends on its state as well.
    for (const QLineEdit *field : std::as_const(fields)) {
        QCOMPARE(style->polished.value(field), polishes);
        QCOMPARE(field->property("invalid").toBool(), invalidAfter);
    }
    QCOMPARE(paintedRed(*editor), invalidAfter);
}

void tst_IpAddressEdit::redStaysUntilNextValidate_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("corrected");

    // No backspace in this row: field 3 is empty, and there the key would move the focus to field
    // 2.
    QTest::addRow("filling the empty field") << QStringLiteral("255.255.255.") << 0 << QStringLiteral("0")
                                             << QStringLiteral("255.255.255.0");
    QTest::addRow("fixing an improper mask") << QStringLiteral("255.255.255.1") << 1 << QStringLiteral("0")
                                             << QStringLiteral("255.255.255.0");
}

void tst_IpAddressEdit::redStaysUntilNextValidate()
{
    QFETCH(QString, address);
    QFETCH(int, backspaces);
    QFETCH(QString, keys);
    QFETCH(QString, corrected);

    editor->setMode(IpAddressEdit::SubnetMask);
    editor->setText(address);
    QVERIFY(!editor->validate());
    QVERIFY(showAndFocus(3));
    fields.at(3)->end(false);

    for (int i = 0; i < backspaces; ++i)
        QTest::keyClick(fields.at(3), Qt::Key_Backspace);
    QTest::keyClicks(fields.at(3), keys);
    QCOMPARE(editor->text(), corrected);

    // The text is already a proper mask at this point, but editing does not validate. Only the
    // validate() call below takes the red away.
    QVERIFY(editor->isInvalid());
    QVERIFY(paintedRed(*editor));
    QVERIFY(editor->validate());
    QVERIFY(!editor->isInvalid());
    QVERIFY(!paintedRed(*editor));
}

void tst_IpAddressEdit::borderIsPaintedThroughStyle_data()
{
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<bool>("enabled");

    QTest::addRow("valid: thin mid border on base") << false << true;
    QTest::addRow("invalid: red border") << true << true;
    QTest::addRow("disabled: window background") << false << false;
}

void tst_IpAddressEdit::borderIsPaintedThroughStyle()
{
    QFETCH(bool, invalid);
    QFETCH(bool, enabled);

    editor->setInvalid(invalid);
    editor->setEnabled(enabled);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));

    // A plain QWidget subclass that does not paint through the style shows
    // none of its style sheet box.
    const QImage image = editor->grab().toImage();
    const int middle = image.height() / 2;
    // Pixel 0 lies on the border at any width used by the sheet. Pixel 3 is beyond the two-pixel
    // red border and shows the background.
    const QString edge = QColor(image.pixel(0, middle)).name();
    const QString inside = QColor(image.pixel(3, middle)).name();
    // The sheet takes its normal colours from the palette, so the expected values are read from
    // there and hold under any system theme.
    const QPalette palette = editor->palette();
    if (invalid) {
        QCOMPARE(edge, invalidBorderColor.name());
        QCOMPARE(QColor(image.pixel(1, middle)).name(), invalidBorderColor.name());
        // The background of the invalid state is a nearly transparent red, and the result depends
        // on what lies beneath it. So the test asks only that it differs from the border.
        QVERIFY(inside != invalidBorderColor.name());
    } else if (enabled) {
        QCOMPARE(edge, palette.color(QPalette::Active, QPalette::Mid).name());
        QCOMPARE(inside, palette.color(QPalette::Active, QPalette::Base).name());
    } else {
        QCOMPARE(inside, palette.color(QPalette::Disabled, QPalette::Window).name());
        // Only the background is compared exactly in the disabled state. For the border it is
        // enough that it is not red.
        QVERIFY(edge != invalidBorderColor.name());
    }
}

void tst_IpAddressEdit::enabledStateReachesFields_data()
{
    QTest::addColumn<QList<bool>>("states");

    QTest::addRow("disabled") << QList<bool>{false};
    QTest::addRow("disabled and enabled again") << QList<bool>{false, true};
    // The first step sets the state the editor already has, which must not upset the changes after
    // it.
    QTest::addRow("enabled, disabled, enabled") << QList<bool>{true, false, true};
}

void tst_IpAddressEdit::enabledStateReachesFields()
{
    QFETCH(QList<bool>, states);

    for (bool enabled : states) {
        editor->setEnabled(enabled);
        // Checked after each step and not just at the end, so a field that misses a change in
        // between is caught. The fields get the state from their parent, as none was disabled by
        // itself.
        for (const QLineEdit *field : std::as_const(fields))
            QCOMPARE(field->isEnabled(), enabled);
    }
}

// Creates the QApplication that widgets need and runs the slots. As the class with Q_OBJECT stands
// in a source file, its moc output has to be included after it.
QTEST_MAIN(tst_IpAddressEdit)
#include "tst_ipaddressedit.moc"
