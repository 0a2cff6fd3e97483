/*
 * Builds one address editor out of four line edits with dots between them. Key presses go through
 * eventFilter to handleKey, which moves between the fields and pastes whole addresses, while typed
 * text goes through textEdited to advanceFrom. A change of a field's text is passed on as changed,
 * but setText holds these back and sends a single one. The invalid look changes only through
 * setInvalid, mostly by way of validate; editing a field leaves it as it was until one of them is
 * called again.
 */
#include "ipaddressedit.h"

#include "addressrules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>

namespace {

constexpr int fieldMaximumWidth = 45;
constexpr int dotWidth = 10;
// A field holding this many digits is full, so typing moves on.
constexpr int fullFieldLength = 3;

const char styleSheetText[] =
    "IpAddressEdit {   border: 1px solid palette(mid);   border-radius: 4px;   background-color: palette(base);   padding: 2px; }"
    "IpAddressEdit QLineEdit {   border: none; background: transparent;   color: palette(text);   font-size: 13px; }"
    "IpAddressEdit QLabel {   color: palette(text);   font-weight: bold;   margin: 0; padding: 0; }"
    "IpAddressEdit[invalid=true] {   border: 2px solid #ff4d4d;   background-color: rgba(255, 0, 0, 15); }"
    "IpAddressEdit[invalid=true] QLineEdit {   color: #ff3333; }"
    "IpAddressEdit:disabled {   background-color: palette(window);   border: 1px solid palette(disabled-mid); }"
    "IpAddressEdit:disabled QLineEdit, IpAddressEdit:disabled QLabel {   color: palette(disabled-text); }";

// The style sheet's [invalid=true] selectors and the Q_PROPERTY in the header use the same name;
// renaming one alone breaks the red look.
const char invalidProperty[] = "invalid";

// Style sheet selectors are evaluated at polish time only.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

IpAddressEdit::IpAddressEdit(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(1);

    setObjectName(QStringLiteral("IpAddressContainer"));
    setFocusPolicy(Qt::StrongFocus);

    auto *validator = new QRegularExpressionValidator(
        QRegularExpression(QString::fromLatin1(AddressRules::octetPattern)), this);

    for (int i = 0; i < fieldCount; ++i) {
        auto *field = new QLineEdit(this);
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setValidator(validator);
        // The box sees a field's key presses before the field does, which lets handleKey take some
        // of them away.
        field->installEventFilter(this);
        field->setMaximumWidth(fieldMaximumWidth);
        layout->addWidget(field);
        fields[i] = field;

        if (i < fieldCount - 1) {
            auto *dot = new QLabel(QStringLiteral("."), this);
            dot->setFixedWidth(dotWidth);
            dot->setAlignment(Qt::AlignCenter);
            layout->addWidget(dot);
        }

        // textEdited comes from the user's edits only, so setText can fill the fields without
        // moving the focus; textChanged below comes for both.
        connect(field, &QLineEdit::textEdited, [this, i](const QString &text) {
            advanceFrom(i, text);
        });
        connect(field, &QLineEdit::textChanged, this, &IpAddressEdit::changed);
    }

    setStyleSheet(QString::fromLatin1(styleSheetText));
}

QString IpAddressEdit::text() const
{
    // Empty fields stay empty between the dots: with the third one blank the result is like
    // "192.168..1", so validate first where a whole address is needed.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(fields[0]->text(), fields[1]->text(), fields[2]->text(), fields[3]->text());
}

// Text that does not split into exactly four parts, such as "10.0.0", changes nothing and emits
// nothing. With four parts, one that octetValue rejects empties its field, and the others are
// written as plain numbers.
void IpAddressEdit::setText(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() != fieldCount)
        return;

    // Blocks the box's own signals, not those of the fields, so the fields still update themselves
    // while changed stays silent. Unblocking restores the earlier state: if the caller had blocked
    // the box, the emit below is silent too.
    QSignalBlocker blocker(this);
    for (int i = 0; i < fieldCount; ++i) {
        const int value = AddressRules::octetValue(parts.at(i));
        if (value >= 0)
            fields[i]->setText(QString::number(value));
        else
            fields[i]->clear();
    }
    // Once for the whole address, not for each of its fields.
    blocker.unblock();
    emit changed();
}

bool IpAddressEdit::validateAll(std::initializer_list<IpAddressEdit *> editors)
{
    bool allValid = true;
    // validate() stands left of && so that it runs even after a failure; the other way round, the
    // editors after the first faulty one would not be checked or recoloured.
    for (IpAddressEdit *editor : editors)
        allValid = editor->validate() && allValid;
    return allValid;
}

// Not a mere query: it also sets or clears the invalid look. In IPv4 mode it only asks that no
// field is empty; the range of each number is left to the field's validator.
bool IpAddressEdit::validate()
{
    for (const QLineEdit *field : fields) {
        if (field->text().isEmpty()) {
            setInvalid(true);
            return false;
        }
    }

    if (editMode == SubnetMask) {
        quint32 value = 0;
        for (int i = 0; i < fieldCount; ++i)
            value |= fields[i]->text().toUInt() << (8 * (fieldCount - 1 - i));
        if (!AddressRules::isContiguousMask(value)) {
            setInvalid(true);
            return false;
        }
    }

    setInvalid(false);
    return true;
}

