#include "search/SearchRule.h"

#include "text/FoldedText.h"

#include "text/Text8Bit.h"

#include <QStringView>

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define QUENLARK_SSE2 1
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define QUENLARK_AVX2 1
#endif

namespace quenlark {

QString blankTermFiller()
{
    return QStringLiteral("~!@#$%^&*()_-0987654321`");
}

// ---- TermFinder ------------------------------------------------------------------

namespace {

// How often a byte turns up in folded text, in parts per ten thousand (English-like
// letter frequencies, blanks, line breaks; the bytes of other characters are rare).
constexpr std::array<quint16, 256> makeByteFrequencies()
{
    std::array<quint16, 256> f{};
    for (int b = 0; b < 256; ++b)
        f[b] = b < 0x20 ? 1 : b < 0x80 ? 10 : 30;
    const char letters[] = "ETAOINSHRDLCUMWFGYPBVKJXQZ";
    const quint16 perLetter[] = {1040, 750, 670, 615, 575, 550, 515, 500, 490, 350, 330, 230, 230,
                                 200,  200, 180, 165, 165, 155, 120, 80,  65,  12,  12,  8,   6};
    for (int i = 0; i < 26; ++i)
        f[quint8(letters[i])] = perLetter[i];
    f[' '] = 1800;
    f['\r'] = f['\n'] = 100;
    f['.'] = f[','] = 100;
    for (int d = '0'; d <= '9'; ++d)
        f[d] = 40;
    // The first bytes of the accented letters of European languages (U+0080..U+017F)
    // stand before every one of them.
    f[0xC2] = f[0xC3] = f[0xC4] = f[0xC5] = 400;
    return f;
}
constexpr std::array<quint16, 256> kByteFrequency = makeByteFrequencies();

} // namespace

quint16 foldedByteFrequency(char byte)
{
    return kByteFrequency[quint8(byte)];
}

namespace {

// Of the starts marked in 'marked' (bit i for p + i), the first where the whole term
// stands; null when it stands at none of them.
[[maybe_unused]] const char* wholeTermAmong(const char* p, unsigned marked, const char* needle,
                                            qsizetype length)
{
    for (; marked; marked &= marked - 1) {
        const char* start = p + std::countr_zero(marked);
        if (std::memcmp(start, needle, size_t(length)) == 0)
            return start;
    }
    return nullptr;
}

// The first start from 'p' on, in whole blocks of starts, where the bytes at 'rare' and
// 'rare2' are those of the term and so is the whole term; 'p' is left at the first start
// no block looked at.
#ifdef QUENLARK_SSE2
const char* pairBlocksSse2(const char*& p, const char* lastStart, const char* needle, qsizetype length,
                           qsizetype rare, qsizetype rare2)
{
    const __m128i first = _mm_set1_epi8(needle[rare]);
    const __m128i second = _mm_set1_epi8(needle[rare2]);
    for (; lastStart - p >= 15; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + rare));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + rare2));
        const auto both =
            unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
        if (const char* hit = wholeTermAmong(p, both, needle, length))
            return hit;
    }
    return nullptr;
}
#endif

#ifdef QUENLARK_AVX2
// The same, thirty-two starts at once, on a processor that has AVX2.
__attribute__((target("avx2"))) const char* pairBlocksAvx2(const char*& p, const char* lastStart,
                                                           const char* needle, qsizetype length,
                                                           qsizetype rare, qsizetype rare2)
{
    const __m256i first = _mm256_set1_epi8(needle[rare]);
    const __m256i second = _mm256_set1_epi8(needle[rare2]);
    for (; lastStart - p >= 31; p += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + rare));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + rare2));
        const auto both = unsigned(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, second))));
        if (const char* hit = wholeTermAmong(p, both, needle, length))
            return hit;
    }
    return nullptr;
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

