// importbench guess [TABLES]: how often the import reads an unmarked dBASE table of Chinese names
// in the code page it was written in. TABLES tables (1,000 unless given) of each kind are
// written byte by byte as a dBASE III table without a code page mark (a student number C(9),
// names, a sex column) and read as the import reads them; a table counts as read as UTF-8 where
// its first name reads as its UTF-8 bytes say (a character cut at the field's width left out)
// and not as its GBK bytes say.
//
// Then the line for rare Chinese characters: over many more GBK tables of one to five names
// (C(6), C(8), C(10)) of names' characters or of GBK characters at random, those whose every
// text is UTF-8 and whose texts would count as UTF-8 if
// every Chinese character counted, by the whole three-byte characters they hold; beside them
// the share of UTF-8 tables of one Traditional name or of names ending outside GB2312 that hold
// at least so many. The guess lets rare characters count from Utf8Guess::kWholeEnough on.
#include "platform/import/Source.h"
#include "platform/import/Utf8Guess.h"
#include "platform/text/Gbk.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <vector>

namespace {

// Characters of names: surnames and given-name characters of common use, rare given-name
// characters outside GB2312 (all in GBK), and Traditional ones.
const QString kSurnames = QStringLiteral(
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕"
    "丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃"
    "武戴莫孔向汤");
const QString kGiven = QStringLiteral(
    "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超霞平刚桂华玉兰萍红鹏辉建国志文博宇浩然子轩欣怡梓涵雨佳俊"
    "晨思琪嘉睿泽天一诗雪婷颖慧倩璐瑾昊旻炜琳瑶鑫淼晗钰");
const QString kRare = QStringLiteral("喆堃玥赟昇珺翀琍婳镕祎垚燚彧玙瑄璟玏旸曌堉");
const QString kTraditionalSurnames = QStringLiteral(
    "陳張劉黃楊趙吳周徐孫馬朱胡郭何高林羅鄭梁謝宋唐許韓馮鄧曹彭曾蕭田董袁潘蔣蔡葉蘇魏呂丁沈姚盧鍾譚"
    "陸汪范金石廖賈");
const QString kTraditionalGiven = QStringLiteral(
    "偉華麗國傑婷怡君志明雅慧美玲淑芬文宏俊豪家穎佳瑋嘉庭翔宇維聖凱銘鴻龍鳳儀靜藝瑩潔蓮綺寶萬勝雲雙"
    "輝義德賢");

enum class Names {
    Simplified,  // two or three characters, a few of them rare
    ThreeOfThem, // three characters, a few of them rare
    Traditional, // two or three Traditional characters
    EndingRare,  // two or three characters, the last one rare
    FourOfThem,  // four characters, a few of them rare
    RandomThree, // three characters of GBK at random, as Random
    Random,      // one to three characters of GBK at random: mostly of GB2312's first level, some of
                 // its second, a few of GBK's additions
    None,        // no name column
};

struct Kind {
    const char* what;
    bool utf8; // written in UTF-8, or in GBK
    int rows;
    Names names;
    int width;   // of the name field
    bool sex;    // a sex column (男 or 女)
    bool girls;  // every row 女
    double goal; // the share read as UTF-8 wanted at least (UTF-8) or at most (GBK), in %
};

class Tables {
public:
    explicit Tables(unsigned seed) : m_random(seed) {}

    QString Name(Names names) {
        switch (names) {
        case Names::Simplified:
        case Names::ThreeOfThem: {
            const int given = names == Names::ThreeOfThem || Chance(70) ? 2 : 1;
            QString name = Pick(kSurnames);
            for (int i = 0; i < given; ++i)
                name += Chance(4) ? Pick(kRare) : Pick(kGiven);
            return name;
        }
        case Names::Traditional:
            return Pick(kTraditionalSurnames) + Pick(kTraditionalGiven) +
                   (Chance(60) ? Pick(kTraditionalGiven) : QString());
        case Names::EndingRare:
            return Pick(kSurnames) + (Chance(60) ? Pick(kGiven) : QString()) + Pick(kRare);
        case Names::FourOfThem: {
            QString name = Pick(kSurnames) + Pick(kSurnames);
            for (int i = 0; i < 2; ++i)
                name += Chance(4) ? Pick(kRare) : Pick(kGiven);
            return name;
        }
        case Names::RandomThree:
        case Names::Random: {
            QByteArray bytes;
            for (int i = names == Names::RandomThree ? 3 : In(1, 3); i > 0; --i)
                bytes += RandomGbk();
            return text::FromGbk(bytes);
        }
        case Names::None:
            break;
        }
        return {};
    }

