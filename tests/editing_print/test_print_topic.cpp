/*
 * Drives Print Topic on the main window and checks what reaches the printer, what the body box
 * shows meanwhile and what it holds afterwards. PrintFixture starts the window over an empty data
 * folder. It replaces services.printLines either with a recorder, which logs each call's lines,
 * the body text and the wait-cursor state, or with the real printLines path writing a PDF file.
 * The recording tests cover the line layout, restoring body and selection, empty input, a thrown
 * printer error and long bodies. The PDF tests read the file back with PdfReader to check wrap
 * columns, character width, breaks at the page edge and margins on later pages.
 */
#include "PdfReader.h"

#include "widgets/LinePrinter.h"
#include "base/RunError.h"
#include "widgets/TextBoxes.h"
#include "support/Fixture.h"

#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quenlark;
using namespace quenlark::test;

namespace {

const QString crlf = QStringLiteral("\r\n");

// Six characters per word, so 33 words plus "zz" make 200 columns and 5000 words make 30000
// characters.
QString numberedWords(int count)
{
    QString s;
    for (int i = 1; i <= count; ++i)
        s += QStringLiteral("w%1 ").arg(i, 4, 10, QLatin1Char('0'));
    return s;
}

// The main window over an empty data folder, its start-up messages put aside.
struct PrintFixture : MainWindowFixture
{
    PrintFixture()
    {
        writeLocation(dataPath());
        start();
        // Start-up messages are cleared, so the dialog log holds only what printing shows.
        dialogs.clear();
    }

    // Replaces the printer by one that records what it is given and what the body box
    // shows at that moment.
    void recordPrinting()
    {
        // Each call to the printer appends one entry to printed, bodyWhilePrinting and
        // busyWhilePrinting, so all three lists stay the same length.
        services.printLines = [this](const QStringList& lines) {
            printed.append(lines);
            bodyWhilePrinting.append(ui().bodyBox->text());
            busyWhilePrinting.append(busy());
        };
    }

    // The window counts as busy while its cursor is the wait cursor.
    bool busy() { return ui().mainWindow->cursor().shape() == Qt::WaitCursor; }

    // Prints through the real printing path into a PDF file instead of on paper.
    void printToPdf(const QString& path)
    {
        // The body is still recorded here, which lets the PDF tests also check the wrapped text.
        services.printLines = [this, path](const QStringList& lines) {
            bodyWhilePrinting.append(ui().bodyBox->text());
            // A new QPrinter per call writes its PDF to the same path, so each call replaces the
            // file.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            quenlark::printLines(printer, lines);
        };
    }

    void show(const QString& subject, const QString& body)
    {
        ui().subjectBox->setText(subject);
        ui().bodyBox->setText(body);
    }

    void clickPrint() { QTest::mouseClick(ui().printTopicButton, Qt::LeftButton); }

    // One list of lines per printer call; it stays empty when nothing is printed.
    QList<QStringList> printed;
    QStringList bodyWhilePrinting;
    QList<bool> busyWhilePrinting;
};

// Each Print Topic ends with this message, whether printing succeeded, failed or had nothing to
// print.
const QString complete = QStringLiteral("Attention! | Print process complete");

} // namespace

