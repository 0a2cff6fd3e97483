// dialogshots [output folder]: writes one PNG per dialog and editor state.
// Needs a real display (Xvfb will do); scripts/screenshot-dialogs.sh runs it.

#include "basedeviceinfo.h"
#include "ipaddressedit.h"
#include "jsondata.h"
#include "orveldevssetupdlg.h"
#include "taviksetupdlg.h"
#include "translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTextStream>

namespace {

enum class State { Valid, Invalid, Disabled };

struct Shot
{
    const char *file;
    State state;
};

constexpr Shot shots[] = {
    {"valid", State::Valid},
    {"invalid", State::Invalid},
    {"disabled", State::Disabled},
};

void fill(QDialog &dialog, const QStringList &editorNames, const QStringList &texts)
{
    for (int i = 0; i < editorNames.size(); ++i)
        dialog.findChild<IpAddressEdit *>(editorNames.at(i))->setText(texts.at(i));
}

// The states are reached the way a user reaches them: choose a radio button,
// press OK; a dialog that accepts is shown again for the picture.
void bringInto(QDialog &dialog, State state)
{
    const char *radioName = state == State::Disabled ? "radioAuto" : "radioManual";
    dialog.findChild<QRadioButton *>(QString::fromLatin1(radioName))->click();
    if (state != State::Disabled)
        dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
}

bool save(QDialog &dialog, const QDir &folder, const QString &name)
{
    dialog.show();
    dialog.activateWindow();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    if (!dialog.grab().save(path))
        return false;
    QTextStream(stdout) << path << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // In the system's language, as the program shows them.
    Translations::install();
    const QStringList arguments = QCoreApplication::arguments();
    const QDir folder(arguments.size() > 1 ? arguments.at(1) : QStringLiteral("docs/screenshots"));
    if (!QDir().mkpath(folder.path())) {
        QTextStream(stderr) << "cannot create " << folder.path() << Qt::endl;
        return 1;
    }

    const QStringList tavikEditors{QStringLiteral("lineEdit_ip"), QStringLiteral("lineEdit_mask"),
                                   QStringLiteral("lineEdit_gateway")};
    const QStringList orvelDevsEditors{QStringLiteral("lineIP"), QStringLiteral("lineMask"), QStringLiteral("lineGateway")};
    const QStringList validTexts{QStringLiteral("192.168.1.50"), QStringLiteral("255.255.255.0"),
                                 QStringLiteral("192.168.1.1")};
    // An improper mask and a missing gateway octet: two red editors, one clear.
    const QStringList invalidTexts{QStringLiteral("192.168.1.50"), QStringLiteral("255.0.255.0"),
                                   QStringLiteral("192.168.1.")};

    for (const Shot &shot : shots) {
        const QStringList &texts = shot.state == State::Invalid ? invalidTexts : validTexts;
        const QString suffix = QString::fromLatin1(shot.file);

        TavikSetupDlg tavik;
        BaseDeviceInfo info;
        info.serialNumber = QStringLiteral("00A1B2C3");
        tavik.setDeviceInfo(info);
        fill(tavik, tavikEditors, texts);
        bringInto(tavik, shot.state);
        if (!save(tavik, folder, QStringLiteral("tavik-") + suffix))
            return 1;

        OrvelDevsSetupDlg orvelDevs;
        JsonData data;
        data.address = texts.at(0);
        data.netmask = texts.at(1);
        data.gateway = texts.at(2);
        data.ipMode = 1;
        orvelDevs.setData(data);
        bringInto(orvelDevs, shot.state);
        if (!save(orvelDevs, folder, QStringLiteral("orveldevs-") + suffix))
            return 1;
    }
    return 0;
}
