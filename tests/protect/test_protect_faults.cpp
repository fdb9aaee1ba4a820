// Encryption and restoring under real faults: a process killed at any instant, every
// state an interrupted run can leave, links planted in the data folder, files swapped or
// renamed, and the encrypted files of earlier versions.
#include "base/FileListing.h"
#include "base/RunError.h"
#include "protect/FolderProtection.h"
#include "protect/ProtectJournal.h"
#include "protect/SealedRecord.h"
#include "protect/StateFolder.h"
#include "support/IsolatedState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quenlark;

namespace {

using Records = QList<QPair<QString, QByteArray>>;

const QString kPassword = QStringLiteral("Pässword 7");

// 'count' records as the program writes them: Windows-1252 and UTF-8 with a byte-order
// mark, short and long bodies, both flag letters.
Records makeRecords(int count)
{
    Records records;
    QRandomGenerator random(count);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1.%2").arg(10000000000LL + i * 7919).arg(i % 3 ? "ACC" : "ACP");
        QByteArray body = QByteArray("Caf\xe9 ~na\xefve~ line ") + QByteArray::number(i);
        body += QByteArray(int(random.bounded(i % 17 == 0 ? 20000 : 1500)), char('a' + i % 26));
        QByteArray bytes = "\"Subject " + QByteArray::number(i) + "\"\r\n\"" + body + "\"\r\n";
        if (i % 5 == 0)
            bytes = "\xEF\xBB\xBF\"\xE2\x82\xAC " + QByteArray::number(i) + "\"\r\n\"\xE4\xB8\xAD\"\r\n";
        records.append({name, bytes});
    }
    return records;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Every entry of the folder, hidden ones and links included, sorted.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QStringList namesOf(const Records& records, bool encrypted)
{
    QStringList names;
    for (const auto& r : records)
        names << (encrypted ? encryptedName(r.first) : r.first);
    names.sort();
    return names;
}

// What the next start does with the password: finish a killed run's left-overs, restore.
RestoreOutcome startWithPassword(const QString& folder, const QString& password = kPassword)
{
    finishInterruptedWork(folder);
    return restoreRecordFiles(folder, password);
}

// The folder holds exactly 'records', plain and byte for byte, and nothing else.
void verifyExactly(const QString& folder, const Records& records)
{
    QCOMPARE(entries(folder), namesOf(records, false));
    for (const auto& [name, bytes] : records)
        QVERIFY2(readBytes(folder + name) == bytes, qPrintable(name));
}

// The text the second writer of protect_worker leaves.
QByteArray newerText(const QString& record, int sequence)
{
    return "\"newer\"\r\n\"" + record.toUtf8() + ' ' + QByteArray::number(sequence) + "\"\r\n";
}

// The record an encrypted file holds (its password line taken off), opened with the
// test's password; "<shut>" when it does not open.
QByteArray openedText(const QString& path, const QString& record)
{
    static QMap<QByteArray, std::shared_ptr<RecordKey>> keys; // one per salt
    const QByteArray sealed = readBytes(path);
    const std::optional<KeyDerivation> how = sealedDerivation(sealed);
    if (!how)
        return "<shut>";
    std::shared_ptr<RecordKey>& key = keys[how->salt];
    if (!key)
        key = std::make_shared<RecordKey>(kPassword, *how);
    const std::optional<QByteArray> plain = key->open(sealed, record);
    const QByteArray line = '"' + kPassword.toUtf8() + "\"\r\n";
    if (!plain || !plain->endsWith(line))
        return "<shut>";
    return plain->chopped(line.size());
}

#ifdef Q_OS_UNIX
bool makeSymLink(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}
bool makeHardLink(const QString& target, const QString& link)
{
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}
#endif

} // namespace

class TestProtectFaults : public QObject
{
    Q_OBJECT

private:
    quenlark::test::IsolatedStateFolder m_state;
    QTemporaryDir m_root;
    int m_folders = 0;

    // A new empty folder (ending with the separator).
    QString newFolder()
    {
        // A name beyond ASCII, as a user's own folder may have.
        const QString path = m_root.path() + QStringLiteral("/Données %1/").arg(++m_folders);
        QDir().mkpath(path);
        return path;
    }
    QString fill(const Records& records)
    {
        const QString folder = newFolder();
        for (const auto& [name, bytes] : records)
            writeBytes(folder + name, bytes);
        return folder;
    }
    QString worker() const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/protect_worker");
    }

    // How far a run has come, read from what is on disk. Both write the journal first
    // (up to n steps, by its length), then take each record through two steps: its file
    // holds the new form under the old name, then under the new name (2n). The journal's
    // removal is the last step (3n + 1).
    static int progressOf(const QString& folder, bool encrypting, const Records& records)
    {
        const int n = int(records.size());
        qint64 expected = 0; // about what the journal grows to
        for (const auto& r : records)
            expected += r.second.size() + 130;
        const QFileInfo journal(journalPath(folder));
        const int journaled = journal.exists() ? int(qMin<qint64>(n, journal.size() * n / expected)) : n;
        int half = 0, whole = 0;
        for (const QString& name : entries(folder)) {
            const bool sealedName = encryptedPattern().matches(name);
            if (!sealedName && !FilePattern::records().matches(name))
                continue;
            if (sealedName == encrypting) {
                ++whole;
                continue;
            }
            QFile file(folder + name);
            const bool sealedBytes = file.open(QIODevice::ReadOnly) && file.read(6) == "QLKENC";
            half += sealedBytes == encrypting;
        }
        if (!journal.exists() && whole == 0)
            return 0; // not begun
        return journaled + half + 2 * whole + (journal.exists() ? 0 : 1);
    }

    // Runs the worker over 'folder' and kills it with SIGKILL as soon as it has come
    // 'target' steps far (or lets it finish when that comes first).
    void runAndKill(const QString& mode, const QString& folder, int target, const Records& records)
    {
        QProcess p;
        p.start(worker(), {mode, folder, kPassword});
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
        QVERIFY(p.waitForReadyRead(30000));
        while (!p.waitForFinished(0)) {
            if (progressOf(folder, mode == u"encrypt", records) >= target) {
                p.kill(); // SIGKILL
                QVERIFY(p.waitForFinished(30000));
                break;
            }
        }
    }

