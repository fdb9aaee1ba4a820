// The start-up's boxes as the real toolkit shows them: each one belongs to the splash
// window while that is up (so the window system keeps it above the splash window), is
// the active window with the focus inside it, and the splash window never asks to stay
// on top of everything.
#include "app/Startup.h"
#include "widgets/QtDialogs.h"
#include "widgets/TopicListBox.h"
#include "protect/FolderProtection.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace quenlark;
using namespace quenlark::test;

namespace {

QWidget* splashWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"Form5" && w->isVisible())
            return w;
    }
    return nullptr;
}

// Answers each modal box the start-up puts up, after noting where it stands: its title,
// the window it belongs to, whether it is the active window with the focus inside it,
// and whether a splash window up at that moment asks to stay on top.
class BoxWatcher
{
public:
    explicit BoxWatcher(QStringList answers) : m_answers(std::move(answers)) { poll(); }

    QStringList seen;

private:
    void poll()
    {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible() || box == m_last) {
            QTimer::singleShot(5, [this] { poll(); });
            return;
        }
        m_last = box;
        note(box);
        answer(box);
        QTimer::singleShot(5, [this] { poll(); });
    }

    void note(QWidget* box)
    {
        const QWidget* splash = splashWindow();
        const QWidget* owner = box->parentWidget();
        QString line = box->windowTitle() + QStringLiteral(" | owner ") +
                       (owner ? owner->objectName() : QStringLiteral("none"));
        if (splash && splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            line += QStringLiteral(" | splash stays on top");
        // The window system activates a new window in its own time. (A box counts as
        // active for QWindow::isActive() while its owner is, so the test waits for it to
        // be the active window itself.)
        if (!QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }))
            line += QStringLiteral(" | not active (%1)")
                        .arg(QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                                          : QStringLiteral("none"));
        const QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != box)
            line += QStringLiteral(" | focus elsewhere");
        seen << line;
    }

    void answer(QWidget* box)
    {
        if (auto* input = qobject_cast<QInputDialog*>(box)) {
            const QString text = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
            if (text.isEmpty()) {
                input->reject();
                return;
            }
            if (auto* edit = input->findChild<QLineEdit*>())
                QTest::keyClicks(edit, text);
            input->accept();
            return;
        }
        if (auto* message = qobject_cast<QMessageBox*>(box)) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : message,
                            Qt::Key_Return);
            if (message->isVisible()) // never hang the test
                message->done(QMessageBox::Ok);
            return;
        }
        box->close();
    }

    QStringList m_answers;
    QPointer<QWidget> m_last;
};

} // namespace

class TestStartupBoxes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boxesStandAboveTheSplashWindow_data();
    void boxesStandAboveTheSplashWindow();
};

void TestStartupBoxes::boxesStandAboveTheSplashWindow_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("first start") << false << QStringList{}
                                 << QStringList{
                                        QStringLiteral("Welcome! | owner Form5"),
                                        // The splash window is gone; the main window is not shown yet.
                                        QStringLiteral("Attention! | owner none")};
    QTest::newRow("encrypted records, nothing typed")
        << true << QStringList{QString()}
        << QStringList{QStringLiteral("Password needed. | owner Form5"),
                       QStringLiteral("Attention! | owner Form5"), QStringLiteral("Welcome! | owner Form5")};
    QTest::newRow("encrypted records, the right password")
        << true << QStringList{QStringLiteral("pw")}
        << QStringList{QStringLiteral("Password needed. | owner Form5")};
}

void TestStartupBoxes::boxesStandAboveTheSplashWindow()
{
    QFETCH(bool, encrypted);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, boxes);
    MainWindowFixture f;
    f.writeRecord(QStringLiteral("09132301855.ACC"), QStringLiteral("banana"), QStringLiteral("b"));
    if (encrypted) {
        encryptRecordFiles(f.dataPath(), QStringLiteral("pw"), [] {});
        QVERIFY(f.fileExists(QStringLiteral("09132301855.EACC")));
    }
    if (encrypted)
        f.writeLocation(f.dataPath());
    QtDialogs realDialogs;
    AppServices services{realDialogs, f.dataFolder, f.table, f.clock, f.locationFile, [] {}};
    MainWindow window(services);

    BoxWatcher watcher(answers);
    runStartup(window.context());
    window.show();

    QCOMPARE(watcher.seen, boxes);
    QVERIFY(!splashWindow());
    if (answers.value(0) == u"pw")
        QCOMPARE(window.controls().topicList->count(), 1);
}

QTEST_MAIN(TestStartupBoxes)
#include "test_startupboxes.moc"
