// The journal reader on any bytes, as a file in a folder of its own: it never crashes or
// throws, refuses what its seal does not prove, and what it accepts is well-formed: every
// entry names a file of its kind in the folder, no longer than a record, its text lies
// within the journal and reads back whole, matching its digest. Each input is read as it
// is and once more with the seal it would need, so that every check behind the seal is
// reached too.
#include "FuzzCheck.h"
#include "base/RunError.h"
#include "protect/ProtectJournal.h"
#include "store/RecordFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace {

void checkAccepted(const QString& path, const quenlark::JournalCheck& check, qint64 size)
{
    if (check.status != quenlark::JournalStatus::Finished)
        return;
    try {
        quenlark::JournalTexts texts(path);
        for (const quenlark::JournalEntry& entry : check.journal.entries) {
            QUENLARK_FUZZ_CHECK(!entry.name.isEmpty() && !entry.name.contains(u'/'));
            QUENLARK_FUZZ_CHECK(entry.offset > 0 && entry.size >= 0 && entry.offset + entry.size <= size);
            QUENLARK_FUZZ_CHECK(entry.plainSize >= 0 && entry.plainSize <= quenlark::kLargestRecordFile);
            QUENLARK_FUZZ_CHECK(entry.plainBlocks.size() == (entry.plainSize + 511) / 512 * 16);
            QUENLARK_FUZZ_CHECK(texts.text(entry).size() == entry.size);
        }
    } catch (const quenlark::RunError&) {
        QUENLARK_FUZZ_CHECK(false); // an accepted journal always reads back
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    // The seal of the checked-in seeds (fuzz/seeds/journal).
    static const quenlark::JournalSeal seal{QByteArray(32, 's'), QByteArrayLiteral("/fuzz/folder")};
    const QString path = folder.path() + QStringLiteral("/fuzz.qlkjournal");
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto write = [&] {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    if (!write())
        return 0;
    checkAccepted(path, quenlark::checkJournal(path, &seal), bytes.size());
    // Without a seal nothing is ever accepted.
    QUENLARK_FUZZ_CHECK(quenlark::checkJournal(path, nullptr).status != quenlark::JournalStatus::Finished);
    const QByteArray needed = quenlark::journalSealBytes(path, seal);
    if (needed.isEmpty() || bytes.size() < needed.size())
        return 0;
    bytes.replace(bytes.size() - needed.size(), needed.size(), needed);
    if (!write())
        return 0;
    checkAccepted(path, quenlark::checkJournal(path, &seal), bytes.size());
    return 0;
}