    // The fields' names and widths, and the records' texts in the table's code page.
    struct Table {
        std::vector<std::pair<QByteArray, int>> fields;
        std::vector<std::vector<QByteArray>> records;
        int column = 1; // the field told apart: the names, or the sex column of a table without them
    };

    Table Make(const Kind& kind) {
        Table table;
        table.fields.push_back({"XH", 9});
        if (kind.names != Names::None)
            table.fields.push_back({"XM", kind.width});
        if (kind.sex)
            table.fields.push_back({"XB", 2});
        for (int r = 0; r < kind.rows; ++r) {
            std::vector<QByteArray> record{QByteArray::number(20070145 + r)};
            if (kind.names != Names::None)
                record.push_back(Encode(Name(kind.names), kind.utf8).left(kind.width));
            if (kind.sex)
                record.push_back(Encode(
                    kind.girls || Chance(50) ? QStringLiteral("女") : QStringLiteral("男"), kind.utf8));
            table.records.push_back(record);
        }
        return table;
    }

    static QByteArray Bytes(const Table& table) {
        const auto word = [](QByteArray& b, int v) {
            b.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8 & 0xFF));
        };
        int recordLength = 1;
        for (const auto& field : table.fields)
            recordLength += field.second;
        const int count = static_cast<int>(table.records.size());
        QByteArray out;
        out.append('\x03').append(static_cast<char>(124)).append('\x05').append('\x06');
        word(out, count & 0xFFFF);
        word(out, count >> 16);
        word(out, 32 + 32 * static_cast<int>(table.fields.size()) + 1);
        word(out, recordLength);
        out.append(20, '\0'); // no code page mark (byte 29) among them
        int offset = 1;
        for (const auto& [name, width] : table.fields) {
            QByteArray descriptor = name;
            descriptor.append(11 - descriptor.size(), '\0');
            descriptor.append('C');
            word(descriptor, offset);
            descriptor.append(2, '\0');
            descriptor.append(static_cast<char>(width)).append('\0');
            descriptor.append(14, '\0');
            out.append(descriptor);
            offset += width;
        }
        out.append('\x0D');
        for (const auto& record : table.records) {
            out.append(' ');
            for (size_t i = 0; i < record.size(); ++i)
                out.append(record[i] + QByteArray(table.fields[i].second - record[i].size(), ' '));
        }
        out.append('\x1A');
        return out;
    }

    // The guess over the table's texts, as the reading child makes it: `common` none to count
    // every Chinese character. The whole three-byte characters it holds go to `whole`.
    static bool Guess(const Table& table, const std::vector<bool>* common, int* whole, bool* utf8 = nullptr) {
        importsrc::Utf8Guess guess(common);
        *whole = 0;
        const auto add = [&](const QByteArray& text, bool filled) {
            guess.Add(text.constData(), static_cast<size_t>(text.size()), filled);
            const int valid = importsrc::Utf8Length(text.constData(), static_cast<int>(text.size()), true);
            for (int i = 0; i < valid; ++i)
                *whole += (static_cast<unsigned char>(text[i]) & 0xF0) == 0xE0 ? 1 : 0;
        };
        for (const auto& field : table.fields)
            add(field.first, false);
        for (const auto& record : table.records)
            for (size_t i = 0; i < record.size(); ++i)
                add(record[i], record[i].size() == table.fields[i].second);
        if (utf8)
            *utf8 = !guess.Settled();
        return guess.Utf8();
    }

    std::mt19937& Random() { return m_random; }

