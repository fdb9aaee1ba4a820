#include "widgets/LinePrinter.h"
#include "widgets/TextBoxes.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quenlark;
using namespace quenlark::test;

// Print Topic on a machine without any printer: the ErrorMessage names the missing
// printer, and the print process is still closed as complete.
class TestPrintNoPrinter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void noPrinterIsReported()
    {
        MainWindowFixture f;
        f.writeLocation(f.dataPath());
        f.start();
        f.dialogs.clear();
        const QString body = QStringLiteral("Some body text");
        f.ui().subjectBox->setText(QStringLiteral("Subject"));
        f.ui().bodyBox->setText(body);
        QTest::mouseClick(f.ui().printTopicButton, Qt::LeftButton);
        QCOMPARE(f.dialogs.log(),
                 (QStringList{QStringLiteral("Attention! | Error : 482 - No printer is installed"),
                              QStringLiteral("Attention! | Print process complete")}));
        QCOMPARE(f.ui().bodyBox->text(), body);
    }
};

int main(int argc, char* argv[])
{
    // The print system is asked for its printers at a server that does not exist, so the
    // machine's own printers (if any) stay out of the test.
    QTemporaryDir dir;
    qputenv("CUPS_SERVER", QFile::encodeName(dir.filePath(QStringLiteral("no-server.sock"))));
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QApplication app(argc, argv);
    TestPrintNoPrinter test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_print_no_printer.moc"
