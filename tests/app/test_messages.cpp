// The error messages that say what became of the user's records and what to do next,
// each met for real through the main window: a save and an encryption on a disk that is
// really full, and a data folder that is gone at start.
#include "widgets/TextBoxes.h"
#include "support/Fixture.h"
#include "support/FullDisk.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace quenlark;
using namespace quenlark::test;

namespace {

const QString kShown = QStringLiteral("09132301855.ACC");
const QByteArray kShownBytes = "\"Letter\"\r\n\"Dear Ann\"\r\n";

} // namespace

class TestMessages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void messagesSayWhatBecameOfTheRecords_data();
    void messagesSayWhatBecameOfTheRecords();
    void missingDataFolderAtStart();
};

void TestMessages::messagesSayWhatBecameOfTheRecords_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::newRow("a new record on a full disk") << "new"
                                                 << "Error : 61 - Disk full: the new record was not saved; "
                                                    "its text is still on screen.  Free some space "
                                                    "on the disk, then click Save Record again.";
    QTest::newRow("a changed record on a full disk")
        << "modify"
        << "Error : 61 - Disk full: record 09132301855.ACC was not saved and is unchanged on disk; your "
           "changes "
           "are still on screen.  Free some space on the disk, then click Save Record again.";
    QTest::newRow("a change of flag on a full disk")
        << "flag"
        << "Error : 61 - Disk full: record 09132301855.ACC was not saved and is unchanged on disk; your "
           "changes "
           "are still on screen.  Free some space on the disk, then click Save Record again.";
    QTest::newRow("encrypting on a full disk")
        << "encrypt"
        << "Error : 61 - Disk full: there was no room on the disk to encrypt the records, so none was "
           "encrypted; every record is as it was.  Free some space on the disk, then click Encrypt then exit "
           "again.";
}

void TestMessages::messagesSayWhatBecameOfTheRecords()
{
    QUENLARK_REQUIRE_FULL_DISK();
    QFETCH(QString, action);
    QFETCH(QString, message);
    FullDisk disk;
    QVERIFY(disk.isValid());
    MainWindowFixture f(disk.path());
    f.writeFile(kShown, kShownBytes);
    f.writeLocation(f.dataPath());
    f.start();
    f.dialogs.clear();
    QStringList expected;
    if (action == u"new") {
        f.ui().subjectBox->setText(QStringLiteral("New"));
        f.ui().bodyBox->setText(QStringLiteral("typed on a full disk"));
    } else if (action == u"modify" || action == u"flag") {
        f.ui().recordNumberBox->setText(kShown); // as viewing it leaves the box
        f.ui().subjectBox->setText(QStringLiteral("Letter"));
        f.ui().bodyBox->setText(QStringLiteral("Dear Ann, P.S."));
        f.ui().flagBox->setChecked(action == u"flag");
        f.dialogs.answerYes();
        expected << QStringLiteral(
            "Modify existing record?! | Answer Yes to modify the existing record or No to "
            "create a new record.");
    } else {
        f.dialogs.answerInput(QStringLiteral("pw"));
        f.dialogs.answerInput(QStringLiteral("pw"));
        expected << QStringLiteral("We need a password... | Please enter a password to use:")
                 << QStringLiteral("Please confirm password... | Please confirm your password:");
    }
    // The journal of an encryption lives in the user's state folder: on the full disk too,
    // or the run would find room for it elsewhere and, with records this short, finish.
    const QByteArray stateBefore = qgetenv("XDG_STATE_HOME");
    if (action == u"encrypt")
        qputenv("XDG_STATE_HOME", QFile::encodeName(disk.path() + QStringLiteral("/state")));
    const auto stateBack = qScopeGuard([&] { qputenv("XDG_STATE_HOME", stateBefore); });
    QVERIFY(disk.fill(0));

    QTest::mouseClick(action == u"encrypt" ? f.ui().encryptThenExitButton : f.ui().saveRecordButton,
                      Qt::LeftButton);

    expected << QStringLiteral("Attention! | ") + message;
    QCOMPARE(f.dialogs.log(), expected);
    // What the message says holds: the record is on disk as it was, the text on screen.
    QCOMPARE(f.fileNames(), QStringList{kShown});
    QCOMPARE(f.readFile(kShown), kShownBytes);
    if (action != u"encrypt")
        QVERIFY(f.ui().bodyBox->text().contains(QStringLiteral("full disk")) ||
                f.ui().bodyBox->text().contains(QStringLiteral("P.S.")));
    QCOMPARE(f.endProgramCalls, 0);
}

// The folder the location file names is gone: the message names it as the data folder
// and points to the button that chooses another.
void TestMessages::missingDataFolderAtStart()
{
    MainWindowFixture f;
    const QString gone = f.rootPath() + QStringLiteral("/gone/");
    f.writeLocation(gone);
    f.start();
    QCOMPARE(
        f.dialogs.log(),
        QStringList{QStringLiteral("Attention! | Error : 76 - Path not found: the data folder ") +
                    QDir::toNativeSeparators(gone) +
                    QStringLiteral(" is missing or cannot be reached, so no records were loaded.  Connect "
                                   "its drive, or choose another folder with Data Location.")});
    QCOMPARE(f.ui().dataFolderBox->text(), gone);
}

QTEST_MAIN(TestMessages)
#include "test_messages.moc"