class TestPrintTopic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printsSixItemsAndRestoresTheBody()
    {
        PrintFixture f;
        f.recordPrinting();
        const QString line1 = numberedWords(33) + QStringLiteral("zz"); // 200 columns
        // After the typed break the blank in column 64 reaches the break count, so this line
        // splits into the b's with their blank and "tail1 tail2".
        const QString line2 = QString(63, u'b') + QStringLiteral(" tail1 tail2");
        const QString body = line1 + crlf + line2 + crlf + QStringLiteral("last");
        f.show(QStringLiteral("Fruit basket"), body);
        // A selection inside the body, which must survive the wrap and the restore.
        f.ui().bodyBox->setSelection(70, 5);

        f.clickPrint();

        const QString b3 = QStringLiteral("   ");
        const QString b2 = QStringLiteral("  ");
        QCOMPARE(f.printed.size(), 1);
        // Twelve lines: the two three-blank lines, the subject and a two-blank line, seven wrapped
        // body lines, then the closing two-blank line.
        QCOMPARE(f.printed.first(),
                 (QStringList{b3, b3, QStringLiteral("Fruit basket"), b2, line1.left(66), line1.mid(66, 66),
                              line1.mid(132, 66), line1.mid(198), QString(63, u'b') + u' ',
                              QStringLiteral("tail1 tail2"), QStringLiteral("last"), b2}));
        // While printing, the body box shows the wrapped body joined by CRLF.
        QCOMPARE(f.bodyWhilePrinting,
                 QStringList{line1.left(66) + crlf + line1.mid(66, 66) + crlf + line1.mid(132, 66) + crlf +
                             line1.mid(198) + crlf + QString(63, u'b') + u' ' + crlf +
                             QStringLiteral("tail1 tail2") + crlf + QStringLiteral("last")});
        QCOMPARE(f.ui().bodyBox->text(), body);
        // The wait cursor is on during the single printer call and off again afterwards.
        QCOMPARE(f.busyWhilePrinting, QList<bool>{true});
        // The selection is restored to the same start and length after the body text comes back.
        QCOMPARE(f.ui().bodyBox->selStart(), 70);
        QCOMPARE(f.ui().bodyBox->selLength(), 5);
        QCOMPARE(f.ui().subjectBox->text(), QStringLiteral("Fruit basket"));
        QCOMPARE(f.dialogs.log(), QStringList{complete});
        QVERIFY(!f.busy());
    }

    void emptyBodyPrintsAnEmptyBodyLine()
    {
        PrintFixture f;
        f.recordPrinting();
        f.show(QStringLiteral("Only a subject"), QString());
        f.clickPrint();
        // An empty body still prints one empty line between the two-blank lines.
        QCOMPARE(f.printed, (QList<QStringList>{{QStringLiteral("   "), QStringLiteral("   "),
                                                 QStringLiteral("Only a subject"), QStringLiteral("  "),
                                                 QString(), QStringLiteral("  ")}}));
        QCOMPARE(f.dialogs.log(), QStringList{complete});
    }

    void nothingToPrint()
    {
        PrintFixture f;
        f.recordPrinting();
        f.show(QString(), QString());
        f.clickPrint();
        // With empty subject and body the printer is never called, but the closing message still
        // follows.
        QVERIFY(f.printed.isEmpty());
        QCOMPARE(f.dialogs.log(), (QStringList{QStringLiteral("Attention! | Nothing to print!"), complete}));
        QVERIFY(!f.busy());
    }

    void failureShowsTheErrorThenCompletes()
    {
        PrintFixture f;
        const QString body = QString(70, u'a') + QStringLiteral(" b") + crlf + QStringLiteral("c");
        f.show(QStringLiteral("Subject"), body);
        QString bodyAtError;
        bool busyAtError = true;
        // Takes the body text and cursor state at the first dialog shown, which is the error
        // message.
        f.dialogs.onShow = [&](const ScriptedDialogs::Shown&) {
            if (bodyAtError.isEmpty()) {
                bodyAtError = f.ui().bodyBox->text();
                busyAtError = f.busy();
            }
        };
        // The printer fails as if none were installed.
        f.services.printLines = [](const QStringList&) {
            throw RunError(RunError::PrinterError, QStringLiteral("No printer is installed"));
        };
        f.clickPrint();
        QCOMPARE(
            f.dialogs.log(),
            (QStringList{QStringLiteral("Attention! | Error : 482 - No printer is installed"), complete}));
        // At the error the body box still shows the wrapped body: 70 a's put the blank past column
        // 65, so it breaks there.
        QCOMPARE(bodyAtError, QString(70, u'a') + QStringLiteral(" ") + crlf + QStringLiteral("b") + crlf +
                                  QStringLiteral("c"));
        QCOMPARE(f.ui().bodyBox->text(), body);
        // The wait cursor is already off when the error is shown.
        QVERIFY(!busyAtError);
        QVERIFY(!f.busy());
    }

    // A full body, and a longer one read from a record file, are printed whole: the body
    // box shows all of the wrapped text and gets its own text back.
    void longBodyIsPrintedWhole_data()
    {
        QTest::addColumn<int>("words");
        QTest::newRow("30000 characters") << 5000;
        QTest::newRow("40002 characters") << 6667;
    }

    void longBodyIsPrintedWhole()
    {
        QFETCH(int, words);
        PrintFixture f;
        f.recordPrinting();
        const QString body = numberedWords(words);
        f.show(QStringLiteral("Long"), body);
        f.clickPrint();
        QCOMPARE(f.dialogs.log(), QStringList{complete});
        QCOMPARE(f.printed.size(), 1);
        // Drops the four header lines and the closing two-blank line, leaving only the body lines.
        const QStringList bodyLines = f.printed.first().mid(4, f.printed.first().size() - 5);
        // The wrapped lines keep their blanks, so joining them without separators gives the body
        // back unchanged.
        QCOMPARE(bodyLines.join(QString()), body);
        QVERIFY(f.bodyWhilePrinting.first().size() > 30000);
        // The body box shows every wrapped line, so nothing past 30000 characters is cut off.
        QCOMPARE(f.bodyWhilePrinting.first(), bodyLines.join(crlf));
        QCOMPARE(f.ui().bodyBox->text(), body);
    }

    // ---- on paper: through the real printing path into a PDF ----

    void paperShowsLinesInOrderAtTheWrapColumns()
    {
        QTemporaryDir dir;
        PrintFixture f;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        f.printToPdf(pdf);
        const QString line1 = numberedWords(33) + QStringLiteral("zz");
        const QString line2 = QString(63, u'b') + QStringLiteral(" tail1 tail2");
        f.show(QStringLiteral("Fruit basket"), line1 + crlf + line2);
        f.clickPrint();
        QCOMPARE(f.dialogs.log(), QStringList{complete});

        const PdfReader paper(pdf);
        QVERIFY2(paper.ok(), qPrintable(paper.error()));
        // PdfReader trims right ends, so each 66-column line reads back as 65 characters without
        // its trailing blank.
        QCOMPARE(paper.printedLines(), (QStringList{QStringLiteral("Fruit basket"), line1.left(65),
                                                    line1.mid(66, 65), line1.mid(132, 65), line1.mid(198),
                                                    QString(63, u'b'), QStringLiteral("tail1 tail2")}));
        QCOMPARE(paper.pages().size(), 1);
        // "Courier New" 12 point or its metric look-alike: every character 7.2 points wide.
        QVERIFY2(paper.fonts().contains(QStringLiteral("Courier")) ||
                     paper.fonts().contains(QStringLiteral("Mono")),
                 qPrintable(paper.fonts()));
        // The first body word is five characters, so at 7.2 points per character its box should be
        // 36 points wide, give or take 0.5.
        const auto first = std::find_if(paper.words().cbegin(), paper.words().cend(),
                                        [](const PdfWord& w) { return w.text == u"w0001"; });
        QVERIFY(first != paper.words().cend());
        QVERIFY2(qAbs(first->xMax - first->xMin - 5 * 7.2) < 0.5,
                 qPrintable(QString::number(first->xMax - first->xMin)));
    }

    void wordWiderThanThePageBreaksAtTheEdge()
    {
        QTemporaryDir dir;
        PrintFixture f;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        f.printToPdf(pdf);
        const QString digits = QStringLiteral("0123456789").repeated(30);
        f.show(QStringLiteral("No blanks"), digits);
        f.clickPrint();
        // Without a blank the wrap makes no break, so the page edge has to do it.
        QCOMPARE(f.bodyWhilePrinting, QStringList{digits}); // the wrap leaves it whole
        QCOMPARE(f.dialogs.log(), QStringList{complete});

        const PdfReader paper(pdf);
        QVERIFY2(paper.ok(), qPrintable(paper.error()));
        const QStringList lines = paper.printedLines();
        QCOMPARE(lines.first(), QStringLiteral("No blanks"));
        QVERIFY2(lines.size() >= 4, qPrintable(lines.join(u'\n'))); // 300 columns need at least three lines
        QCOMPARE(lines.mid(1).join(QString()), digits);
        // No word box may start left of the page or reach past its width.
        for (const PdfWord& w : paper.words()) {
            QVERIFY(w.xMin >= 0);
            QVERIFY2(w.xMax <= paper.pageSizes().at(w.page).width, qPrintable(w.text));
        }
    }

    void longBodyContinuesOnMorePagesWithTheSameMargins()
    {
        QTemporaryDir dir;
        PrintFixture f;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        f.printToPdf(pdf);
        const QString body = numberedWords(5000); // 30000 characters
        f.show(QStringLiteral("Many pages"), body);
        f.clickPrint();
        QCOMPARE(f.dialogs.log(), QStringList{complete});

        const PdfReader paper(pdf);
        QVERIFY2(paper.ok(), qPrintable(paper.error()));
        // 30000 characters need at least five pages.
        QVERIFY2(paper.pages().size() >= 5, qPrintable(QString::number(paper.pages().size())));
        QStringList printedWords;
        // The first word found on each page, by page index; page 0 starts with the subject.
        QList<const PdfWord*> firstOnPage(paper.pageSizes().size(), nullptr);
        for (const PdfWord& w : paper.words()) {
            printedWords << w.text;
            if (!firstOnPage[w.page])
                firstOnPage[w.page] = &w;
            const PdfPage& page = paper.pageSizes().at(w.page);
            QVERIFY2(w.xMin >= 0 && w.yMin >= 0 && w.xMax <= page.width && w.yMax <= page.height,
                     qPrintable(w.text));
        }
        // Words read back in order and joined by blanks give the subject and the body, whose last
        // word is followed by a blank.
        QCOMPARE(printedWords.join(u' ') + u' ', QStringLiteral("Many pages ") + body);
        // Every later page starts where the first page's first line (three blanks, two
        // lines above the subject) stands: the same margins on every page.
        const PdfWord* subject = firstOnPage[0];
        const PdfWord* body1 = nullptr;
        const PdfWord* body2 = nullptr;
        for (const PdfWord& w : paper.words()) {
            if (w.text == u"w0001")
                body1 = &w;
            if (w.text == u"w0012")
                body2 = &w;
        }
        QVERIFY(subject && body1 && body2);
        // w0012 starts the second wrapped body line, so the gap between the two y values is one
        // line step.
        const double lineStep = body2->yMin - body1->yMin;
        QVERIFY2(lineStep > 12 && lineStep < 16, qPrintable(QString::number(lineStep)));
        // The three-blank lines take up the two line steps above the subject.
        const double top = subject->yMin - 2 * lineStep;
        for (int page = 1; page < firstOnPage.size(); ++page) {
            QVERIFY(firstOnPage[page]);
            // Each later page's first word must line up within 0.2 points, horizontally with the
            // subject and vertically with the page top derived above.
            QVERIFY2(qAbs(firstOnPage[page]->xMin - subject->xMin) < 0.2,
                     qPrintable(firstOnPage[page]->text));
            QVERIFY2(qAbs(firstOnPage[page]->yMin - top) < 0.2, qPrintable(firstOnPage[page]->text));
        }
    }
};

QTEST_MAIN(TestPrintTopic)
#include "test_print_topic.moc"
