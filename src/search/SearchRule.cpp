#include "search/SearchRule.h"

#include "platform/Text8Bit.h"

#include <QStringView>
#include <QSysInfo>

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

// One character (or surrogate pair) at s[i], folded and written; advances i.
inline void foldOne(const char16_t* s, qsizetype n, qsizetype& i, char*& p)
{
    const char16_t c = s[i++];
    if (c < 0x80) {
        *p++ = kAsciiFold[c];
        return;
    }
    if (QChar::isHighSurrogate(c) && i < n && QChar::isLowSurrogate(s[i])) {
        const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, s[i]));
        const bool keepsPair = QChar::requiresSurrogates(upper);
        putUnit(p, keepsPair ? QChar::highSurrogate(upper) : c);
        putUnit(p, keepsPair ? QChar::lowSurrogate(upper) : s[i]);
        ++i;
        return;
    }
    const char32_t upper = QChar::toUpper(char32_t(c));
    putUnit(p, QChar::requiresSurrogates(upper) ? c : char16_t(upper));
}

constexpr quint64 kOnes = 0x0101010101010101ull;
constexpr quint64 kHigh = 0x8080808080808080ull;

// Eight ASCII bytes in one 64-bit word: a-z to upper case. Every byte is below 0x80,
// so the sums carry into no neighbour.
inline quint64 upperWord(quint64 x)
{
    const quint64 atLeastA = x + kOnes * (0x80 - 'a');
    const quint64 pastZ = x + kOnes * (0x80 - 'z' - 1);
    return x ^ (((atLeastA & ~pastZ) & kHigh) >> 2); // a-z lose the 0x20 bit
}

// 0x01 in every byte of x that equals c, 0 elsewhere.
inline quint64 bytesEqual(quint64 x, char c)
{
    const quint64 t = x ^ (kOnes * quint8(c));
    return (~(((t & ~kHigh) + ~kHigh) | t | ~kHigh)) >> 7;
}

// Eight ASCII units at s folded into eight bytes at p, eight at a time in one 64-bit
// word: most text is ASCII, and this is where a search of the table spends its time.
// False, with nothing written, when one of them is not ASCII.
inline bool foldEightAscii(const char16_t* s, char* p)
{
    quint64 a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + 4, 8);
    if ((a | b) & 0xFF80FF80FF80FF80ull)
        return false;
    // Four 16-bit units to four bytes (little-endian order).
    auto pack = [](quint64 u) {
        u = (u | (u >> 8)) & 0x0000FFFF0000FFFFull;
        return quint32(u | (u >> 16));
    };
    quint64 x = upperWord(pack(a) | (quint64(pack(b)) << 32));
    x ^= bytesEqual(x, '~') * ('~' ^ '"');
    std::memcpy(p, &x, 8);
    return true;
}

// A field of a plain record file folded: "~" to the double quote it stands for (a field
// holds no double quote). ASCII bytes read as themselves in every encoding a record
// file may have; with 'highBytes' (folded bytes for 0x80..0xFF) the others are folded
// too, else the answer is false when one turns up.
bool foldPlainBytes(const char* s, qsizetype n, QByteArray& out, const std::array<QByteArray, 128>* highBytes)
{
    constexpr quint8 swap = '~' ^ '"';
    const qsizetype old = out.size();
    out.resize(old + (highBytes ? 3 * n : n));
    char* p = out.data() + old;
    qsizetype i = 0;
    while (i < n) {
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            quint64 x;
            if (i + 8 <= n && (std::memcpy(&x, s + i, 8), (x & kHigh) == 0)) {
                x = upperWord(x);
                x ^= bytesEqual(x, '~') * swap;
                std::memcpy(p, &x, 8);
                p += 8;
                i += 8;
                continue;
            }
        }
        const auto c = quint8(s[i++]);
        if (c < 0x80) {
            *p++ = kAsciiFold[c];
            continue;
        }
        if (!highBytes)
            return false;
        const QByteArray& folded = (*highBytes)[c - 0x80];
        std::memcpy(p, folded.constData(), size_t(folded.size()));
        p += folded.size();
    }
    out.resize(p - out.data());
    return true;
}

// Folds like foldCase() (simple upper case, one for one, surrogate pairs as one
// character) and writes every UTF-16 unit as its own byte sequence.
void appendFolded(QByteArray& out, QStringView text)
{
    const qsizetype old = out.size();
    const qsizetype worst = old + 3 * text.size();
    if (out.capacity() < worst)
        out.reserve(qMax(worst, out.capacity() + out.capacity() / 2));
    out.resize(worst);
    char* p = out.data() + old;
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            if (n - i >= 8 && foldEightAscii(s + i, p)) {
                i += 8;
                p += 8;
                continue;
            }
        }
        foldOne(s, n, i, p);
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
    return f;
}
constexpr std::array<quint16, 256> kByteFrequency = makeByteFrequencies();

