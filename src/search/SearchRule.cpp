#include "search/SearchRule.h"

#include <QStringView>

#include <array>
#include <cstring>
#include <functional>

namespace quenlark {

namespace {

// ASCII folded in one step: lower-case letters to upper case, and "~" to the double
// quote it stands for in a record (a term holding "~" is never searched for).
constexpr std::array<char, 128> makeAsciiFold()
{
    std::array<char, 128> t{};
    for (int c = 0; c < 128; ++c)
        t[c] = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    t['~'] = '"';
    return t;
}
constexpr std::array<char, 128> kAsciiFold = makeAsciiFold();

inline void putUnit(char*& p, char16_t u)
{
    if (u < 0x80) {
        *p++ = char(u);
    } else if (u < 0x800) {
        *p++ = char(0xC0 | (u >> 6));
        *p++ = char(0x80 | (u & 0x3F));
    } else {
        *p++ = char(0xE0 | (u >> 12));
        *p++ = char(0x80 | ((u >> 6) & 0x3F));
        *p++ = char(0x80 | (u & 0x3F));
    }
}

// Folds like foldCase() (simple upper case, one for one, surrogate pairs as one
// character) and writes every UTF-16 unit as its own byte sequence.
void appendFolded(QByteArray& out, QStringView text)
{
    const qsizetype old = out.size();
    const qsizetype worst = old + 3 * text.size();
    if (out.capacity() < worst)
        out.reserve(qMax(worst, 2 * out.capacity()));
    out.resize(worst);
    char* p = out.data() + old;
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            *p++ = kAsciiFold[c];
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, s[i + 1]));
            const bool keepsPair = QChar::requiresSurrogates(upper);
            putUnit(p, keepsPair ? QChar::highSurrogate(upper) : c);
            putUnit(p, keepsPair ? QChar::lowSurrogate(upper) : s[i + 1]);
            ++i;
            continue;
        }
        const char32_t upper = QChar::toUpper(char32_t(c));
        putUnit(p, QChar::requiresSurrogates(upper) ? c : char16_t(upper));
    }
    out.resize(p - out.data());
}

} // namespace

QString blankTermFiller()
{
    return QStringLiteral("~!@#$%^&*()_-0987654321`");
}

void appendSearchable(QByteArray& out, const QString& storedSubject, const QString& storedBody)
{
    appendFolded(out, storedSubject);
    out.append('~');
    appendFolded(out, storedBody);
    out.append('~');
}

// ---- TermFinder ------------------------------------------------------------------

struct TermFinder::Searcher
{
    explicit Searcher(const QByteArray& needle) : bmh(needle.cbegin(), needle.cend()) {}
    std::boyer_moore_horspool_searcher<const char*> bmh;
};

TermFinder::TermFinder(const QString& term) : m_findable(!term.isEmpty() && !term.contains(u'~'))
{
    if (!m_findable)
        return;
    appendFolded(m_needle, term);
    if (m_needle.size() > 1)
        m_searcher = std::make_unique<Searcher>(m_needle);
}

TermFinder::~TermFinder() = default;

const char* TermFinder::find(const char* begin, const char* end) const
{
    if (!m_findable || end - begin < m_needle.size())
        return nullptr;
    if (!m_searcher)
        return static_cast<const char*>(std::memchr(begin, m_needle[0], size_t(end - begin)));
    const auto [first, last] = m_searcher->bmh(begin, end);
    return first == end ? nullptr : first;
}

// ---- SearchRule ------------------------------------------------------------------

static QString realTerm(const QString& term)
{
    return term.isEmpty() ? blankTermFiller() : term;
}

SearchRule::SearchRule(const QString& first, const QString& second, bool andChosen)
    : m_first(realTerm(first)),
      m_second(realTerm(second)),
      m_and(andChosen && realTerm(first) != blankTermFiller() && realTerm(second) != blankTermFiller())
{
}

bool SearchRule::matches(const QString& storedSubject, const QString& storedBody, QByteArray& scratch) const
{
    scratch.resize(0); // keeps the capacity for the next record
    appendSearchable(scratch, storedSubject, storedBody);
    const char* begin = scratch.constData();
    const char* end = begin + scratch.size();
    const bool firstHit = m_first.find(begin, end) != nullptr;
    if (firstHit && !m_and)
        return true;
    return listed(firstHit, m_second.find(begin, end) != nullptr);
}

} // namespace quenlark
