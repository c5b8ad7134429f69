// An Access table's stored row count and the rows its pages hold: a count above or below the
// rows read is read whole while every page the table's usage map names is there, sound and the
// table's own, and refused when a page is missing, lost from the map or copied over another. A
// moved row is read only while the slot that points to it is live.

#include "platform/import/Reader.h"
#include "platform/import/Source.h"
#include "tests/platform/import/SourceFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A Jet file's bytes, with what the tests need of its page layout.
struct JetFile {
    QByteArray bytes;
    bool jet4 = false;
    qsizetype page = 0;

    explicit JetFile(const QString& name)
        : bytes(importtest::ReadBytes(importtest::AccessFile(name))),
          jet4(bytes.size() > 0x14 && bytes[0x14] != 0), page(jet4 ? 4096 : 2048) {}

    std::uint32_t Word(qsizetype at) const {
        return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
    }
    std::uint32_t Long(qsizetype at) const { return Word(at) | Word(at + 2) << 16; }
    void SetLong(qsizetype at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
    }
    qsizetype Pages() const { return bytes.size() / page; }
    qsizetype RowCountAt(qsizetype tablePage) const { return tablePage * page + (jet4 ? 16 : 12); }
    // The first table definition (other than the catalogue's) that counts `rows` rows.
    qsizetype TableDefinition(std::uint32_t rows) const {
        for (qsizetype p = 3; p < Pages(); ++p)
            if (bytes[p * page] == 0x02 && Long(RowCountAt(p)) == rows)
                return p;
        return -1;
    }
    // The data pages of the table defined on `tablePage`, with the row slots of each.
    std::vector<std::pair<qsizetype, int>> DataPages(qsizetype tablePage) const {
        std::vector<std::pair<qsizetype, int>> pages;
        for (qsizetype p = 1; p < Pages(); ++p)
            if (bytes[p * page] == 0x01 && Long(p * page + 4) == static_cast<std::uint32_t>(tablePage))
                pages.emplace_back(p, static_cast<int>(Word(p * page + (jet4 ? 12 : 8))));
        return pages;
    }
    void RaiseCount(qsizetype tablePage, std::uint32_t by) {
        SetLong(RowCountAt(tablePage), Long(RowCountAt(tablePage)) + by);
    }
    void LowerCount(qsizetype tablePage, std::uint32_t by) {
        SetLong(RowCountAt(tablePage), Long(RowCountAt(tablePage)) - by);
    }
    // The place of the `slot`th row slot of data page `p`: a 16-bit offset whose top bits are
    // flags (0x8000 deleted, 0x4000 moved).
    qsizetype SlotAt(qsizetype p, int slot) const { return p * page + (jet4 ? 14 : 10) + 2 * slot; }
    void CopyPage(qsizetype from, qsizetype to) {
        bytes.replace(to * page, page, bytes.mid(from * page, page));
    }
};

// "read N SUM" for Table1 of a file (its rows and the sum of CD_AGENTE), or the refusal.
std::string ReadTable1(const QString& path) {
    try {
        importsrc::SourceFile file(path);
        if (file.Tables() != QStringList{QStringLiteral("Table1")})
            return "tables: " + file.Tables().join(u',').toStdString();
        db::Connection target;
        target.OpenFile(QStringLiteral(":memory:"));
        file.Load(QStringLiteral("Table1"), target);
        db::Recordset rs = target.Execute(QStringLiteral("SELECT count(*), sum(CD_AGENTE) FROM Table1"));
        return "read " + std::to_string(rs.Field(0).ToInt()) + ' ' + std::to_string(rs.Field(1).ToInt());
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.Code(), importsrc::kUnreadableSource);
        return e.Message().toStdString();
    }
}

std::string Refusal(const QString& path, const QString& reason) {
    return QStringLiteral("无法读取Access数据库“%1”：文件已损坏，%2").arg(path, reason).toStdString();
}

// The student database of a school's project, whose table `student` counts a row more than its
// pages hold, reads every table as the reference reader reads it.
TEST(AccessRowCount, ARealFileWhoseCountIsOneHighReadsWhole) {
    const QString path = importtest::AccessFile(QStringLiteral("student-count-one-high.mdb"));
    const std::vector<importtest::ExpectedTable> expected =
        importtest::ReadExpected(path + QStringLiteral(".expect.tsv"));
    ASSERT_EQ(expected.size(), 3u);
    try {
        importsrc::SourceFile file(path);
        QStringList tables;
        for (const importtest::ExpectedTable& table : expected)
            tables << table.name;
        ASSERT_EQ(file.Tables(), tables);
        db::Connection conn;
        conn.OpenFile(QStringLiteral(":memory:"));
        for (const importtest::ExpectedTable& table : expected) {
            SCOPED_TRACE(table.name.toStdString());
            file.Load(table.name, conn);
            importtest::ExpectLoadedAsListed(conn, table.name, table, {});
        }
    } catch (const db::DbError& e) {
        FAIL() << e.Message().toStdString();
    }
}

