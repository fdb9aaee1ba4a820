#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <vector>

namespace quenlark::bench {

// One figure of a benchmark run: the median of several runs, in milliseconds, and where
// it makes sense the baseline measured beside it in the same run.
struct Figure
{
    QString name; // stable name, used as the JSON key
    double medianMs = 0;
    double minMs = 0;
    double maxMs = 0;
    QString note; // e.g. "2 key derivations"
};

// A figure's ratio to its floor: the median of the ratios of paired rounds.
struct Ratio
{
    double value = 0;
    QString floor; // the name of the floor's figure
};

struct Env
{
    int records = 32000;
    int runs = 5;
    bool realText = false; // the corpus is natural-language-like text (see writeRealTextCorpus)
    QString corpus;        // folder of the generated corpus (ending with '/')
    std::vector<Figure> figures;
    QHash<QString, Ratio> ratios; // by figure name

    // Times 'body' 'runs' times (after one warm-up run) and records its median.
    // 'prepare' runs before each timed run, untimed.
    Figure& time(const QString& name, const std::function<void()>& body,
                 const std::function<void()>& prepare = {});
    // Records a figure measured elsewhere (e.g. the peak memory, in MB, as medianMs).
    Figure& add(Figure f);
    // Times 'body' and its floor 'floorBody' in paired rounds, one right after the other
    // (after one warm-up round each), so that both meet the same load of a shared
    // machine. Records the floor's figure and the body's, whose ratio is the median of
    // the rounds' ratios. 'prepare' runs untimed before each of the body's runs,
    // 'floorPrepare' before each of the floor's.
    Figure& pair(const QString& name, const std::function<void()>& body, const QString& floorName,
                 const std::function<void()>& floorBody, const std::function<void()>& prepare = {},
                 const std::function<void()>& floorPrepare = {});
};

struct Case
{
    const char* name;
    void (*run)(Env&);
};

std::vector<Case>& registry();

// A mode the benchmark runs in when it starts itself as a child process
// ("--child NAME ARG"), e.g. to measure the peak memory of one start-up alone.
struct ChildMode
{
    const char* name;
    int (*run)(const QString& arg);
};
std::vector<ChildMode>& childModes();
struct RegisterChild
{
    RegisterChild(const char* name, int (*run)(const QString&)) { childModes().push_back({name, run}); }
};
// The peak resident memory of this process, in kilobytes.
long peakResidentKb();
// Runs this benchmark program as a child in 'mode' and returns what it printed.
QByteArray runChild(const char* mode, const QString& arg);

struct Register
{
    Register(const char* name, void (*run)(Env&)) { registry().push_back({name, run}); }
};

// Writes the reference corpus: 'count' records, subjects of 5-50 characters, bodies of
// mean 1.5 KB with a long tail to 30000 characters, a few per cent non-ASCII;
// deterministic for a given count.
void writeCorpus(const QString& folder, int count);

// Writes 'count' records of natural-language-like text: sentences of words of several
// European languages with their accented letters, a third of the files in
// Windows-1252 and the rest in UTF-8, bodies of mean ~5 KB with a long tail;
// deterministic for a given count.
void writeRealTextCorpus(const QString& folder, int count);

// The search terms of a corpus: one that matches often, one that matches rarely, and one
// that never matches though its letters are common in the text.
struct Terms
{
    QString frequent;
    QString rare;
    QString never;
};
Terms searchTerms(const Env& env);

// A fresh copy of the corpus in a scratch folder (for benchmarks that change it).
QString copyCorpus(const Env& env, const QString& scratch);

// Files and bytes of the record files of a folder.
struct FolderSize
{
    int files = 0;
    qint64 bytes = 0;
};
FolderSize folderSize(const QString& folder);

// Runs a program to its end, its output thrown away; false when it did not run or failed.
bool runTool(const QString& program, const QStringList& args, QByteArray* output = nullptr);

} // namespace quenlark::bench

#define QUENLARK_BENCH(id, title)                                                                            \
    static void id(quenlark::bench::Env&);                                                                   \
    static const quenlark::bench::Register id##_registered(title, &id);                                      \
    static void id(quenlark::bench::Env& env)
