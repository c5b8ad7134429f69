#pragma once
// Whether the texts of a FoxPro or dBase table without a code page mark are UTF-8 or GBK. Both
// kinds of tables exist: a database tool's export keeps its texts' UTF-8 and writes no mark, and
// older Chinese writers leave GBK unmarked. A few GBK texts can happen to be valid UTF-8 ("谢梅"
// stored as GBK reads as UTF-8 "л÷", "女" as "Ů"), so UTF-8 is read only on evidence a GBK text
// hardly ever gives.
//
// The guess is plain C++ on bytes: it runs in the reading child process (Child.h).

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
//   (a GBK character's second byte is never one of those), not before a letter, nor at a text
//   cut short (where a GBK character's second byte may have looked like a cut character);
//   Of the Chinese characters, only those of common use count where the table of them is given:
//   GBK text read as UTF-8 makes rare ones about twice as often as common ones, Chinese text
//   written in UTF-8 mostly common ones;
// - or many characters of two bytes (Cyrillic, Greek, accented letters), where a GBK text makes
//   a few: each of its characters is one at most.
class Utf8Guess {
public:
    // `common`: CommonChineseCharacters(), or none (every Chinese character counts).
    explicit Utf8Guess(const std::vector<bool>* common = nullptr) : m_common(common) {}
    void Add(const char* p, std::size_t n);
    // A text is no UTF-8: the table is GBK whatever else it holds.
    bool Settled() const { return m_other; }
    bool Utf8() const { return !m_other && (m_wide > 0 || m_narrow >= kNarrowEnough); }

private:
    bool Counts(unsigned char c, unsigned char d, unsigned char e) const;

    static constexpr int kNarrowEnough = 8;
    const std::vector<bool>* m_common;
    int m_wide = 0;   // three-byte characters counted
    int m_narrow = 0; // two-byte characters counted
    bool m_other = false;
};

// The Chinese characters of common use (the 6763 of GB2312), by code point from U+4E00. Made on
// the first call, with the code page converter: call it before a child process is started, and
// hand the child the table.
const std::vector<bool>& CommonChineseCharacters();

} // namespace importsrc
