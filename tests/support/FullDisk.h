#pragma once

// A small file system that really fills up, mounted for the test run by
// scripts/test-env/fullfs.sh (its path in QUENLARK_TEST_FULL_FS). A test takes a folder
// of its own there, fills the file system up to the few bytes it wants left free, and
// checks what the program left on disk. Tests that use it share one file system, so they
// run one at a time (the CTest resource lock "fullfs").

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#include <memory>

namespace quenlark::test {

class FullDisk
{
public:
    // Where the small file system is, or empty (see skipReason()).
    static QString root()
    {
#ifdef Q_OS_UNIX
        const QString path = qEnvironmentVariable("QUENLARK_TEST_FULL_FS");
        return QDir(path).exists() && !path.isEmpty() ? path : QString();
#else
        return QString();
#endif
    }
    static const char* skipReason()
    {
        return "no small file system to fill: run through scripts/test.sh as root on Linux "
               "(scripts/test-env/fullfs.sh mounts it)";
    }

    // A fresh folder of its own on the small file system.
    FullDisk() : m_dir(std::make_unique<QTemporaryDir>(root() + QStringLiteral("/test-XXXXXX"))) {}
    ~FullDisk()
    {
        release();
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool isValid() const
    {
        return m_dir->isValid();
    }
    // The folder, without a trailing separator.
    QString path() const
    {
        return m_dir->path();
    }

    // Bytes free on the small file system.
    static qint64 freeBytes()
    {
#ifdef Q_OS_UNIX
        struct statvfs st
        {
        };
        if (::statvfs(QFile::encodeName(root()).constData(), &st) != 0)
            return -1;
        return qint64(st.f_bavail) * qint64(st.f_frsize);
#else
        return -1;
#endif
    }

    // Fills the file system with a filler file of this folder until no more than
    // 'bytesLeft' bytes stay free. False when it could not.
    bool fill(qint64 bytesLeft)
    {
#ifdef Q_OS_UNIX
        const QByteArray filler =
            QFile::encodeName(path() + QStringLiteral("/.filler-") + QString::number(m_fillers++));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray chunk(64 * 1024, '\0');
        qint64 toWrite = freeBytes() - bytesLeft;
        while (toWrite > 0) {
            const ssize_t n = ::write(fd, chunk.constData(), size_t(qMin<qint64>(toWrite, chunk.size())));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // the file system is full
            toWrite -= n;
        }
        ::close(fd);
        return freeBytes() <= bytesLeft;
#else
        Q_UNUSED(bytesLeft);
        return false;
#endif
    }

    // Gives the space back.
    void release()
    {
        for (int i = 0; i < m_fillers; ++i)
            QFile::remove(path() + QStringLiteral("/.filler-") + QString::number(i));
        m_fillers = 0;
    }

    // The names in 'folder' (hidden ones too, fillers not), sorted.
    static QStringList namesIn(const QString& folder)
    {
        QStringList names = QDir(folder).entryList(
            QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        names.removeIf([](const QString& n) { return n.startsWith(QStringLiteral(".filler-")); });
        return names;
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_fillers = 0;
};

} // namespace quenlark::test

// Skips the test, with its reason, where there is no small file system to fill.
#define QUENLARK_REQUIRE_FULL_DISK()                                                                         \
    do {                                                                                                     \
        if (quenlark::test::FullDisk::root().isEmpty())                                                      \
            QSKIP(quenlark::test::FullDisk::skipReason());                                                   \
    } while (false)
