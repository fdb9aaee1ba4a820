// The journal reader on any bytes, as a file in a folder of its own: it never crashes,
// and what it accepts is well-formed: every entry names a file in the folder, its text
// lies within the journal and reads back whole, matching its digest.
#include "FuzzCheck.h"
#include "platform/RunError.h"
#include "protect/ProtectJournal.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/fuzz.qlkjournal");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            return 0;
    }
    try {
        const std::optional<quenlark::Journal> journal = quenlark::readJournal(path);
        if (!journal)
            return 0;
        quenlark::JournalTexts texts(path);
        for (const quenlark::JournalEntry& entry : journal->entries) {
            QUENLARK_FUZZ_CHECK(!entry.name.isEmpty() && !entry.name.contains(u'/'));
            QUENLARK_FUZZ_CHECK(entry.offset > 0 && entry.size >= 0 &&
                                entry.offset + entry.size <= qint64(size));
            QUENLARK_FUZZ_CHECK(texts.text(entry).size() == entry.size);
        }
    } catch (const quenlark::RunError&) {
        QUENLARK_FUZZ_CHECK(false); // a journal that can be read is never a run-time error
    }
    return 0;
}