// Below this frequency a byte is rare enough to look for it alone (the C library's
// memchr runs at memory speed) and compare the whole term only where it stands.
constexpr quint16 kRareEnough = 200;

} // namespace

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
    for (qsizetype i = 1; i < m_needle.size(); ++i) {
        if (kByteFrequency[quint8(m_needle[i])] < kByteFrequency[quint8(m_needle[m_rare])])
            m_rare = i;
    }
    if (kByteFrequency[quint8(m_needle[m_rare])] > kRareEnough && m_needle.size() > 1)
        m_searcher = std::make_unique<Searcher>(m_needle);
}

TermFinder::~TermFinder() = default;

const char* TermFinder::find(const char* begin, const char* end) const
{
    const qsizetype length = m_needle.size();
    if (!m_findable || end - begin < length)
        return nullptr;
    if (m_searcher) {
        const auto [first, last] = m_searcher->bmh(begin, end);
        return first == end ? nullptr : first;
    }
    // Look for the rarest byte of the term, then compare the whole term around it.
    const char rare = m_needle[m_rare];
    const char* needle = m_needle.constData();
    const char* lastStart = end - length;
    for (const char* p = begin + m_rare; p <= lastStart + m_rare;) {
        const char* hit = static_cast<const char*>(std::memchr(p, rare, size_t(lastStart + m_rare + 1 - p)));
        if (!hit)
            return nullptr;
        const char* start = hit - m_rare;
        if (std::memcmp(start, needle, size_t(length)) == 0)
            return start;
        p = hit + 1;
    }
    return nullptr;
}

// ---- SearchRule ------------------------------------------------------------------

static QString realTerm(const QString& term)
{
    return term.isEmpty() ? blankTermFiller() : term;
}

SearchRule::SearchRule(const QString& first, const QString& second, bool andChosen)
    : m_first(realTerm(first)), m_second(realTerm(second)),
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
    if (text.size() < 5 || text[0] != '"')
        return std::nullopt;
    const qsizetype q1 = text.indexOf('"', 1);
    if (q1 < 0 || q1 + 4 > text.size() || text[q1 + 1] != '\r' || text[q1 + 2] != '\n' || text[q1 + 3] != '"')
        return std::nullopt;
    const qsizetype q2 = text.indexOf('"', q1 + 4);
    if (q2 < 0)
        return std::nullopt;
    return std::make_pair(q1, q2);
}

} // namespace

// The folded bytes of every Windows-1252 character 0x80..0xFF, decoded by the reader's
// own decoder.
static const std::array<QByteArray, 128>& windows1252Folded()
{
    static const std::array<QByteArray, 128> table = [] {
        QByteArray high;
        for (int b = 0x80; b <= 0xFF; ++b)
            high.append(char(b));
        const QString text = decodeWindows1252(high);
        std::array<QByteArray, 128> folded;
        for (int i = 0; i < 128; ++i)
            appendFolded(folded[std::size_t(i)], QStringView(text).mid(i, 1));
        return folded;
    }();
    return table;
}

std::optional<bool> SearchRule::matchesPlainFile(const QByteArray& bytes, QString& storedSubject,
                                                 QByteArray& scratch) const
{
    const auto ends = plainFieldEnds(QByteArrayView(bytes));
    if (!ends)
        return std::nullopt;
    const auto [q1, q2] = *ends;
    const char* subject = bytes.constData() + 1;
    const qsizetype subjectLength = q1 - 1;
    const char* body = bytes.constData() + q1 + 4;
    const qsizetype bodyLength = q2 - q1 - 4;
    auto foldFields = [&](const std::array<QByteArray, 128>* highBytes) {
        scratch.resize(0);
        const bool folded = foldPlainBytes(subject, subjectLength, scratch, highBytes);
        scratch.append('~');
        return folded && foldPlainBytes(body, bodyLength, scratch, highBytes) && (scratch.append('~'), true);
    };
    // ASCII fields read as themselves whatever the rest of the file holds; a file that
    // is not UTF-8 reads as Windows-1252. Either way the bytes are folded as they stand.
    if (foldFields(nullptr)) {
        const bool isListed = listedIn(scratch);
        if (isListed)
            storedSubject = QString::fromLatin1(subject, subjectLength);
        return isListed;
    }
    if (!QByteArrayView(bytes).isValidUtf8()) {
        foldFields(&windows1252Folded());
        const bool isListed = listedIn(scratch);
        if (isListed)
            storedSubject = decodeWindows1252(QByteArray(subject, subjectLength));
        return isListed;
    }
    // UTF-8: decoded as the reader decodes it, the fields taken in place.
    const QString text = decode8Bit(bytes);
    const auto textEnds = plainFieldEnds(QStringView(text));
    if (!textEnds)
        return std::nullopt;
    const auto [t1, t2] = *textEnds;
    const QStringView textSubject = QStringView(text).mid(1, t1 - 1);
    scratch.resize(0);
    appendFolded(scratch, textSubject);
    scratch.append('~');
    appendFolded(scratch, QStringView(text).mid(t1 + 4, t2 - t1 - 4));
    scratch.append('~');
    const bool isListed = listedIn(scratch);
    if (isListed)
        storedSubject = textSubject.toString();
    return isListed;
}

} // namespace quenlark
