/*
 * Compares each translation file with a copy that lupdate has just brought up to date, then checks
 * the translations one by one. initTestCase() takes its inputs from environment variables, parses
 * each file with read() before and after lupdate, and keeps the results in committed and updated
 * under the original file's path. The data functions build their rows from these, so it has to
 * succeed first. One test compares the two results as lists of keys; the other judges the updated
 * messages and asks the compiled catalogue for each.
 */
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

#include <algorithm>

// Every translation file against the sources, as CI sees it: lupdate, run
// with the update target's sources and options on a copy, must find no text
// that the file lacks and none that the sources no longer have; every
// translation must be finished, keep its source's place markers and markup,
// and be what the compiled catalogue in the program answers.
class tst_Catalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lupdateFindsNothingNewOrGone_data();
    void lupdateFindsNothingNewOrGone();
    void translation_data();
    void translation();

private:
    struct Message
    {
        QString context;
        QString source;
        QString comment;
        bool numerus = false;
        // Empty for a finished translation; otherwise the mark it has in the file, such as
        // "unfinished".
        QString type;
        // One entry for a plain message, one for each plural form of a numerus message, in the
        // file's order.
        QStringList forms;

        // Identifies a text without its translation, so a changed translation is neither new nor
        // gone.
        QString key() const { return context + QStringLiteral(": ") + source + (comment.isEmpty() ? QString() : QStringLiteral(" (") + comment + u')'); }
    };

    static QList<Message> read(const QString &path, QString *error);

    QTemporaryDir scratch;
    QStringList tsFiles;
    QHash<QString, QList<Message>> committed;
    QHash<QString, QList<Message>> updated;
};

Q_DECLARE_METATYPE(QStringList)

QList<tst_Catalogue::Message> tst_Catalogue::read(const QString &path, QString *error)
{
    // error is written only on failure, so the caller must pass in an empty string. Messages read
    // before a parse error are still returned.
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            // A context's name comes before its messages, so it holds for all that follow until
            // the next name.
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            Message m;
            m.context = context;
            m.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("source")) {
                    m.source = xml.readElementText();
                } else if (xml.name() == QLatin1String("comment")) {
                    m.comment = xml.readElementText();
                } else if (xml.name() == QLatin1String("translation")) {
                    // The attributes have to be read here: once the reader moves on to the text,
                    // they are gone.
                    m.type = xml.attributes().value(QLatin1String("type")).toString();
                    if (m.numerus) {
                        while (xml.readNextStartElement())
                            m.forms.append(xml.readElementText());
                    } else {
                        m.forms.append(xml.readElementText());
                    }
                } else {
                    // Other elements, such as locations, have to be consumed whole, or the loop
                    // would stop at their end tag instead of the message's.
                    xml.skipCurrentElement();
                }
            }
            messages.append(m);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

void tst_Catalogue::initTestCase()
{
    QVERIFY(scratch.isValid());
    tsFiles = qEnvironmentVariable("SKELVO_TS_FILES").split(u';', Qt::SkipEmptyParts);
    QVERIFY2(!tsFiles.isEmpty(), "SKELVO_TS_FILES names no translation file");
    const QString lupdate = qEnvironmentVariable("SKELVO_LUPDATE");
    const QString sources = qEnvironmentVariable("SKELVO_LUPDATE_SOURCES");
    QVERIFY2(QFileInfo(sources).isFile(), qPrintable(sources));

    for (const QString &ts : std::as_const(tsFiles)) {
        QString error;
        committed.insert(ts, read(ts, &error));
        QVERIFY2(error.isEmpty(), qPrintable(ts + QStringLiteral(": ") + error));

        const QString copy = scratch.filePath(QFileInfo(ts).fileName());
        // QFile::copy() does not overwrite, so two listed files must not share a file name.
        QVERIFY(QFile::copy(ts, copy));
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The @ tells lupdate to read the sources from a list in that file. The options are split
        // at spaces, so none of them may contain one.
        const QStringList arguments = QStringList{u'@' + sources, QStringLiteral("-ts"), copy}
                                      + qEnvironmentVariable("SKELVO_LUPDATE_OPTIONS").split(u' ', Qt::SkipEmptyParts);
        process.start(lupdate, arguments);
        QVERIFY2(process.waitForFinished(120000), qPrintable(lupdate + QStringLiteral(" did not finish")));
        // Holds the error output too, because the channels are merged. The search for "arning"
        // below matches both Warning and warning.
        const QString output = QString::fromLocal8Bit(process.readAll());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(output));
        // A tr() that lupdate cannot read is a text that never gets translated.
        QVERIFY2(!output.contains(QLatin1String("arning")), qPrintable(output));
        updated.insert(ts, read(copy, &error));
        QVERIFY2(error.isEmpty(), qPrintable(copy + QStringLiteral(": ") + error));
        // An empty result would give translation_data() no rows for this file.
        QVERIFY2(!updated.value(ts).isEmpty(), "lupdate found no text at all");
    }
}

