#pragma once
// Whether the texts of a FoxPro or dBase table without a code page mark are UTF-8 or GBK. Both
// kinds of tables exist: a database tool's export keeps its texts' UTF-8 and writes no mark, and
// older Chinese writers leave GBK unmarked. A few GBK texts can happen to be valid UTF-8 ("谢梅"
// stored as GBK reads as UTF-8 "л÷", "女" as "Ů"), so UTF-8 is read only on evidence a GBK text
// hardly ever gives.
//
// The guess is plain C++ on bytes: it runs in the reading child process (Child.h).

#include <bitset>
#include <cstddef>
#include <vector>

namespace importsrc {

// The length of the bytes' longest prefix that is whole UTF-8, or -1 when they hold something
// other than UTF-8 (a byte no UTF-8 character starts with, a long form, a surrogate). With
// `cut`, a last character cut short ends the prefix instead: a writer may cut a text inside its
// last character, at its field's width or short of it.
int Utf8Length(const char* p, int n, bool cut);

// The guess over a table's texts (field names, character fields, memo texts, each without its
// padding). Every text must be UTF-8, its last character possibly cut short; and the texts must
// hold UTF-8's own signs:
// - a Chinese character (or a CJK punctuation or full-width form) in UTF-8 is three bytes, which
//   GBK text makes whole only by chance of two or three of its characters lining up; a run of
//   them counts where it ends the text or stands before a blank, a digit or a punctuation mark
//   (a GBK character's second byte is never one of those), not before a letter. At a text cut
//   short a GBK character's second byte may have looked like a cut character: a run there counts
//   only where the text fills its field (its writer cut it at the field's width, as a writer
//   that keeps a GBK-era width does with three-character names) and the run is of two
//   characters at least, of any use, which GBK text makes only with four characters lined up.
//   Of the Chinese characters, only those of common use (Simplified or Traditional) count where
//   the table of them is given: GBK text read as UTF-8 makes rare ones about twice as often as
//   common ones, Chinese text written in UTF-8 mostly common ones. Rare ones (rare given-name
//   characters such as 喆 or 堃) count too once the table holds kWholeEnough whole three-byte
//   characters, which a GBK table whose every text is UTF-8 does not: each of them needs three of
//   its bytes to line up, and every other text of the table to be UTF-8 as well. importbench
//   guess measures the line: GBK names of three characters lined up make two, never three;
// - or many characters of two bytes (Cyrillic, Greek, accented letters), where a GBK text makes
//   a few: each of its characters is one at most; and some of them distinct, where a GBK column
//   of one or two values repeats them ("女" alone reads as "Ů").
class Utf8Guess {
public:
    // `common`: CommonChineseCharacters(), or none (every Chinese character counts).
    explicit Utf8Guess(const std::vector<bool>* common = nullptr) : m_common(common) {}
    // A text; `filled`: it fills its field, no padding was taken off.
    void Add(const char* p, std::size_t n, bool filled = false);
    // A text is no UTF-8: the table is GBK whatever else it holds.
    bool Settled() const { return m_other; }
    bool Utf8() const {
        return !m_other && (m_wide > 0 || (m_anyWide > 0 && m_whole >= kWholeEnough) ||
                            (m_narrow >= kNarrowEnough && m_distinct >= kNarrowDistinct));
    }

    // The three-byte characters a table must hold before rare Chinese characters count, and
    // the run of Chinese characters before a cut that counts.
    static constexpr int kWholeEnough = 3;
    static constexpr int kRunBeforeCut = 2;

private:
    enum class Kind { None, Common, Rare };
    Kind KindOf(unsigned char c, unsigned char d, unsigned char e) const;
    // Notes the two-byte character of code point `code` (none if negative) among those seen.
    void Note(int code);

    static constexpr int kNarrowEnough = 8;
    static constexpr int kNarrowDistinct = 3;
    const std::vector<bool>* m_common;
    int m_wide = 0;            // runs of common three-byte characters counted
    int m_anyWide = 0;         // runs of Chinese characters of any use counted
    int m_whole = 0;           // whole three-byte characters
    int m_narrow = 0;          // two-byte characters counted
    int m_distinct = 0;        // distinct ones among them
    std::bitset<0x800> m_seen; // the two-byte characters counted, by code point
    bool m_other = false;
};

// The Chinese characters of common use (the 6763 of GB2312 and the 5401 frequently used ones of
// Big5, Traditional characters among them), by code point from U+4E00. Made on
// the first call, with the code page converter: call it before a child process is started, and
// hand the child the table.
const std::vector<bool>& CommonChineseCharacters();

} // namespace importsrc
