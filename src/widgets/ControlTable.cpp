/*
 * Turns window-table rows into Qt widgets. makeWidget picks the class by kind. makeControl then
 * applies the object name, tool tip, accessibility text, font, text-box setup, grey palettes,
 * alignment, position and visibility. Once every row is made, finishTable ties labels to their
 * controls and chains the tab order; a label or member that does not fit stops the program through
 * wrongMember. Drawn lines and rules are marked as decorations, and applyWindowSpec names the
 * window and gives it its look.
 */
#include "widgets/ControlTable.h"

#include "widgets/DriveList.h"
#include "widgets/FocusMark.h"
#include "widgets/FolderList.h"
#include "widgets/Geometry.h"
#include "widgets/ProgressBar.h"
#include "widgets/Skin.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"

#include <QCheckBox>
#include <QFrame>
#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quenlark {

namespace {

// Paired with black text wherever it is used, whether as a window background or as a control
// background.
const QColor kLightGrey(224, 224, 224);

// A drawn line across its rectangle: along the middle, or corner to corner.
class DrawnLine : public QWidget
{
public:
    DrawnLine(QWidget* parent, ControlKind kind) : QWidget(parent), m_kind(kind)
    {
        // A line laid over other controls takes no clicks and no tab stop.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1));
        const QRect r = rect();
        switch (m_kind) {
        case ControlKind::LineDown:
            p.drawLine(r.center().x(), r.top(), r.center().x(), r.bottom());
            break;
        case ControlKind::LineUpRight:
            p.drawLine(r.bottomLeft(), r.topRight());
            break;
        case ControlKind::LineDownRight:
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        default:
            // LineAcross, and any other kind, draws the horizontal middle line.
            p.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
            break;
        }
    }

private:
    ControlKind m_kind;
};

} // namespace

