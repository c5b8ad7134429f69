// The texts of FoxPro and dBase tables: the code page a table without a mark is read in, and memo
// fields read from the memo file beside the table (FoxPro's .fpt, dBase III's and IV's .dbt).

#include "platform/db/FileGuard.h"
#include "platform/import/Child.h"
#include "platform/import/Source.h"
#include "tests/platform/import/SourceFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

using importsrc::SourceFile;

class FoxProText : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_dir->isValid());
        importtest::MakeSources(s_dir->path(), {QStringLiteral("memo-fp.dbf"), QStringLiteral("memo-db3.dbf"),
                                                QStringLiteral("memo-db4.dbf")});
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    // The values of `column` of the table, each a text or "<null>".
    static QStringList Column(const QString& path, const QString& column) {
        SourceFile file(path);
        db::Connection target;
        target.OpenFile(QStringLiteral(":memory:"));
        const QString table = QFileInfo(path).fileName();
        file.Load(table, target);
        QStringList values;
        for (db::Recordset rs =
                 target.Execute(QStringLiteral("SELECT * FROM ") + importsrc::QuoteName(table));
             !rs.IsEOF(); rs.MoveNext())
            values << (rs.Field(column).IsNull() ? QStringLiteral("<null>") : rs.Field(column).ToString());
        return values;
    }

    // The message a table is refused with, or "read".
    static QString Refusal(const QString& path) {
        try {
            Column(path, QStringLiteral("XH"));
            return QStringLiteral("read");
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.Code(), importsrc::kUnreadableSource);
            return e.Message();
        }
    }

    static QString Path(const QString& name) { return s_dir->filePath(name); }

    static std::unique_ptr<QTemporaryDir> s_dir;
};

std::unique_ptr<QTemporaryDir> FoxProText::s_dir;

