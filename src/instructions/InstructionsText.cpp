/*
 * Builds the instructions text from fixed strings: an opening paragraph followed by headings and
 * paragraphs. Each piece ends with CR LF twice, so an empty line follows it. The opening gets no
 * break of its own, so its last sentence and the first piece read as one paragraph.
 */
#include "instructions/InstructionsText.h"

namespace quenlark {

namespace {

// The opening paragraph runs on into the next one; every later piece stands apart, with
// an empty line after it.
const char* const kOpening = "This program allows a user to type in and store information for easy recall "
                             "later.  The user simply enters a "
                             "a topic (or subject) followed by the main body of information they want to "
                             "save.  Next, when the information is "
                             "saved, the newly entered topic appears in the list on the left.  ";

// Headings and paragraphs are both plain entries, so every heading also gets an empty line beneath
// it. Adjacent literals join into one entry, and the blank at the end of a literal is the only
// space between the words it splits. A missing comma between entries would merge two pieces into
// one paragraph with no break.
const char* const kPieces[] = {
    "To retrieve the information later, the user simply clicks the appropriate topic in the list on the "
    "left, or he "
    "may search for any word or phrase within any document.  During queries, the user may search for up to "
    "two words "
    "or phrases.  Next, matching records, containing the required words, are displayed in the list of topics "
    "on the "
    "left.  The user may then click on the individual topic(s) he wishes to view.  Matches of the first "
    "search term "
    "are highlighted.",
    "Your data may now be password protected.  Protect your data with this powerful new feature!",
    "The user may save, modify, or delete a record at any time.  Once retrieved, chosen records may be "
    "printed.",
    "The program is simple-to-use yet powerful enough for almost anyone!",
    "What's new in version 2.0?!!",
    "This new version now allows you to flag files as normal or private.  This is useful for people who want "
    "to keep "
    "data on their local PC but occasionally want to share or backup either private, non-private, or all "
    "data.  "
    "Version 2.0 allows a user to backup flagged, non-flagged or all data to another folder.  This allows a "
    "user to "
    "share data with others.  The user may also create a folder or delete existing files in a folder before "
    "copying "
    "begins.",
    "Additionally, this new version of the program will allow you to change the location of where the "
    "program is "
    "reading its data from.  Now you can maintain data in various folders and switch between them if and "
    "when needed.",
    "What's new in version 3.0?!!",
    "Now, when performing searches, you can perform an 'AND' or an 'OR' Search.  This will help you find "
    "your "
    "information much more quickly!",
    "What's new in 3.1?!!",
    "Now, when you are performing a search, you can simply press the Enter key after entering search words "
    "rather than "
    "having to click the Search button.  You now also have the ability to password protect your data when "
    "you exit "
    "the program.",
    "What's new in 4.0?",
    "We added a new skin, new buttons, and new progress indicators to make an incredible program even "
    "better!",
    "What's new in 4.1? ",
    "Now, the first text item searched for is highlighted in the large text box on the right.  Additionally, "
    "the Find "
    "Below button allows a user to either search for more occurrences of the search word, or a new word or "
    "phrase may "
    "be entered and searched for...",
    "What's new in version 5.0?",
    "In this new version all data is loaded into memory.  This allows for much faster searching especially "
    "on a PC "
    "where the hard drive is busy.  Those sharing a data location are much less likely to run into file "
    "sharing "
    "issues.  Additional defects regarding copy files were addressed as well.",
    "Attention Vista Users:",
    "User Account Control (UAC) should be turned off when using this program.  To do this, click Start, type "
    "MSCONFIG "
    "and press Enter.  Tell Vista you want to continue when prompted.  Click the Tools tab.  Click the "
    "DISABLE UAC "
    "line and click the Launch Button.  Restart the PC.  You're finished!",
};

} // namespace

// With the 19 entries, the result is the opening and then each entry followed by CR LF CR LF, so
// the text ends with an empty line too.
QString instructionsText()
{
    // Latin-1 turns each byte into one character, which keeps the plain ASCII text exactly as
    // written.
    QString text = QString::fromLatin1(kOpening);
    // The opening ends with two blanks and no break, so the result reads "list on the left.  To
    // retrieve the information later" before the first empty line appears.
    for (const char* piece : kPieces)
        text += QString::fromLatin1(piece) + QStringLiteral("\r\n\r\n");
    return text;
}

} // namespace quenlark