void tst_Catalogue::lupdateFindsNothingNewOrGone_data()
{
    QTest::addColumn<QString>("ts");
    for (const QString &ts : std::as_const(tsFiles))
        QTest::newRow(qPrintable(QFileInfo(ts).fileName())) << ts;
}

void tst_Catalogue::lupdateFindsNothingNewOrGone()
{
    QFETCH(QString, ts);
    QStringList before;
    for (const Message &m : committed.value(ts))
        before.append(m.key());
    QStringList after;
    for (const Message &m : updated.value(ts))
        after.append(m.key());
    before.sort();
    after.sort();

    QStringList missing;
    for (const QString &key : std::as_const(after)) {
        if (!before.contains(key))
            missing.append(key);
    }
    QStringList gone;
    for (const QString &key : std::as_const(before)) {
        if (!after.contains(key))
            gone.append(key);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("texts of the sources missing from the file "
                                                          "(run scripts/update-translations.sh and translate them): ")
                                           + missing.join(QStringLiteral(" | "))));
    QVERIFY2(gone.isEmpty(), qPrintable(QStringLiteral("texts the sources no longer have (run scripts/update-translations.sh): ")
                                        + gone.join(QStringLiteral(" | "))));
    // Also catches repeats: a key found twice in the sources and once in the file passes both
    // checks above but makes the lists differ in length.
    QCOMPARE(after, before);
}

void tst_Catalogue::translation_data()
{
    QTest::addColumn<QString>("ts");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("numerus");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("forms");
    for (const QString &ts : std::as_const(tsFiles)) {
        // The rows come from the updated copy, so a text that lupdate has just added fails
        // translation() as unfinished.
        for (const Message &m : updated.value(ts)) {
            const QString name = QFileInfo(ts).baseName() + QStringLiteral(" ") + m.key().left(70);
            QTest::newRow(qPrintable(name)) << ts << m.context << m.source << m.comment << m.numerus << m.type << m.forms;
        }
    }
}

namespace {

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Repeats are kept and the order is dropped: "%1 of %2" and "%2 von %1" both give %1 and %2, while
// a lost or doubled marker shows.
QStringList matches(const QRegularExpression &pattern, const QString &text)
{
    QStringList found;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
        found.append(match.captured());
    return sorted(found);
}

// %1 to %99, %L1, %n and the progress bar's %p.
QStringList placeMarkers(const QString &text)
{
    // Two digits are taken where present, so "%10" is one marker and not "%1" with a zero after
    // it. "%p%" and "%p %" both give just "%p".
    static const QRegularExpression marker(QStringLiteral("%(L?[1-9][0-9]?|n|p)"));
    return matches(marker, text);
}

QStringList markup(const QString &text)
{
    // A letter must follow the opening bracket or its slash, so "a < b" is no tag. Attributes are
    // part of the match and must be kept as well.
    static const QRegularExpression tag(QStringLiteral("</?[a-zA-Z][^>]*>"));
    return matches(tag, text);
}

} // namespace

void tst_Catalogue::translation()
{
    QFETCH(QString, ts);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, comment);
    QFETCH(bool, numerus);
    QFETCH(QString, type);
    QFETCH(QStringList, forms);

    QVERIFY2(type.isEmpty(), qPrintable(QStringLiteral("translation is ") + type));
    QVERIFY(!forms.isEmpty());
    for (const QString &form : std::as_const(forms)) {
        QVERIFY2(!form.trimmed().isEmpty(), "empty translation");
        // Built anew for each form, since a form without %n drops it from the list for itself
        // alone.
        QStringList expected = placeMarkers(source);
        // A singular form may spell the number out ("ein Gerät").
        if (numerus && !form.contains(QLatin1String("%n")))
            expected.removeAll(QStringLiteral("%n"));
        QCOMPARE(placeMarkers(form), expected);
        QCOMPARE(markup(form), markup(source));
    }

    QTranslator compiled;
    const QString qm = QStringLiteral(":/i18n/") + QFileInfo(ts).baseName() + QStringLiteral(".qm");
    QVERIFY2(compiled.load(qm), qPrintable(qm));
    // Kept in named variables because translate() gets bare pointers into them.
    const QByteArray contextBytes = context.toUtf8();
    const QByteArray sourceBytes = source.toUtf8();
    const QByteArray commentBytes = comment.toUtf8();
    // A missing comment is passed as a null pointer, just as -1 below stands for a text without
    // plural forms.
    const char *disambiguation = comment.isEmpty() ? nullptr : commentBytes.constData();
    // The first form is the one for a count of 1 in every language.
    QCOMPARE(compiled.translate(contextBytes.constData(), sourceBytes.constData(), disambiguation, numerus ? 1 : -1),
             forms.first());
}

QTEST_GUILESS_MAIN(tst_Catalogue)
#include "tst_catalogue.moc"
