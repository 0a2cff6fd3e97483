#pragma once

#include <QWidget>

#include <initializer_list>

#include <array>

class QLineEdit;
class QRegularExpressionValidator;

// Four octet fields in one framed box, for an IPv4 address, a subnet mask or a
// gateway. Usable as a custom widget in Designer forms.
class IpAddressEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode WRITE setMode)
    Q_PROPERTY(bool invalid READ isInvalid WRITE setInvalid)

public:
    enum Mode { IPv4, SubnetMask };
    Q_ENUM(Mode)

    explicit IpAddressEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &address);
    bool validate();
    // Checks every editor, also after one has failed, so that all faulty
    // editors turn red at once; true when all passed.
    static bool validateAll(std::initializer_list<IpAddressEdit *> editors);

    Mode mode() const;
    void setMode(Mode mode);

    bool isInvalid() const;

public slots:
    void setInvalid(bool invalid);

signals:
    // Any field's text changed, typed or set.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    static constexpr int fieldCount = 4;

    void advanceFrom(int index, const QString &text);
    bool handleKey(int index, int key, Qt::KeyboardModifiers modifiers);
    void focusField(int index);
    void nameFields();

    std::array<QLineEdit *, fieldCount> fields{};
    bool invalid = false;
    Mode editMode = IPv4;
};