QString Bytes(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

TEST_F(FoxProText, RealTablesReadAsTheReferenceReaderReadsThem) {
    // A web system's UTF-8 export without a mark, and a dBase III table whose memo texts are in
    // its .dbt.
    for (const char* name : {"student-utf8.dbf", "coaches.dbf", "lo-roster.dbf"}) {
        SCOPED_TRACE(name);
        const QString path = importtest::FoxProFile(QString::fromLatin1(name));
        const std::vector<importtest::ExpectedTable> expected =
            importtest::ReadExpected(path + QStringLiteral(".expect.tsv"));
        ASSERT_EQ(expected.size(), 1u);
        SourceFile file(path);
        db::Connection target;
        target.OpenFile(QStringLiteral(":memory:"));
        file.Load(expected[0].name, target);
        importtest::ExpectLoadedAsListed(target, expected[0].name, expected[0], file.LoadedErrorCells());
    }
    EXPECT_EQ(
        Column(importtest::FoxProFile(QStringLiteral("student-utf8.dbf")), QStringLiteral("name")).first(),
        QStringLiteral("王顺"));
}

TEST_F(FoxProText, ATableWithoutAMarkIsReadAsUtf8WhenEveryTextIsUtf8) {
    const QString path = Path(QStringLiteral("marks.dbf"));
    const auto read = [&](char mark, const std::vector<QStringList>& records) {
        QByteArray table = importtest::FoxProTable({"XH C(9)", "XM C(8)"}, records);
        table[29] = mark;
        EXPECT_TRUE(importtest::WriteBytes(path, table));
        return Column(path, QStringLiteral("XM"));
    };
    // "王顺", and "计算机" cut inside its last character by the field's width of 8 bytes.
    const std::vector<QStringList> utf8{
        {"1", Bytes("王顺")}, {"2", Bytes(QByteArray("计算机").left(8))}, {"3", "abc"}};
    const QStringList asUtf8{QStringLiteral("王顺"), QStringLiteral("计算"), QStringLiteral("abc")};
    EXPECT_EQ(read('\0', utf8), asUtf8);
    EXPECT_EQ(read('\xEE', utf8), asUtf8); // a mark not known here
    // Marked as code page 936, the same bytes are GBK.
    EXPECT_NE(read('\x7A', utf8).first(), QStringLiteral("王顺"));
    // One text that is no UTF-8 makes the table GBK, as are tables without a mark that are.
    const QByteArray gbk("\xC0\xEE\xC3\xF7"); // 李明
    EXPECT_EQ(read('\0', {{"1", Bytes("王顺")}, {"2", Bytes(gbk)}}).last(), QStringLiteral("李明"));
    EXPECT_EQ(read('\0', {{"1", Bytes(gbk)}}), QStringList{QStringLiteral("李明")});
    // A text its writer cut short inside its last character, short of the field's width, is
    // UTF-8 beside others; alone it tells nothing (a GBK text's last byte may look cut).
    EXPECT_EQ(read('\0', {{"1", Bytes(QByteArray("王顺").left(5))}, {"2", Bytes("李明")}}),
              (QStringList{QStringLiteral("王"), QStringLiteral("李明")}));
    EXPECT_EQ(read('\0', {{"1", Bytes(QByteArray("王顺").left(5))}}).first().size(), 3);
    // GBK names that happen to be UTF-8: 谢梅 ("л÷"), 女 alone ("Ů"), in two rows or twenty.
    EXPECT_EQ(read('\0', {{"1", Bytes("\xD0\xBB\xC3\xB7")}}), QStringList{QStringLiteral("谢梅")});
    EXPECT_EQ(read('\0', {{"1", Bytes("\xC5\xAE")}, {"2", Bytes("\xC5\xAE")}}),
              (QStringList{QStringLiteral("女"), QStringLiteral("女")}));
    EXPECT_EQ(read('\0', std::vector<QStringList>(20, {"1", Bytes("\xC5\xAE")})),
              QStringList(20, QStringLiteral("女")));
    // Alone in its table: a three-character name its writer cut at the field's width of 8 bytes;
    // Traditional names and names ending in a character outside GB2312.
    EXPECT_EQ(read('\0', {{"1", Bytes(QByteArray("张晓明").left(8))}}), QStringList{QStringLiteral("张晓")});
    EXPECT_EQ(read('\0', {{"1", Bytes("陳華")}}), QStringList{QStringLiteral("陳華")});
    EXPECT_EQ(read('\0', {{"1", Bytes("王喆")}, {"2", Bytes("李堃")}}),
              (QStringList{QStringLiteral("王喆"), QStringLiteral("李堃")}));
}

TEST_F(FoxProText, MemoFieldsReadFromTheMemoFileInTheTablesCodePage) {
    const QString longText = QStringLiteral("数学竞赛一等奖；").repeated(40); // beyond one block
    for (const char* name : {"memo-fp.dbf", "memo-db3.dbf", "memo-db4.dbf"}) {
        SCOPED_TRACE(name);
        const QStringList memos = Column(Path(QString::fromLatin1(name)), QStringLiteral("BZ"));
        ASSERT_EQ(memos.size(), 5);
        EXPECT_EQ(memos[0], QStringLiteral("市三好学生"));
        EXPECT_EQ(memos[1], longText);
        EXPECT_EQ(memos[2], QString());
        EXPECT_TRUE(memos[3] == QStringLiteral("<null>") || memos[3].isEmpty()) << memos[3].toStdString();
        EXPECT_EQ(memos[4], QStringLiteral("备注"));
    }
}

// A table's memo file is found whatever the case of its name; a missing, damaged or guarded one
// refuses the table, and the message names it.
TEST_F(FoxProText, AMissingOrDamagedMemoFileRefusesTheTable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("memo.dbf"));
    const QByteArray dbt = importtest::ReadBytes(Path(QStringLiteral("memo-db3.dbt")));
    const QByteArray dbt4 = importtest::ReadBytes(Path(QStringLiteral("memo-db4.dbt")));
    const QByteArray fpt = importtest::ReadBytes(Path(QStringLiteral("memo-fp.fpt")));
    const auto refusal = [&](const char* tableFrom, const QString& memoName, const QByteArray& memo) {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        EXPECT_TRUE(importtest::CopyFile(Path(QString::fromLatin1(tableFrom)), table));
        if (!memoName.isEmpty()) {
            EXPECT_TRUE(importtest::WriteBytes(dir.filePath(memoName), memo));
        }
        return Refusal(table);
    };
    const QString says = QStringLiteral("无法读取FoxPro表“%1”：").arg(table);
    EXPECT_EQ(refusal("memo-db3.dbf", QStringLiteral("MEMO.DBT"), dbt), QStringLiteral("read"));
    EXPECT_EQ(refusal("memo-db3.dbf", QString(), {}), says + QStringLiteral("备注文件“memo.dbt”不存在。"));
    EXPECT_EQ(refusal("memo-fp.dbf", QStringLiteral("memo.dbt"), dbt),
              says + QStringLiteral("备注文件“memo.fpt”不存在。"));
    const QString damaged = says + QStringLiteral("备注文件“memo.dbt”已损坏。");
    EXPECT_EQ(refusal("memo-db3.dbf", QStringLiteral("memo.dbt"), dbt.left(300)), damaged);  // no header
    EXPECT_EQ(refusal("memo-db3.dbf", QStringLiteral("memo.dbt"), dbt.left(1100)), damaged); // a text cut
    QByteArray unmarked = dbt4;
    unmarked[1024] = '\0'; // the first block's mark
    EXPECT_EQ(refusal("memo-db4.dbf", QStringLiteral("memo.dbt"), unmarked), damaged);
    QByteArray object = fpt;
    const qsizetype firstBlock = fpt.indexOf(QByteArray("\0\0\0\1", 4), 512);
    ASSERT_GT(firstBlock, 0);
    object[firstBlock + 3] = '\x02'; // an OLE object
    EXPECT_EQ(refusal("memo-fp.dbf", QStringLiteral("memo.fpt"), object),
              says + QStringLiteral("备注文件“memo.fpt”已损坏。"));

    // A memo file that is a file of the open database is not opened.
    refusal("memo-db3.dbf", QString(), {});
    db::Connection open;
    open.OpenFile(dir.filePath(QStringLiteral("open.db")), {}, true);
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("open.db")), dir.filePath(QStringLiteral("memo.dbt"))));
    EXPECT_EQ(Refusal(table), db::DatabaseFileRefusal());
}

