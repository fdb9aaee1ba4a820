// Counting the records still locked in a folder, and telling whether a password opens
// any of them: over real encrypted files, links, damaged files and files of two runs
// under two passwords.
#include "base/FileAccess.h"
#include "protect/FolderProtection.h"
#include "protect/LockedRecords.h"
#include "store/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quenlark;

namespace {

void writeRecord(const QString& folder, const QString& name)
{
    writeWholeFile(folder + name,
                   storedRecordBytes({QStringLiteral("subject ") + name, QStringLiteral("body")}));
}

// Encrypts the records named under 'password' in 'folder'.
void encryptUnder(const QString& folder, const QStringList& names, const QString& password)
{
    for (const QString& name : names)
        writeRecord(folder, name);
    encryptRecordFiles(folder, password, {});
}

} // namespace

class TestLockedRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensAny_data();
    void opensAny();
    void nothingIsChanged();
};

void TestLockedRecords::opensAny_data()
{
    QTest::addColumn<QString>("folderHolds");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("locked");
    QTest::newRow("one run, its password") << "alpha"
                                           << "alpha" << true << 2;
    QTest::newRow("one run, letter case differs") << "alpha"
                                                  << "Alpha" << false << 2;
    QTest::newRow("one run, nothing typed") << "alpha"
                                            << "" << false << 2;
    // The first file listed may be of the other run: every key setting is tried.
    QTest::newRow("two runs, the first password") << "alpha+beta"
                                                  << "alpha" << true << 3;
    QTest::newRow("two runs, the second password") << "alpha+beta"
                                                   << "beta" << true << 3;
    QTest::newRow("two runs, neither") << "alpha+beta"
                                       << "gamma" << false << 3;
    // Renamed to another record's number: bound to its own name, it opens under none.
    QTest::newRow("renamed") << "renamed"
                             << "alpha" << false << 1;
    QTest::newRow("damaged") << "damaged"
                             << "alpha" << false << 1;
    // A link under an encrypted name is not followed, even to a file the password opens.
    QTest::newRow("a link to an encrypted file elsewhere") << "link"
                                                           << "alpha" << false << 1;
    QTest::newRow("no encrypted file") << "plain"
                                       << "alpha" << false << 0;
    // Files planted each with a salt of its own, more than a start derives keys for, and
    // listed before the genuine ones: the genuine files' shared salt is still tried.
    QTest::newRow("planted salts beside a run") << "planted+alpha"
                                                << "alpha" << true << 402;
}

void TestLockedRecords::opensAny()
{
    QFETCH(QString, folderHolds);
    QFETCH(QString, password);
    QFETCH(bool, opens);
    QFETCH(int, locked);
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/data/");
    const QString elsewhere = root.path() + QStringLiteral("/elsewhere/");
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(elsewhere));

    if (folderHolds.startsWith(u"planted")) {
        encryptUnder(elsewhere, {QStringLiteral("09132301855.ACC")}, QStringLiteral("other"));
        const QByteArray genuine = readWholeFile(elsewhere + QStringLiteral("09132301855.EACC"));
        for (int i = 0; i < 400; ++i) {
            QByteArray fake = genuine;
            fake[24] = char(i); // the salt's first two bytes
            fake[25] = char(i >> 8);
            writeWholeFile(folder + QStringLiteral("0%1.EACC").arg(i, 10, 10, QLatin1Char('0')), fake);
        }
    }
    if (folderHolds.startsWith(u"alpha") || folderHolds.endsWith(u"alpha"))
        encryptUnder(folder, {QStringLiteral("09132301855.ACC"), QStringLiteral("09132301856.ACP")},
                     QStringLiteral("alpha"));
    if (folderHolds.endsWith(u"beta"))
        encryptUnder(folder, {QStringLiteral("01010101010.ACC")}, QStringLiteral("beta"));
    if (folderHolds == u"renamed" || folderHolds == u"damaged") {
        encryptUnder(folder, {QStringLiteral("09132301855.ACC")}, QStringLiteral("alpha"));
        const QString path = folder + QStringLiteral("09132301855.EACC");
        if (folderHolds == u"renamed") {
            QVERIFY(QFile::rename(path, folder + QStringLiteral("09132301857.EACC")));
        } else {
            QByteArray bytes = readWholeFile(path);
            bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 1);
            writeWholeFile(path, bytes);
        }
    }
    if (folderHolds == u"link") {
        encryptUnder(elsewhere, {QStringLiteral("09132301855.ACC")}, QStringLiteral("alpha"));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("09132301855.EACC"),
                            folder + QStringLiteral("09132301855.EACC")));
    }
    if (folderHolds == u"plain")
        writeRecord(folder, QStringLiteral("09132301855.ACC"));

    QCOMPARE(passwordOpensAny(folder, password), opens);
    QCOMPARE(lockedRecordCount(folder), locked);
}

// Looking changes nothing in the folder: the same names and the same bytes.
void TestLockedRecords::nothingIsChanged()
{
    QTemporaryDir root;
    const QString folder = root.path() + u'/';
    encryptUnder(folder, {QStringLiteral("09132301855.ACC"), QStringLiteral("09132301856.ACP")},
                 QStringLiteral("alpha"));
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QList<QByteArray> before;
    for (const QString& name : names)
        before << readWholeFile(folder + name);
    QVERIFY(passwordOpensAny(folder, QStringLiteral("alpha")));
    QVERIFY(!passwordOpensAny(folder, QStringLiteral("beta")));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(readWholeFile(folder + names[i]), before[i]);
}

QTEST_GUILESS_MAIN(TestLockedRecords)
#include "test_lockedrecords.moc"