IpAddressEdit::Mode IpAddressEdit::mode() const
{
    return editMode;
}

void IpAddressEdit::setMode(Mode mode)
{
    // The fields are not judged again here; the new mode counts from the next validate() on, and
    // for the fallback name from the next show.
    editMode = mode;
}

bool IpAddressEdit::isInvalid() const
{
    return invalid;
}

void IpAddressEdit::setInvalid(bool invalid)
{
    if (invalid == this->invalid)
        return;

    // Stored first: the property below is this very Q_PROPERTY, whose setter
    // must then find nothing to do.
    this->invalid = invalid;
    setProperty(invalidProperty, invalid);
    repolish(this);

    // The fields' red text comes from a rule that looks at the box's state, so each field must be
    // polished again as well.
    for (QLineEdit *field : fields) {
        field->setProperty(invalidProperty, invalid);
        repolish(field);
    }

    update();
}

bool IpAddressEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);

    for (int i = 0; i < fieldCount; ++i) {
        if (fields[i] == watched) {
            const auto *keyEvent = static_cast<QKeyEvent *>(event);
            // True swallows the key press; false lets the field handle it as usual.
            return handleKey(i, keyEvent->key(), keyEvent->modifiers());
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool IpAddressEdit::handleKey(int index, int key, Qt::KeyboardModifiers modifiers)
{
    QLineEdit *field = fields[index];
    const bool hasNext = index < fieldCount - 1;
    const bool hasPrevious = index > 0;

    if (key == Qt::Key_Right && field->cursorPosition() == field->text().size() && hasNext) {
        focusField(index + 1);
        fields[index + 1]->setCursorPosition(0);
        return true;
    }
    if (key == Qt::Key_Left && field->cursorPosition() == 0 && hasPrevious) {
        focusField(index - 1);
        fields[index - 1]->setCursorPosition(fields[index - 1]->text().size());
        return true;
    }
    // In an empty field the dot does not move on. Typing "192." needs this: the third digit has
    // already moved the focus, and the dot arrives in the next field, which it must not skip if
    // that is still empty.
    if ((key == Qt::Key_Period || key == Qt::Key_Greater) && !field->text().isEmpty() && hasNext) {
        focusField(index + 1);
        fields[index + 1]->selectAll();
        return true;
    }
    // This press only moves back and deletes nothing; the next one deletes in the previous field.
    if (key == Qt::Key_Backspace && field->text().isEmpty() && hasPrevious) {
        focusField(index - 1);
        return true;
    }
    // Pasting into any field replaces the whole address. A clipboard without four parts leaves the
    // fields alone, but the key is still taken and the focus still goes to the last field.
    if (key == Qt::Key_V && modifiers.testFlag(Qt::ControlModifier)) {
        setText(QGuiApplication::clipboard()->text(QClipboard::Clipboard).trimmed());
        QLineEdit *last = fields[fieldCount - 1];
        focusField(fieldCount - 1);
        last->setCursorPosition(last->text().size());
        return true;
    }
    return false;
}

void IpAddressEdit::advanceFrom(int index, const QString &text)
{
    // "19" may still get a third digit, so only a full field such as "192" moves on. Selecting the
    // next field's text lets the following digit replace it.
    if (text.size() != fullFieldLength || index >= fieldCount - 1)
        return;
    focusField(index + 1);
    fields[index + 1]->selectAll();
}

void IpAddressEdit::focusField(int index)
{
    // For this reason a QLineEdit does not select its text by itself, so callers place the cursor
    // or the selection after this call.
    fields[index]->setFocus(Qt::OtherFocusReason);
}

void IpAddressEdit::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    // A plain QWidget subclass ignores its style sheet's box unless it asks
    // the style to draw it.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void IpAddressEdit::showEvent(QShowEvent *event)
{
    // By now the form has given the editor its label.
    nameFields();
    QWidget::showEvent(event);
}

void IpAddressEdit::nameFields()
{
    // A screen reader lands on the fields, not on the box: each says what it
    // is a part of, in the words of the label that stands for the box.
    QString whole = accessibleName();
    if (whole.isEmpty() && parentWidget()) {
        for (const QLabel *label : parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            if (label->buddy() == this) {
                whole = label->text();
                break;
            }
        }
    }
    // Drops the mnemonic mark but keeps an escaped ampersand: "&Gateway" becomes "Gateway", and "A
    // && B" becomes "A & B".
    whole.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    if (whole.isEmpty())
        whole = editMode == SubnetMask ? tr("Subnet mask") : tr("IP address");
    for (int i = 0; i < fieldCount; ++i)
        fields[i]->setAccessibleName(tr("%1, part %2 of %3").arg(whole).arg(i + 1).arg(fieldCount));
}

void IpAddressEdit::changeEvent(QEvent *event)
{
    // The event comes after the change, so isEnabled() is already the new state. Enabling the box
    // enables all four fields, also one that was disabled on its own.
    if (event->type() == QEvent::EnabledChange) {
        for (QLineEdit *field : fields)
            field->setEnabled(isEnabled());
    }
    QWidget::changeEvent(event);
}
