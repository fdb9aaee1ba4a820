#pragma once

#include <QString>

namespace quenlark {

// Letter case ignored: every character folded by foldCharacter (CaseFold.h), its simple
// upper case one for one, so that a position found in the folded text is the same
// position in the original ("straße" folds to "STRAßE", never to the longer "STRASSE").
QString foldCase(const QString& text);

// 1-based position of 'foldedTerm' in 'foldedText' at or after the 1-based 'start';
// 0 when there is none or the term is empty. Both arguments already folded.
int findFolded(const QString& foldedText, const QString& foldedTerm, int start = 1);

// The same on unfolded texts: folds both, then searches.
int findIgnoringCase(const QString& text, const QString& term, int start = 1);

// The find position as a number: the leading decimal number of the text, blanks before
// it skipped; 0 for text without one (the box's first text, "Text8"), for a negative
// number, and limits a number too big for an int to the largest int.
int readFindPosition(const QString& text);

} // namespace quenlark