namespace {

QWidget* makeWidget(QWidget* window, ControlKind kind, const QString& caption)
{
    switch (kind) {
    case ControlKind::Label:
        return new QLabel(caption, window);
    case ControlKind::Button: {
        auto* button = new QPushButton(caption, window);
        // Without this, a button that gets focus could become the default button that Enter
        // presses.
        button->setAutoDefault(false);
        return button;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(caption, window);
    case ControlKind::Option:
        return new QRadioButton(caption, window);
    case ControlKind::LineBox:
        return new LineBox(window);
    case ControlKind::MultiLineBox:
        return new MultiLineBox(window);
    case ControlKind::TopicList:
        return new TopicListBox(window);
    case ControlKind::ProgressBar:
        return new ProgressBar(window);
    case ControlKind::DriveList:
        return new DriveList(window);
    case ControlKind::FolderList:
        return new FolderList(window);
    case ControlKind::Rule: {
        auto* rule = new QFrame(window);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        markAsDecoration(rule);
        return rule;
    }
    // The four drawn-line kinds leave the switch and get the DrawnLine below.
    case ControlKind::LineAcross:
    case ControlKind::LineDown:
    case ControlKind::LineUpRight:
    case ControlKind::LineDownRight:
        break;
    }
    auto* line = new DrawnLine(window, kind);
    markAsDecoration(line);
    return line;
}

QFont fontFor(const FontSpec& font)
{
    // Only the Comic face takes the bold flag; System never reaches here, because makeControl
    // checks it first.
    switch (font.family) {
    case FontSpec::Courier:
        return courierFont(font.points);
    case FontSpec::Sans:
        return sansFont(font.points);
    default:
        return comicFont(font.points, font.bold);
    }
}

void setPaletteColor(QWidget* control, QPalette::ColorRole role, const QColor& color)
{
    // The palette is copied, one role is changed and the palette is set back, so roles set earlier
    // are kept.
    QPalette p = control->palette();
    p.setColor(role, color);
    control->setPalette(p);
}

// Text boxes: their limit, their first text, read-only, scroll bars and the Tab key.
void setUpTextBox(QWidget* control, const detail::RowView& row)
{
    auto* box = dynamic_cast<TextBox*>(control);
    // Controls that are not text boxes are left as made.
    if (!box)
        return;
    box->setMaxLength(row.maxLength);
    // An empty caption leaves the box's text as made.
    if (!row.caption.isEmpty())
        box->setText(row.caption.toString());
    auto* multi = qobject_cast<MultiLineBox*>(control);
    auto* line = qobject_cast<LineBox*>(control);
    if (row.flags & ReadOnly) {
        if (line)
            line->setReadOnly(true);
        if (multi)
            multi->setReadOnly(true);
    }
    if (!multi)
        return;
    // Order matters: NoScrollBars with VerticalScrollBar leaves only a vertical bar, because the
    // later flag turns it back on.
    if (row.flags & NoScrollBars) {
        multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    if (row.flags & VerticalScrollBar)
        multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (row.flags & NoHorizontalScrollBar)
        multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (row.flags & TabLeaves)
        multi->setTabChangesFocus(true);
}

} // namespace

void markAsDecoration(QWidget* line)
{
    line->setProperty(kDecoration, true);
    line->setAccessibleName(QStringLiteral("Separator"));
}

QSize WindowSpec::size() const
{
    return {twips(width), twips(height)};
}

void applyWindowSpec(QWidget* window, const WindowSpec& spec)
{
    // The name is read as Latin-1.
    window->setObjectName(QLatin1String(spec.name));
    window->setWindowTitle(spec.title.toString());
    wearLightLook(window);
    showFocusMarks();
    drawClearEdges();
    if (spec.look == GreyWindow) {
        // A fixed background needs a fixed text colour: the desktop theme's may be light.
        setPaletteColor(window, QPalette::Window, kLightGrey);
        setPaletteColor(window, QPalette::WindowText, Qt::black);
        window->setAutoFillBackground(true);
    }
}

namespace detail {

QWidget* makeControl(QWidget* window, const RowView& row)
{
    // Only these four kinds get their caption at construction; a text box gets its first text in
    // setUpTextBox.
    const bool captioned = row.kind == ControlKind::Label || row.kind == ControlKind::Button ||
                           row.kind == ControlKind::CheckBox || row.kind == ControlKind::Option;
    QWidget* control = makeWidget(window, row.kind, captioned ? row.caption.toString() : QString());
    control->setObjectName(QLatin1String(row.name));
    if (!row.hint.isEmpty()) {
        // The hint is both the tool tip and the accessible description; a description given below
        // replaces it as the description only.
        control->setToolTip(row.hint.toString());
        control->setAccessibleDescription(row.hint.toString());
    }
    if (!row.description.isEmpty())
        control->setAccessibleDescription(row.description.toString());
    // An explicit name comes first; otherwise buttons, check boxes and options take their caption
    // ("&Save" becomes "Save"), while labels get no name, and the label column may still add one
    // in finishTable.
    if (!row.accessibleName.isEmpty()) {
        control->setAccessibleName(row.accessibleName.toString());
    } else if (captioned && row.kind != ControlKind::Label) {
        // A button is named by its caption, without the mark of its access key.
        control->setAccessibleName(row.caption.toString().remove(u'&'));
    }
    // System keeps the font the control inherits.
    if (row.font.family != FontSpec::System)
        control->setFont(fontFor(row.font));
    setUpTextBox(control, row);
    if (row.flags & GreyBackground) {
        setPaletteColor(control, QPalette::Window, kLightGrey);
        setPaletteColor(control, QPalette::WindowText, Qt::black);
        if (qobject_cast<QAbstractButton*>(
                control)) { // option buttons and check boxes fill with the button colour
            setPaletteColor(control, QPalette::Button, kLightGrey);
            setPaletteColor(control, QPalette::ButtonText, Qt::black);
        }
        control->setAutoFillBackground(true);
    }
    if (row.flags & GreyBase) {
        setPaletteColor(control, QPalette::Base, kLightGrey);
        setPaletteColor(control, QPalette::Text, Qt::black);
    }
    // Right-to-left puts a check box's caption to the left of its box.
    if (row.flags & CaptionLeft)
        control->setLayoutDirection(Qt::RightToLeft);
    // Only labels take CenteredWrapped.
    if (auto* label = qobject_cast<QLabel*>(control); label && (row.flags & CenteredWrapped)) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    placeAt(control, row.place.left, row.place.top, row.place.width, row.place.height);
    // Hidden after placing, so the geometry is set even for a control first shown later.
    if (row.flags & Hidden)
        control->hide();
    return control;
}

void finishTable(QWidget* window, const std::vector<QWidget*>& made, const std::vector<const char*>& labels,
                 const std::vector<int>& tabs)
{
    // The three vectors run in parallel, one entry per row in row order; labels are looked up only
    // now, so a label row may come after the control it names.
    for (size_t i = 0; i < made.size(); ++i) {
        if (!labels[i])
            continue;
        // Only direct children of the window are searched, by object name; a missing label ends
        // the program.
        auto* label = window->findChild<QLabel*>(QLatin1String(labels[i]), Qt::FindDirectChildrenOnly);
        if (!label)
            wrongMember(made[i]);
        if (auto* list = qobject_cast<TopicListBox*>(made[i])) {
            // Named by its label and the number of its entries, which changes; tied to
            // the label, a screen reader would read the label's caption alone.
            list->setTitle(label->text());
        } else if (made[i]->accessibleName().isEmpty()) {
            // The buddy makes the label's access key move focus to the control.
            label->setBuddy(made[i]);
            made[i]->setAccessibleName(label->text());
        }
        // A control with a name of its own ("... first term") is not tied to its label
        // either: a screen reader would read the label instead of the name.
    }
    std::vector<size_t> chained;
    for (size_t i = 0; i < made.size(); ++i)
        if (tabs[i] > 0)
            chained.push_back(i);
    // Rows with tab 0 are left out; the stable sort keeps row order for equal tab places, so tabs
    // 2, 0, 1, 2 chain rows 2, 0, 3.
    std::stable_sort(chained.begin(), chained.end(),
                     [&tabs](size_t a, size_t b) { return tabs[a] < tabs[b]; });
    for (size_t i = 1; i < chained.size(); ++i)
        QWidget::setTabOrder(made[chained[i - 1]], made[chained[i]]);
}

void wrongMember(const QWidget* control)
{
    // Names the offending control on stderr, then ends the program; it never returns.
    std::fprintf(stderr, "window table: control %s does not fit its member or label\n",
                 qPrintable(control->objectName()));
    std::abort();
}

} // namespace detail

} // namespace quenlark