private Q_SLOTS:
    // The worker runs the program's own encryption (and restore) over a few hundred
    // records and is killed with SIGKILL at points spread over the whole run. After each
    // kill, what the next start does with the password brings every record back byte for
    // byte and leaves nothing else; a later encryption then works.
    void killedAtAnyInstantLosesNothing_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("encrypt then exit") << "encrypt";
        QTest::newRow("decrypt at start") << "restore";
    }
    void killedAtAnyInstantLosesNothing()
    {
#ifndef Q_OS_UNIX
        QSKIP("SIGKILL is a POSIX signal");
#endif
        QFETCH(QString, mode);
        const Records records = makeRecords(300);
        const bool encrypting = mode == u"encrypt";
        const auto prepare = [&] {
            const QString folder = fill(records);
            if (!encrypting)
                encryptRecordFiles(folder, kPassword, {});
            return folder;
        };
        const int steps = 3 * int(records.size()) + 1;
        constexpr int kills = 16;
        QRandomGenerator random(7);
        int between = 0;
        for (int k = 0; k < kills; ++k) {
            const QString folder = prepare();
            // Spread over the run, with jitter; the last ones at its very end.
            const int target = int(steps * (k + random.generateDouble()) / (kills - 2));
            runAndKill(mode, folder, target, records);
            const int reached = progressOf(folder, encrypting, records);
            between += reached > 0 && reached < steps;
            const RestoreOutcome outcome = startWithPassword(folder);
            QCOMPARE(outcome.locked, 0);
            verifyExactly(folder, records);
            if (k % 5 == 0) { // and the next "Encrypt then exit" works
                encryptRecordFiles(folder, kPassword, {});
                QCOMPARE(entries(folder), namesOf(records, true));
                startWithPassword(folder);
                verifyExactly(folder, records);
            }
            QVERIFY(QDir(folder).removeRecursively());
        }
        qInfo("%d of %d kills struck in the middle of a run", between, kills);
    }

    // Files named as development builds once named records between two forms are files
    // like any other: nothing at start removes, wipes or renames them, and encrypting and
    // restoring leave them as they are.
    void namesOfEarlierBuildsAreLeftAlone()
    {
        const Records records = makeRecords(3);
        const QString folder = fill(records);
        const QMap<QString, QByteArray> others = {
            {encryptedName(records[0].first) + QStringLiteral(".qlkseal"), "QLKENC\x02 not a journal"},
            {records[1].first + QStringLiteral(".qlkwipe"), records[1].second},
            {records[2].first + QStringLiteral(".qlkopen"), "\"someone's\"\r\n\"file\"\r\n"},
        };
        for (auto it = others.cbegin(); it != others.cend(); ++it)
            writeBytes(folder + it.key(), it.value());
        finishInterruptedWork(folder);
        encryptRecordFiles(folder, kPassword, {});
        QCOMPARE(startWithPassword(folder).restored, 3);
        for (auto it = others.cbegin(); it != others.cend(); ++it)
            QCOMPARE(readBytes(folder + it.key()), it.value());
        for (const auto& [name, bytes] : records)
            QCOMPARE(readBytes(folder + name), bytes);
    }

    // Each state a journaled run can be stopped in, built on disk with a real journal over
    // the very files (inodes) it names. The next start settles it, and the password then
    // brings every record back; a record another program changed meanwhile keeps its
    // newer text.
    void everyJournalStateIsSettled_data()
    {
        QTest::addColumn<bool>("encrypting");
        QTest::addColumn<QStringList>("layout"); // for records A, B, C: what is on disk
        // Encrypting: P plain file as read, t the same with its encrypted text over its
        // start, S its whole encrypted text under the plain name, E the same under the
        // encrypted name, e plain bytes under the encrypted name (the name reached the disk
        // before the bytes), h the same torn, u the encrypted text cut to the record's
        // length (a put-back after a failure, stopped before its first block), C changed
        // in place by another program, R replaced by another program.
        QTest::newRow("journal written, nothing touched") << true << QStringList{"P", "P", "P"};
        QTest::newRow("records being overwritten") << true << QStringList{"S", "t", "P"};
        QTest::newRow("records taking their names") << true << QStringList{"E", "S", "P"};
        QTest::newRow("names on the disk before the bytes") << true << QStringList{"e", "h", "E"};
        QTest::newRow("a put-back after a failure stopped") << true << QStringList{"u", "P", "E"};
        QTest::newRow("all encrypted, journal not yet gone") << true << QStringList{"E", "E", "E"};
        QTest::newRow("records changed by another program") << true << QStringList{"C", "R", "t"};
        // c: changed in place to a text of the same length (only its bytes tell).
        QTest::newRow("a record changed in place, same length") << true << QStringList{"c", "P", "E"};
        QTest::newRow("restoring: a file changed in place") << false << QStringList{"c", "o", "E"};
        // Restoring: E encrypted file as read, o its record's bytes under the encrypted
        // name, h the same torn, N the record under its own name, n the encrypted text
        // under the record's name (the name reached the disk before the bytes).
        QTest::newRow("restoring: journal written") << false << QStringList{"E", "E", "E"};
        QTest::newRow("restoring: files being overwritten") << false << QStringList{"o", "h", "E"};
        QTest::newRow("restoring: files taking their names") << false << QStringList{"N", "o", "E"};
        QTest::newRow("restoring: names before the bytes") << false << QStringList{"N", "n", "h"};
        QTest::newRow("restoring: all back, journal not yet gone") << false << QStringList{"N", "N", "N"};
    }
    void everyJournalStateIsSettled()
    {
        QFETCH(bool, encrypting);
        QFETCH(QStringList, layout);
        Records records = makeRecords(3);
        records[1].second += QByteArray(6000, 'z'); // more than one block
        const QString sealedFolder = fill(records);
        encryptRecordFiles(sealedFolder, kPassword, {});
        const QString folder = newFolder();
        const auto inPlace = [](const QString& path, const QByteArray& bytes, qint64 cutTo) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite)); // the same file: no new inode
            QCOMPARE(f.write(bytes), bytes.size());
            if (cutTo >= 0)
                QVERIFY(f.resize(cutTo));
        };
        {
            const JournalSeal seal = *journalSealFor(folder, true);
            JournalWriter journal(journalPath(folder),
                                  encrypting ? JournalKind::Encrypting : JournalKind::Restoring, seal);
            for (const auto& [plain, bytes] : records) {
                const QString name = encrypting ? plain : encryptedName(plain);
                writeBytes(folder + name,
                           encrypting ? bytes : readBytes(sealedFolder + encryptedName(plain)));
                const FileRead read = readOwnFile(folder + name, 1 << 20, true);
                QCOMPARE(read.kind, FileKind::Own);
                const QByteArray text = readBytes(sealedFolder + encryptedName(plain));
                journal.add(name, read.identity, text, journalTextDigest(text), bytes.size(),
                            journalPlainBlocks(seal, bytes));
            }
            journal.finish();
        }
        QString changedSealed; // an encrypted file changed in place, which must stay as it is
        for (int i = 0; i < 3; ++i) {
            const QString plain = folder + records[i].first;
            const QString sealed = folder + encryptedName(records[i].first);
            const QByteArray bytes = records[i].second;
            const QByteArray sealedBytes = readBytes(sealedFolder + encryptedName(records[i].first));
            switch (layout[i].at(0).toLatin1()) {
            case 't':
                inPlace(plain, sealedBytes.left(512), -1);
                break;
            case 'S':
                inPlace(plain, sealedBytes, -1);
                break;
            case 'E':
                if (encrypting) {
                    inPlace(plain, sealedBytes, -1);
                    QVERIFY(QFile::rename(plain, sealed));
                }
                break;
            case 'e':
                QVERIFY(QFile::rename(plain, sealed));
                break;
            case 'h':
                // Torn where a write is: at a 512-byte block.
                if (encrypting) {
                    inPlace(plain, sealedBytes.left(512), -1);
                    QVERIFY(QFile::rename(plain, sealed));
                } else {
                    inPlace(sealed, bytes.left(512), -1);
                }
                break;
            case 'u':
                inPlace(plain, sealedBytes, bytes.size());
                break;
            case 'C':
                records[i].second = bytes + "\"changed in place\"\r\n";
                inPlace(plain, records[i].second, records[i].second.size());
                break;
            case 'c':
                if (encrypting) {
                    records[i].second = bytes;
                    records[i].second[bytes.size() - 4] = char(bytes[bytes.size() - 4] ^ 0x01);
                    inPlace(plain, records[i].second, records[i].second.size());
                } else { // an encrypted file rewritten with other bytes of its own length
                    QByteArray other = readBytes(sealed);
                    other[other.size() / 2] = char(other[other.size() / 2] ^ 0x20);
                    inPlace(sealed, other, other.size());
                    changedSealed = sealed;
                }
                break;
            case 'R':
                records[i].second = "\"replaced\"\r\n\"elsewhere\"\r\n";
                QVERIFY(QFile::remove(plain));
                writeBytes(plain, records[i].second);
                break;
            case 'o':
                inPlace(sealed, bytes, bytes.size());
                break;
            case 'N':
                inPlace(sealed, bytes, bytes.size());
                QVERIFY(QFile::rename(sealed, plain));
                break;
            case 'n':
                QVERIFY(QFile::rename(sealed, plain));
                break;
            }
        }

        // Without the password the journal is settled and gone, and no record is lost or
        // listed twice. What another program changed is left as it is and named.
        const QByteArray changedBytes = readBytes(changedSealed);
        const InterruptedWork settled = finishInterruptedWork(folder);
        QVERIFY(!QFileInfo::exists(journalPath(folder)));
        QVERIFY(settled.setAside.isEmpty());
        QStringList changedByOthers;
        for (int i = 0; i < 3; ++i) {
            if (QStringLiteral("CRc").contains(layout[i]))
                changedByOthers << (encrypting ? records[i].first : encryptedName(records[i].first));
        }
        QCOMPARE(settled.leftAlone, changedByOthers);
        if (!changedSealed.isEmpty()) {
            QCOMPARE(readBytes(changedSealed), changedBytes);
            QVERIFY(QFile::remove(changedSealed)); // it opens no more: its record is gone
            records.removeIf([&](const auto& r) { return folder + encryptedName(r.first) == changedSealed; });
        }
        for (const QString& name : entries(folder))
            QVERIFY2(FilePattern::records().matches(name) || encryptedPattern().matches(name),
                     qPrintable(name));
        for (const auto& [name, bytes] : records)
            QVERIFY2(QFileInfo::exists(folder + name) != QFileInfo::exists(folder + encryptedName(name)),
                     qPrintable(name));

        const RestoreOutcome outcome = startWithPassword(folder);
        QCOMPARE(outcome.locked, 0);
        verifyExactly(folder, records);
    }

    // A journal that never reached its end goes; one damaged since, sealed with another
    // secret or written for another folder is set aside unused and reported. Either way
    // every file stays as it is. A file in the data folder is never a journal.
    void unfinishedOrForeignJournalsTouchNothing()
    {
        const Records records = makeRecords(4);
        const QString folder = fill(records);
        const QString path = journalPath(folder);
        const JournalSeal seal = *journalSealFor(folder, true);
        const auto writeJournal = [&](const QString& to, const JournalSeal& with) {
            JournalWriter journal(to, JournalKind::Encrypting, with);
            for (const auto& [name, bytes] : records)
                journal.add(name, readOwnFile(folder + name, 1 << 20, true).identity, QByteArray(200, 'Q'),
                            journalTextDigest(QByteArray(200, 'Q')), bytes.size(),
                            journalPlainBlocks(with, bytes));
            journal.finish();
        };
        writeJournal(path, seal);
        const QByteArray whole = readBytes(path);
        QCOMPARE(checkJournal(path, &seal).status, JournalStatus::Finished);
        QRandomGenerator random(11);
        for (int round = 0; round < 40; ++round) {
            QByteArray damaged = whole;
            const bool cut = round % 2 == 0;
            if (cut)
                damaged.truncate(qsizetype(random.bounded(int(whole.size()))));
            else
                damaged[qsizetype(random.bounded(int(whole.size())))] ^= char(1 << random.bounded(8));
            writeBytes(path, damaged);
            const JournalStatus status = checkJournal(path, &seal).status;
            QVERIFY2(status == JournalStatus::Unfinished || status == JournalStatus::Refused,
                     qPrintable(QString::number(round)));
            const InterruptedWork settled = finishInterruptedWork(folder);
            QVERIFY(!QFileInfo::exists(path));
            // Reported once when set aside, and kept aside for the user; a journal that
            // never reached its end is simply gone.
            QCOMPARE(settled.setAside.isEmpty(), status == JournalStatus::Unfinished);
            if (!settled.setAside.isEmpty()) {
                QCOMPARE(readBytes(settled.setAside), damaged);
                QVERIFY(QFile::remove(settled.setAside));
            }
            QVERIFY(finishInterruptedWork(folder).setAside.isEmpty());
            verifyExactly(folder, records);
        }
        // Sealed with another secret, or written for another folder (a copy of this one).
        const QByteArray otherSecret(32, 'k');
        writeJournal(path, {otherSecret, seal.folder});
        QVERIFY(!finishInterruptedWork(folder).setAside.isEmpty());
        const QString other = newFolder();
        writeJournal(path, {seal.secret, folderIdentity(other)});
        QVERIFY(!finishInterruptedWork(folder).setAside.isEmpty());
        verifyExactly(folder, records);
        // A journal in the data folder, under the name journals once had there, is a file
        // like any other.
        const QString planted = folder + QStringLiteral("quenlark-0123456789abcdef.qlkjournal");
        writeBytes(planted, whole);
        finishInterruptedWork(folder);
        QCOMPARE(readBytes(planted), whole);
        QVERIFY(QFile::remove(planted));
        verifyExactly(folder, records);
    }

    // Links planted in the data folder to files elsewhere: the files they lead to are
    // never written, and the links are left where they are.
    void linksAreNeverFollowed_data()
    {
        QTest::addColumn<QString>("name"); // what the link is called in the data folder
        QTest::addColumn<bool>("hard");
        QTest::newRow("scratch file, symbolic") << kScratchFileName << false;
        QTest::newRow("scratch file, hard") << kScratchFileName << true;
        QTest::newRow("record, symbolic") << "09132301855.ACC" << false;
        QTest::newRow("record, hard") << "09132301856.ACP" << true;
        QTest::newRow("moved-aside name, symbolic") << "01022315304.ACC.qlkwipe" << false;
        QTest::newRow("moved-aside name, hard") << "01022315304.ACC.qlkwipe" << true;
    }
    void linksAreNeverFollowed()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, name);
        QFETCH(bool, hard);
        const QString elsewhere = newFolder() + QStringLiteral("precious.txt");
        const QByteArray precious = "\"not a record of this folder\"\r\n\"keep me\"\r\n";
        writeBytes(elsewhere, precious);
        const Records own = {{ QStringLiteral("01022315304.ACC"), "\"own\"\r\n\"record\"\r\n" }};
        const QString folder = fill(own);
        encryptRecordFiles(folder, kPassword, {}); // the own record is encrypted: a left-over's companion
        QVERIFY(hard ? makeHardLink(elsewhere, folder + name) : makeSymLink(elsewhere, folder + name));

        QVERIFY(removeStaleScratchFile(folder) == (name != kScratchFileName));
        finishInterruptedWork(folder);
        const EncryptOutcome encrypted = encryptRecordFiles(folder, kPassword, {});
        const bool isRecord = FilePattern::records().matches(name);
        if (isRecord && hard)
            QCOMPARE(encrypted.leftAlone, QStringList{name}); // reported to the user
        else // (a listing may already pass over a symbolic link)
            QVERIFY(encrypted.leftAlone.isEmpty() || encrypted.leftAlone == QStringList{name});
        QVERIFY(!entryExistsBesides(folder, encryptedName(name)) || !isRecord);
        startWithPassword(folder);

        QCOMPARE(readBytes(elsewhere), precious);
        QVERIFY(QFileInfo(folder + name).isSymLink() == !hard);
        QVERIFY(QFileInfo::exists(folder + name));
        QCOMPARE(readBytes(folder + QStringLiteral("01022315304.ACC")), own[0].second);
