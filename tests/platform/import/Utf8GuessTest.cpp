// The guess at the texts of a FoxPro or dBase table without a code page mark: UTF-8 only on
// evidence that GBK texts do not give, measured on generated GBK tables of Chinese names.

#include "platform/import/Utf8Guess.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <random>
#include <string>
#include <vector>

namespace {

using importsrc::Utf8Guess;

// The texts of a table, those of `width` bytes filling their field.
bool GuessOf(const std::vector<std::string>& texts, std::size_t width = 0) {
    Utf8Guess guess(&importsrc::CommonChineseCharacters());
    for (const std::string& text : texts)
        guess.Add(text.data(), text.size(), text.size() == width);
    return guess.Utf8();
}

std::string Utf8(const char16_t* text) {
    return QString::fromUtf16(text).toStdString();
}

std::string Gbk(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A Chinese character in GBK as names hold them: mostly of the common level of GB2312, some of
// its second level, a few of GBK's additions (whose second byte may be an ASCII letter).
std::string GbkCharacter(std::mt19937& random) {
    const auto in = [&random](int low, int high) {
        return static_cast<char>(std::uniform_int_distribution<int>(low, high)(random));
    };
    const int kind = std::uniform_int_distribution<int>(0, 99)(random);
    if (kind < 85) {
        const char lead = in(0xB0, 0xD7);
        return {lead, in(0xA1, static_cast<unsigned char>(lead) == 0xD7 ? 0xF9 : 0xFE)};
    }
    if (kind < 95)
        return {in(0xD8, 0xF7), in(0xA1, 0xFE)};
    char trail = 0x7F;
    while (trail == 0x7F)
        trail = in(0x40, kind < 98 ? 0xFE : 0xA0);
    return {kind < 98 ? in(0x81, 0xA0) : in(0xAA, 0xFE), trail};
}

TEST(Utf8Guess, TablesOfUtf8TextsReadAsUtf8) {
    EXPECT_TRUE(GuessOf({"XH", "XM", "1", Utf8(u"王顺")}));
    EXPECT_TRUE(GuessOf({Utf8(u"张三"), "abc"}));
    EXPECT_TRUE(GuessOf({Utf8(u"初一（3）班")}));
    // A text cut short inside its last character by its writer, short of its field's width or
    // at it, beside others.
    const std::string cut = Utf8(u"计算机").substr(0, 8);
    EXPECT_TRUE(GuessOf({Utf8(u"王顺"), cut}));
    EXPECT_TRUE(GuessOf({cut, Utf8(u"李明 1班")}));
    // Cyrillic letters: two bytes each, many of them.
    EXPECT_TRUE(GuessOf({Utf8(u"ШАР"), Utf8(u"ПЛОЩА"), Utf8(u"Номер"), Utf8(u"Культ")}));
    // A name cut inside its third character at its field's width: what is left before the cut
    // counts where the text fills the field, of characters of any use.
    EXPECT_TRUE(GuessOf({"XM", Utf8(u"张晓明").substr(0, 8)}, 8));
    EXPECT_TRUE(GuessOf({"XM", Utf8(u"陳鐵明").substr(0, 8)}, 8));
    EXPECT_FALSE(GuessOf({"XM", Utf8(u"张晓明").substr(0, 8)}, 10));
    // Traditional characters of common use count as Simplified ones do; rare given-name
    // characters once the table holds three whole three-byte characters, which no GBK table that
    // is UTF-8 has been seen to: 涓板啊 in GBK is UTF-8's 丰尡.
    EXPECT_TRUE(GuessOf({"XM", Utf8(u"陳華")}));
    EXPECT_TRUE(GuessOf({"XM", Utf8(u"臺鐵宜蘭線")}));
    EXPECT_TRUE(GuessOf({"XM", Utf8(u"王喆"), Utf8(u"李堃")}));
    EXPECT_TRUE(GuessOf({"XM", Utf8(u"张玥"), Utf8(u"赟")}));
    EXPECT_FALSE(GuessOf({"XM", Utf8(u"喆"), Utf8(u"堃")}));
    EXPECT_FALSE(GuessOf({"XM", Gbk({0xE4, 0xB8, 0xB0, 0xE5, 0xB0, 0xA1})}, 6));
}

TEST(Utf8Guess, GbkTextsThatHappenToBeUtf8ReadAsGbk) {
    // 谢梅 ("л÷" in UTF-8), 肖平 ("Фƽ"), 女 alone ("Ů").
    EXPECT_FALSE(GuessOf({Gbk({0xD0, 0xBB, 0xC3, 0xB7})}));
    EXPECT_FALSE(GuessOf({Gbk({0xD0, 0xA4, 0xC6, 0xBD})}));
    EXPECT_FALSE(GuessOf({"XB", Gbk({0xC5, 0xAE}), Gbk({0xC5, 0xAE})}));
    // Two characters whose first three bytes are one in UTF-8, the last cut short (E5 A8 B5
    // C3), or followed by a GBK character's second byte that is a letter (璐玥: E8 B4 AB 68).
    EXPECT_FALSE(GuessOf({Gbk({0xE5, 0xA8, 0xB5, 0xC3})}));
    EXPECT_FALSE(GuessOf({Gbk({0xE8, 0xB4, 0xAB, 0x68})}));
    // One text that is no UTF-8 settles it.
    EXPECT_FALSE(GuessOf({Utf8(u"王顺"), Gbk({0xC0, 0xEE, 0xC3, 0xF7})}));
    EXPECT_FALSE(GuessOf({"abc", "123"})); // nothing to tell: GBK, which reads ASCII alike
    // A column of 女 alone, however long.
    EXPECT_FALSE(GuessOf(std::vector<std::string>(40, Gbk({0xC5, 0xAE}))));
}

// 200,000 tables of one or two names of one to three characters in GBK in a field of 6 bytes
// (a name of three fills it), half of them with a sex column (男 or 女): none is taken for UTF-8.
TEST(Utf8Guess, NoGeneratedGbkTableOfNamesIsTakenForUtf8) {
    std::mt19937 random(20261213);
    int utf8 = 0, validUtf8 = 0;
    for (int table = 0; table < 200000; ++table) {
        std::vector<std::string> texts{"XH", "XM", "XB"};
        const int records = std::uniform_int_distribution<int>(1, 2)(random);
        const bool sex = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        for (int r = 0; r < records; ++r) {
            texts.push_back(std::to_string(20070145 + r));
            std::string name;
            const int characters = std::uniform_int_distribution<int>(1, 3)(random);
            for (int c = 0; c < characters; ++c)
                name += GbkCharacter(random);
            texts.push_back(name);
            if (sex)
                texts.push_back(std::uniform_int_distribution<int>(0, 1)(random) ? Gbk({0xC4, 0xD0})
                                                                                 : Gbk({0xC5, 0xAE}));
        }
        bool valid = true;
        for (const std::string& text : texts)
            valid = valid && importsrc::Utf8Length(text.data(), static_cast<int>(text.size()), true) >= 0;
        validUtf8 += valid ? 1 : 0;
        utf8 += GuessOf(texts, 6) ? 1 : 0;
    }
    EXPECT_EQ(utf8, 0);
    // Many of them are valid UTF-8 all the same: the guess does not rest on that alone.
    EXPECT_GT(validUtf8, 1000);
}

} // namespace
