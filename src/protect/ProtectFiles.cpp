#include "protect/ProtectFiles.h"
#include "protect/ProtectFilesNative.h"

#include "base/FileAccess.h"
#include "base/KeepAlive.h"
#include "base/Workers.h"
#include "base/RunError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

// The file operations of encrypting and restoring that are the same on every system; the
// system's own half is in ProtectFilesPosix.cpp or ProtectFilesFallback.cpp.

namespace quenlark {

namespace protectfiles {

RunError failure(const QString& path, int number, const QString& reason)
{
    return RunError::fromErrno(number, path, RunError::Left::Unsaid, reason);
}

} // namespace protectfiles

using protectfiles::failure;

namespace {

// Reads as readOwnFile does: the whole file, or with 'headBytes' of 0 or more only that many
// of its first bytes.
FileRead readOwn(const QString& path, qint64 maxBytes, bool oneNameOnly, qint64 headBytes)
{
    // Restoring thousands of records keeps the splash and the main window painted.
    keepAlive();
    FileRead result;
    FileVersion version;
    std::optional<RunError> failure;
    const qsizetype nameAt = path.lastIndexOf(u'/') + 1;
    switch (readSmallFile(-1, path.left(nameAt), path.mid(nameAt), {maxBytes, headBytes, oneNameOnly},
                          result.bytes, &version, &failure)) {
    case SmallFileFound::Read:
        result.kind = FileKind::Own;
        result.identity = version.identity();
        break;
    case SmallFileFound::Missing:
        result.kind = FileKind::Missing;
        break;
    case SmallFileFound::Foreign:
        result.kind = FileKind::Foreign;
        break;
    case SmallFileFound::TooLarge:
        result.kind = FileKind::TooLarge;
        break;
    case SmallFileFound::Failed:
        throw *failure;
    }
    return result;
}

} // namespace

FileRead readOwnFile(const QString& path, qint64 maxBytes, bool oneNameOnly)
{
    return readOwn(path, maxBytes, oneNameOnly, -1);
}

FileRead readOwnFileHead(const QString& path, qint64 maxBytes, bool oneNameOnly, qint64 headBytes)
{
    return readOwn(path, maxBytes, oneNameOnly, qMax<qint64>(headBytes, 0));
}

void renameEntry(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(protectfiles::fsPath(from), protectfiles::fsPath(to), ec);
    if (ec)
        throw failure(from, ec.value(), QString::fromLocal8Bit(ec.message().c_str()));
}

bool renameEntryUnlessTaken(const QString& from, const QString& to)
{
    if (const std::optional<bool> renamed = protectfiles::renameAtOnceUnlessTaken(from, to))
        return *renamed;
    if (entryExists(to))
        return false;
    renameEntry(from, to);
    return true;
}

void removeEntry(const QString& path)
{
    std::error_code ec;
    std::filesystem::remove(protectfiles::fsPath(path), ec);
    if (ec)
        throw failure(path, ec.value(), QString::fromLocal8Bit(ec.message().c_str()));
}

void removeEntries(const QStringList& paths)
{
    // The removals mostly wait for the device rather than use a core, so more of them
    // are under way than there are cores; a short list is not worth the threads.
    constexpr qsizetype kAtOnce = 16;
    constexpr qsizetype kWorthThreads = 64;
    keepAlive();
    // The window stays painted until the last removal has ended.
    parallelFor(
        paths.size(), paths.size() >= kWorthThreads ? int(kAtOnce) : 1, 1,
        [&](qsizetype i, qsizetype, bool paint) {
            removeEntry(paths[i]);
            if (paint)
                keepAlive();
        },
        [] { keepAlive(); });
}

bool entryExists(const QString& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(protectfiles::fsPath(path), ec));
}

void syncFolder(const QString& folder, const QStringList& written)
{
    // A sync can take a second or more on a busy disk: it runs on a helper thread while
    // this one keeps the window painted.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::optional<RunError> failed;
    std::jthread helper;
    try {
        helper = std::jthread([&] {
            std::optional<RunError> caught;
            try {
                protectfiles::syncNow(folder, written);
            } catch (const RunError& error) {
                caught = error;
            }
            const std::lock_guard<std::mutex> lock(mutex);
            failed = std::move(caught);
            done = true;
            ended.notify_one();
        });
    } catch (const std::system_error&) {
        protectfiles::syncNow(folder, written); // no thread to be had: the window waits
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!done) {
            lock.unlock();
            keepAlive();
            lock.lock();
            ended.wait_for(lock, std::chrono::milliseconds(20));
        }
    }
    helper.join();
    if (failed)
        throw *failed;
}

Renamed renameWritten(const QString& from, const QString& to, const WrittenStamp& written)
{
    if (!renameEntryUnlessTaken(from, to))
        return Renamed::Taken;
    const std::optional<WrittenStamp> now = stampOf(to);
    if (now && *now == written)
        return Renamed::Done;
    // Should a third file have taken the old name meanwhile, the renamed one stays where it
    // is; the caller reports the record.
    renameEntryUnlessTaken(to, from);
    return Renamed::NotOurs;
}

} // namespace quenlark
