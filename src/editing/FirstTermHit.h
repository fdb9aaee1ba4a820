#pragma once

#include <QString>

namespace quenlark {

// Where the first search term shows in a viewed record: the box it was found in, its
// 1-based position there and the term as the user typed it.
struct TermHit
{
    enum class Box { None, Body, Subject };
    Box box = Box::None;
    int position = 0;
    QString term;

    bool found() const { return box != Box::None; }
};

// Tries term 1 in the body, term 1 in the subject, term 2 in the body, term 2 in the
// subject, in that order, ignoring letter case; an empty term is skipped. The first try
// that finds something wins.
TermHit findFirstTerm(const QString& body, const QString& subject, const QString& term1,
                      const QString& term2);

} // namespace quenlark
