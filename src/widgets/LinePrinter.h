#pragma once

#include <QStringList>

class QFont;
class QPrinter;

namespace quenlark {

// The printed font: "Courier New" 12 point (a monospace look-alike where it is missing),
// regular.
QFont printFont();

// Prints the lines as one document in black print font, each from the top-left corner
// of the printable area downwards. A full page continues on the next one with the same
// margins, and a line wider than the page is broken at the page edge, so nothing is
// printed off the page. Throws RunError 482 when the printer does not take the document;
// a job that failed part-way is cancelled rather than sent half-printed.
void printLines(QPrinter& printer, const QStringList& lines);

// Prints the lines on the system's default printer at high resolution, without any
// printer dialog. Throws RunError 482 when there is no default printer.
void printOnDefaultPrinter(const QStringList& lines);

} // namespace quenlark
