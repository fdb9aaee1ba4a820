// Printing the shown record: the wrap of a full 30000-character body alone, and the whole
// "Print Topic" of that body through the real printing path into a PDF file.
#include "Bench.h"
#include "BenchApp.h"

#include "editing/BodyWrap.h"
#include "editing/PrintCommands.h"
#include "widgets/LinePrinter.h"
#include "widgets/TextBoxes.h"

#include <QPrinter>
#include <QTemporaryDir>

using namespace quenlark;

QUENLARK_BENCH(benchPrint, "print: Print Topic of a 30000-character body")
{
    QString body;
    for (int i = 0; body.size() < 30000; ++i)
        body += QStringLiteral("word%1 ").arg(i % 1000, 3, 10, QLatin1Char('0'));
    body.truncate(30000);

    QString wrapped;
    auto& wrap = env.time(QStringLiteral("wrap_30000_chars_ms"), [&] { wrapped = wrapBody(body); });
    wrap.note = QStringLiteral("%1 printed lines").arg(wrapped.count(QStringLiteral("\r\n")) + 1);

    QTemporaryDir out;
    bench::BenchApp app(env.corpus);
    const QString pdf = out.filePath(QStringLiteral("page.pdf"));
    app.services.printLines = [&](const QStringList& lines) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printLines(printer, lines);
    };
    app.ctx().ui.subjectBox->setText(QStringLiteral("A long record"));
    app.ctx().ui.bodyBox->setText(body);
    env.time(
        QStringLiteral("print_topic_30000_chars_to_pdf_ms"), [&] { PrintTopic(app.ctx()); },
        [&] { app.dialogs.clear(); });
}
