#include "platform/import/Utf8Guess.h"

#include "platform/text/Gbk.h"

#include <QString>
#include <QStringDecoder>

namespace importsrc {
namespace {

// The length of the UTF-8 character that starts with `c`, 0 for a byte that starts none.
int LengthOf(unsigned char c) {
    return c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
}

constexpr unsigned kFirstHan = 0x4E00;
constexpr unsigned kPastHan = 0xA000;

// The code point of the character of three bytes `c`, `d`, `e`.
unsigned CodeOf(unsigned char c, unsigned char d, unsigned char e) {
    return (c & 0x0Fu) << 12 | (d & 0x3Fu) << 6 | (e & 0x3Fu);
}

} // namespace

int Utf8Length(const char* p, int n, bool cut) {
    int i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const int length = LengthOf(c);
        if (length == 0)
            return -1;
        // The second byte's range is narrower after the lead bytes of long forms, surrogates and
        // characters beyond U+10FFFF.
        const unsigned char low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
        for (int k = 1; k < length; ++k) {
            if (i + k >= n)
                return cut ? i : -1;
            const auto b = static_cast<unsigned char>(p[i + k]);
            if (k == 1 ? b < low || b > high : b < 0x80 || b > 0xBF)
                return -1;
        }
        i += length;
    }
    return n;
}

// What the character of three bytes `c`, `d`, `e` is: a Chinese character (of the unified
// ideographs, not their rare extension A, which GBK text read as UTF-8 makes as often), of common
// use where the table of them is given or rare, a CJK punctuation mark, a full-width form or
// general punctuation (common: what Chinese text is written in), or none of these.
Utf8Guess::Kind Utf8Guess::KindOf(unsigned char c, unsigned char d, unsigned char e) const {
    const unsigned code = CodeOf(c, d, e);
    if (code >= kFirstHan && code < kPastHan)
        return !m_common || (*m_common)[code - kFirstHan] ? Kind::Common : Kind::Rare;
    return (code >= 0x3000 && code <= 0x303F) || (code >= 0xFF00 && code <= 0xFFEF) ||
                   (code >= 0x2000 && code <= 0x206F)
               ? Kind::Common
               : Kind::None;
}

void Utf8Guess::Add(const char* p, std::size_t n, bool filled) {
    if (m_other)
        return;
    const int size = n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
    const int valid = Utf8Length(p, size, true);
    if (valid < 0) {
        m_other = true;
        return;
    }
    const bool cut = valid < size;
    int wide = 0;     // runs of common characters counted in this text
    int anyWide = 0;  // runs of Chinese characters of any use counted in this text
    int run = 0;      // common characters since the last place a run may end
    int anyRun = 0;   // Chinese characters of any use since that place
    int narrow = 0;   // two-byte characters
    int pending = -1; // the last of them, noted once it is known not to be cut
    int whole = 0;    // three-byte characters
    int last = 0;     // the length of the last character
    for (int i = 0; i < valid;) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x80) {
            if (c < 0x40 || c == 0x7F) {
                wide += run;
                anyWide += anyRun;
            }
            run = anyRun = 0;
            last = 1;
            ++i;
            continue;
        }
        last = LengthOf(c);
        const Kind kind =
            last == 3 ? KindOf(c, static_cast<unsigned char>(p[i + 1]), static_cast<unsigned char>(p[i + 2]))
                      : Kind::None;
        run = kind == Kind::Common ? run + 1 : 0;
        anyRun = kind != Kind::None ? anyRun + 1 : 0;
        if (last == 2) {
            ++narrow;
            Note(pending);
            pending = (c & 0x1F) << 6 | (static_cast<unsigned char>(p[i + 1]) & 0x3F);
        }
        if (last == 3)
            ++whole;
        i += last;
    }
    if (!cut) {
        wide += run;
        anyWide += anyRun;
    } else if (filled && anyRun >= kRunBeforeCut) {
        // Cut at the field's width by its writer: a run of Chinese characters before the cut
        // counts, of any use, where it is long enough that a GBK text hardly makes it.
        wide += anyRun;
    }
    if (cut && last == 2)
        --narrow; // the character before a cut may be half of two GBK characters
    else
        Note(pending);
    m_wide += wide;
    m_anyWide += anyWide;
    m_whole += whole;
    m_narrow += narrow;
}

void Utf8Guess::Note(int code) {
    if (code >= 0 && !m_seen[static_cast<std::size_t>(code)]) {
        m_seen[static_cast<std::size_t>(code)] = true;
        ++m_distinct;
    }
}

const std::vector<bool>& CommonChineseCharacters() {
    static const std::vector<bool> common = [] {
        std::vector<bool> set(kPastHan - kFirstHan);
        // GB2312's Chinese characters: rows 0xB0 to 0xF7, cells 0xA1 to 0xFE.
        for (int lead = 0xB0; lead <= 0xF7; ++lead)
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const QString character = text::FromGbk(bytes, 2);
                if (character.size() == 1 && character[0].unicode() >= kFirstHan &&
                    character[0].unicode() < kPastHan)
                    set[character[0].unicode() - kFirstHan] = true;
            }
        // Big5's frequently used Traditional characters: rows 0xA4 to 0xC6 (its last row to 0x7E),
        // cells 0x40 to 0x7E and 0xA1 to 0xFE.
        QStringDecoder big5("Big5", QStringConverter::Flag::Stateless);
        if (big5.isValid())
            for (int lead = 0xA4; lead <= 0xC6; ++lead)
                for (int trail = 0x40; trail <= (lead == 0xC6 ? 0x7E : 0xFE); ++trail) {
                    if (trail > 0x7E && trail < 0xA1)
                        continue;
                    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                    const QString character = big5.decode(QByteArrayView(bytes, 2));
                    if (character.size() == 1 && character[0].unicode() >= kFirstHan &&
                        character[0].unicode() < kPastHan)
                        set[character[0].unicode() - kFirstHan] = true;
                }
        return set;
    }();
    return common;
}

} // namespace importsrc
