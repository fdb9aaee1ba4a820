// "Encrypt then exit" and the decryption at the next start, driven through the real
// main window with scripted dialogs over a temporary data folder.
#include "base/FileListing.h"
#include "widgets/ProgressBar.h"
#include "widgets/TopicListBox.h"
#include "app/LockedRecordsLine.h"
#include "widgets/MainContext.h"
#include "location/DataLocationWindow.h"
#include "widgets/FolderList.h"
#include <QLabel>
#include "protect/FolderProtection.h"
#include "protect/ProtectJournal.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QFileInfo>
#include <QFile>
#include <QDir>
#include <QPushButton>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace quenlark;
using namespace quenlark::test;

namespace {

// Drives "encrypt then exit" and the start after it through a MainWindowFixture whose scripted
// dialogs hand out queued answers and log each shown dialog as "title | text". A test writes
// records, starts the window, queues answers, then clicks the encrypt button or starts again. It
// then compares the whole dialog log, the folder's file names and the bytes on disk. The prompt
// constants and message builders must match the program's texts character for character, since any
// drift fails every log comparison. The member f keeps one fixture per test, so each restart works
// over the same folder and files.
const QString kEnterPrompt = QStringLiteral("We need a password... | Please enter a password to use:");
const QString kConfirmPrompt = QStringLiteral("Please confirm password... | Please confirm your password:");
const QString kComplete = QStringLiteral(
    "Attention! | The encryption process is now complete!  The program will now exit.  Click OK.");
const QString kNotEncrypted =
    QStringLiteral("Attention! | The data files were not encrypted....program ending....");
const QString kStartPrompt = QStringLiteral("Password needed. | Please enter your password:");
const QString kNoPassword = QStringLiteral("Attention! | No password was entered.  The encrypted files will "
                                           "NOT be decrypted.  Click OK and then wait.");
// Takes the count so each case can state how many files stayed encrypted; after one damaged file
// beside two good ones this is lockedMessage(1).
QString lockedMessage(int count)
{
    return QStringLiteral(
               "Attention! | %1 encrypted record file(s) stayed encrypted: this password does not open "
               "them, or they are damaged, renamed, or another record stands under their name.  They "
               "are unchanged on disk.")
        .arg(count);
}
// Shown when the typed password opens none of the encrypted files. The count is the number still
// locked (3 after all three records were encrypted), and the start prompt follows it again.
QString noneOpened(int count)
{
    return QStringLiteral(
               "Attention! | This password opens none of the encrypted records in the data folder (%1 "
               "still locked).  Check the Caps Lock key and type the password again, or click Cancel in the "
               "password box to go on without them; they stay encrypted and unchanged.")
        .arg(count);
}
// Takes the whole phrase, such as "2 encrypted records", rather than a bare number, so the wording
// of the count is checked as well.
QString twoPasswords(const QString& locked)
{
    return QStringLiteral("Two passwords? | This folder still holds %1 locked under another password, which "
                          "this one does not open.  If you go on, the records now open are locked under this "
                          "new password and the others keep the old one: each start then opens only the "
                          "records of the password typed.  Answer Yes to lock them under this new password "
                          "all the same, or No to type the password again.")
        .arg(locked);
}
// Appears after a start where nothing was typed or no password was needed; a start that opened
// records with a typed password shows no welcome.
const QString kWelcome =
    QStringLiteral("Welcome! | Welcome to the Quenlark Information Manager!  Click OK to load your data.");

// Three records as the program writes them: tildes for double quotes, a body over
// several lines, and one in UTF-8 (a character outside the Windows code page).
const QList<QPair<QString, QByteArray>> kRecords = {
    {QStringLiteral("09132301855.ACC"), "\"Car ~fast~\"\r\n\"Blue\r\nFast\"\r\n"},
    {QStringLiteral("01020304056.ACP"), "\"Private\"\r\n\"\"\r\n"},
    {QStringLiteral("11223344557.ACC"),
     "\xEF\xBB\xBF\"\xE2\x82\xAC and \xE4\xB8\xAD\"\r\n\"line, with comma\"\r\n"},
};

// Finds the splash by its object name among the top-level widgets and returns it only while
// visible, so a test can check it is up at the prompt and gone afterwards.
QWidget* visibleSplash()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"Form5" && w->isVisible())
            return w;
    }
    return nullptr;
}

} // namespace