// The catalogue's count, a table's, or both lowered (as Access leaves them when its count lags),
// in a Jet 3 and a Jet 4 file: every row the table's own pages hold is read.
TEST(AccessRowCount, ACountBelowTheRowsOfTheTablesOwnPagesReadsWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& name :
         {QStringLiteral("compIndexTestV1997.mdb"), QStringLiteral("compIndexTestV2000.mdb")}) {
        SCOPED_TRACE(name.toStdString());
        const JetFile original(name);
        const qsizetype table = original.TableDefinition(512);
        ASSERT_GT(table, 0);
        struct Lower {
            std::uint32_t catalogue, table;
        };
        for (const Lower lower : {Lower{1, 0}, Lower{0, 1}, Lower{1, 1}, Lower{0, 200}, Lower{0, 512}}) {
            SCOPED_TRACE(std::to_string(lower.catalogue) + " " + std::to_string(lower.table));
            JetFile lowered = original;
            lowered.LowerCount(2, lower.catalogue);
            lowered.LowerCount(table, lower.table);
            const QString path = dir.filePath(QStringLiteral("lowered.mdb"));
            ASSERT_TRUE(importtest::WriteBytes(path, lowered.bytes));
            EXPECT_EQ(ReadTable1(path), "read 512 1563456");
        }
    }
}

// A row moved elsewhere: its slot is flagged 0x4000 and holds the place it went to (page × 256 +
// slot), the slot it went to is flagged 0x8000. Read through a live slot, it is a row of the
// table; once that slot is deleted (0xC000) it is gone, and the row where it went with it.
TEST(AccessRowCount, AMovedRowIsReadOnlyThroughALiveSlot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const JetFile original(QStringLiteral("compIndexTestV2000.mdb"));
    const qsizetype table = original.TableDefinition(512);
    ASSERT_GT(table, 0);
    const std::vector<std::pair<qsizetype, int>> pages = original.DataPages(table);
    ASSERT_GE(pages.size(), 2u);
    const qsizetype from = pages.front().first, to = pages.back().first;
    JetFile moved = original;
    const auto setSlot = [&moved](qsizetype at, std::uint32_t value) {
        moved.bytes[at] = static_cast<char>(value & 0xFF);
        moved.bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
    };
    // The row of slot 3 of the last page is where slot 5 of the first page went (the row slot 5
    // held is overwritten by the pointer).
    const qsizetype target = moved.SlotAt(to, 3), pointer = moved.SlotAt(from, 5);
    setSlot(target, (moved.Word(target) & 0x1FFF) | 0x8000);
    const qsizetype pointerRow = from * moved.page + (moved.Word(pointer) & 0x1FFF);
    moved.SetLong(pointerRow, static_cast<std::uint32_t>(to << 8 | 3));
    setSlot(pointer, (moved.Word(pointer) & 0x1FFF) | 0x4000);
    const QString path = dir.filePath(QStringLiteral("moved.mdb"));
    ASSERT_TRUE(importtest::WriteBytes(path, moved.bytes));
    const std::string live = ReadTable1(path);
    EXPECT_EQ(live.substr(0, 9), "read 511 ") << live;

    setSlot(pointer, (moved.Word(pointer) & 0x1FFF) | 0xC000);
    ASSERT_TRUE(importtest::WriteBytes(path, moved.bytes));
    const std::string deleted = ReadTable1(path);
    EXPECT_EQ(deleted.substr(0, 9), "read 510 ") << deleted;
    moved.LowerCount(table, 2);
    ASSERT_TRUE(importtest::WriteBytes(path, moved.bytes));
    EXPECT_EQ(ReadTable1(path), deleted);
}

// The catalogue's count, a table's, or both raised (by one, or by more), in a Jet 3 and a Jet 4
// file: every row is read, and the file offers its table.
TEST(AccessRowCount, ACountAboveTheRowsOfSoundPagesReadsWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& name :
         {QStringLiteral("compIndexTestV1997.mdb"), QStringLiteral("compIndexTestV2000.mdb")}) {
        SCOPED_TRACE(name.toStdString());
        const JetFile original(name);
        const qsizetype table = original.TableDefinition(512);
        ASSERT_GT(table, 0);
        ASSERT_GT(original.Long(original.RowCountAt(2)), 10u); // the catalogue's count
        struct Raise {
            std::uint32_t catalogue, table;
        };
        for (const Raise raise : {Raise{1, 0}, Raise{0, 1}, Raise{1, 1}, Raise{0, 5}}) {
            SCOPED_TRACE(std::to_string(raise.catalogue) + " " + std::to_string(raise.table));
            JetFile raised = original;
            raised.RaiseCount(2, raise.catalogue);
            raised.RaiseCount(table, raise.table);
            const QString path = dir.filePath(QStringLiteral("raised.mdb"));
            ASSERT_TRUE(importtest::WriteBytes(path, raised.bytes));
            EXPECT_EQ(ReadTable1(path), "read 512 1563456");
        }
    }
}