TermFinder::TermFinder(const QString& term) : m_findable(!term.isEmpty() && !term.contains(u'~'))
{
    if (!m_findable)
        return;
    appendFolded(m_needle, term);
    auto frequency = [&](qsizetype i) { return kByteFrequency[quint8(m_needle[i])]; };
    for (qsizetype i = 1; i < m_needle.size(); ++i) {
        if (frequency(i) < frequency(m_rare))
            m_rare = i;
    }
    // The second place: a different byte where the term has one, rare and far from the
    // first (in another word, mostly), so that both stand together far more seldom than
    // either alone: bytes close together in a common word come together with it.
    m_rare2 = m_rare;
    auto score = [&](qsizetype i) { return double(frequency(i)) / double(1 + std::abs(i - m_rare)); };
    auto better = [&](qsizetype i) {
        if (m_rare2 == m_rare)
            return true;
        const bool differs = m_needle[i] != m_needle[m_rare];
        const bool chosenDiffers = m_needle[m_rare2] != m_needle[m_rare];
        if (differs != chosenDiffers)
            return differs;
        return score(i) < score(m_rare2);
    };
    for (qsizetype i = 0; i < m_needle.size(); ++i) {
        if (i != m_rare && better(i))
            m_rare2 = i;
    }
}

const char* TermFinder::find(const char* begin, const char* end) const
{
    const qsizetype length = m_needle.size();
    if (!m_findable || end - begin < length)
        return nullptr;
    const char* needle = m_needle.constData();
    if (length == 1)
        return static_cast<const char*>(std::memchr(begin, needle[0], size_t(end - begin)));
    const char rare = needle[m_rare];
    const char rare2 = needle[m_rare2];
    const char* lastStart = end - length;
    const char* p = begin;
    // Where the processor compares many bytes at once, blocks of starts are tried where
    // both chosen bytes stand: quicker than the C library's memchr for the rarest byte
    // alone, which stops at every common word holding it (and the byte frequencies are
    // only a guess for the text at hand).
#ifdef QUENLARK_AVX2
    if (hasAvx2()) {
        if (const char* found = pairBlocksAvx2(p, lastStart, needle, length, m_rare, m_rare2))
            return found;
    }
#endif
#ifdef QUENLARK_SSE2
    if (const char* found = pairBlocksSse2(p, lastStart, needle, length, m_rare, m_rare2))
        return found;
#endif
    // Elsewhere, and for the last starts: the rarest byte by the C library's memchr,
    // then the second one, then the whole term.
    while (p <= lastStart) {
        const auto* hit = static_cast<const char*>(std::memchr(p + m_rare, rare, size_t(lastStart - p + 1)));
        if (!hit)
            return nullptr;
        const char* start = hit - m_rare;
        if (start[m_rare2] == rare2 && std::memcmp(start, needle, size_t(length)) == 0)
            return start;
        p = start + 1;
    }
    return nullptr;
}

// ---- SearchRule ------------------------------------------------------------------

static QString realTerm(const QString& term)
{
    return term.isEmpty() ? blankTermFiller() : term;
}

SearchRule::SearchRule(const QString& first, const QString& second, bool andChosen)
    : m_first(realTerm(first)), m_second(realTerm(second)), m_firstInFiles(realTerm(first)),
      m_secondInFiles(realTerm(second)),
      m_and(andChosen && realTerm(first) != blankTermFiller() && realTerm(second) != blankTermFiller())
{
}

bool SearchRule::listedIn(const QByteArray& searchable) const
{
    const char* begin = searchable.constData();
    const char* end = begin + searchable.size();
    const bool firstHit = m_first.find(begin, end) != nullptr;
    if (firstHit && !m_and)
        return true;
    return listed(firstHit, m_second.find(begin, end) != nullptr);
}

bool SearchRule::matches(const QString& storedSubject, const QString& storedBody, QByteArray& scratch) const
{
    scratch.resize(0); // keeps the capacity for the next record
    appendSearchable(scratch, storedSubject, storedBody);
    return listedIn(scratch);
}

namespace {

// Where the two fields of a record file of the plain shape the program writes end:
// "subject" CR LF "body" (anything after the body's closing quote is never read).
// Read by the field reader, such a text gives exactly the fields [1, q1) and
// [q1 + 4, q2). No answer for any other shape.
template <typename View> std::optional<std::pair<qsizetype, qsizetype>> plainFieldEnds(View text)
{
    using Unit = std::remove_cvref_t<decltype(text[0])>; // a byte or a UTF-16 unit
    const Unit quote(u'"');
    if (text.size() < 5 || text[0] != quote)
        return std::nullopt;
    const qsizetype q1 = text.indexOf(quote, 1);
    if (q1 < 0 || q1 + 4 > text.size() || text[q1 + 1] != Unit(u'\r') || text[q1 + 2] != Unit(u'\n') ||
        text[q1 + 3] != quote)
        return std::nullopt;
    const qsizetype q2 = text.indexOf(quote, q1 + 4);
    if (q2 < 0)
        return std::nullopt;
    return std::make_pair(q1, q2);
}

} // namespace

