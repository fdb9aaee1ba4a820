#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quenlark::test {

// What a PDF holds, as poppler's pdftotext reads it back.
struct PdfWord
{
    int page = 0; // 0-based
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // points, from the page's top-left corner
};

struct PdfPage
{
    double width = 0, height = 0;
};

class PdfReader
{
public:
    // Reads the file; ok() tells whether pdftotext could read it, error() why not.
    explicit PdfReader(const QString& path);
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // The text laid out as on paper (pdftotext -layout), one entry per page.
    const QStringList& pages() const { return m_pages; }
    // The lines that hold more than blanks, across all pages, right ends trimmed.
    QStringList printedLines() const;
    const QList<PdfWord>& words() const { return m_words; }
    const QList<PdfPage>& pageSizes() const { return m_pageSizes; }
    // The fonts the file names (pdffonts).
    QString fonts() const { return m_fonts; }

private:
    QString m_error;
    QStringList m_pages;
    QList<PdfWord> m_words;
    QList<PdfPage> m_pageSizes;
    QString m_fonts;
};

} // namespace quenlark::test
