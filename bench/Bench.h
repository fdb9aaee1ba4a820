#pragma once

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

struct Env
{
    int records = 32000;
    int runs = 5;
    QString corpus; // folder of the generated reference corpus (ending with '/')
    std::vector<Figure> figures;

    // Times 'body' 'runs' times (after one warm-up run) and records its median.
    // 'prepare' runs before each timed run, untimed.
    Figure& time(const QString& name, const std::function<void()>& body,
                 const std::function<void()>& prepare = {});
    // Records a figure measured elsewhere (e.g. the peak memory, in MB, as medianMs).
    Figure& add(Figure f);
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

// A fresh copy of the corpus in a scratch folder (for benchmarks that change it).
QString copyCorpus(const Env& env, const QString& scratch);

} // namespace quenlark::bench

#define QUENLARK_BENCH(id, title)                                                                            \
    static void id(quenlark::bench::Env&);                                                                   \
    static const quenlark::bench::Register id##_registered(title, &id);                                      \
    static void id(quenlark::bench::Env& env)