std::optional<bool> SearchRule::matchesPlainFile(const QByteArray& bytes, QString& storedSubject,
                                                 QByteArray& scratch) const
{
    // After a byte-order mark the rest is UTF-8 (a second mark is a character of the text).
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView fields = QByteArrayView(bytes).sliced(marked ? 3 : 0);
    const auto ends = plainFieldEnds(fields);
    if (!ends)
        return std::nullopt;
    // Broken UTF-8 after a mark reads with replacement characters: the general way.
    if (marked && !isValidUtf8(fields.data(), fields.size()))
        return std::nullopt;
    const auto [q1, q2] = *ends;
    const FileBytes file(fields.data(), fields.size(), marked);
    const char* subject = fields.data() + 1;
    const char* subjectEnd = fields.data() + q1;
    const char* body = fields.data() + q1 + 4;
    const char* bodyEnd = fields.data() + q2;
    auto hit = [&](const FileTerm& term) -> std::optional<bool> {
        const FileTerm::Found inSubject = term.findIn(file, subject, subjectEnd);
        if (inSubject == FileTerm::Found::Yes)
            return true;
        const FileTerm::Found inBody = term.findIn(file, body, bodyEnd);
        if (inBody == FileTerm::Found::Yes)
            return true;
        if (inSubject == FileTerm::Found::Unsure || inBody == FileTerm::Found::Unsure)
            return std::nullopt;
        return false;
    };
    std::optional<bool> isListed;
    if (const std::optional<bool> firstHit = hit(m_firstInFiles)) {
        if (*firstHit != m_and) { // the first term alone decides
            isListed = *firstHit;
        } else if (const std::optional<bool> secondHit = hit(m_secondInFiles)) {
            isListed = listed(*firstHit, *secondHit);
        }
    }
    // Where the bytes alone cannot tell, the fields are folded whole and searched.
    if (!isListed)
        isListed = listedByFolding(bytes, fields, *ends, marked, scratch);
    if (isListed && *isListed)
        storedSubject = file.decode(subject, subjectEnd);
    return isListed;
}

std::optional<bool> SearchRule::listedByFolding(const QByteArray& bytes, QByteArrayView fields,
                                                std::pair<qsizetype, qsizetype> ends, bool marked,
                                                QByteArray& scratch) const
{
    const auto [q1, q2] = ends;
    const char* subject = fields.data() + 1;
    const qsizetype subjectLength = q1 - 1;
    const char* body = fields.data() + q1 + 4;
    const qsizetype bodyLength = q2 - q1 - 4;
    auto foldFields = [&](FieldBytes kind) {
        scratch.resize(0);
        const bool folded = appendFoldedField(scratch, subject, subjectLength, kind);
        scratch.append('~');
        return folded && appendFoldedField(scratch, body, bodyLength, kind) && (scratch.append('~'), true);
    };
    // ASCII fields read as themselves whatever the rest of the file holds; a file that
    // is not UTF-8 reads as Windows-1252. Either way the bytes are folded as they stand.
    if (foldFields(FieldBytes::Ascii))
        return listedIn(scratch);
    if (!marked && !isValidUtf8(bytes.constData(), bytes.size())) {
        foldFields(FieldBytes::Windows1252);
        return listedIn(scratch);
    }
    // UTF-8: decoded as the reader decodes it, the fields taken in place.
    const QString text = decode8Bit(bytes);
    const auto textEnds = plainFieldEnds(QStringView(text));
    if (!textEnds)
        return std::nullopt;
    const auto [t1, t2] = *textEnds;
    scratch.resize(0);
    appendFolded(scratch, QStringView(text).mid(1, t1 - 1));
    scratch.append('~');
    appendFolded(scratch, QStringView(text).mid(t1 + 4, t2 - t1 - 4));
    scratch.append('~');
    return listedIn(scratch);
}

} // namespace quenlark