// A dBASE III table with a memo field whose records name no memo text reads without a memo file;
// one that names a text needs it.
TEST_F(FoxProText, AMemoFileIsNeededOnlyWhenARecordNamesAText) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("blank.dbf"));
    const auto write = [&](const std::vector<QStringList>& records) {
        QByteArray bytes = importtest::FoxProTable({"XH C(9)", "BZ M(10)"}, records);
        bytes[0] = '\x83'; // dBASE III with a memo file
        EXPECT_TRUE(importtest::WriteBytes(table, bytes));
    };
    write({{"020070145", ""}, {"020070146", "          "}});
    EXPECT_EQ(Column(table, QStringLiteral("BZ")),
              (QStringList{QStringLiteral("<null>"), QStringLiteral("<null>")}));
    write({{"020070145", ""}, {"020070146", "1"}});
    EXPECT_EQ(Refusal(table), QStringLiteral("无法读取FoxPro表“%1”：备注文件“blank.dbt”不存在。").arg(table));
}

// A field type the table's version does not have is a damaged field list, not a column read as
// empty: general and binary fields in dBASE III and IV, Visual FoxPro's varying fields in a
// table without their null flags.
TEST_F(FoxProText, AFieldTypeTheVersionLacksIsADamagedFieldList) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("types.dbf"));
    const QString damaged = QStringLiteral("无法读取FoxPro表“%1”：字段说明已损坏。").arg(table);
    const auto refusal = [&](const char* field, char version) {
        QByteArray bytes = importtest::FoxProTable({"XH C(9)", field}, {{"020070145", ""}});
        bytes[0] = version;
        if (version == '\x30') { // Visual FoxPro: its 263 bytes behind the descriptors
            const int header = 32 + 2 * 32 + 1;
            bytes.insert(header, QByteArray(263, '\0'));
            bytes[8] = static_cast<char>((header + 263) & 0xFF);
            bytes[9] = static_cast<char>((header + 263) >> 8);
        }
        EXPECT_TRUE(importtest::WriteBytes(table, bytes));
        return Refusal(table);
    };
    for (const char* field : {"ZP G(10)", "FS B(8)", "FS B(10)", "XM V(10)", "XM Q(10)", "ZP W(10)"}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(refusal(field, '\x03'), damaged);
        EXPECT_EQ(refusal(field, '\x8B'), damaged);
    }
    for (const char* field : {"XM V(10)", "XM Q(10)", "ZP W(10)"}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(refusal(field, '\x30'), damaged);
    }
    // Visual FoxPro's doubles and FoxPro's general fields are read (a general field as NULL).
    EXPECT_EQ(refusal("FS B(8)", '\x30'), QStringLiteral("read"));
    EXPECT_EQ(refusal("ZP G(10)", '\xF5'), QStringLiteral("read"));
}

