/*
 * Prints a topic through the real default printer and reads the resulting PDF back from the folder
 * that printer writes to. The test is skipped unless QUENLARK_TEST_PRINT_OUT names that folder. It
 * notes the PDFs already there, fills subject and body, clicks Print Topic, then polls for a new
 * PDF that holds the last body line. The printed lines of that PDF are compared with the expected
 * wrap.
 */
#include "PdfReader.h"

#include "widgets/TextBoxes.h"
#include "support/Fixture.h"

#include <QDir>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>

using namespace quenlark;
using namespace quenlark::test;

// "Print Topic" through the machine's default printer, found the way the program finds
// it. The test run prepares a private print server whose default printer writes PDF
// files into a folder it names (scripts/test-env/cups.sh, when run as root).
class TestPrintDefaultPrinter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printsOnTheDefaultPrinter()
    {
        const QString outFolder = qEnvironmentVariable("QUENLARK_TEST_PRINT_OUT");
        if (outFolder.isEmpty())
            QSKIP("no private print server with a PDF printer was prepared for this run "
                  "(scripts/test.sh prepares one when it runs as root and CUPS with the PDF backend can be "
                  "installed)");
        QVERIFY2(!QPrinterInfo::defaultPrinter().isNull(),
                 "the prepared print server offers no default printer");
        const QDir out(outFolder);
        // Files present before printing are ignored later, so leftovers from earlier runs cannot
        // be taken for this job.
        const QStringList before = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);

        MainWindowFixture f;
        f.writeLocation(f.dataPath());
        f.start();
        f.dialogs.clear();
        const QString words =
            QStringLiteral("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima ");
        // Each copy of the words is 73 characters. The wrap breaks after the blank behind kilo in
        // column 68, then after juliet, where the count begun after that break, 5 for "lima " plus
        // 63, reaches 68 again. The typed CRLF ends the rest.
        const QString body = words + words + QStringLiteral("\r\nThe end.");
        f.ui().subjectBox->setText(QStringLiteral("Printed on the default printer"));
        f.ui().bodyBox->setText(body);
        QTest::mouseClick(f.ui().printTopicButton, Qt::LeftButton);
        QCOMPARE(f.dialogs.log(), QStringList{QStringLiteral("Attention! | Print process complete")});
        // After printing, the body box shows its own unwrapped text again.
        QCOMPARE(f.ui().bodyBox->text(), body);

        // The queue turns the job into a PDF file a moment later.
        QString produced;
        QStringList lines;
        const auto printedPage = [&] {
            for (const QString& name : out.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
                if (before.contains(name))
                    continue;
                const PdfReader paper(out.filePath(name));
                // Only a new file that pdftotext can read and that holds the last body line
                // counts; any other file is tried again on the next poll.
                if (paper.ok() && paper.printedLines().contains(QStringLiteral("The end."))) {
                    produced = name;
                    lines = paper.printedLines();
                    return true;
                }
            }
            return false;
        };
        // Polls the folder for up to 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(printedPage(), 60000);
        QCOMPARE(lines,
                 (QStringList{
                     QStringLiteral("Printed on the default printer"),
                     QStringLiteral("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo"),
                     QStringLiteral("lima alpha bravo charlie delta echo foxtrot golf hotel india juliet"),
                     QStringLiteral("kilo lima"), QStringLiteral("The end.")}));
        // Deletes the produced PDF, so the folder holds only the files it had before.
        QVERIFY(QFile::remove(out.filePath(produced)));
    }
};

QTEST_MAIN(TestPrintDefaultPrinter)
#include "test_print_default_printer.moc"
