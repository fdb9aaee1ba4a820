// The start's peak memory is bounded by the records it lists, whatever else lies in the
// data folder: sparse files under record names (a few kilobytes on the disk, megabytes
// or gigabytes long) are refused before they are read. The start runs in a child process
// of its own, so that its peak (VmHWM) is its own.
#include "store/RecordFile.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define QUENLARK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENLARK_ADDRESS_SANITIZER 1
#endif
#endif

using namespace quenlark;
using namespace quenlark::test;

namespace {

const char* const kChildFolder = "QUENLARK_START_MEMORY_FOLDER";

// A value of /proc/self/status in bytes (-1 where there is none).
qint64 statusBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// The child: one whole start of the real main window on the folder, then its figures.
int runChild(const QString& folder)
{
    MainWindowFixture f;
    f.writeLocation(folder);
    const qint64 before = statusBytes("VmRSS:");
    f.start();
    const qint64 peak = statusBytes("VmHWM:");
    std::printf("before=%lld peak=%lld rows=%d messages=%lld\n", static_cast<long long>(before),
                static_cast<long long>(peak), f.table.count(),
                static_cast<long long>(f.dialogs.log().size()));
    for (const QString& line : f.dialogs.log())
        std::printf("message=%s\n", line.toUtf8().constData());
    return 0;
}

} // namespace

class StartMemoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sparseFilesNeverFillTheMemory();
};

void StartMemoryTest::sparseFilesNeverFillTheMemory()
{
#if !defined(Q_OS_LINUX)
    QSKIP("the peak memory is read from /proc/self/status, which only Linux has");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + u'/';
    // Real records: 2000 of about 1.5 KB.
    qint64 recordBytes = 0;
    const QString body = QString(1500, u'x');
    for (int i = 0; i < 2000; ++i) {
        const QByteArray bytes = recordFileBytes(QStringLiteral("Record %1").arg(i), body);
        QFile file(folder + QStringLiteral("04%1.ACC").arg(i, 9, 10, QLatin1Char('0')));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        recordBytes += bytes.size();
    }
    // Sparse files under record names, holding nothing on the disk: 4000 of 1 MB (half
    // under the program's own names, half under names of another making, which are
    // taken with whatever fields they hold) and three of 1 GiB.
    auto sparse = [&](const QString& name, qint64 size) {
        QFile file(folder + name);
        return file.open(QIODevice::WriteOnly) && file.resize(size);
    };
    for (int i = 0; i < 2000; ++i) {
        QVERIFY(sparse(QStringLiteral("05%1.ACC").arg(i, 9, 10, QLatin1Char('0')), 1000 * 1000));
        QVERIFY(sparse(QStringLiteral("07%1.acme").arg(i, 9, 10, QLatin1Char('0')), 1000 * 1000));
    }
    for (int i = 0; i < 3; ++i)
        QVERIFY(sparse(QStringLiteral("06%1.ACP").arg(i, 9, 10, QLatin1Char('0')), qint64(1) << 30));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildFolder), folder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(600000));
    QCOMPARE(child.exitCode(), 0);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    qInfo().noquote() << out;
    const QStringList lines = out.split(u'\n');
    QVERIFY2(!lines.isEmpty() && lines.front().startsWith(QStringLiteral("before=")), qPrintable(out));
    qint64 before = -1, peak = -1;
    int rows = -1;
    for (const QString& part : lines.front().split(u' ')) {
        const QString key = part.section(u'=', 0, 0);
        const qint64 value = part.section(u'=', 1).toLongLong();
        if (key == u"before")
            before = value;
        else if (key == u"peak")
            peak = value;
        else if (key == u"rows")
            rows = int(value);
    }
    QVERIFY(before > 0 && peak >= before);
    // Every real record is listed; the sparse files are refused and reported once.
    QCOMPARE(rows, 2000);
    QVERIFY2(out.contains(QStringLiteral("nor were 4002 more such files; the other records were loaded")),
             qPrintable(out));
#ifdef QUENLARK_ADDRESS_SANITIZER
    QSKIP("under AddressSanitizer freed memory stays in quarantine and every byte has a shadow: the peak "
          "says nothing of the program's own (the rest was checked)");
#endif
    const qint64 bound = 2 * recordBytes + 40 * 1024 * 1024;
    QVERIFY2(peak - before <= bound,
             qPrintable(QStringLiteral("the start took %1 bytes at its peak, more than %2")
                            .arg(peak - before)
                            .arg(bound)));
#endif
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildFolder))
        return runChild(qEnvironmentVariable(kChildFolder));
    StartMemoryTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_startmemory.moc"
