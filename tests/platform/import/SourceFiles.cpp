#include "tests/platform/import/SourceFiles.h"

#include <gtest/gtest.h>

#include "platform/import/Reader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cmath>

namespace importtest {

namespace {

// A number formatted as a date reads as its day ("2024-05-06"), with its time where it has one.
QString DateOfSerial(double days) {
    const double whole = std::floor(days);
    const long long ms = std::llround((days - whole) * 86400.0) * 1000;
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    return importsrc::DateTimeText(date.year(), date.month(), date.day(), ms);
}

// Why the loaded value `actual` of a column of `type` is not the expected cell; empty when it is.
QString Mismatch(const QString& expected, const db::Variant& actual, const QString& type, bool errorCell) {
    const QString value = expected.mid(2);
    const bool number = actual.Type() == db::VariantType::Integer || actual.Type() == db::VariantType::Real;
    const bool text = actual.Type() == db::VariantType::Text;
    if (expected.isEmpty())
        return actual.IsNull() ? QString() : QStringLiteral("not empty");
    if (expected.startsWith(QLatin1String("e:")))
        return actual.IsNull() && errorCell ? QString() : QStringLiteral("no error cell");
    if (expected.startsWith(QLatin1String("s:"))) {
        if (text && actual.ToString() == value)
            return {};
        // A column of numbers takes a text that its number gives back for that number ("85.5",
        // not "02466").
        double parsed = 0;
        if (number && importsrc::ClassOfType(type) == importsrc::ColumnClass::Numeric &&
            importsrc::IsNumbersOwnText(value, &parsed) && parsed == actual.ToDouble())
            return {};
        return QStringLiteral("not the text");
    }
    if (expected.startsWith(QLatin1String("n:"))) {
        const double n = value.toDouble();
        if (number && actual.ToDouble() == n)
            return {};
        if (text && actual.ToString() == DateOfSerial(n))
            return {};
        return QStringLiteral("not the number");
    }
    if (expected.startsWith(QLatin1String("d:")))
        return text && actual.ToString() == value ? QString() : QStringLiteral("not the date");
    return QStringLiteral("unknown expectation");
}

} // namespace

QString AccessFile(const QString& name) {
    return QStringLiteral(VELTORA_TEST_DATA "/access/") + name;
}

QString FoxProFile(const QString& name) {
    return QStringLiteral(VELTORA_TEST_DATA "/foxpro/") + name;
}

QString ImportFile(const QString& name) {
    return QStringLiteral(VELTORA_TEST_DATA "/import/") + name;
}

QStringList WrittenWorkbooks() {
    // The books whose cells are listed beside them; the encryption tests read the others.
    QStringList books;
    const QDir dir(QStringLiteral(VELTORA_TEST_DATA "/workbooks"));
    for (const QString& book : dir.entryList({QStringLiteral("*.xls")}, QDir::Files, QDir::Name))
        if (dir.exists(book + QStringLiteral(".expect.tsv")))
            books << book;
    return books;
}

QString WrittenWorkbook(const QString& name) {
    return QStringLiteral(VELTORA_TEST_DATA "/workbooks/") + name;
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool MakeSources(const QString& dir, const QStringList& names) {
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral(VELTORA_PYTHON3),
                 QStringList{QStringLiteral("-W"), QStringLiteral("ignore"),
                             QStringLiteral(VELTORA_TEST_DATA "/import/make_sources.py"), dir} +
                     names);
    const bool ok = python.waitForFinished(120000) && python.exitStatus() == QProcess::NormalExit &&
                    python.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << "make_sources.py failed (python3-xlwt and python3-dbf installed?): "
                      << python.readAll().toStdString();
    return ok;
}

bool CopyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner |
                                                                  QFile::ReadGroup | QFile::ReadOther);
}

