#include "Bench.h"

#include "store/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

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
