#pragma once

#include <QSize>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <functional>
#include <vector>

namespace quenlark {

// A window described as data: its name and title, its size, and one row per control.
// The builder makes the controls in the rows' order (which is also the order a screen
// reader meets them), places them, names them, and chains the keyboard order by the
// rows' tab places. Each window keeps only what is particular to it: its signals and
// behaviour.

// What a row makes.
enum class ControlKind {
    Label,
    Button,
    CheckBox,
    Option,       // a radio button
    LineBox,      // one line of text
    MultiLineBox, // several lines of text
    TopicList,
    ProgressBar,
    DriveList,
    FolderList,
    Rule,         // a sunken horizontal line
    LineAcross,   // a drawn line along the middle of its rectangle
    LineDown,     // a drawn line down the middle of its rectangle
    LineUpRight,  // a drawn line from the bottom left corner to the top right one
    LineDownRight // a drawn line from the top left corner to the bottom right one
};

// The font a control asks for; System leaves the platform's.
struct FontSpec
{
    enum Family { System, Comic, Courier, Sans };
    Family family = System;
    double points = 0;
    bool bold = false;
};
constexpr FontSpec comic(double points = 9.75)
{
    return {FontSpec::Comic, points, false};
}
constexpr FontSpec comicBold(double points = 9.75)
{
    return {FontSpec::Comic, points, true};
}
constexpr FontSpec courier(double points)
{
    return {FontSpec::Courier, points, false};
}
// The plain sans-serif face of the classic design's boxes.
constexpr FontSpec sans(double points)
{
    return {FontSpec::Sans, points, false};
}

// A design rectangle in twips (15 to a pixel at design size).
struct Twips
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Look and behaviour a row may ask for.
enum ControlFlag : unsigned {
    ReadOnly = 1u << 0,
    Hidden = 1u << 1,
    GreyBackground = 1u << 2, // the window's light grey behind the control
    GreyBase = 1u << 3,       // a light grey box (shown, not typed into)
    CaptionLeft = 1u << 4,    // a check box whose caption stands to the left of the box
    CenteredWrapped = 1u << 5,
    NoScrollBars = 1u << 6,
    VerticalScrollBar = 1u << 7, // always shown
    NoHorizontalScrollBar = 1u << 8,
    TabLeaves = 1u << 9 // Tab moves on to the next control instead of typing a tab
};

// Where in the window's controls struct a row's control goes. The control's class must be
// the member's (a mismatch stops the program when the window is first built).
template <typename Controls> class ControlMember
{
public:
    ControlMember() = default; // a decoration no code reaches
    template <typename Widget>
    ControlMember(Widget* Controls::*member)
        : m_assign([member](Controls& controls, QWidget* control) {
              controls.*member = checkedCast<Widget>(control);
          })
    {
    }
    void assign(Controls& controls, QWidget* control) const
    {
        if (m_assign)
            m_assign(controls, control);
    }

private:
    template <typename Widget> static Widget* checkedCast(QWidget* control);
    std::function<void(Controls&, QWidget*)> m_assign;
};

// One control: the columns a reviewer holds against the window's design.
template <typename Controls> struct ControlRow
{
    ControlMember<Controls> member;
    const char* name = ""; // the object name, as designed
    ControlKind kind = ControlKind::Label;
    QStringView caption = {}; // a label's or button's caption; a text box's first text
    QStringView hint = {};    // tool tip, also told by a screen reader
    FontSpec font = {};
    int maxLength = 0; // text boxes: the most characters typing and pasting may leave; 0 = no limit
    Twips place = {};
    int tab = 0;                     // place in the keyboard order; 0 = not chained
    QStringView accessibleName = {}; // when neither the caption nor a label names it
    QStringView description = {};    // for a screen reader alone, when there is no hint
    const char* label = nullptr;     // the object name of the label that names this control
    unsigned flags = 0;
};

// The window itself: object name, title, client size in twips, and its look.
enum WindowLook { PlainWindow, GreyWindow };
struct WindowSpec
{
    const char* name;
    QStringView title;
    int width;
    int height;
    WindowLook look = PlainWindow;
    QSize size() const;
};

template <typename Controls> struct WindowTable
{
    WindowSpec window;
    std::vector<ControlRow<Controls>> controls;
};

// The row-independent part of the builder, shared by every window.
namespace detail {
struct RowView
{
    const char* name;
    ControlKind kind;
    QStringView caption;
    QStringView hint;
    FontSpec font = {};
    int maxLength;
    Twips place = {};
    QStringView accessibleName;
    QStringView description;
    unsigned flags;
};
QWidget* makeControl(QWidget* window, const RowView& row);
// Gives each labelled control its label (and, unless it has a name of its own, the
// label's caption as its name), then chains the keyboard order by tab place.
void finishTable(QWidget* window, const std::vector<QWidget*>& made, const std::vector<const char*>& labels,
                 const std::vector<int>& tabs);
[[noreturn]] void wrongMember(const QWidget* control);
} // namespace detail

// A drawn line or rule: no control, only a separator to a screen reader. The property
// lets the accessibility layer tell it apart.
inline constexpr char kDecoration[] = "quenlarkDecoration";
void markAsDecoration(QWidget* line);

// Names and titles the window, and gives it its look.
void applyWindowSpec(QWidget* window, const WindowSpec& spec);

// Makes every control of the table on the window and puts each into its member.
template <typename Controls>
void buildControls(QWidget* window, const WindowTable<Controls>& table, Controls& controls)
{
    std::vector<QWidget*> made;
    std::vector<const char*> labels;
    std::vector<int> tabs;
    for (const ControlRow<Controls>& row : table.controls) {
        QWidget* control =
            detail::makeControl(window, {row.name, row.kind, row.caption, row.hint, row.font, row.maxLength,
                                         row.place, row.accessibleName, row.description, row.flags});
        row.member.assign(controls, control);
        made.push_back(control);
        labels.push_back(row.label);
        tabs.push_back(row.tab);
    }
    detail::finishTable(window, made, labels, tabs);
}

template <typename Controls>
template <typename Widget>
Widget* ControlMember<Controls>::checkedCast(QWidget* control)
{
    auto* widget = qobject_cast<Widget*>(control);
    if (!widget)
        detail::wrongMember(control);
    return widget;
}

} // namespace quenlark
