#include "widgets/TextBoxes.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quenlark {

void keepSelectionShown(QWidget* box)
{
    // Shown in a paler shade of the selection colour, with the box's own text colour, so
    // that a match stays in sight while only the box with the focus looks focused.
    QPalette p = box->palette();
    const QColor strong = p.color(QPalette::Active, QPalette::Highlight);
    const QColor base = p.color(QPalette::Active, QPalette::Base);
    auto mix = [](int a, int b) { return (a * 45 + b * 55) / 100; };
    const QColor pale(mix(strong.red(), base.red()), mix(strong.green(), base.green()),
                      mix(strong.blue(), base.blue()));
    p.setColor(QPalette::Inactive, QPalette::Highlight, pale);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::Text));
    box->setPalette(p);
}

bool typedWithAlt(const QKeyEvent* event)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(event);
    return false; // Option with a letter types accented letters there
#else
    // Alt with a letter is a window's access key, never text; AltGr (Ctrl+Alt on Windows)
    // still types.
    // Only keys that would type something: Alt with an arrow or Backspace keeps its meaning.
    const Qt::KeyboardModifiers m = event->modifiers();
    const QString text = event->text();
    return (m & Qt::AltModifier) && !(m & Qt::ControlModifier) && !text.isEmpty() && text.at(0).isPrint();
#endif
}

// ---- LineBox ---------------------------------------------------------------------

LineBox::LineBox(QWidget* parent) : QLineEdit(parent)
{
    keepSelectionShown(this);
    // textChanged comes after textEdited and carries the text before a limit was
    // applied, so take the box's actual text.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_adjusting)
            m_lastText = QLineEdit::text();
    });
    connect(this, &QLineEdit::textEdited, this, &LineBox::limitUserEdit);
}

void LineBox::setText(const QString& text)
{
    QLineEdit::setText(text);
    m_lastText = text;
}

int LineBox::selStart() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

int LineBox::selLength() const
{
    return hasSelectedText() ? int(selectedText().size()) : 0;
}

void LineBox::setSelection(int start, int length)
{
    start = qBound(0, start, int(QLineEdit::text().size()));
    length = qBound(0, length, int(QLineEdit::text().size()) - start);
    QLineEdit::setSelection(start, length);
}

void LineBox::keyPressEvent(QKeyEvent* event)
{
    if (typedWithAlt(event)) {
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LineBox::focusOutEvent(QFocusEvent* event)
{
    // QLineEdit drops its selection when it loses the focus; the program highlights
    // matches in the subject while the focus stays elsewhere, so keep it.
    const int start = selectionStart();
    const int length = selLength();
    QLineEdit::focusOutEvent(event);
    if (start >= 0 && length > 0)
        QLineEdit::setSelection(start, length);
}

void LineBox::limitUserEdit(const QString& edited)
{
    // The typed or pasted part is what lies between the unchanged head and tail.
    const QString& old = m_lastText;
    if (m_maxLength <= 0 || edited.size() <= m_maxLength || edited.size() <= old.size()) {
        m_lastText = edited;
        return;
    }
    qsizetype head = 0;
    while (head < old.size() && head < edited.size() && old[head] == edited[head])
        ++head;
    qsizetype tail = 0;
    while (tail < old.size() - head && tail < edited.size() - head &&
           old[old.size() - 1 - tail] == edited[edited.size() - 1 - tail])
        ++tail;
    const qsizetype inserted = edited.size() - head - tail;
    const qsizetype room = qMax<qsizetype>(0, m_maxLength - (edited.size() - inserted));
    const QString limited = edited.left(head) + edited.mid(head, qMin(inserted, room)) + edited.right(tail);
    m_adjusting = true;
    QLineEdit::setText(limited);
    setCursorPosition(int(head + qMin(inserted, room)));
    m_adjusting = false;
    m_lastText = limited;
}

// ---- MultiLineBox ----------------------------------------------------------------

MultiLineBox::MultiLineBox(QWidget* parent) : QPlainTextEdit(parent)
{
    keepSelectionShown(this);
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        if (!m_programmatic && !m_adjusting && m_maxLength > 0 && added > 0)
            limitUserEdit(position, added);
    });
}

void MultiLineBox::keyPressEvent(QKeyEvent* event)
{
    if (typedWithAlt(event)) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

static QString modelFromRaw(QString raw)
{
    QString out;
    out.reserve(raw.size() + raw.size() / 32);
    for (QChar c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n')
            out += QStringLiteral("\r\n");
        else
            out += c;
    }
    return out;
}

QString MultiLineBox::text() const
{
    return modelFromRaw(document()->toRawText());
}

void MultiLineBox::setText(const QString& text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    m_programmatic = true;
    setPlainText(plain);
    m_programmatic = false;
}

int MultiLineBox::modelLength() const
{
    return document()->characterCount() - 1 + document()->blockCount() - 1;
}

int MultiLineBox::docToModel(int docPos) const
{
    // Every block boundary before docPos is one character in the widget, two in the model.
    const QTextBlock block = document()->findBlock(docPos);
    return docPos + (block.isValid() ? block.blockNumber() : document()->blockCount() - 1);
}

int MultiLineBox::modelToDoc(int modelPos) const
{
    // Block i starts at model position (its document position + i).
    int i = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next(), ++i) {
        const int docStart = b.position();
        const int modelStart = docStart + i;
        const int length = b.length() - 1;
        if (modelPos <= modelStart + length)
            return docStart + qMax(0, modelPos - modelStart);
        if (!b.next().isValid())
            return docStart + length;
        if (modelPos == modelStart + length + 1) // between CR and LF: after the break
            return docStart + length + 1;
    }
    return 0;
}

int MultiLineBox::selStart() const
{
    return docToModel(textCursor().selectionStart());
}

int MultiLineBox::selLength() const
{
    const QTextCursor c = textCursor();
    return docToModel(c.selectionEnd()) - docToModel(c.selectionStart());
}

void MultiLineBox::setSelection(int start, int length)
{
    const int total = modelLength();
    start = qBound(0, start, total);
    length = qBound(0, length, total - start);
    QTextCursor c(document());
    c.setPosition(modelToDoc(start));
    c.setPosition(modelToDoc(start + length), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void MultiLineBox::limitUserEdit(int position, int added)
{
    int excess = modelLength() - m_maxLength;
    if (excess <= 0)
        return;
    // Take back the end of what was just typed or pasted until the text fits.
    QTextCursor c(document());
    int end = position + added;
    int cut = 0;
    while (excess > 0 && cut < added) {
        const QChar ch = document()->characterAt(end - cut - 1);
        excess -= (ch == QChar::ParagraphSeparator) ? 2 : 1;
        ++cut;
    }
    m_adjusting = true;
    c.setPosition(end - cut);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    m_adjusting = false;
}

} // namespace quenlark