// With the count one high, a page the usage map names that is no longer the table's (zeroed, or
// a page of another table) and a page lost from the map are missing: the table is refused with
// both numbers, the catalogue with it the file. A page copied over another is damage whichever
// way the count then falls: more rows than counted, or fewer, read from a page that holds
// another's bytes; so is a count below the rows read when a page of another table lies in the
// map.
TEST(AccessRowCount, AMissingOrCopiedPageIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const JetFile original(QStringLiteral("compIndexTestV2000.mdb"));
    const qsizetype table = original.TableDefinition(512);
    ASSERT_GT(table, 0);
    const std::vector<std::pair<qsizetype, int>> pages = original.DataPages(table);
    ASSERT_EQ(pages.size(), 4u);
    ASSERT_EQ(pages.back().second, 59); // the last page is the fullest's 151 rows short of 92
    const qsizetype full = pages.front().first, last = pages.back().first;
    const QString path = dir.filePath(QStringLiteral("damaged.mdb"));
    const auto read = [&path](const JetFile& file) {
        EXPECT_TRUE(importtest::WriteBytes(path, file.bytes));
        return ReadTable1(path);
    };

    JetFile zeroed = original;
    zeroed.RaiseCount(table, 1);
    zeroed.bytes.replace(last * zeroed.page, zeroed.page, QByteArray(zeroed.page, '\0'));
    EXPECT_EQ(read(zeroed), Refusal(path, QStringLiteral("表头记有513行，只读出453行。")));

    JetFile foreign = original;
    foreign.RaiseCount(table, 1);
    foreign.SetLong(last * foreign.page + 4, 2); // the catalogue's
    EXPECT_EQ(read(foreign), Refusal(path, QStringLiteral("表头记有513行，只读出453行。")));

    // The map, a row of its own that the definition points to (page × 256 + row): its type, the
    // page its first bit stands for, then a bit for each page.
    JetFile lost = original;
    const std::uint32_t pointer = lost.Long(table * lost.page + 0x37);
    const qsizetype mapPage = pointer >> 8;
    const qsizetype map =
        mapPage * lost.page + (lost.Word(mapPage * lost.page + 14 + 2 * (pointer & 0xFF)) & 0x1FFF);
    ASSERT_EQ(lost.bytes[map], 0);
    const qsizetype bit = last - lost.Long(map + 1);
    ASSERT_TRUE(lost.bytes[map + 5 + bit / 8] & (1 << bit % 8));
    lost.bytes[map + 5 + bit / 8] = static_cast<char>(lost.bytes[map + 5 + bit / 8] & ~(1 << bit % 8));
    EXPECT_EQ(read(lost), Refusal(path, QStringLiteral("表头记有512行，只读出453行。")));

    JetFile lostCatalogue = original;
    lostCatalogue.RaiseCount(2, 1);
    const std::vector<std::pair<qsizetype, int>> cataloguePages = original.DataPages(2);
    ASSERT_EQ(cataloguePages.size(), 1u);
    lostCatalogue.SetLong(cataloguePages.front().first * lostCatalogue.page + 4,
                          static_cast<std::uint32_t>(table));
    EXPECT_NE(read(lostCatalogue).find("文件已损坏"), std::string::npos);

    JetFile foreignUnder = original;
    foreignUnder.LowerCount(table, 100);
    foreignUnder.SetLong(last * foreignUnder.page + 4, 2);
    EXPECT_EQ(read(foreignUnder), Refusal(path, QStringLiteral("表头记有412行，却读出453行。")));

    JetFile twice = original;
    twice.CopyPage(full, last);
    EXPECT_EQ(read(twice), Refusal(path, QStringLiteral("表头记有512行，却读出604行。")));
    twice.LowerCount(table, 100);
    EXPECT_EQ(read(twice), Refusal(path, QStringLiteral("表头记有412行，却读出604行。")));
    JetFile once = original;
    once.CopyPage(last, full);
    EXPECT_EQ(read(once), Refusal(path, QStringLiteral("表头记有512行，只读出420行。")));
}

} // namespace