#else
        QSKIP("needs symbolic and hard links");
#endif
    }

    // A file this user may not write is not overwritten in place: a read-only record
    // stays plain and is reported, a read-only encrypted file stays encrypted.
    void readOnlyFilesAreLeftAsTheyAre()
    {
#ifdef Q_OS_UNIX
        if (::geteuid() == 0)
            QSKIP("the administrator may write any file: run as another user");
        const Records records = makeRecords(3);
        const QString folder = fill(records);
        QVERIFY(::chmod(QFile::encodeName(folder + records[0].first).constData(), 0444) == 0);
        const EncryptOutcome outcome = encryptRecordFiles(folder, kPassword, {});
        QCOMPARE(outcome.leftAlone, QStringList{records[0].first});
        QCOMPARE(readBytes(folder + records[0].first), records[0].second);
        const QString sealed = folder + encryptedName(records[1].first);
        QVERIFY(::chmod(QFile::encodeName(sealed).constData(), 0444) == 0);
        const QByteArray sealedBytes = readBytes(sealed);
        const RestoreOutcome restored = startWithPassword(folder);
        QCOMPARE(restored.locked, 1);
        QCOMPARE(readBytes(sealed), sealedBytes);
        QCOMPARE(readBytes(folder + records[2].first), records[2].second);
#else
        QSKIP("needs POSIX permissions");
#endif
    }

    // Once the password has opened one file, the others of its run are opened only as they
    // are restored: a damaged one among them still stays as it is, byte for byte.
    void damagedEncryptedFilesAmongGoodOnesStayAsTheyAre()
    {
        const Records records = makeRecords(20);
        const QString folder = fill(records);
        encryptRecordFiles(folder, kPassword, {});
        QMap<QString, QByteArray> damaged;
        for (int i = 0; i < records.size(); i += 2) {
            const QString sealed = folder + encryptedName(records[i].first);
            QByteArray bytes = readBytes(sealed);
            bytes[bytes.size() - 20] = char(bytes[bytes.size() - 20] ^ 0x01); // in the ciphertext
            writeBytes(sealed, bytes);
            damaged.insert(sealed, bytes);
        }
        const RestoreOutcome outcome = startWithPassword(folder);
        QCOMPARE(outcome.locked, 10);
        QCOMPARE(outcome.restored, 10);
        for (auto it = damaged.cbegin(); it != damaged.cend(); ++it)
            QCOMPARE(readBytes(it.key()), it.value());
        for (int i = 1; i < records.size(); i += 2)
            QCOMPARE(readBytes(folder + records[i].first), records[i].second);
        QVERIFY(!QFileInfo::exists(journalPath(folder)));
    }

    // An encrypted file with a second name elsewhere is never overwritten in place (the
    // other name would see the record's text): it stays encrypted, and opens once it has
    // one name again.
    void anEncryptedFileWithASecondNameStaysEncrypted()
    {
#ifdef Q_OS_UNIX
        const Records records = makeRecords(2);
        const QString folder = fill(records);
        encryptRecordFiles(folder, kPassword, {});
        const QString sealed = folder + encryptedName(records[0].first);
        const QByteArray sealedBytes = readBytes(sealed);
        const QString elsewhere = newFolder() + QStringLiteral("second name");
        QVERIFY(makeHardLink(sealed, elsewhere));

        const RestoreOutcome outcome = startWithPassword(folder);
        QCOMPARE(outcome.locked, 1);
        QCOMPARE(outcome.restored, 1);
        QCOMPARE(readBytes(sealed), sealedBytes);
        QCOMPARE(readBytes(elsewhere), sealedBytes);

        QVERIFY(QFile::remove(elsewhere));
        QCOMPARE(startWithPassword(folder).restored, 1);
        verifyExactly(folder, records);
#else
        QSKIP("needs hard links");
#endif
    }

    // Neither a FIFO nor a link to a device under the scratch file's name hangs the start
    // or is touched.
    void specialFilesUnderTheScratchName()
    {
#ifdef Q_OS_UNIX
        const QString folder = newFolder();
        QVERIFY(::mkfifo(QFile::encodeName(folder + kScratchFileName).constData(), 0600) == 0);
        QVERIFY(!removeStaleScratchFile(folder));
        QVERIFY(QFileInfo(folder + kScratchFileName).exists());
        QVERIFY(QFile::remove(folder + kScratchFileName));
        QVERIFY(makeSymLink(QStringLiteral("/dev/null"), folder + kScratchFileName));
        QVERIFY(!removeStaleScratchFile(folder));
        QVERIFY(QFileInfo(folder + kScratchFileName).isSymLink());
#else
        QSKIP("needs FIFOs and links");
#endif
    }

    // An encrypted file belongs to its record: swapped with another, or renamed to the
    // other flag letter, it stays encrypted and unchanged, and is counted.
    void swappedOrRenamedFilesStayLocked()
    {
        const Records records = makeRecords(3); // the first is flagged (.ACP)
        const QString folder = fill(records);
        encryptRecordFiles(folder, kPassword, {});
        const QString a = folder + encryptedName(records[1].first);
        const QString b = folder + encryptedName(records[2].first);
        const QByteArray aBytes = readBytes(a), bBytes = readBytes(b);
        writeBytes(a, bBytes);
        writeBytes(b, aBytes);
        const QString flagged = folder + encryptedName(records[0].first);
        QString unflagged = flagged;
        unflagged.replace(QStringLiteral(".EACP"), QStringLiteral(".EACC"));
        QVERIFY(QFile::rename(flagged, unflagged));

        const QStringList before = entries(folder);
        const RestoreOutcome outcome = startWithPassword(folder);
        QCOMPARE(outcome.restored, 0);
        QCOMPARE(outcome.locked, 3);
        QCOMPARE(entries(folder), before);
        QCOMPARE(readBytes(a), bBytes);
        QCOMPARE(readBytes(b), aBytes);

        // Put back under their own names, they open.
        writeBytes(a, aBytes);
        writeBytes(b, bBytes);
        QVERIFY(QFile::rename(unflagged, flagged));
        QCOMPARE(startWithPassword(folder).restored, 3);
        verifyExactly(folder, records);
    }

    // Another program (a sync tool) saves a record while the run goes on: the newer text
    // stays as the plain record, and no encrypted file of the older text remains.
    // Written just before, a record's reading is checked by its bytes; written seconds
    // before, by the file's identity (inode, size, status-change time) alone. Either way a
    // change in place, even one that keeps the size, is seen.
    void aRecordChangedMeanwhileKeepsItsNewerText_data()
    {
        QTest::addColumn<bool>("settled");
        QTest::addColumn<bool>("sameSize");
        QTest::newRow("written just before") << false << false;
        QTest::newRow("written just before, same size") << false << true;
        QTest::newRow("written seconds before, same size") << true << true;
    }
    void aRecordChangedMeanwhileKeepsItsNewerText()
    {
        QFETCH(bool, settled);
        QFETCH(bool, sameSize);
        const Records records = makeRecords(4);
        const QString folder = fill(records);
        if (settled)
            QTest::qSleep(2500); // the files' last change lies seconds before their reading
        const QStringList order = listFiles(folder, FilePattern::records());
        QByteArray newer = "\"changed elsewhere\"\r\n\"newer text\"\r\n";
        if (sameSize) {
            const QByteArray old = readBytes(folder + order[0]);
            newer = old;
            newer[newer.size() - 4] = newer[newer.size() - 4] == 'X' ? 'Y' : 'X';
        }
        int step = 0;
        const EncryptOutcome outcome = encryptRecordFiles(folder, kPassword, [&] {
            if (++step == 4) // the first record was read already
                writeBytes(folder + order[0], newer);
        });
        QCOMPARE(outcome.leftAlone, QStringList{order[0]});
        QCOMPARE(readBytes(folder + order[0]), newer);
        QVERIFY(!QFileInfo::exists(folder + encryptedName(order[0])));
        QCOMPARE(startWithPassword(folder).restored, 3);
        Records expected = records;
        for (auto& r : expected) {
            if (r.first == order[0])
                r.second = newer;
        }
        verifyExactly(folder, expected);
    }

    // A record that goes missing while the run goes on (removed by another program, or its
    // folder taken away) is not counted encrypted: the run names it rather than saying
    // every record was encrypted.
    void aRecordGoneMeanwhileIsNamed()
    {
        const Records records = makeRecords(4);
        const QString folder = fill(records);
        const QStringList order = listFiles(folder, FilePattern::records());
        int step = 0;
        const EncryptOutcome outcome = encryptRecordFiles(folder, kPassword, [&] {
            if (++step == 4) // the first record was read already
                QVERIFY(QFile::remove(folder + order[0]));
        });
        QCOMPARE(outcome.leftAlone, QStringList{order[0]});
        QVERIFY(!QFileInfo::exists(folder + encryptedName(order[0])));
        QCOMPARE(startWithPassword(folder).restored, 3);
    }

    // Encrypted files made by this version, checked in with the records they hold: a change
    // that would lock users out of their records fails here. Files of the first format,
    // which bound no record name, were never released and stay encrypted, unchanged: one
    // renamed over another record's name must not open as that record.
    void checkedInEncryptedFilesOpen_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<bool>("opens");
        QTest::newRow("current format") << "version2" << true;
        QTest::newRow("first format") << "version1" << false;
    }
    void checkedInEncryptedFilesOpen()
    {
        QFETCH(QString, made);
        QFETCH(bool, opens);
        const QString data = QStringLiteral(QUENLARK_TEST_DATA "/encrypted/");
        const QString folder = newFolder();
        Records expected;
        QMap<QString, QByteArray> sealed;
        for (const QString& name : QDir(data + made).entryList(QDir::Files, QDir::Name)) {
            QVERIFY(QFile::copy(data + made + u'/' + name, folder + name));
            sealed.insert(name, readBytes(folder + name));
            expected.append(
                {restoredName(name), readBytes(data + QStringLiteral("plain/") + restoredName(name))});
        }
        QCOMPARE(expected.size(), 2);
        QCOMPARE(restoreRecordFiles(folder, QStringLiteral("wrong password")).locked, 2);
        const RestoreOutcome outcome = restoreRecordFiles(folder, QStringLiteral("fixture password"));
        QCOMPARE(outcome.restored, opens ? 2 : 0);
        if (opens) {
            verifyExactly(folder, expected);
            return;
        }
        QCOMPARE(outcome.locked, 2);
        QCOMPARE(entries(folder), QStringList(sealed.keys()));
        for (auto it = sealed.cbegin(); it != sealed.cend(); ++it)
            QCOMPARE(readBytes(folder + it.key()), it.value());
    }

    // Another program writes records while encryption or a restore runs: a sync tool
    // renaming whole new files over their names, an editor rewriting them in place; while
    // restoring, newer encrypted files arrive. A real second process does it, as fast as
    // it can, through many runs. At the end no encrypted name holds plain text, no plain
    // name holds an encrypted text, and every record's newest text is there: no older
    // text over a newer one.
    void anotherProgramWritingMeanwhileNeverLosesItsText_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("encrypt then exit") << "encrypt";
        QTest::newRow("decrypt at start") << "restore";
    }
    void anotherProgramWritingMeanwhileNeverLosesItsText()
    {
#ifndef Q_OS_UNIX
        QSKIP("the second writer uses POSIX calls");
#endif
        QFETCH(QString, mode);
        const bool encrypting = mode == u"encrypt";
        const Records records = makeRecords(200);
        constexpr int kTrials = 12;
        int rewritten = 0, leftPlain = 0;
        for (int trial = 0; trial < kTrials; ++trial) {
            const QString folder = fill(records);
            if (!encrypting)
                encryptRecordFiles(folder, kPassword, {});
            QProcess other;
            other.start(worker(), {QStringLiteral("rewrite"), folder, kPassword});
            QVERIFY2(other.waitForStarted(), qPrintable(other.errorString()));
            QVERIFY(other.waitForReadyRead(30000));
            QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));
            try {
                if (encrypting)
                    leftPlain += int(encryptRecordFiles(folder, kPassword, {}).leftAlone.size());
                else
                    startWithPassword(folder);
            } catch (const RunError& error) {
                QFAIL(qPrintable(error.messageText()));
            }
            other.write("stop\n");
            other.closeWriteChannel();
            QVERIFY(other.waitForFinished(30000));
            QMap<QString, int> last;
            for (const QByteArray& line : other.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> parts = line.trimmed().split(' ');
                if (parts.size() == 2)
                    last[QString::fromUtf8(parts[0])] = parts[1].toInt();
            }
            rewritten += int(last.size());
            for (const QString& name : entries(folder)) {
                const bool sealedName = encryptedPattern().matches(name);
                QVERIFY2(sealedName || FilePattern::records().matches(name) || name.startsWith(u'.'),
                         qPrintable(name));
                if (!name.startsWith(u'.'))
                    QVERIFY2(readBytes(folder + name).startsWith("QLKENC") == sealedName, qPrintable(name));
            }
            for (const auto& [name, original] : records) {
                const QByteArray newest = last.contains(name) ? newerText(name, last[name]) : original;
                const QString plain = folder + name;
                const QString sealed = folder + encryptedName(name);
                // The newest text is the plain record, or, where there is none (encrypting)
                // or an encrypted file stands (newer files arrive while restoring), that
                // file's text.
                const bool fromSealed = encrypting ? !QFileInfo::exists(plain) : QFileInfo::exists(sealed);
                QCOMPARE(fromSealed ? openedText(sealed, name) : readBytes(plain), newest);
            }
            QVERIFY(QDir(folder).removeRecursively());
        }
        qInfo("%d records rewritten meanwhile, %d left plain by encrypting", rewritten, leftPlain);
        QVERIFY(rewritten > 0);
    }

    // A file another program has open (a sync tool copying it) is not overwritten under
    // it: encrypting leaves that record plain and names it, restoring leaves that file
    // locked; the others go through, and once that program has let go, the next run
    // takes the file too. Told by the system where it can (Linux, a file system that
    // grants leases).
    void aFileOpenInAnotherProgramIsLeftAsItIs_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("encrypt then exit") << "encrypt";
        QTest::newRow("decrypt at start") << "restore";
    }
    void aFileOpenInAnotherProgramIsLeftAsItIs()
    {
#if !defined(Q_OS_LINUX) || !defined(F_SETLEASE)
        QSKIP("only Linux tells whether another program has a file open");
#else
        QFETCH(QString, mode);
        const bool encrypting = mode == u"encrypt";
        const Records records = makeRecords(6);
        const QString folder = fill(records);
        {
            const int fd = ::open(QFile::encodeName(folder + records[0].first).constData(), O_RDWR);
            QVERIFY(fd >= 0);
            const bool leases = ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
            ::close(fd);
            if (!leases)
                QSKIP("the file system grants no leases");
        }
        if (!encrypting)
            QVERIFY(encryptRecordFiles(folder, kPassword, {}).leftAlone.isEmpty());
        const QString held = records[2].first;
        const QString heldPath = folder + (encrypting ? held : encryptedName(held));
        const QByteArray heldBytes = readBytes(heldPath);
        QProcess other;
        other.start(worker(), {QStringLiteral("hold"), heldPath, QStringLiteral("-")});
        QVERIFY2(other.waitForStarted(), qPrintable(other.errorString()));
        QVERIFY(other.waitForReadyRead(30000));
        QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));
        if (encrypting) {
            QCOMPARE(encryptRecordFiles(folder, kPassword, {}).leftAlone, QStringList{held});
        } else {
            const RestoreOutcome outcome = startWithPassword(folder);
            QCOMPARE(outcome.restored, int(records.size()) - 1);
            QCOMPARE(outcome.locked, 1);
        }
        QCOMPARE(readBytes(heldPath), heldBytes);
        for (const auto& [name, bytes] : records) {
            if (name == held)
                continue;
            QCOMPARE(encrypting ? openedText(folder + encryptedName(name), name) : readBytes(folder + name),
                     bytes);
        }
        QCOMPARE(entries(folder).size(), records.size());
        other.write("stop\n");
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(30000));
        if (encrypting) {
            QVERIFY(encryptRecordFiles(folder, kPassword, {}).leftAlone.isEmpty());
            QCOMPARE(entries(folder), namesOf(records, true));
        }
        startWithPassword(folder);
        verifyExactly(folder, records);
