#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

class QKeyEvent;

namespace quenlark {

// The text-box model the program reasons in: text with CR LF line breaks, a 0-based
// selection start and a selection length over that text, a maximum length that stops
// typing and pasting (0 = none; text set by the program is never cut), and a
// selection that stays visible when another control has the focus.
class TextBox
{
public:
    virtual ~TextBox() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual int selStart() const = 0;
    virtual int selLength() const = 0;
    virtual void setSelection(int start, int length) = 0;
    virtual int maxLength() const = 0;
    virtual void setMaxLength(int length) = 0;
};

// A single-line box.
class LineBox : public QLineEdit, public TextBox
{
    Q_OBJECT
public:
    explicit LineBox(QWidget* parent = nullptr);

    QString text() const override { return QLineEdit::text(); }
    void setText(const QString& text) override;
    int selStart() const override;
    int selLength() const override;
    void setSelection(int start, int length) override;
    int maxLength() const override { return m_maxLength; }
    void setMaxLength(int length) override { m_maxLength = length; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void limitUserEdit(const QString& edited);

    int m_maxLength = 0;
    QString m_lastText;
    bool m_adjusting = false;
};

// A multi-line box. The widget keeps bare line feeds; the model has CR LF, so a line
// break counts as two characters in text, positions and the maximum length.
class MultiLineBox : public QPlainTextEdit, public TextBox
{
    Q_OBJECT
public:
    explicit MultiLineBox(QWidget* parent = nullptr);

    QString text() const override;
    void setText(const QString& text) override;
    int selStart() const override;
    int selLength() const override;
    void setSelection(int start, int length) override;
    int maxLength() const override { return m_maxLength; }
    void setMaxLength(int length) override { m_maxLength = length; }

    // Length of the model text (line breaks count two).
    int modelLength() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void limitUserEdit(int position, int added);
    int docToModel(int docPos) const;
    int modelToDoc(int modelPos) const;

    int m_maxLength = 0;
    bool m_programmatic = false;
    bool m_adjusting = false;
};

// Keeps the selection of a box in sight without the focus, in a paler shade than the
// focused box's selection.
void keepSelectionShown(QWidget* box);

// A key pressed with Alt (a window's access key), which no box types as text.
bool typedWithAlt(const QKeyEvent* event);

} // namespace quenlark