class TestProtect : public QObject
{
    Q_OBJECT

private:
    // Replaced at the start of each test, through startWith or make_unique, so no state carries
    // over between tests; helpers and lambdas reach the window through it.
    std::unique_ptr<MainWindowFixture> f;

    // A started main window over a folder holding 'records' (or the three above).
    void startWith(const QList<QPair<QString, QByteArray>>& records)
    {
        f = std::make_unique<MainWindowFixture>();
        for (const auto& [name, bytes] : records)
            f->writeFile(name, bytes);
        // The location is written before start so the start opens this fixture's data folder.
        f->writeLocation(f->dataPath());
        f->start();
        // The welcome must be the only message here: a journal, link or locked notice would fail
        // before the test's own steps. The log is then cleared so later comparisons see only those
        // steps.
        QCOMPARE(f->dialogs.log(), QStringList{kWelcome});
        f->dialogs.clear();
    }
    void clickEncrypt(const QStringList& answers)
    {
        // Answers are queued before the click because the dialogs run inside the click handler.
        for (const QString& a : answers)
            f->dialogs.answerInput(a);
        QTest::mouseClick(f->ui().encryptThenExitButton, Qt::LeftButton);
        // Zero pending answers proves every queued answer was asked for; a flow that prompts fewer
        // times than expected fails here.
        QCOMPARE(f->dialogs.pendingAnswers(), 0);
    }
    void restart(const QString& answer) { restart(QStringList{answer}); }
    void restart(const QStringList& answers)
    {
        // Clearing first keeps the log to this start alone; the same fixture and folder are
        // started again.
        f->dialogs.clear();
        for (const QString& a : answers)
            f->dialogs.answerInput(a);
        f->start();
        QCOMPARE(f->dialogs.pendingAnswers(), 0);
    }
    void verifyPlainRecords(const QList<QPair<QString, QByteArray>>& records)
    {
        // Compared byte for byte under the plain names, so the byte-order mark, CRLF line ends and
        // tildes must all survive the round trip.
        for (const auto& [name, bytes] : records)
            QCOMPARE(f->readFile(name), bytes);
    }
    void verifyEveryInputMasked()
    {
        // Message boxes are skipped by their kind; every input dialog, at encryption and at start,
        // must have had a masked echo.
        for (const auto& shown : f->dialogs.shown()) {
            if (shown.kind == ScriptedDialogs::Kind::Input)
                QVERIFY(shown.echo == Dialogs::Echo::Masked);
        }
    }

private Q_SLOTS:
    void roundTripRestoresEveryRecordByteForByte()
    {
        startWith(kRecords);
        clickEncrypt({QStringLiteral("s3cret pw"), QStringLiteral("s3cret pw")});
        QCOMPARE(f->dialogs.log(), QStringList({kEnterPrompt, kConfirmPrompt, kComplete}));
        verifyEveryInputMasked();
        QCOMPARE(f->endProgramCalls, 1);
        // Each record gains an E before its extension: ".ACC" becomes ".EACC" and ".ACP" becomes
        // ".EACP".
        QCOMPARE(f->fileNames(), QStringList({"01020304056.EACP", "09132301855.EACC", "11223344557.EACC"}));
        const QByteArray sealed = f->readFile(QStringLiteral("09132301855.EACC"));
        // Neither a word of the body nor the password may appear in the encrypted bytes.
        QVERIFY(!sealed.contains("Blue") && !sealed.contains("s3cret"));

        // The next start: the splash window is up behind the prompt, and a password typed
        // means no welcome message.
        bool splashAtPrompt = false;
        // onShow runs as each dialog appears, so the splash is sampled at the moment the start
        // prompt is up.
        f->dialogs.onShow = [&](const ScriptedDialogs::Shown&) {
            splashAtPrompt = visibleSplash() != nullptr;
        };
        restart(QStringLiteral("s3cret pw"));
        QVERIFY(splashAtPrompt);
        QCOMPARE(f->dialogs.log(), QStringList{kStartPrompt});
        verifyEveryInputMasked();
        // All three files are back under their plain names.
        QCOMPARE(f->fileNames(), QStringList({"01020304056.ACP", "09132301855.ACC", "11223344557.ACC"}));
        verifyPlainRecords(kRecords);
        // The topic list holds all three restored records.
        QCOMPARE(f->ui().topicList->count(), 3);
        QVERIFY(!visibleSplash());
    }