// A memo file that is no regular file is refused, never waited on; a memo text is bounded: one
// that runs into the next record's text, or on for more than 16 MB without its end mark, is
// damage, refused without reading the rest of the file.
TEST_F(FoxProText, AMemoFileThatWouldBlockOrFloodIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("memo.dbf"));
    const QString says = QStringLiteral("无法读取FoxPro表“%1”：").arg(table);
    const QString dbtPath = dir.filePath(QStringLiteral("memo.dbt"));

    // A FIFO beside the table, which nothing writes to: opening it to read would wait for ever.
    ASSERT_TRUE(importtest::CopyFile(Path(QStringLiteral("memo-db3.dbf")), table));
    ASSERT_EQ(mkfifo(QFile::encodeName(dbtPath).constData(), 0600), 0);
    EXPECT_EQ(Refusal(table), says + QStringLiteral("备注文件“memo.dbt”不能打开。"));
    ASSERT_TRUE(QFile::remove(dbtPath));

    // dBASE III texts without their end marks: each runs into the next record's text.
    QByteArray unmarked = importtest::ReadBytes(Path(QStringLiteral("memo-db3.dbt")));
    unmarked.replace('\x1A', ' ');
    ASSERT_TRUE(importtest::WriteBytes(dbtPath, unmarked));
    EXPECT_EQ(Refusal(table), says + QStringLiteral("备注文件“memo.dbt”已损坏。"));

    // The last text of a 3 GB memo file of zeros (sparse: it takes no room on disk).
    QByteArray one = importtest::FoxProTable({"XH C(9)", "BZ M(10)"}, {{"020070145", "1"}});
    one[0] = '\x83';
    ASSERT_TRUE(importtest::WriteBytes(table, one));
    {
        QFile zeros(dbtPath);
        ASSERT_TRUE(zeros.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(zeros.resize(3LL << 30));
    }
    EXPECT_EQ(Refusal(table), says + QStringLiteral("备注文件“memo.dbt”已损坏。"));
    ASSERT_TRUE(QFile::remove(dbtPath));

    // A FoxPro text whose length runs into the next record's text.
    ASSERT_TRUE(importtest::CopyFile(Path(QStringLiteral("memo-fp.dbf")), table));
    QByteArray fpt = importtest::ReadBytes(Path(QStringLiteral("memo-fp.fpt")));
    const qsizetype first = fpt.indexOf(QByteArray("\0\0\0\1", 4), 512);
    ASSERT_GT(first, 0);
    const int blockSize = static_cast<unsigned char>(fpt[6]) << 8 | static_cast<unsigned char>(fpt[7]);
    const qsizetype longer = fpt.size() - first - 8; // within the file, past the next text
    ASSERT_GT(longer, blockSize);
    for (int i = 0; i < 4; ++i)
        fpt[first + 4 + i] = static_cast<char>(longer >> (8 * (3 - i)) & 0xFF);
    ASSERT_TRUE(importtest::WriteBytes(dir.filePath(QStringLiteral("memo.fpt")), fpt));
    EXPECT_EQ(Refusal(table), says + QStringLiteral("备注文件“memo.fpt”已损坏。"));
}

// The table is read under the reading child's memory cap: a table that needs more is refused, and
// the program goes on.
TEST_F(FoxProText, ATableThatNeedsMoreThanTheMemoryCapIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("long.dbf"));
    QByteArray bytes = importtest::FoxProTable({"XH C(9)", "BZ M(10)"}, {{"020070145", "1"}});
    bytes[0] = '\x83';
    bytes[29] = '\x7A'; // code page 936: the texts are read only as the rows are
    ASSERT_TRUE(importtest::WriteBytes(table, bytes));
    QByteArray memo(512, '\0');
    memo += QByteArray(12 << 20, 'a') + "\x1A\x1A";
    ASSERT_TRUE(importtest::WriteBytes(dir.filePath(QStringLiteral("long.dbt")), memo));
    const unsigned long long cap = importsrc::ChildMemoryLimit();
    importsrc::SetChildMemoryLimit(4 << 20);
    const QString refusal = Refusal(table);
    importsrc::SetChildMemoryLimit(cap);
    EXPECT_EQ(refusal, QStringLiteral("无法读取FoxPro表“%1”：表太大，无法读取。").arg(table));
    EXPECT_EQ(Column(table, QStringLiteral("BZ")).first().size(), 12 << 20);
}

} // namespace
