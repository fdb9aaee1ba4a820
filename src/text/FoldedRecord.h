#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quenlark {

// A record's two texts kept in their searchable folded form (see appendSearchable) and
// what the folding took away. The texts as stored (tildes kept) are not kept a second
// time: the folded form gives them back exactly, with one bit per UTF-16 unit telling
// whether the unit was already in folded form (else it was the folded unit's lower case,
// or "~" for a folded double quote) and the rare units that are neither listed on their
// own.
struct FoldedRecord
{
    QByteArray searchable;
    QByteArray letterCase; // the bits, subject's units first, then the body's
    QByteArray exceptions; // (unit index, unit) pairs, in order of index

    QString subject() const;
    QString body() const;
    // The subject as a topic entry shows it (tildes as the double quotes they stand
    // for), appended to 'text', with room reserved for 'more' units after it.
    void appendShownSubject(QString& text, qsizetype more) const;

    // A record in folded form from its texts as stored.
    static FoldedRecord fromTexts(const QString& subject, const QString& body);
    // How the bytes of a record file's fields are read: ASCII, Windows-1252, or UTF-8.
    enum class Coding { Ascii, Windows1252, Utf8 };
    // The same in one pass over the bytes of the two fields, for each coding, giving
    // exactly what fromTexts gives for the decoded texts. False (with 'out' of no use)
    // for Ascii when a byte is not ASCII, and for Utf8 at anything but a well-formed
    // sequence of at most three bytes (characters beyond U+FFFF are left to fromTexts).
    static bool fromCodedFields(FoldedRecord& out, QByteArrayView subject, QByteArrayView body,
                                Coding coding);
};

// The searchable copy of a record (see appendSearchable), holding no spare room.
QByteArray searchableOf(const QString& storedSubject, const QString& storedBody);

} // namespace quenlark