    void startWithoutTheRightPassword_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("log");
        // A password that opens nothing is said to, and asked for again; Cancel goes on.
        QTest::newRow("wrong password, then Cancel")
            << QStringList{"S3cret pw", ""}
            << QStringList{kStartPrompt, noneOpened(3), kStartPrompt, lockedMessage(3)};
        // Each wrong try adds noneOpened and another prompt; Cancel after a wrong try ends in
        // lockedMessage, not in kNoPassword.
        QTest::newRow("wrong password twice, then Cancel")
            << QStringList{"S3cret pw", "secret pw", ""}
            << QStringList{kStartPrompt,  noneOpened(3), kStartPrompt,
                           noneOpened(3), kStartPrompt,  lockedMessage(3)};
        // An empty answer at the first prompt gives the no-password notice, and the welcome
        // follows.
        QTest::newRow("nothing typed") << QStringList{""} << QStringList{kStartPrompt, kNoPassword, kWelcome};
    }
    void startWithoutTheRightPassword()
    {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, log);
        // Only the first answer decides whether the splash cursor is checked.
        const QString answer = answers.first();
        startWith(kRecords);
        clickEncrypt({QStringLiteral("s3cret pw"), QStringLiteral("s3cret pw")});
        const QStringList encrypted = f->fileNames();
        QList<QByteArray> before;
        for (const QString& name : encrypted)
            before << f->readFile(name);

        // The splash window shows the hourglass from the end of the prompt on.
        QList<bool> splashBusy;
        f->dialogs.onShow = [&](const ScriptedDialogs::Shown&) {
            const QWidget* splash = visibleSplash();
            // One sample per dialog shown: true only when the splash is visible with the wait
            // cursor.
            splashBusy << (splash && splash->cursor().shape() == Qt::WaitCursor);
        };
        restart(answers);
        QCOMPARE(f->dialogs.log(), log);
        if (answer.isEmpty())
            QCOMPARE(splashBusy, QList<bool>({false, false, true}));
        // Whatever was answered, the encrypted files keep their names and bytes.
        QCOMPARE(f->fileNames(), encrypted);
        for (int i = 0; i < encrypted.size(); ++i)
            QCOMPARE(f->readFile(encrypted[i]), before[i]);
        // No record was opened, so the topic list is empty.
        QCOMPARE(f->ui().topicList->count(), 0);
    }

    void twoRunsUnderTwoPasswords()
    {
        // First run under "alpha" with two records; the start with nothing typed then leaves both
        // encrypted while a third plain record is added.
        startWith(kRecords.mid(0, 2));
        clickEncrypt({QStringLiteral("alpha"), QStringLiteral("alpha")});
        restart(QString()); // nothing typed: both stay encrypted
        const QByteArray alphaFile = f->readFile(QStringLiteral("09132301855.EACC"));
        f->writeFile(kRecords[2].first, kRecords[2].second);
        f->dialogs.clear();
        // Another password than the one the locked records need is said to split the folder:
        // No asks again, Yes goes on.
        f->dialogs.answerInput(QStringLiteral("beta"));
        f->dialogs.answerInput(QStringLiteral("beta"));
        // No leads back to the enter prompt, so a second pair of "beta" answers must be queued
        // before the Yes.
        f->dialogs.answerNo();
        f->dialogs.answerInput(QStringLiteral("beta"));
        f->dialogs.answerInput(QStringLiteral("beta"));
        f->dialogs.answerYes();
        // Empty because every answer for this run was queued just above.
        clickEncrypt({});
        QCOMPARE(
            f->dialogs.log(),
            QStringList({kEnterPrompt, kConfirmPrompt, twoPasswords(QStringLiteral("2 encrypted records")),
                         kEnterPrompt, kConfirmPrompt, twoPasswords(QStringLiteral("2 encrypted records")),
                         kComplete}));
        // The files of the first run were not encrypted a second time.
        QCOMPARE(f->readFile(QStringLiteral("09132301855.EACC")), alphaFile);

        // "alpha" opens only the first run's two files; the one encrypted under "beta" stays
        // locked, so one file is reported and two topics are listed.
        restart(QStringLiteral("alpha"));
        QCOMPARE(f->dialogs.log(), QStringList({kStartPrompt, lockedMessage(1)}));
        QCOMPARE(f->fileNames(), QStringList({"01020304056.ACP", "09132301855.ACC", "11223344557.EACC"}));
        QCOMPARE(f->ui().topicList->count(), 2);
        // "beta" then opens the remaining file, and every record is plain again.
        restart(QStringLiteral("beta"));
        QCOMPARE(f->fileNames(), QStringList({"01020304056.ACP", "09132301855.ACC", "11223344557.ACC"}));
        verifyPlainRecords(kRecords);
    }

    // A mistyped password at start is asked for again; the right one then opens every file.
    void aSecondTryAtStart()
    {
        startWith(kRecords);
        clickEncrypt({QStringLiteral("s3cret pw"), QStringLiteral("s3cret pw")});
        // A change of letter case counts as a wrong password; the second answer is right.
        restart(QStringList{QStringLiteral("s3cret PW"), QStringLiteral("s3cret pw")});
        QCOMPARE(f->dialogs.log(), QStringList({kStartPrompt, noneOpened(3), kStartPrompt}));
        QCOMPARE(f->fileNames(), QStringList({"01020304056.ACP", "09132301855.ACC", "11223344557.ACC"}));
        verifyPlainRecords(kRecords);
        QCOMPARE(f->ui().topicList->count(), 3);
        // With nothing left locked the locked-records line is hidden.
        QVERIFY(!f->ui().lockedRecordsLabel->isVisible());
    }

    // The password the locked records need, typed again for new ones: no warning.
    void theSamePasswordAgainIsNotWarnedOf()
    {
        // One record is encrypted and left locked by a start with nothing typed; a second plain
        // record then joins it.
        startWith(kRecords.mid(0, 1));
        clickEncrypt({QStringLiteral("alpha"), QStringLiteral("alpha")});
        restart(QString());
        // The singular wording is used for a count of one.
        QCOMPARE(f->ui().lockedRecordsLabel->text(), QStringLiteral("1 record is still locked (encrypted)"));
        f->writeFile(kRecords[1].first, kRecords[1].second);
        f->dialogs.clear();
        clickEncrypt({QStringLiteral("alpha"), QStringLiteral("alpha")});
        // The password matches the one the locked file needs, so no twoPasswords question comes.
        QCOMPARE(f->dialogs.log(), QStringList({kEnterPrompt, kConfirmPrompt, kComplete}));
        restart(QStringLiteral("alpha"));
        // Both files open under "alpha" and, a password having been typed, no welcome follows.
        QCOMPARE(f->dialogs.log(), QStringList{kStartPrompt});
        verifyPlainRecords(kRecords.mid(0, 2));
    }

    // The main window says how many records are still locked, and follows the folder as
    // another copy of the program or a sync tool restores or encrypts records there.
    void theLockedLineFollowsTheFolder()
    {
        startWith(kRecords);
        QVERIFY(!f->ui().lockedRecordsLabel->isVisible());
        clickEncrypt({QStringLiteral("pw"), QStringLiteral("pw")});
        restart(QString());
        QLabel* line = f->ui().lockedRecordsLabel;
        QCOMPARE(line->text(), QStringLiteral("3 records are still locked (encrypted)"));
        QVERIFY(line->isVisible());
        // The line carries a tooltip as well as its text.
        QVERIFY(!line->toolTip().isEmpty());
        // Whole in its place even for a full folder's count.
        const QString longest = lockedRecordsText(32000);
        QVERIFY2(line->fontMetrics().horizontalAdvance(longest) <= line->contentsRect().width(),
                 qPrintable(longest));
        QVERIFY(line->fontMetrics().height() <= line->contentsRect().height());

        const QString first = QStringLiteral("09132301855.EACC");
        const QByteArray sealed = f->readFile(first);
        // The file is removed outside the program; QTRY_COMPARE polls, so the line must update on
        // its own, without a restart.
        QVERIFY(QFile::remove(f->dataPath() + first));
        QTRY_COMPARE(line->text(), QStringLiteral("2 records are still locked (encrypted)"));
        f->writeFile(first, sealed);
        // The same bytes copied under another record's name count as one more locked file, giving
        // 4.
        f->writeFile(QStringLiteral("12130624624.EACC"), sealed);
        QTRY_COMPARE(line->text(), QStringLiteral("4 records are still locked (encrypted)"));
        for (const QString& name : f->fileNames())
            QVERIFY(QFile::remove(f->dataPath() + name));
        // Once every file is gone, the line hides itself.
        QTRY_VERIFY(!line->isVisible());
    }

    // Another data folder chosen in the data location window is counted as the main window
    // comes back, and followed from then on.
    void theLockedLineCountsANewDataFolder()
    {
        startWith(kRecords);
        clickEncrypt({QStringLiteral("pw"), QStringLiteral("pw")});
        restart(QString());
        QLabel* line = f->ui().lockedRecordsLabel;
        QCOMPARE(line->text(), QStringLiteral("3 records are still locked (encrypted)"));

        const QString other = f->makeFolder(QStringLiteral("other"));
        QTest::mouseClick(f->ui().dataLocationButton, Qt::LeftButton);
        // The data location window is found by its object name.
        auto* location = f->window().findChild<DataLocationWindow*>(QStringLiteral("Form4"));
        QVERIFY(location);
        // Choosing the other folder in the list and accepting makes it the data folder.
        location->controls().folderList->setPath(other);
        f->dialogs.clear();
        QTest::mouseClick(location->controls().acceptLocationButton, Qt::LeftButton);
        QVERIFY(f->ui().mainWindow->isVisible());
        QCOMPARE(f->dataFolder.path(), other);
        // The new folder holds no encrypted files, so the line is hidden at once.
        QVERIFY(!line->isVisible());

        // One encrypted file copied into the new folder shows up on the line, proving the new
        // folder is watched.
        QFile::copy(f->dataPath() + QStringLiteral("09132301855.EACC"),
                    other + QStringLiteral("09132301855.EACC"));
        QTRY_COMPARE(line->text(), QStringLiteral("1 record is still locked (encrypted)"));
        QVERIFY(line->isVisible());
    }

    void givingUpAtEitherPromptTouchesNothing_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("log");
        // An empty answer at either prompt ends with the not-encrypted notice.
        QTest::newRow("first prompt") << QStringList{""} << QStringList{kEnterPrompt, kNotEncrypted};
        QTest::newRow("second prompt")
            << QStringList{"pw", ""} << QStringList{kEnterPrompt, kConfirmPrompt, kNotEncrypted};
    }
    void givingUpAtEitherPromptTouchesNothing()
    {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, log);
        startWith(kRecords);
        clickEncrypt(answers);
        QCOMPARE(f->dialogs.log(), log);
        // The program ends even when nothing was encrypted.
        QCOMPARE(f->endProgramCalls, 1);
        QCOMPARE(f->fileNames(), QStringList({"01020304056.ACP", "09132301855.ACC", "11223344557.ACC"}));
        // Every record stays under its plain name with its bytes unchanged.
        verifyPlainRecords(kRecords);
    }

    void mismatchAndQuotationMarkAskAgain()
    {
        startWith(kRecords.mid(0, 1));
        // Answers go in pairs: a mismatch, then a password holding a double quote, then a valid
        // one; each rejection starts over at the enter prompt.
        clickEncrypt({"one", "two", "a\"b", "a\"b", "one", "one"});
        QCOMPARE(
            f->dialogs.log(),
            QStringList(
                {kEnterPrompt, kConfirmPrompt, "Attention | The passwords do not match.  Please try again...",
                 kEnterPrompt, kConfirmPrompt,
                 "Attention. | Quotation marks are not allowed in a password.  Please enter a new password.",
                 kEnterPrompt, kConfirmPrompt, kComplete}));
        QCOMPARE(f->endProgramCalls, 1);
        // The password that was finally accepted opens the record.
        restart(QStringLiteral("one"));
        verifyPlainRecords(kRecords.mid(0, 1));
    }

    void emptyFolderCompletes()
    {
        // An empty folder still completes and exits.
        startWith({});
        clickEncrypt({"pw", "pw"});
        QCOMPARE(f->dialogs.log(), QStringList({kEnterPrompt, kConfirmPrompt, kComplete}));
        QCOMPARE(f->endProgramCalls, 1);
        // No file, scratch or otherwise, is left behind in the empty folder.
        QVERIFY(f->fileNames().isEmpty());
    }

    void aChangedEncryptedFileStaysEncrypted()
    {
        startWith(kRecords);
        clickEncrypt({"pw", "pw"});
        QByteArray changed = f->readFile(QStringLiteral("09132301855.EACC"));
        // One bit of one byte inside the encrypted file is flipped.
        changed[80] = char(changed[80] ^ 0x20);
        f->writeFile(QStringLiteral("09132301855.EACC"), changed);
        restart(QStringLiteral("pw"));
        // Only the changed file is reported; the other two are restored.
        QCOMPARE(f->dialogs.log(), QStringList({kStartPrompt, lockedMessage(1)}));
        QCOMPARE(f->fileNames(), QStringList({"01020304056.ACP", "09132301855.EACC", "11223344557.ACC"}));
        // The changed file keeps its encrypted name and is left unchanged on disk.
        QCOMPARE(f->readFile(QStringLiteral("09132301855.EACC")), changed);
        QCOMPARE(f->ui().topicList->count(), 2);
    }

    // A journal for the data folder that this installation cannot prove it wrote (here:
    // damaged) is set aside, said once at the next start, and never acted on; the start
    // goes on and lists every record. A folder under the journal's name blocks nothing
    // either.
    void anUnprovedJournalIsReportedOnceAndBlocksNothing_data()
    {
        QTest::addColumn<bool>("folderThere");
        QTest::newRow("a damaged journal") << false;
        QTest::newRow("a folder under the journal's name") << true;
    }
    void anUnprovedJournalIsReportedOnceAndBlocksNothing()
    {
        QFETCH(bool, folderThere);
        f = std::make_unique<MainWindowFixture>();
        for (const auto& [name, bytes] : kRecords)
            f->writeFile(name, bytes);
        // The journal's parent folder is created first so that either a folder or a damaged file
        // can be placed at the journal's path.
        const QString journal = journalPath(f->dataPath());
        QVERIFY(QDir().mkpath(QFileInfo(journal).absolutePath()));
        if (folderThere) {
            QVERIFY(QDir().mkpath(journal + QStringLiteral("/inside")));
        } else {
            QFile damaged(journal);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            // Bytes written here under the journal's name that the program cannot prove it wrote.
            damaged.write("QLKJOURNAL2\nE" + QByteArray(40, 'x'));
        }
        f->writeLocation(f->dataPath());
        f->start();
        // Exactly two messages: the set-aside notice, then the welcome.
        QCOMPARE(f->dialogs.log().size(), 2);
        QVERIFY2(f->dialogs.log()[0].startsWith(QStringLiteral(
                     "Attention! | The journal of an interrupted encryption or restore of this data folder "
                     "could not be proved to be this program's own, so it was set aside unused: ")),
                 qPrintable(f->dialogs.log()[0]));
        QCOMPARE(f->dialogs.log()[1], kWelcome);
        QCOMPARE(f->ui().topicList->count(), 3);
        // Nothing is left at the journal's path afterwards, in both cases.
        QVERIFY(!QFileInfo::exists(journal));
        verifyPlainRecords(kRecords);
        f->dialogs.clear();
        // A second start says nothing of the journal, so it is reported once only.
        f->start();
        QCOMPARE(f->dialogs.log(), QStringList{kWelcome});
    }

    void aStaleScratchFileIsRemovedAtStart()
    {
        f = std::make_unique<MainWindowFixture>();
        // A scratch file holding subject, body and password lines is present before the start.
        f->writeFile(kScratchFileName, "\"subject\"\r\n\"body\"\r\n\"password\"\r\n");
        f->writeLocation(f->dataPath());
        f->start();
        QCOMPARE(f->dialogs.log(), QStringList{kWelcome});
        // The start removes it without a message beyond the welcome.
        QVERIFY(f->fileNames().isEmpty());
    }

    // The second file cannot take its encrypted name (a folder stands there, which stops
    // even the administrator): the run stops with the error message, undoes what it
    // began, the program stays open, and every record is still its plain file.
    void aFailureMidwayLosesNothing()
    {
        startWith(kRecords);
        // The order the program lists records in decides which file is second.
        const QStringList order = listFiles(f->dataPath(), FilePattern::records());
        const QString blocked = encryptedName(order[1]);
        // When the bar reaches 2, a folder is made under the second file's encrypted name, so that
        // file cannot take it.
        const QMetaObject::Connection blocking =
            QObject::connect(f->ui().progressBar, &QProgressBar::valueChanged, [&](int position) {
                if (position == 2)
                    QDir().mkpath(f->dataPath() + blocked);
            });
        clickEncrypt({"pw", "pw"});
        // Disconnected so the second run below is not blocked again.
        QObject::disconnect(blocking);
        const QStringList log = f->dialogs.log();
        // The log holds the two prompts and then the error message.
        QCOMPARE(log.size(), 3);
        QVERIFY2(log[2].startsWith(QStringLiteral("Attention! | Error : ")), qPrintable(log[2]));
        // The program stays open and the wait cursor is gone from the main window.
        QCOMPARE(f->endProgramCalls, 0);
        QVERIFY(f->ui().mainWindow->cursor().shape() != Qt::WaitCursor);
        QCOMPARE(f->fileNames(), QStringList({"01020304056.ACP", "09132301855.ACC", "11223344557.ACC"}));
        verifyPlainRecords(kRecords);
        QCOMPARE(f->ui().topicList->count(), 3); // the list shows what is still plain

        // With the folder removed, a new run completes and the following start opens every record.
        QVERIFY(QDir(f->dataPath() + blocked).removeRecursively());
        f->dialogs.clear();
        clickEncrypt({"pw", "pw"});
        QCOMPARE(f->dialogs.log(), QStringList({kEnterPrompt, kConfirmPrompt, kComplete}));
        restart(QStringLiteral("pw"));
        QCOMPARE(f->dialogs.log(), QStringList{kStartPrompt});
        QCOMPARE(f->fileNames(), QStringList({"01020304056.ACP", "09132301855.ACC", "11223344557.ACC"}));
        verifyPlainRecords(kRecords);
    }

    // Links planted in the data folder to a file elsewhere: the file is never written,
    // the link stays, and the user is told.
    void linksAreLeftAloneAndReported()
    {
#ifdef Q_OS_UNIX
        startWith(kRecords.mid(0, 1));
        const QString outside = f->makeFolder(QStringLiteral("elsewhere")) + QStringLiteral("precious.txt");
        const QByteArray precious = "\"elsewhere\"\r\n\"keep\"\r\n";
        QFile out(outside);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(precious) == precious.size());
        out.close();
        // A symbolic link at the scratch file's name points at the outside file.
        QVERIFY(QFile::link(outside, f->dataPath() + kScratchFileName));
        // A hard link gives the same outside file a second name, as a record in the folder.
        QVERIFY(::link(QFile::encodeName(outside).constData(),
                       QFile::encodeName(f->dataPath() + QStringLiteral("01020304056.ACC")).constData()) ==
                0);

        clickEncrypt({"pw", "pw"});
        // Only the hard-linked record is reported as left alone; the real record is encrypted.
        QCOMPARE(f->dialogs.log(),
                 QStringList(
                     {kEnterPrompt, kConfirmPrompt,
                      QStringLiteral("Attention! | 1 record file(s) were NOT encrypted and were left exactly "
                                     "as they are, because each is a link to a file elsewhere, has a second "
                                     "name, is too large to be a record, may not be written, has a name too "
                                     "long to take its encrypted name, or was changed by another program "
                                     "meanwhile: 01020304056.ACC.  They stay in the topic list as plain "
                                     "records."),
                      kComplete}));
        // After encryption the hard link keeps its plain name and the symbolic link is still
        // there.
        QCOMPARE(f->fileNames(), QStringList({"01020304056.ACC", "09132301855.EACC", kScratchFileName}));

        restart(QStringLiteral("pw"));
        // At the next start the scratch link is reported and left, before the prompt.
        QCOMPARE(f->dialogs.log(),
                 QStringList({QStringLiteral(
                                  "Attention! | The file thetempfilething.txt in the data folder is a link "
                                  "or not a plain file of its own, so it was left as it is."),
                              kStartPrompt}));
        QVERIFY(QFileInfo(f->dataPath() + kScratchFileName).isSymLink());
        // The outside file, read through both names, keeps its bytes through both runs.
        QCOMPARE(f->readFile(QStringLiteral("01020304056.ACC")), precious);
        verifyPlainRecords(kRecords.mid(0, 1));
        QFile in(outside);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), precious);
#else
        // Without these links the test does not run.
        QSKIP("needs symbolic and hard links");
#endif
    }
};

// QTEST_MAIN, not the GUI-less form, since the test drives real widgets.
QTEST_MAIN(TestProtect)
#include "test_protect.moc"
