/*
 * Prints a list of text lines as one document. printOnDefaultPrinter finds the system's default
 * printer, makes a high-resolution QPrinter for it and passes it to printLines. printLines opens a
 * painter, sets the regular print font and a black pen, then feeds each line to a PageWriter.
 * PageWriter wraps each line at any character to the page width and draws the wrapped lines down
 * the page, starting a new page when the next one would pass the bottom. Any failure cancels the
 * job and is raised as a printer RunError.
 */
#include "widgets/LinePrinter.h"

#include "widgets/Geometry.h"
#include "base/RunError.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>

namespace quenlark {

namespace {

RunError printerError(const char* description)
{
    return RunError(RunError::PrinterError, QString::fromLatin1(description));
}

// Lays the lines down the pages of an open painter.
class PageWriter
{
public:
    PageWriter(QPrinter& printer, QPainter& painter)
        : m_printer(printer), m_painter(painter), m_width(printer.width()), m_height(printer.height())
    {
    }

    void print(const QString& text)
    {
        QTextLayout layout(text, m_painter.font(), &m_printer);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // Every wrapped line gets the full page width, so a line is broken only where it reaches
        // the page edge.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(m_width);
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            makeRoom(line.height());
            // The pen's position is offset by the line's own y inside its layout, so the line
            // lands exactly at m_y on the page.
            line.draw(&m_painter, QPointF(0, m_y - line.y()));
            m_y += line.height();
        }
    }

private:
    void makeRoom(qreal height)
    {
        // At the top of a page the line is drawn even when it is taller than the page; otherwise
        // it would ask for new pages forever.
        if (m_y == 0 || m_y + height <= m_height)
            return;
        if (!m_printer.newPage())
            throw printerError("The printer cannot start a new page");
        m_y = 0;
    }

    QPrinter& m_printer;
    QPainter& m_painter;
    const qreal m_width;
    const qreal m_height;
    qreal m_y = 0;
};

} // namespace

QFont printFont()
{
    QFont font = courierFont(12);
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

void printLines(QPrinter& printer, const QStringList& lines)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw printerError("The printer cannot start the document");
    try {
        // Binding the font to the printer measures it at the printer's resolution, so 12 point
        // stays 12 point at high resolution.
        painter.setFont(QFont(printFont(), &printer));
        painter.setPen(Qt::black);
        PageWriter writer(printer, painter);
        for (const QString& line : lines)
            writer.print(line);
    } catch (...) {
        // The job is aborted before the painter ends, so a half-drawn document is cancelled rather
        // than sent.
        printer.abort();
        painter.end();
        throw;
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw printerError("The printer did not take the document");
}

void printOnDefaultPrinter(const QStringList& lines)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        // An empty printer list means nothing is installed; otherwise printers exist but none is
        // the default.
        throw printerError(QPrinterInfo::availablePrinterNames().isEmpty()
                               ? "No printer is installed"
                               : "No printer is chosen as the default printer");
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Quenlark Information Manager"));
    printLines(printer, lines);
}

} // namespace quenlark