private:
    QString Pick(const QString& from) {
        return from.at(std::uniform_int_distribution<int>(0, static_cast<int>(from.size()) - 1)(m_random));
    }
    bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(m_random) < percent; }
    int In(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    QByteArray RandomGbk() {
        const auto pair = [](int lead, int trail) {
            return QByteArray().append(static_cast<char>(lead)).append(static_cast<char>(trail));
        };
        const int kind = In(0, 99);
        if (kind < 85) {
            const int lead = In(0xB0, 0xD7);
            return pair(lead, In(0xA1, lead == 0xD7 ? 0xF9 : 0xFE));
        }
        if (kind < 95)
            return pair(In(0xD8, 0xF7), In(0xA1, 0xFE));
        int trail = 0x7F;
        while (trail == 0x7F)
            trail = In(0x40, kind < 98 ? 0xFE : 0xA0);
        return pair(kind < 98 ? In(0x81, 0xA0) : In(0xAA, 0xFE), trail);
    }
    static QByteArray Encode(const QString& text, bool utf8) {
        return utf8 ? text.toUtf8() : text::ToGbk(text);
    }

    std::mt19937 m_random;
};

// Whether the import reads the table at `path` as UTF-8.
bool ReadAsUtf8(const QString& path, const Tables::Table& table) {
    const QByteArray bytes = table.records[0][static_cast<size_t>(table.column)];
    const int valid = importsrc::Utf8Length(bytes.constData(), static_cast<int>(bytes.size()), true);
    if (valid < 0)
        return false;
    const QString name = QFileInfo(path).fileName();
    importsrc::SourceFile file(path);
    db::Connection conn;
    conn.OpenFile(QStringLiteral(":memory:"));
    file.Load(name, conn);
    db::Recordset rs = importsrc::SelectLoaded(conn, name);
    const QString read = rs.Field(table.column).ToString();
    return read == QString::fromUtf8(bytes.constData(), valid) && read != text::FromGbk(bytes);
}

} // namespace