QByteArray FoxProTable(const QStringList& fields, const std::vector<QStringList>& records, int count) {
    struct Field {
        QByteArray name;
        char type;
        int width, decimals;
    };
    std::vector<Field> parsed;
    for (const QString& f : fields) {
        // "P1 N(5,1)": the name, the type letter, the width and the decimals.
        const QString spec = f.section(u' ', 1);
        const QStringList size = spec.mid(2).chopped(1).split(u',');
        parsed.push_back({f.section(u' ', 0, 0).toLatin1(), spec.at(0).toLatin1(), size.value(0).toInt(),
                          size.value(1).toInt()});
    }
    const auto word = [](QByteArray& b, int v) {
        b.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8 & 0xFF));
    };
    int recordLength = 1; // the deletion mark
    for (const Field& f : parsed)
        recordLength += f.width;
    const int headerLength = 32 + 32 * static_cast<int>(parsed.size()) + 1;
    const int counted = count < 0 ? static_cast<int>(records.size()) : count;
    QByteArray out;
    out.append('\x03').append(static_cast<char>(124)).append('\x05').append('\x06'); // 2024-05-06
    word(out, counted & 0xFFFF);
    word(out, counted >> 16 & 0xFFFF);
    word(out, headerLength);
    word(out, recordLength);
    out.append(17, '\0');
    out.append('\x7A'); // code page 936
    out.append(2, '\0');
    int offset = 1;
    for (const Field& f : parsed) {
        QByteArray descriptor = f.name.left(10);
        descriptor.append(11 - descriptor.size(), '\0');
        descriptor.append(f.type);
        descriptor.append(static_cast<char>(offset & 0xFF)).append(static_cast<char>(offset >> 8 & 0xFF));
        descriptor.append(2, '\0');
        descriptor.append(static_cast<char>(f.width)).append(static_cast<char>(f.decimals));
        descriptor.append(14, '\0');
        out.append(descriptor);
        offset += f.width;
    }
    out.append('\x0D');
    for (const QStringList& record : records) {
        out.append(' ');
        for (size_t i = 0; i < parsed.size(); ++i) {
            const QByteArray text = record.value(static_cast<qsizetype>(i)).toLatin1().left(parsed[i].width);
            const QByteArray pad(parsed[i].width - text.size(), ' ');
            out.append(parsed[i].type == 'N' || parsed[i].type == 'F' ? pad + text : text + pad);
        }
    }
    out.append('\x1A');
    return out;
}

std::vector<ExpectedTable> ReadExpected(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    std::vector<ExpectedTable> sheets;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("#sheet "))) {
            const QString rest = line.mid(7);
            const qsizetype space = rest.lastIndexOf(u' ');
            sheets.push_back({rest.left(space), rest.mid(space + 1).toInt(), {}});
        } else if (!sheets.empty()) {
            sheets.back().lines.push_back(line.split(u'\t'));
        }
    }
    return sheets;
}

void ExpectLoadedAsListed(db::Connection& conn, const QString& table, const ExpectedTable& sheet,
                          const importsrc::ErrorCells& errors) {
    db::Recordset rs = conn.Execute(QStringLiteral("SELECT * FROM ") + importsrc::QuoteName(table));
    const int fields = rs.FieldCount();
    // Columns past the table's are empty in every row.
    for (const QStringList& line : sheet.lines)
        for (qsizetype c = fields; c < line.size(); ++c)
            EXPECT_EQ(line[c], QString()) << "column " << c + 1 << " not loaded";
    if (!sheet.lines.empty()) {
        const QStringList& header = sheet.lines.front();
        for (int c = 0; c < fields && c < header.size(); ++c) {
            // A header cell names its column; an empty one leaves the name to the reader.
            const QString& cell = header[c];
            const QString name = cell.startsWith(QLatin1String("n:"))
                                     ? importsrc::NumberText(cell.mid(2).toDouble())
                                     : cell.mid(2);
            if (!cell.isEmpty()) {
                EXPECT_EQ(rs.FieldName(c), name) << "header, column " << c + 1;
            }
        }
    }
    int row = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ++row;
        const QStringList line = static_cast<size_t>(row) < sheet.lines.size()
                                     ? sheet.lines[static_cast<size_t>(row)]
                                     : QStringList();
        for (int c = 0; c < fields; ++c) {
            const QString cell = line.value(c);
            const db::Variant value = rs.Field(c);
            const QString wrong = Mismatch(cell, value, rs.FieldType(c), errors.count({row, c}) > 0);
            EXPECT_TRUE(wrong.isEmpty())
                << "row " << row << ", column " << c + 1 << ": " << wrong.toStdString() << ": expected \""
                << cell.toStdString() << "\", read \"" << value.ToString().toStdString() << "\" of "
                << rs.FieldType(c).toStdString();
        }
    }
    EXPECT_EQ(row, sheet.rows);
}

} // namespace importtest
