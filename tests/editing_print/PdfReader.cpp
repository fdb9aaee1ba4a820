/*
 * Reads a PDF back through the poppler command-line tools so tests can check what was printed. The
 * constructor runs pdftotext with -layout for the page text, pdftotext with -bbox for word boxes,
 * then pdffonts for the font list. The first tool that fails stops the rest and leaves its message
 * in m_error, with pages, words and sizes left empty. The layout text is split into pages at form
 * feeds. The bbox output is parsed line by line into page sizes and words tagged with their page
 * index.
 */
#include "PdfReader.h"

#include <QProcess>
#include <QRegularExpression>

namespace quenlark::test {

namespace {

// Waits up to 10 seconds for the tool to start and up to 60 seconds for it to end. A crash or a
// nonzero exit code counts as failure, with the tool's standard error as the message.
bool run(const QString& program, const QStringList& args, QString& out, QString& error)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        error = program + QStringLiteral(" cannot be started (install poppler-utils)re");
        return false;
    }
    p.waitForFinished(60000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = program + QStringLiteral(" failed: ") + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    out = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

} // namespace

PdfReader::PdfReader(const QString& path)
{
    QString layout, boxes;
    if (!run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}, layout,
             m_error) ||
        !run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}, boxes,
             m_error) ||
        !run(QStringLiteral("pdffonts"), {path}, m_fonts, m_error))
        return;
    m_pages = layout.split(u'\f');
    // A blank piece after the last form feed is not a page, so it is dropped.
    if (!m_pages.isEmpty() && m_pages.last().trimmed().isEmpty())
        m_pages.removeLast();

    static const QRegularExpression pageTag(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordTag(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    // Starts at -1 so the first page tag makes it 0 and words index into m_pageSizes.
    int page = -1;
    for (const QString& line : boxes.split(u'\n')) {
        if (const auto m = pageTag.match(line); m.hasMatch()) {
            ++page;
            m_pageSizes.append({m.captured(1).toDouble(), m.captured(2).toDouble()});
        } else if (const auto w = wordTag.match(line); w.hasMatch()) {
            m_words.append({page, w.captured(5), w.captured(1).toDouble(), w.captured(2).toDouble(),
                            w.captured(3).toDouble(), w.captured(4).toDouble()});
        }
    }
}

QStringList PdfReader::printedLines() const
{
    QStringList out;
    for (const QString& page : m_pages) {
        for (const QString& line : page.split(u'\n')) {
            QString trimmed = line;
            // Only trailing whitespace is cut, so any leading blanks of the layout stay in the
            // line.
            while (!trimmed.isEmpty() && trimmed.back().isSpace())
                trimmed.chop(1);
            if (!trimmed.isEmpty())
                out << trimmed;
        }
    }
    return out;
}

} // namespace quenlark::test
