#include "logger.h"
#include "settings.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <list>

namespace {

const QString goneMessage = QStringLiteral("settings object gone");

// One run of the program's exit order in a process of its own: the logger,
// then the settings object, then the first message. At exit the settings
// object goes last and logs from its destruction, as a warning of the
// framework's would while the file is written.
int exitOrderChild(int argc, char **argv)
{
    {
        QCoreApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
        QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
        Logger::init();
        Settings *settings = Settings::instance();
        QObject::connect(settings, &QObject::destroyed, [] {
            // Memory that objects destroyed before this one gave back is
            // taken again, so a text that is gone reads as the Zs, not as
            // what it held.
            std::list<QString> reclaim;
            for (int length = 8; length < 80; ++length) {
                for (int copy = 0; copy < 8; ++copy)
                    reclaim.emplace_back(length, QLatin1Char('Z'));
            }
            qDebug().noquote() << goneMessage;
        });
        // Both lines in one second, so the second line reuses the first
        // one's time text rather than making a new one.
        while (QDateTime::currentMSecsSinceEpoch() % 1000 > 200)
            QThread::msleep(20);
        qDebug() << "first line";
    }
    return 0;
}

} // namespace

class tst_LoggerLifetime : public QObject
{
    Q_OBJECT

private slots:
    void messageWhileSettingsGoAtExit();
};

void tst_LoggerLifetime::messageWhileSettingsGoAtExit()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
#ifdef Q_OS_WIN
    // Windows keeps the data folder in the user's profile, which no
    // environment variable moves: the log is read where the child writes it.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    const QString logPath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Skelvo.log");
    QFile::remove(logPath);
#else
    const QString logPath = home.path() + QStringLiteral("/Orvel Engineering/Skelvo/Skelvo.log");
#endif
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    QProcess child;
    child.setProcessEnvironment(env);
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--exit-order")});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QDateTime finished = QDateTime::currentDateTime().addSecs(1);

    QFile file(logPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    static const QRegularExpression shape(QStringLiteral("^(\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d)  DEBUG   (.*)$"));
    const QStringList messages{QStringLiteral("first line"), goneMessage};
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = shape.match(lines.at(i));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(i)));
        QCOMPARE(match.captured(2), messages.at(i));
        const QDateTime time = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy.MM.dd hh:mm:ss"));
        QVERIFY2(time >= started && time <= finished, qPrintable(lines.at(i)));
    }
}

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--exit-order")
        return exitOrderChild(argc, argv);
    QCoreApplication app(argc, argv);
    tst_LoggerLifetime test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_loggerlifetime.moc"