int GuessRates(int count) {
    const Kind kinds[] = {
        {"GBK, one name in C(6)", false, 1, Names::Simplified, 6, false, false, 0},
        {"GBK, one name in C(10)", false, 1, Names::Simplified, 10, false, false, 0},
        {"GBK, two names in C(8)", false, 2, Names::Simplified, 8, false, false, 0},
        {"GBK, 20 rows of names in C(8) and 男/女", false, 20, Names::Simplified, 8, true, false, 0},
        {"GBK, one three-character name in C(6)", false, 1, Names::ThreeOfThem, 6, false, false, 0},
        {"GBK, five names in C(6)", false, 5, Names::Simplified, 6, false, false, 0},
        {"GBK, one four-character name in C(8)", false, 1, Names::FourOfThem, 8, false, false, 0},
        {"GBK, two names of random characters in C(6)", false, 2, Names::Random, 6, false, false, 0},
        {"GBK, 20 rows of 女 alone", false, 20, Names::None, 0, true, true, 0},
        {"UTF-8, one three-character name cut in C(8)", true, 1, Names::ThreeOfThem, 8, false, false, 99},
        {"UTF-8, five three-character names cut in C(8)", true, 5, Names::ThreeOfThem, 8, false, false, 99},
        {"UTF-8, five Traditional names in C(10)", true, 5, Names::Traditional, 10, false, false, 99},
        {"UTF-8, one Traditional name in C(10)", true, 1, Names::Traditional, 10, false, false, 95},
        {"UTF-8, five names ending outside GB2312 in C(10)", true, 5, Names::EndingRare, 10, false, false,
         95},
        {"UTF-8, one name ending outside GB2312 in C(10)", true, 1, Names::EndingRare, 10, false, false, -1},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.dbf"));
    Tables tables(20261213);
    bool met = true;
    std::printf("%-52s %8s %8s  goal\n", "tables", "UTF-8", "share");
    for (const Kind& kind : kinds) {
        int utf8 = 0;
        for (int t = 0; t < count; ++t) {
            const Tables::Table table = tables.Make(kind);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(Tables::Bytes(table)) < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            file.close();
            try {
                utf8 += ReadAsUtf8(path, table) ? 1 : 0;
            } catch (const db::DbError& e) {
                std::fprintf(stderr, "refused: %s\n", qPrintable(e.Message()));
                return 1;
            }
        }
        const double share = 100.0 * utf8 / count;
        const bool ok = kind.goal < 0 || (kind.utf8 ? share >= kind.goal : share <= kind.goal);
        met = met && ok;
        std::printf("%-52s %4d/%-4d %7.1f%%  %s%s\n", kind.what, utf8, count, share,
                    kind.goal < 0 ? ""
                    : kind.utf8   ? ">= "
                                  : "<= ",
                    kind.goal < 0 ? "-" : qPrintable(QString::number(kind.goal) + (ok ? " met" : " MISSED")));
        std::fflush(stdout);
    }

    // The line for rare characters, by the guess alone (the same texts the child hands it).
    const int many = count * 2000;
    std::map<int, int> gbk; // whole three-byte characters → GBK tables that would count as UTF-8
    int gbkValid = 0, gbkUtf8 = 0, gbkRead = 0;
    const Kind mixed[] = {{"", false, 1, Names::Simplified, 6, false, false, 0},
                          {"", false, 1, Names::Simplified, 10, false, false, 0},
                          {"", false, 2, Names::Simplified, 8, false, false, 0},
                          {"", false, 3, Names::ThreeOfThem, 6, false, false, 0},
                          {"", false, 5, Names::Simplified, 10, false, false, 0},
                          {"", false, 1, Names::EndingRare, 10, false, false, 0},
                          {"", false, 1, Names::FourOfThem, 8, false, false, 0},
                          {"", false, 1, Names::Random, 6, false, false, 0},
                          {"", false, 2, Names::Random, 8, false, false, 0},
                          {"", false, 1, Names::Random, 10, false, false, 0},
                          {"", false, 1, Names::RandomThree, 6, false, false, 0},
                          {"", false, 1, Names::RandomThree, 6, false, false, 0}};
    for (int t = 0; t < many; ++t) {
        const Kind& kind = mixed[t % std::size(mixed)];
        const Tables::Table table = tables.Make(kind);
        int whole = 0;
        bool utf8 = false;
        const bool counted = Tables::Guess(table, nullptr, &whole, &utf8);
        gbkUtf8 += utf8 ? 1 : 0;
        gbkRead += Tables::Guess(table, &importsrc::CommonChineseCharacters(), &whole) ? 1 : 0;
        if (counted) {
            ++gbk[whole];
            ++gbkValid;
        }
    }
    std::printf(
        "\n%d generated GBK tables (one to five names in C(6), C(8), C(10), of names' characters or at "
        "random; a sixth of them one name of three random characters in C(6)): %d have every text "
        "UTF-8, %d would count as UTF-8 if every Chinese character counted; by their whole three-byte "
        "characters:\n",
        many, gbkUtf8, gbkValid);
    for (const auto& [whole, n] : gbk)
        std::printf("  %2d: %d\n", whole, n);
    std::printf("of them read as UTF-8 by the guess: %d\n", gbkRead);
    const Kind rare[] = {
        {"one Traditional name in C(10)", true, 1, Names::Traditional, 10, false, false, 0},
        {"one name ending outside GB2312 in C(10)", true, 1, Names::EndingRare, 10, false, false, 0},
        {"one three-character name cut in C(8)", true, 1, Names::ThreeOfThem, 8, false, false, 0}};
    std::printf("UTF-8 tables holding at least N whole three-byte characters:\n");
    for (const Kind& kind : rare) {
        std::map<int, int> at;
        for (int t = 0; t < count * 10; ++t) {
            int whole = 0;
            Tables::Guess(tables.Make(kind), nullptr, &whole);
            ++at[whole];
        }
        std::printf("  %-42s", kind.what);
        for (int n = 2; n <= 6; ++n) {
            int atLeast = 0;
            for (const auto& [whole, k] : at)
                atLeast += whole >= n ? k : 0;
            std::printf("  N=%d %5.1f%%", n, 100.0 * atLeast / (count * 10));
        }
        std::printf("\n");
    }
    std::printf("rare characters count from %d whole three-byte characters on\n",
                importsrc::Utf8Guess::kWholeEnough);
    return met ? 0 : 1;
}
