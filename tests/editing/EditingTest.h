/*
 * Declares one Qt Test class whose private slots are the test cases, grouped by the source file
 * that defines each group. Every slot ending in _data is run by QTest first and fills the rows for
 * the slot of the same name without the suffix. That slot then runs once per row, reading the
 * row's columns with QFETCH. Slots without a _data partner run once.
 */
#pragma once

#include <QObject>

// Viewing, saving, deleting and clearing records through the real main window, with
// scripted dialogs and a fixed clock (13 Sep 2008, 23:01:55).
class EditingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ViewTests.cpp
    void viewShowsRecordAndFlag_data();
    void viewShowsRecordAndFlag();
    void viewFollowsKeyboardSelection();
    void viewHighlightsFirstTerm_data();
    void viewHighlightsFirstTerm();
    void viewFailureKeepsPreviousRecord_data();
    void viewFailureKeepsPreviousRecord();

    // OtherNamesTests.cpp
    void otherNamesOpenSaveAndDelete_data();
    void otherNamesOpenSaveAndDelete();
    void namesOutsideTheFolderAreRefused_data();
    void namesOutsideTheFolderAreRefused();
    void subjectHoldingTheGapOpensItsOwnFile();

    // SaveTests.cpp
    void saveNewRecord_data();
    void saveNewRecord();
    void saveWritesExactBytes();
    void saveShownRecord_data();
    void saveShownRecord();
    void saveRefusals_data();
    void saveRefusals();
    void newNumberSkipsTakenNames_data();
    void newNumberSkipsTakenNames();
    void sameSecondSavesKeepEveryRecord();
    void flagChangeKeepsRecordWhenWriteFails();
    void flagChangeNeverOverwritesAnotherRecord();
    void saveOnAFullDiskKeepsEveryRecord_data();
    void saveOnAFullDiskKeepsEveryRecord();
    void linkedRecordFilesAreNeverWrittenThrough_data();
    void linkedRecordFilesAreNeverWrittenThrough();

    // DeleteClearTests.cpp
    void deleteWithNothingShown();
    void deleteWhileSearchResultListed();
    void deleteLastRecord();
    void failedDeleteChangesNothing();
    void clearEmptiesTheFields();

    // ReloadTests.cpp
    void reloadAfterChangesListsWhatAFreshReadingLists();
};
