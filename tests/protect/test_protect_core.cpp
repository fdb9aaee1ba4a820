// The cipher, the encrypted file format and the folder operations, without windows.
#include "base/FileAccess.h"
#include "base/FileListing.h"
#include "base/KeepAlive.h"
#include "base/RunError.h"
#include "protect/FolderProtection.h"
#include "protect/ProtectFiles.h"
#include "protect/SealedRecord.h"
#include "support/IsolatedState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace quenlark;

namespace {

// While it lives, every repaint the long work asks for is counted: on this thread, and
// on any other (which must never paint).
struct PaintCounter
{
    PaintCounter()
    {
        setKeepAliveInterval(0);
        setKeepAliveHook([this](bool) { ++(std::this_thread::get_id() == self ? here : elsewhere); });
    }
    ~PaintCounter()
    {
        setKeepAliveHook({});
        setKeepAliveInterval(40);
    }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    const std::thread::id self = std::this_thread::get_id();
    int here = 0;
    int elsewhere = 0;
};

} // namespace

class TestProtectCore : public QObject
{
    Q_OBJECT

private:
    quenlark::test::IsolatedStateFolder m_state;
    QTemporaryDir m_dir;
    QString folder() const { return m_dir.path() + u'/'; }
    void put(const QString& name, const QByteArray& bytes)
    {
        QFile f(folder() + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray get(const QString& name) { return readWholeFile(folder() + name); }
    QStringList names() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

private Q_SLOTS:
    void init()
    {
        for (const QString& n : names())
            QFile::remove(folder() + n);
    }

    void sealedFileOpensOnlyUnderItsPassword()
    {
        const RecordKey key(QStringLiteral("Grüße 1"), KeyDerivation::fresh());
        const QByteArray plain = "\"Car\"\r\n\"Blue\r\nFast\"\r\n";
        const QString record = QStringLiteral("09132301855.ACC");
        const QByteArray sealed = key.seal(plain, record);
        QCOMPARE(sealed.size(), 64 + plain.size() + 16);
        QVERIFY(!sealed.contains("Blue"));
        QCOMPARE(key.open(sealed, record).value_or("<none>"), plain);
        QVERIFY(key.opens(sealed, record));
        QVERIFY(key.seal(plain, record) != sealed); // a fresh nonce each time

        const RecordKey wrong(QStringLiteral("grüße 1"), key.derivation()); // letter case counts
        QVERIFY(!wrong.open(sealed, record));
        QVERIFY(!wrong.opens(sealed, record));
        const RecordKey otherSalt(QStringLiteral("Grüße 1"), KeyDerivation::fresh());
        QVERIFY(!otherSalt.open(sealed, record));
        QVERIFY(!otherSalt.opens(sealed, record));
        QCOMPARE(RecordKey(QStringLiteral("x"), key.derivation())
                     .open(RecordKey(QStringLiteral("x"), key.derivation()).seal({}, record), record)
                     .value_or("<none>"),
                 QByteArray());
        // Bound to its record: another number or the other flag letter does not open it.
        QVERIFY(!key.open(sealed, QStringLiteral("09132301856.ACC")));
        QVERIFY(!key.open(sealed, QStringLiteral("09132301855.ACP")));
        QVERIFY(!key.opens(sealed, QStringLiteral("09132301856.ACC")));
        QVERIFY(!key.opens(sealed, QStringLiteral("09132301855.ACP")));
    }

    void anyChangedByteKeepsTheFileShut_data()
    {
        QTest::addColumn<int>("at");
        QTest::newRow("magic") << 0;
        QTest::newRow("version") << 6;
        QTest::newRow("algorithm") << 7;
        QTest::newRow("ops limit") << 8;
        QTest::newRow("memory limit") << 17;
        QTest::newRow("salt") << 30;
        QTest::newRow("nonce") << 50;
        QTest::newRow("text") << 70;
        QTest::newRow("tag") << -1;
    }
    void anyChangedByteKeepsTheFileShut()
    {
        QFETCH(int, at);
        const RecordKey key(QStringLiteral("pw"), KeyDerivation::fresh());
        QByteArray sealed =
            key.seal(QByteArray("\"Subject\"\r\n\"A body long enough\"\r\n"), QStringLiteral("a.ACC"));
        const int i = at < 0 ? int(sealed.size()) - 1 : at;
        sealed[i] = char(sealed[i] ^ 0x01);
        QVERIFY(!key.open(sealed, QStringLiteral("a.ACC")));
        QVERIFY(!key.open(sealed.left(sealed.size() - 1), QStringLiteral("a.ACC")));
        // The check that checks the tag alone says the same.
        QVERIFY(!key.opens(sealed, QStringLiteral("a.ACC")));
        QVERIFY(!key.opens(sealed.left(sealed.size() - 1), QStringLiteral("a.ACC")));
        sealed[i] = char(sealed[i] ^ 0x01);
        QVERIFY(key.opens(sealed, QStringLiteral("a.ACC")));
    }

    void headersAskingTooMuchAreRefused()
    {
        const RecordKey key(QStringLiteral("pw"), KeyDerivation::fresh());
        const QByteArray sealed = key.seal("x", QStringLiteral("a.ACC"));
        QVERIFY(sealedDerivation(sealed) == key.derivation());
        const auto withLimits = [&](quint64 ops, quint64 mem) {
            QByteArray forged = sealed;
            for (int i = 0; i < 8; ++i) {
                forged[8 + i] = char(ops >> (8 * i));
                forged[16 + i] = char(mem >> (8 * i));
            }
            return forged;
        };
        QVERIFY(sealedDerivation(withLimits(2, quint64(64) << 20)));   // what the program writes
        QVERIFY(!sealedDerivation(withLimits(16, quint64(1) << 30)));  // the former maximum
        QVERIFY(!sealedDerivation(withLimits(3, quint64(256) << 20))); // stronger, never written
        QVERIFY(!sealedDerivation(withLimits(2, quint64(1) << 40)));   // 1 TiB of memory
        QVERIFY(!sealedDerivation(withLimits(0, quint64(64) << 20)));
        QVERIFY(!sealedDerivation(QByteArray("\"plain\"\r\n\"record\"\r\n")));

        // In a folder: refused before any key is made, and the file stays as it was.
        const QByteArray forged = withLimits(16, quint64(1) << 30);
        put(QStringLiteral("a.EACC"), forged);
        const int derivations = RecordKey::derivationCount();
        const RestoreOutcome outcome = restoreRecordFiles(folder(), QStringLiteral("pw"));
        QCOMPARE(RecordKey::derivationCount(), derivations);
        QCOMPARE(outcome.locked, 1);
        QCOMPARE(get(QStringLiteral("a.EACC")), forged);
    }

    // Files that pass the header check but each carry a salt of their own cost a key
    // derivation each; a start stops deriving after a fixed number, and the rest stay
    // encrypted, unchanged, for a later start.
    void keyDerivationsPerStartAreCapped()
    {
        const RecordKey key(QStringLiteral("pw"), KeyDerivation::fresh());
        const QByteArray sealed = key.seal("\"s\"\r\n\"b\"\r\n\"pw\"\r\n", QStringLiteral("a.ACC"));
        for (int i = 0; i < 40; ++i) {
            QByteArray forged = sealed;
            forged[24] = char(i); // another salt
            put(QStringLiteral("%1.EACC").arg(i, 2, 10, QLatin1Char('0')), forged);
        }
        const int derivations = RecordKey::derivationCount();
        const RestoreOutcome outcome = restoreRecordFiles(folder(), QStringLiteral("pw"));
        QCOMPARE(RecordKey::derivationCount() - derivations, 32);
        QCOMPARE(outcome.locked, 40);
        QCOMPARE(names().size(), 40);
    }

    void encryptedNames_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("encrypted");
        QTest::newRow("unflagged") << "09132301855.ACC"
                                   << "09132301855.EACC";
        QTest::newRow("flagged") << "09132301855.ACP"
                                 << "09132301855.EACP";
        QTest::newRow("short extension") << "note.ac"
                                         << "note.Eac";
        QTest::newRow("long extension") << "x.y.acme"
                                        << "x.y.Eacme";
    }
    void encryptedNames()
    {
        QFETCH(QString, plain);
        QFETCH(QString, encrypted);
        QCOMPARE(encryptedName(plain), encrypted);
        QCOMPARE(restoredName(encrypted), plain);
        QVERIFY(encryptedPattern().matches(encrypted));
        QVERIFY(!FilePattern::records().matches(encrypted));
    }

    void wipeOverwritesTheFileInPlace()
    {
#ifndef Q_OS_UNIX
        QSKIP("an open file cannot lose its name here");
#endif
        const QByteArray secret = QByteArray("\"secret subject\"\r\n\"") + QByteArray(40000, 's') + "\"\r\n";
        put(QStringLiteral("a.ACC"), secret);
        // A descriptor kept open shows what the wipe left in the file's blocks after the
        // name is gone (a second name would make the wipe refuse the file).
        QFile open(folder() + QStringLiteral("a.ACC"));
        QVERIFY(open.open(QIODevice::ReadOnly));
        QVERIFY(wipeAndDelete(folder() + QStringLiteral("a.ACC"), 105));
        QVERIFY(!QFile::exists(folder() + QStringLiteral("a.ACC")));
        const QByteArray left = open.readAll();
        QCOMPARE(left.size(), secret.size());
        const QByteArray line = QByteArray(105, 'x') + "\r\n";
        QCOMPARE(left, line.repeated(int(left.size() / line.size()) + 1).left(left.size()));
    }

    void restoringDerivesOneKeyPerSalt()
    {
        for (int i = 0; i < 3; ++i)
            put(QStringLiteral("0%1.ACC").arg(i),
                QByteArray("\"first run\"\r\n\"") + QByteArray::number(i) + "\"\r\n");
        encryptRecordFiles(folder(), QStringLiteral("alpha"), {});
        put(QStringLiteral("later.ACP"), "\"second run\"\r\n\"~quoted~\"\r\n");
        put(QStringLiteral("later2.ACC"), "\"second run\"\r\n\"2\"\r\n");
        int derivations = RecordKey::derivationCount();
        encryptRecordFiles(folder(), QStringLiteral("beta"), {});
        QCOMPARE(RecordKey::derivationCount() - derivations, 1);
        QCOMPARE(names().size(), 5);

        derivations = RecordKey::derivationCount();
        QCOMPARE(restoreRecordFiles(folder(), QStringLiteral("beta")).restored, 2);
        QCOMPARE(RecordKey::derivationCount() - derivations, 2); // two salts, five files
        QCOMPARE(get(QStringLiteral("later.ACP")), QByteArray("\"second run\"\r\n\"~quoted~\"\r\n"));
        QCOMPARE(restoreRecordFiles(folder(), QString()).restored, 0);
        QCOMPARE(names(), QStringList({"00.EACC", "01.EACC", "02.EACC", "later.ACP", "later2.ACC"}));
    }

    void aTakenNameIsNeverReplaced()
    {
        put(QStringLiteral("same.ACC"), "\"same\"\r\n\"\"\r\n");
        put(QStringLiteral("other.ACC"), "\"other\"\r\n\"old\"\r\n");
        encryptRecordFiles(folder(), QStringLiteral("pw"), {});
        put(QStringLiteral("same.ACC"), "\"same\"\r\n\"\"\r\n");        // left by an interrupted run
        put(QStringLiteral("other.ACC"), "\"other\"\r\n\"newer\"\r\n"); // saved since
        const RestoreOutcome outcome = restoreRecordFiles(folder(), QStringLiteral("pw"));
        QCOMPARE(outcome.restored, 1);
        QCOMPARE(outcome.locked, 1); // the newer record stands in the way
        QCOMPARE(names(), QStringList({"other.ACC", "other.EACC", "same.ACC"}));
        QCOMPARE(get(QStringLiteral("other.ACC")), QByteArray("\"other\"\r\n\"newer\"\r\n"));

        // Encrypting again would overwrite the older encrypted copy: refused, nothing touched.
        const QByteArray older = get(QStringLiteral("other.EACC"));
        try {
            encryptRecordFiles(folder(), QStringLiteral("pw2"), {});
            QFAIL("an existing encrypted file was not noticed");
        } catch (const RunError& e) {
            QCOMPARE(e.number(), 58);
        }
        QCOMPARE(names(), QStringList({"other.ACC", "other.EACC", "same.ACC"}));
        QCOMPARE(get(QStringLiteral("other.EACC")), older);
    }

    // A written file takes its new name only when it is still the very file written and
    // unchanged: another program's file put under the old name meanwhile, or a write into
    // the file after it, leaves that program's file under its name, and nothing stands
    // under the new one. Encrypting and restoring both rename through this one rule.
    void onlyTheWrittenFileIsRenamed_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("expected");
        QTest::newRow("nothing") << "" << int(Renamed::Done);
        QTest::newRow("another file put under the old name") << "replaced" << int(Renamed::NotOurs);
        QTest::newRow("written into after") << "appended" << int(Renamed::NotOurs);
        QTest::newRow("the new name taken") << "taken" << int(Renamed::Taken);
    }
    void onlyTheWrittenFileIsRenamed()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, expected);
        const QString from = folder() + QStringLiteral("09132301855.ACC");
        const QString to = folder() + QStringLiteral("09132301855.EACC");
        put(QStringLiteral("09132301855.ACC"), "\"plain\"\r\n\"\"\r\n");
        WrittenStamp stamp;
        {
            FileInPlace file(from);
            QCOMPARE(file.kind(), FileKind::Own);
            file.replaceWith("written by the run");
            stamp = file.stamp();
            file.close();
        }
        if (meanwhile == u"replaced") { // a new file of the same length under the old name
            put(QStringLiteral("other"), "other program's!!!");
            QVERIFY(QFile::remove(from));
            QVERIFY(QFile::rename(folder() + QStringLiteral("other"), from));
        } else if (meanwhile == u"appended") {
            QFile f(from);
            QVERIFY(f.open(QIODevice::Append));
            f.write(" and more");
        } else if (meanwhile == u"taken") {
            put(QStringLiteral("09132301855.EACC"), "already here");
        }
        const QByteArray underOldName = get(QStringLiteral("09132301855.ACC"));

        QCOMPARE(int(renameWritten(from, to, stamp)), expected);
        if (expected == int(Renamed::Done)) {
            QCOMPARE(get(QStringLiteral("09132301855.EACC")), QByteArray("written by the run"));
            QVERIFY(!QFileInfo::exists(from));
        } else {
            // Whatever stood under the old name is there again, byte for byte.
            QCOMPARE(get(QStringLiteral("09132301855.ACC")), underOldName);
            if (expected == int(Renamed::NotOurs))
                QVERIFY(!QFileInfo::exists(to));
            else
                QCOMPARE(get(QStringLiteral("09132301855.EACC")), QByteArray("already here"));
        }
    }

    // A file held alone (Linux, on a file system that grants leases): while another
    // program has it open it is busy; once held, another program opening it waits, and
    // the holder tells a writer from a reader; let go, that program's open goes on, and a
    // writer's text lands over the holder's, in the very file.
    void aFileHeldAloneKeepsOthersWaiting_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("a writer") << "printf newer > \"$0\"" << int(FileInPlace::Waiting::Writer)
                                  << QByteArray("newer");
        QTest::newRow("a reader") << "cat \"$0\" > /dev/null" << int(FileInPlace::Waiting::Reader)
                                  << QByteArray("written by the run");
    }
    void aFileHeldAloneKeepsOthersWaiting()
    {
#if !defined(Q_OS_LINUX) || !defined(F_SETLEASE)
        QSKIP("only Linux tells whether another program has a file open");
#else
        QFETCH(QString, command);
        QFETCH(int, waiting);
        QFETCH(QByteArray, after);
        const QString name = QStringLiteral("09132301855.ACC");
        const QString path = folder() + name;
        const QByteArray plain = "\"plain\"\r\n\"\"\r\n";
        put(name, plain);
        {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
            QVERIFY(fd >= 0);
            const bool leases = ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
            ::close(fd);
            if (!leases)
                QSKIP("the file system grants no leases");
        }
        QProcess holder; // keeps the file open until a line comes
        holder.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; echo ready; read x"), path});
        QVERIFY(holder.waitForStarted());
        QVERIFY(holder.waitForReadyRead(30000));
        {
            FileInPlace file(path, FileInPlace::Hold::Alone);
            QCOMPARE(file.kind(), FileKind::Own);
            QVERIFY(file.busy());
        }
        holder.write("go\n");
        QVERIFY(holder.waitForFinished(30000));

        FileInPlace file(path, FileInPlace::Hold::Alone);
        QVERIFY(!file.busy());
        QCOMPARE(file.waiting(), FileInPlace::Waiting::Nobody);
        QProcess other;
        other.start(QStringLiteral("sh"), {QStringLiteral("-c"), command, path});
        QVERIFY(other.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(int(file.waiting()) == waiting, 30000);
        QCOMPARE(other.state(), QProcess::Running); // its open waits
        QCOMPARE(file.read(100), plain);            // through the open file: nothing written yet
        file.replaceWith("written by the run");
        file.close();
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
        QCOMPARE(get(name), after);
#endif
    }

    // Many entries removed at once (the wiped plain files, the encrypted files of restored
    // records): every one goes, a link goes without its target, the window is painted from
    // this thread only, and an entry that cannot go (a folder with something in it) is
    // reported by its path, after all the others are gone.
    void manyEntriesGo_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stuck"); // index of the entry that cannot go, or -1
        QTest::newRow("a few") << 5 << -1;
        QTest::newRow("a few, one stuck") << 5 << 2;
        QTest::newRow("many") << 700 << -1;
        QTest::newRow("many, one stuck") << 700 << 350;
        QTest::newRow("many, the last stuck") << 700 << 699;
    }
    void manyEntriesGo()
    {
        QFETCH(int, count);
        QFETCH(int, stuck);
        QTemporaryDir outside;
        const QString target = outside.path() + QStringLiteral("/target.txt");
        QFile t(target);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("kept");
        t.close();
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("%1.ACC.qlkwipe").arg(i, 5, 10, QLatin1Char('0'));
            if (i == stuck) {
                QVERIFY(QDir().mkpath(folder() + name + QStringLiteral("/inside")));
            } else if (i == 1) {
                QVERIFY(QFile::link(target, folder() + name));
            } else {
                put(name, QByteArray(2000 + i, 'x'));
            }
            paths << folder() + name;
        }
        QString error;
        {
            const PaintCounter paints;
            {
                const KeepAliveScope busy;
                try {
                    removeEntries(paths);
                } catch (const RunError& e) {
                    error = e.description();
                }
            }
            QCOMPARE(paints.elsewhere, 0);
            QVERIFY(paints.here > 0);
        }
        QVERIFY(QFile::exists(target));
        const QStringList left =
            QDir(folder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        if (stuck < 0) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(left, QStringList());
        } else {
            const QString name = QFileInfo(paths[stuck]).fileName();
            QVERIFY2(error.contains(name), qPrintable(error));
            // A removal that fails stops the others from starting, but never one halfway:
            // what is left is the stuck entry and entries not reached.
            QVERIFY(left.contains(name));
            QVERIFY(QDir(folder() + name).removeRecursively());
            removeEntries(paths); // what was not reached goes now, the missing ones are fine
            QCOMPARE(names(), QStringList());
        }
    }

    // A sync runs on a helper thread: the window is painted from this thread only, what
    // was written is still there afterwards, and a sync that fails (its folder gone) is
    // reported on this thread with the folder's path.
    void syncPaintsHereAndReportsFailure()
    {
        put(QStringLiteral("s.ACC"), QByteArray(300000, 's'));
        QString error;
        const QString gone = folder() + QStringLiteral("gone/");
        {
            const PaintCounter paints;
            {
                const KeepAliveScope busy;
                syncFolder(folder(), {folder() + QStringLiteral("s.ACC")});
                try {
                    syncFolder(gone, {gone + QStringLiteral("s.ACC")});
                } catch (const RunError& e) {
                    error = e.description();
                }
            }
            QCOMPARE(paints.elsewhere, 0);
            QVERIFY(paints.here > 0);
        }
        QCOMPARE(get(QStringLiteral("s.ACC")).size(), 300000);
#ifndef Q_OS_WIN // there a folder is not synced itself, so a missing one goes unnoticed
        QVERIFY2(error.contains(QDir::toNativeSeparators(gone).chopped(1)), qPrintable(error));
#endif
    }

    void staleScratchFileGoes()
    {
        put(kScratchFileName, "\"subject\"\r\n\"body\"\r\n\"password\"\r\n");
        QVERIFY(removeStaleScratchFile(folder()));
        QVERIFY(names().isEmpty());
        QVERIFY(removeStaleScratchFile(folder())); // none there: nothing to do
    }
};

QTEST_GUILESS_MAIN(TestProtectCore)
#include "test_protect_core.moc"
