// Encryption on leaving on a file system that fills up: whatever point the disk is full
// at, no record is lost or torn, and every one comes back byte for byte.
#include "base/FileAccess.h"
#include "base/RunError.h"
#include "protect/FolderProtection.h"
#include "store/RecordFile.h"
#include "support/FullDisk.h"
#include "support/IsolatedState.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QTest>

using namespace quenlark;
using quenlark::test::FullDisk;

class TestProtectFullDisk : public QObject
{
    Q_OBJECT

    quenlark::test::IsolatedStateFolder m_state;

private Q_SLOTS:
    void encryptionOnAFullDiskLosesNoRecord_data()
    {
        QTest::addColumn<qint64>("bytesFree");
        QTest::addColumn<bool>("journalThere"); // the user's state folder on the same disk
        // The encrypted texts that need a block more than their records run into the full
        // disk as they are written over them. With the state folder on the same disk, up
        // to 32 KB the journal of all the encrypted texts does not fit; from 60 KB it does.
        for (bool there : {false, true}) {
            for (qint64 free : {0, 4096, 8192, 16384, 32768, 61440, 65536, 69632, 73728, 77824, 81920})
                QTest::addRow("%lld bytes free%s", static_cast<long long>(free),
                              there ? ", journal there" : "")
                    << free << there;
        }
    }

    void encryptionOnAFullDiskLosesNoRecord()
    {
        QUENLARK_REQUIRE_FULL_DISK();
        QFETCH(qint64, bytesFree);
        QFETCH(bool, journalThere);
        FullDisk disk;
        QVERIFY(disk.isValid());
        const QString folder = disk.path() + QStringLiteral("/data/");
        QVERIFY(QDir().mkpath(folder));
        const QByteArray stateBefore = qgetenv("XDG_STATE_HOME");
        if (journalThere)
            qputenv("XDG_STATE_HOME", QFile::encodeName(disk.path() + QStringLiteral("/state")));
        const auto stateBack = qScopeGuard([&] { qputenv("XDG_STATE_HOME", stateBefore); });
        // Sizes around the file system's 4 KB blocks, so that an encrypted file often
        // needs one block more than its record.
        const QString line = QStringLiteral("Apples, pears and pl\u00fcms from the market. ");
        QMap<QString, QByteArray> records;
        int second = 10;
        for (int size : {100, 4000, 4050, 4096, 8100, 300, 12250, 5000, 2000, 16300}) {
            QString body;
            while (body.size() < size)
                body += line;
            const QString name =
                QStringLiteral("091323018") + QString::number(second++) + QStringLiteral(".ACC");
            records.insert(name, storedRecordBytes({QStringLiteral("Market ") + name, body.left(size)}));
            writeWholeFile(folder + name, records[name]);
        }
        QVERIFY(disk.fill(bytesFree));

        bool failed = false;
        try {
            encryptRecordFiles(folder, QStringLiteral("green pears"), {});
        } catch (const RunError& error) {
            failed = true;
            QVERIFY2(error.number() == 61, qPrintable(error.messageText()));
        }
        QVERIFY2(failed || bytesFree > 0, "nothing can be encrypted on a disk with no byte free");

        disk.release();
        restoreRecordFiles(folder, QStringLiteral("green pears"));
        QCOMPARE(FullDisk::namesIn(folder), QStringList(records.keys()));
        for (auto it = records.cbegin(); it != records.cend(); ++it)
            QCOMPARE(readWholeFile(folder + it.key()), it.value());
    }
};

QTEST_GUILESS_MAIN(TestProtectFullDisk)
#include "test_protect_fulldisk.moc"
