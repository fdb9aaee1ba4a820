#include "editing/FirstTermHit.h"

#include "text/Matching.h"

namespace quenlark {

TermHit findFirstTerm(const QString& body, const QString& subject, const QString& term1, const QString& term2)
{
    // Term 1 goes first even when its only match is in the subject and term 2 is in the
    // body: the user typed it first.
    const QString foldedBody = foldCase(body);
    const QString foldedSubject = foldCase(subject);
    for (const QString* term : {&term1, &term2}) {
        if (term->isEmpty())
            continue;
        const QString foldedTerm = foldCase(*term);
        if (const int p = findFolded(foldedBody, foldedTerm); p > 0)
            return {TermHit::Box::Body, p, *term};
        if (const int p = findFolded(foldedSubject, foldedTerm); p > 0)
            return {TermHit::Box::Subject, p, *term};
    }
    return {};
}

} // namespace quenlark
