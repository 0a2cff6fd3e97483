#include <QDir>
#include <QFile>
#include <QTest>

#ifdef SKELVO_FUZZ_NEEDS_LAB
#include "lab.h"
#endif

#include <cstdint>

// The fuzz target's entry, linked in from fuzz/: every seed and every input
// that once was a finding goes through it in the normal suite, also under the
// sanitizer build.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

class tst_FuzzCorpus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replay_data();
    void replay();
};

void tst_FuzzCorpus::initTestCase()
{
#ifdef SKELVO_FUZZ_NEEDS_LAB
    SKELVO_REQUIRE_LAB();
#endif
    QVERIFY2(!QDir(QStringLiteral(SKELVO_FUZZ_CORPUS)).entryList(QDir::Files).isEmpty(), SKELVO_FUZZ_CORPUS);
}

void tst_FuzzCorpus::replay_data()
{
    QTest::addColumn<QString>("path");
    const QDir corpus(QStringLiteral(SKELVO_FUZZ_CORPUS));
    for (const QString &name : corpus.entryList(QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(name)) << corpus.filePath(name);
}

// The target aborts on a broken expectation; a sanitizer build also stops on
// any memory or undefined-behaviour fault.
void tst_FuzzCorpus::replay()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    const QByteArray input = file.readAll();
    QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size())), 0);
}

QTEST_MAIN(tst_FuzzCorpus)
#include "tst_fuzzcorpus.moc"
