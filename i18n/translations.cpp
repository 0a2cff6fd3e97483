#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace {

const QString catalogueFolder = QStringLiteral(":/i18n");

// Socket and device error texts reach the log, which reads the same in every
// language; Qt then keeps them English.
constexpr const char *untranslatedQtContexts[] = {
    "QAbstractSocket", "QNativeSocketEngine", "QUdpSocket",          "QTcpServer",          "QHostInfo",
    "QHostInfoAgent",  "QIODevice",           "QHttpSocketEngine",   "QSocks5SocketEngine", "QLocalSocket",
};

class QtTextsTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        for (const char *kept : untranslatedQtContexts) {
            if (context && std::strcmp(context, kept) == 0)
                return QString();
        }
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

} // namespace

namespace Translations {

void install()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;

    auto *own = new QTranslator(application);
    if (!own->load(QLocale(), QStringLiteral("skelvo"), QStringLiteral("_"), catalogueFolder)) {
        delete own;
        return;
    }
    QCoreApplication::installTranslator(own);

    // Only in the language the program speaks: an English window with French
    // buttons would be worse than an English one throughout. qt_<language>
    // is Debian's index of Qt's catalogues and the one file windeployqt puts
    // in translations/ beside the program.
    auto *qt = new QtTextsTranslator(application);
    const QLocale language(own->language());
    if (qt->load(language, QStringLiteral("qt"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || qt->load(language, QStringLiteral("qt"), QStringLiteral("_"),
                    QCoreApplication::applicationDirPath() + QStringLiteral("/translations")))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}

} // namespace Translations
