// The workbooks of tests/data/workbooks, written by spreadsheet programs (see the README there):
// each reads whole through the program's reading path, every sheet's table cell by cell as its
// FILE.expect.tsv says: the sheets in order, the header's names, the number of rows and each
// cell's value.

#include "platform/import/Reader.h"
#include "platform/import/Source.h"
#include "tests/platform/import/SourceFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

class WrittenWorkbook : public ::testing::TestWithParam<QString> {};

TEST_P(WrittenWorkbook, ReadsWholeCellByCell) {
    const QString name = GetParam();
    const QString path = importtest::WrittenWorkbook(name);
    const std::vector<importtest::ExpectedTable> expected =
        importtest::ReadExpected(path + QStringLiteral(".expect.tsv"));
    ASSERT_FALSE(expected.empty());
    try {
        importsrc::SourceFile file(path);
        QStringList tables;
        for (const importtest::ExpectedTable& sheet : expected)
            tables << sheet.name + QLatin1Char('$');
        ASSERT_EQ(file.Tables(), tables);
        db::Connection conn;
        conn.OpenFile(QStringLiteral(":memory:"));
        for (const importtest::ExpectedTable& sheet : expected) {
            SCOPED_TRACE(sheet.name.toStdString());
            const QString table = sheet.name + QLatin1Char('$');
            file.Load(table, conn);
            const importsrc::ErrorCells errors = file.LoadedErrorCells();
            importtest::ExpectLoadedAsListed(conn, table, sheet, errors);
        }
    } catch (const db::DbError& e) {
        FAIL() << e.Message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Each, WrittenWorkbook, ::testing::ValuesIn(importtest::WrittenWorkbooks()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             std::string name = info.param.chopped(4).toStdString();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
