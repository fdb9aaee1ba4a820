/*
 * Drives the copy window through a started main window over a prepared data folder. setUp must run
 * first: it points the stored location at the data folder, fills a source folder with four record
 * files and one other file, starts the window and drops the dialogs raised so far. open clicks the
 * copy button and returns the controls that setFrom, setTo and tick then work by clicking; warning
 * builds the confirmation text expected before a destination is emptied.
 */
#pragma once

// The copy window opened through the main window, over a data folder and a folder of
// records beside it.
#include "copytool/CopyWindow.h"
#include "widgets/FolderList.h"
#include "support/Fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace quenlark::test {

inline QStringList namesIn(const QString& folder)
{
    // Files only, hidden ones included, sorted by name, so a leftover hidden temporary would show
    // up in comparisons.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QFAIL returns only from this helper, so the calling test keeps running after a write fails.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        QFAIL(qPrintable(QStringLiteral("cannot write ") + path));
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

class CopyWindowFixture
{
public:
    std::unique_ptr<MainWindowFixture> f;
    QString source; // a folder of records besides the data folder

    void setUp()
    {
        f = std::make_unique<MainWindowFixture>();
        f->writeLocation(f->dataPath());
        source = f->makeFolder(QStringLiteral("source"));
        // Upper- and lower-case extensions plus a text file; each body quotes the file's own name,
        // so copies can be told apart.
        for (const char* name :
             {"09132301855.ACP", "09132301856.ACC", "09132301857.acp", "09132301858.acc", "notes.txt"})
            writeFile(source + QLatin1String(name), QByteArray("\"") + name + "\"\r\n\"body\"\r\n");
        f->start();
        f->dialogs.clear();
    }

    CopyControls& open()
    {
        QTest::mouseClick(f->ui().copyDataButton, Qt::LeftButton);
        // qFatal ends the whole run, since a reference must be returned.
        auto* w = f->window().findChild<CopyWindow*>(QStringLiteral("Form3"));
        if (!w)
            qFatal("the copy window did not open");
        return w->controls();
    }
    // Points the lists at 'folder' and sets it as From or To with the "<-Set Path" buttons.
    void setFrom(CopyControls& c, const QString& folder)
    {
        c.folderList->setPath(folder);
        QTest::mouseClick(c.setFromPathButton, Qt::LeftButton);
    }
    void setTo(CopyControls& c, const QString& folder)
    {
        c.folderList->setPath(folder);
        QTest::mouseClick(c.setToPathButton, Qt::LeftButton);
    }
    void tick(QCheckBox* box, bool on)
    {
        // Clicking only on a change lets tick be called with the state already set.
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QVERIFY(box->isChecked() == on);
    }
    QString warning(const QString& destination) const
    {
        // The title and body are joined with " | ", and the two spaces before the last question
        // must match exactly.
        return QStringLiteral("Are you absolutely sure? | **WARNING** - You will be deleting all files in ") +
               destination + QStringLiteral(" before you start copying files.  Are you sure?");
    }
};

} // namespace quenlark::test
