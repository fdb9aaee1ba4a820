#include "Bench.h"

#include "text/Text8Bit.h"
#include "store/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <cmath>

namespace quenlark::bench {

namespace {

const QStringList kWords = {
    QStringLiteral("note"),    QStringLiteral("garden"),   QStringLiteral("meeting"),
    QStringLiteral("recipe"),  QStringLiteral("car"),      QStringLiteral("invoice"),
    QStringLiteral("travel"),  QStringLiteral("book"),     QStringLiteral("letter"),
    QStringLiteral("doctor"),  QStringLiteral("birthday"), QStringLiteral("phone"),
    QStringLiteral("account"), QStringLiteral("project"),  QStringLiteral("idea"),
    QStringLiteral("weather"), QStringLiteral("the"),      QStringLiteral("and"),
    QStringLiteral("of"),      QStringLiteral("to"),       QStringLiteral("a"),
    QStringLiteral("in"),      QStringLiteral("is"),       QStringLiteral("for"),
    QStringLiteral("café"),    QStringLiteral("Müller"),   QStringLiteral("straße"),
    QStringLiteral("naïve"),
};

QString words(QRandomGenerator& rng, int length)
{
    QString out;
    while (out.size() < length) {
        const int pick = rng.bounded(100) < 3 ? 24 + rng.bounded(4) : rng.bounded(24);
        if (!out.isEmpty())
            out += rng.bounded(12) == 0 ? QStringLiteral("\r\n") : QStringLiteral(" ");
        out += kWords[pick];
    }
    out.truncate(length);
    if (out.endsWith(u'\r'))
        out.chop(1);
    return out;
}

int bodyLength(QRandomGenerator& rng)
{
    // Mostly around 1.2 KB, a long tail up to 30000 characters.
    const int r = rng.bounded(1000);
    if (r < 10)
        return 10000 + rng.bounded(20001);
    if (r < 60)
        return 3000 + rng.bounded(5000);
    return 200 + rng.bounded(1800);
}

} // namespace

void writeCorpus(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QRandomGenerator rng(20261212u + count);
    for (int i = 0; i < count; ++i) {
        // Distinct record numbers: walk the seconds of a year.
        const QDateTime t =
            QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 97 + rng.bounded(50));
        const QString name = recordNumberAt(t, rng.bounded(4) == 0 ? u'P' : u'C');
        const QString subject = words(rng, 5 + rng.bounded(46));
        const QString body = words(rng, bodyLength(rng));
        QFile f(folder + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(recordFileBytes(subject, body));
    }
}

namespace {

// Syllables of several European languages, with their accented letters. Words are made
// of them once, and a text draws its words by a Zipf-like law, as natural language does.
const QStringList kSyllables = {
    QStringLiteral("la"),   QStringLiteral("de"),   QStringLiteral("ré"),  QStringLiteral("mè"),
    QStringLiteral("ça"),   QStringLiteral("tion"), QStringLiteral("en"),  QStringLiteral("ver"),
    QStringLiteral("schö"), QStringLiteral("über"), QStringLiteral("ñor"), QStringLiteral("año"),
    QStringLiteral("con"),  QStringLiteral("est"),  QStringLiteral("ri"),  QStringLiteral("ma"),
    QStringLiteral("po"),   QStringLiteral("sé"),   QStringLiteral("lü"),  QStringLiteral("ter"),
    QStringLiteral("an"),   QStringLiteral("ge"),   QStringLiteral("bå"),  QStringLiteral("før"),
    QStringLiteral("ô"),    QStringLiteral("ci"),   QStringLiteral("ße"),  QStringLiteral("qui"),
    QStringLiteral("à"),    QStringLiteral("nte"),  QStringLiteral("vo"),  QStringLiteral("dä"),
    QStringLiteral("sto"),  QStringLiteral("ìa"),   QStringLiteral("gno"),
};

const QStringList& realVocabulary()
{
    static const QStringList words = [] {
        QRandomGenerator rng(1252u);
        QStringList out;
        QSet<QString> seen;
        while (out.size() < 6000) {
            QString w;
            const int parts = 1 + rng.bounded(out.size() < 50 ? 2 : 4);
            for (int i = 0; i < parts; ++i)
                w += kSyllables[rng.bounded(int(kSyllables.size()))];
            if (!seen.contains(w)) {
                seen.insert(w);
                out.append(w);
            }
        }
        return out;
    }();
    return words;
}

// A word of rank r drawn with probability about 1/(r+1) (Zipf).
const QString& zipfWord(QRandomGenerator& rng)
{
    const QStringList& words = realVocabulary();
    const double u = rng.generateDouble();
    const int rank = int(std::pow(double(words.size()) + 1.0, u)) - 1;
    return words[qBound(0, rank, int(words.size()) - 1)];
}

QString sentences(QRandomGenerator& rng, int length, bool windows1252Only)
{
    QString out;
    bool start = true;
    while (out.size() < length) {
        QString w = zipfWord(rng);
        if (start)
            w[0] = w[0].toUpper();
        out += w;
        start = false;
        const int r = rng.bounded(100);
        if (r < 7) {
            out += rng.bounded(3) == 0 ? QStringLiteral(".\r\n") : QStringLiteral(". ");
            start = true;
        } else if (r < 12) {
            out += QStringLiteral(", ");
        } else if (r < 13) {
            out += windows1252Only ? QStringLiteral(" \u201Cdit\u201D ") : QStringLiteral(" «dit» ");
        } else if (r < 14) {
            out += windows1252Only ? QStringLiteral(" 12 € ") : QStringLiteral(" Łódź ");
        } else {
            out += u' ';
        }
    }
    out.truncate(length);
    if (out.endsWith(u'\r'))
        out.chop(1);
    return out;
}

int realBodyLength(QRandomGenerator& rng)
{
    // Mostly a few kilobytes, a long tail up to 60000 characters.
    const int r = rng.bounded(1000);
    if (r < 10)
        return 20000 + rng.bounded(40001);
    if (r < 100)
        return 8000 + rng.bounded(12000);
    return 500 + rng.bounded(6000);
}

} // namespace

void writeRealTextCorpus(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QRandomGenerator rng(19520u + count);
    for (int i = 0; i < count; ++i) {
        const QDateTime t =
            QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 97 + rng.bounded(50));
        const QString name = recordNumberAt(t, rng.bounded(4) == 0 ? u'P' : u'C');
        // A third in Windows-1252, as older programs wrote them; the rest in UTF-8.
        const bool windows1252 = i % 3 == 0;
        const QString subject = sentences(rng, 8 + rng.bounded(50), windows1252);
        const QString body = sentences(rng, realBodyLength(rng), windows1252);
        QByteArray bytes;
        const QString text = u'"' + toStoredText(subject) + QStringLiteral("\"\r\n\"") + toStoredText(body) +
                             QStringLiteral("\"\r\n");
        if (!windows1252 || !encodeWindows1252(text, bytes))
            bytes = text.toUtf8();
        QFile f(folder + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
}

Terms searchTerms(const Env& env)
{
    if (!env.realText) {
        // "garden" is one of the corpus's common words; two rare words side by side
        // are rare; "gardener" never occurs (a word is followed by a blank or a line
        // break), though every one of its letters is common.
        return {QStringLiteral("garden"), QStringLiteral("müller naïve"), QStringLiteral("gardener")};
    }
    // A long word among the common ones, a long word among the rare ones, and two
    // common words with two blanks between them (the text never has two blanks in a
    // row).
    const QStringList& words = realVocabulary();
    auto longWordFrom = [&](int rank, int length) {
        while (rank + 1 < words.size() && words[rank].size() < length)
            ++rank;
        return words[rank];
    };
    return {longWordFrom(10, 6), longWordFrom(3000, 9), words[3] + QStringLiteral("  ") + words[5]};
}

QString copyCorpus(const Env& env, const QString& scratch)
{
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    const QDir from(env.corpus);
    for (const QString& name : from.entryList(QDir::Files))
        QFile::copy(env.corpus + name, scratch + u'/' + name);
    return QDir::cleanPath(scratch) + u'/';
}

} // namespace quenlark::bench
