#pragma once

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace quenlark::test {

// While it lives, the program's per-user state folder (the journals of interrupted runs
// and the secret that proves them) is a temporary folder of its own, so that no test
// reads or writes the user's own, nor another test's. Processes started meanwhile inherit
// it.
class IsolatedStateFolder
{
public:
    IsolatedStateFolder()
        : m_had(qEnvironmentVariableIsSet("XDG_STATE_HOME")), m_old(qgetenv("XDG_STATE_HOME"))
    {
#ifndef Q_OS_LINUX
        QStandardPaths::setTestModeEnabled(true); // where the folder is not the XDG one
#endif
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir.path()));
    }
    ~IsolatedStateFolder()
    {
        // A newer one made before this one goes (a fixture replaced by the next) keeps its
        // own folder.
        if (qgetenv("XDG_STATE_HOME") != QFile::encodeName(m_dir.path()))
            return;
        if (m_had)
            qputenv("XDG_STATE_HOME", m_old);
        else
            qunsetenv("XDG_STATE_HOME");
    }
    IsolatedStateFolder(const IsolatedStateFolder&) = delete;
    IsolatedStateFolder& operator=(const IsolatedStateFolder&) = delete;

    QString path() const
    {
        return m_dir.path();
    }

private:
    QTemporaryDir m_dir;
    bool m_had;
    QByteArray m_old;
};

} // namespace quenlark::test