#endif
    }

    // A start's memory stays bounded whatever lies in the folder: a sparse record file,
    // encrypted files and a journal of a gigabyte each, and hundreds of sparse 16 MiB
    // encrypted files, are refused unread (named), and the genuine records still open. The
    // start runs in a process of its own, whose peak memory the system keeps.
    void hugeAndSparseFilesAreNeverReadWhole()
    {
#ifndef Q_OS_LINUX
        QSKIP("reads the peak memory from /proc");
#endif
        const Records records = makeRecords(5);
        const QString folder = fill(records);
        encryptRecordFiles(folder, kPassword, {});
        const auto sparse = [&](const QString& path, qint64 size) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
            QVERIFY(f.resize(size));
        };
        constexpr qint64 kGiB = qint64(1) << 30;
        sparse(folder + QStringLiteral("20000000001.EACC"), kGiB);
        for (int i = 0; i < 600; ++i)
            sparse(folder + QStringLiteral("3%1.EACC").arg(i, 10, 10, QLatin1Char('0')), 16 << 20);
        // A genuine journal with a gigabyte beyond its end.
        const JournalSeal seal = *journalSealFor(folder, true);
        {
            JournalWriter journal(journalPath(folder), JournalKind::Encrypting, seal);
            journal.add(records[0].first, {}, QByteArray(100, 'Q'), journalTextDigest(QByteArray(100, 'Q')),
                        10, journalPlainBlocks(seal, QByteArray(10, 'p')));
            journal.finish();
        }
        sparse(journalPath(folder), kGiB);

        QProcess start;
        start.start(worker(), {QStringLiteral("start"), folder, kPassword});
        QVERIFY(start.waitForFinished(120000));
        const QByteArray report = start.readAllStandardOutput();
        QVERIFY2(start.exitCode() == 0, report.constData());
        QMap<QByteArray, long> figures;
        for (const QByteArray& line : report.split('\n')) {
            const qsizetype space = line.lastIndexOf(' ');
            if (space > 0)
                figures[line.left(space)] = line.mid(space + 1).toLong();
        }
        qInfo("peak memory of the start: %ld KiB", figures.value("peak"));
        // Key derivation takes 64 MiB by design; a whole huge file would take a gigabyte.
        QVERIFY2(figures.value("peak") > 0 && figures.value("peak") < 200 * 1024, report.constData());
        QCOMPARE(figures.value("restored"), 5L);
        QCOMPARE(figures.value("refused"), 601L);
        QCOMPARE(figures.value("set aside"), 1L);
        for (const auto& [name, bytes] : records)
            QCOMPARE(readBytes(folder + name), bytes);

        // Encrypting leaves a sparse record of a gigabyte plain, named, unread.
        sparse(folder + QStringLiteral("20000000002.ACC"), kGiB);
        QProcess encrypt;
        encrypt.start(worker(), {QStringLiteral("encrypt"), folder, kPassword});
        QVERIFY(encrypt.waitForFinished(120000));
        const QByteArray encrypted = encrypt.readAllStandardOutput();
        QVERIFY2(encrypted.contains("left alone 20000000002.ACC"), encrypted.constData());
        const long peak = encrypted.mid(encrypted.indexOf("peak ") + 5).split('\n').value(0).toLong();
        QVERIFY2(peak > 0 && peak < 200 * 1024, encrypted.constData());
    }

    // Thousands of planted encrypted files, each with a salt of its own, cannot keep the
    // genuine ones shut: the salt most files share is tried first, and only salts that
    // open nothing count against the keys a start may derive.
    void fakeSaltsNeverKeepGenuineFilesShut()
    {
        const Records records = makeRecords(20);
        const QString folder = fill(records);
        encryptRecordFiles(folder, kPassword, {});
        const QByteArray genuine = readBytes(folder + encryptedName(records[0].first));
        QRandomGenerator random(5);
        for (int i = 0; i < 5000; ++i) {
            QByteArray fake = genuine.left(64) + QByteArray(40, 'f');
            for (int b = 24; b < 40; ++b) // the salt
                fake[b] = char(random.bounded(256));
            writeBytes(folder + QStringLiteral("4%1.EACC").arg(i, 10, 10, QLatin1Char('0')), fake);
        }
        const int derivations = RecordKey::derivationCount();
        const RestoreOutcome outcome = startWithPassword(folder);
        QCOMPARE(outcome.restored, 20);
        QCOMPARE(outcome.locked, 5000);
        QVERIFY(RecordKey::derivationCount() - derivations <= 33);
        for (const auto& [name, bytes] : records)
            QCOMPARE(readBytes(folder + name), bytes);
    }

    // Records encrypted over more runs than a start may spend keys on, each run with a salt
    // of its own: every one opens, because a salt that opens a file costs nothing against
    // that limit.
    void saltsThatOpenFilesAreNotCountedAgainstTheLimit()
    {
        const Records records = makeRecords(36);
        const QString folder = newFolder();
        for (const auto& [name, bytes] : records) { // one run per record
            writeBytes(folder + name, bytes);
            encryptRecordFiles(folder, kPassword, {});
        }
        const RestoreOutcome outcome = startWithPassword(folder);
        QCOMPARE(outcome.locked, 0);
        QCOMPARE(outcome.restored, 36);
        verifyExactly(folder, records);
    }

    // A record whose name is too long to take the letter of its encrypted name stays plain
    // and is named; the run encrypts the others and says so.
    void aNameTooLongForItsEncryptedNameStaysPlain()
    {
        const Records records = makeRecords(3);
        const QString folder = fill(records);
        const QString longName = QString(251, u'a') + QStringLiteral(".ACC"); // 255 bytes
        const QByteArray bytes = "\"long\"\r\n\"name\"\r\n";
        writeBytes(folder + longName, bytes);
        const EncryptOutcome outcome = encryptRecordFiles(folder, kPassword, {});
        QCOMPARE(outcome.leftAlone, QStringList{longName});
        QCOMPARE(readBytes(folder + longName), bytes);
        QCOMPARE(entries(folder), QStringList(namesOf(records, true) << longName));
        QCOMPARE(startWithPassword(folder).restored, 3);
        verifyExactly(folder, Records(records) << qMakePair(longName, bytes));
    }

    // In a shared folder (mode 1777) another user plants what the program once obeyed: a
    // journal under the name journals had in the data folder, forged with the public
    // digest and naming the victim's records by inode, and one in the format of today.
    // The victim's program obeys none of them: its records are encrypted and restored as
    // they are, and the other user's files stay untouched.
    void anotherUsersPlantedFilesCommandNothing()
    {
#ifdef Q_OS_LINUX
        if (::geteuid() != 0)
            QSKIP("needs root, to act as a second user (nobody)");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("needs setpriv, to act as a second user (nobody)");
        QTemporaryDir sharedRoot(QDir::tempPath() + QStringLiteral("/qlk-shared-XXXXXX"));
        QVERIFY(sharedRoot.isValid());
        const QString folder = sharedRoot.path() + QStringLiteral("/shared/");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(sharedRoot.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
        const Records records = makeRecords(4);
        for (const auto& [name, bytes] : records)
            writeBytes(folder + name, bytes);
        const FileIdentity victim = readOwnFile(folder + records[0].first, 1 << 20, true).identity;
        // The forged journals: every field the old format checked, from what `stat` shows.
        QByteArray old = "QLKJOURNAL1\nR";
        const QByteArray name = encryptedName(records[0].first).toUtf8();
        const QByteArray attack = "\"attacker's\"\r\n\"bytes\"\r\n";
        const auto number = [](quint64 v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); };
        old += 'e';
        old += char(name.size()) + QByteArray(3, '\0') + name + number(victim.inode) +
               number(quint64(victim.size)) + number(quint64(victim.changeNs)) +
               number(quint64(attack.size())) + journalTextDigest(attack) + attack + 'z' + number(1) +
               QByteArray(32, '\0');
        QByteArray today = "QLKJOURNAL2\nE";
        today += QByteArray(4, '\0') + 'z' + number(0) + QByteArray(32, 'k');
        const QMap<QString, QByteArray> planted = {
            {QStringLiteral("quenlark-0123456789abcdef.qlkjournal"), old},
            {QFileInfo(journalPath(folder)).fileName(), today},
            {QStringLiteral("notes.txt"), "not a record\r\n"},
        };
        for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
            const QString staged = sharedRoot.path() + u'/' + it.key();
            writeBytes(staged, it.value());
            QVERIFY(::chmod(QFile::encodeName(staged).constData(), 0644) == 0);
            QProcess cp;
            cp.start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                      QStringLiteral("--clear-groups"), QStringLiteral("cp"), staged, folder + it.key()});
            QVERIFY(cp.waitForFinished(30000));
            QVERIFY2(cp.exitCode() == 0, cp.readAllStandardError().constData());
            QVERIFY(QFileInfo(folder + it.key()).ownerId() != 0);
        }
        QVERIFY(finishInterruptedWork(folder).leftAlone.isEmpty());
        for (const auto& [file, bytes] : records)
            QCOMPARE(readBytes(folder + file), bytes);
        QCOMPARE(encryptRecordFiles(folder, kPassword, {}).leftAlone, QStringList());
        QCOMPARE(startWithPassword(folder).restored, 4);
        for (const auto& [file, bytes] : records)
            QCOMPARE(readBytes(folder + file), bytes);
        for (auto it = planted.cbegin(); it != planted.cend(); ++it)
            QCOMPARE(readBytes(folder + it.key()), it.value());
#else
        QSKIP("needs a second user and Linux's setpriv");
#endif
    }

private:
    static bool entryExistsBesides(const QString& folder, const QString& name)
    {
        return QFileInfo::exists(folder + name) || QFileInfo(folder + name).isSymLink();
    }
};

QTEST_GUILESS_MAIN(TestProtectFaults)
#include "test_protect_faults.moc"
