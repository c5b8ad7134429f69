// FoxPro and dBase tables (.dbf) through shapelib. shapelib reads the header, the field list and
// the records; the binary field types of Visual FoxPro (I, B, Y, T), its null flags, the code
// page mark and the memo fields are decoded here. A memo field's text lives in the memo file
// beside the table (FoxPro's .fpt, dBase's .dbt), which a table with memo fields cannot do
// without; general and binary fields read as NULL. Deleted records are left out, as the FoxPro
// driver leaves them out.
//
// The header's record count must agree with the file's size, or the table would be read short
// (or long) without a word. A number field whose text is no number ("*****", which dBase and
// FoxPro write for a number too wide for its field, or a damaged digit) keeps its text and is an
// error cell, so that no import takes it for an empty cell.
#include "platform/import/Reader.h"
#include "platform/import/Source.h"

#include "platform/text/Gbk.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace importsrc {
namespace {

const QString& KindName() {
    static const QString name = QStringLiteral("FoxPro表");
    return name;
}

constexpr unsigned char kSystemField = 0x01; // a field FoxPro keeps for itself, hidden from the user
constexpr unsigned char kFieldNullable = 0x02;
constexpr char kDeletedMark = '*';
constexpr char kLiveMark = ' ';
constexpr char kEndOfFile = 0x1A;
constexpr qint64 kDatabaseLink = 263; // Visual FoxPro's bytes behind the field descriptors

struct DbfCloser {
    void operator()(DBFHandle dbf) const { DBFClose(dbf); }
};

// shapelib's own words on a bad file add nothing to the error the reader throws.
void QuietError(const char*) {}

// shapelib opens the file under its base name with ".dbf" or ".DBF" behind, which misses a file
// named with another case ("stu.Dbf"); the table's own file is opened instead, and the code page
// file beside it is not looked for (the header's mark decides).
thread_local QByteArray t_openingPath;

SAFile OpenTableFile(const char* name, const char* access) {
    const qsizetype n = static_cast<qsizetype>(std::strlen(name));
    if (n < 4 || QByteArray(name + n - 4).toLower() != ".dbf")
        return nullptr;
    return reinterpret_cast<SAFile>(std::fopen(t_openingPath.constData(), access));
}

// The code page of the header's language driver mark: "GBK" for the marks of code page 936, none
// for a table written without a mark (0) and for a mark this list does not know.
constexpr char kGbk[] = "GBK";

const char* CodePageOfMark(int mark) {
    switch (mark) {
    case 0x4D:
    case 0x7A:
        return kGbk;
    case 0x01:
        return "IBM437";
    case 0x02:
        return "IBM850";
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59:
        return "windows-1252";
    case 0x64:
        return "IBM852";
    case 0x65:
        return "IBM866";
    case 0x78:
        return "Big5";
    case 0x79:
        return "windows-949";
    case 0x7B:
        return "Shift_JIS";
    case 0x7C:
        return "windows-874";
    case 0x7D:
        return "windows-1255";
    case 0x7E:
        return "windows-1256";
    case 0xC8:
        return "windows-1250";
    case 0xC9:
        return "windows-1251";
    case 0xCA:
        return "windows-1254";
    case 0xCB:
        return "windows-1253";
    default:
        return nullptr;
    }
}

// The length of the bytes' longest prefix that is whole UTF-8, or -1 when they hold something
// other than UTF-8 (a byte no UTF-8 character starts with, a long form, a surrogate). With
// `cut`, a last character cut short ends the prefix instead: a field's width may cut a text.
int Utf8Length(const char* p, int n, bool cut) {
    int i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const int length = c >= 0xC2 && c <= 0xDF   ? 2
                           : c >= 0xE0 && c <= 0xEF ? 3
                           : c >= 0xF0 && c <= 0xF4 ? 4
                                                    : 0;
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

// Whether the texts of a table without a code page mark are UTF-8: every text that is not ASCII
// is whole UTF-8 (its last character may be cut at its field's width), and there is one. A GBK
// text is almost never whole UTF-8, so one text that is not settles it.
class Utf8Vote {
public:
    void Add(const char* p, int n, bool cut) {
        const int valid = Utf8Length(p, n, cut);
        if (valid < 0)
            m_other = true;
        else if (std::any_of(p, p + valid, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            m_utf8 = true;
    }
    bool Settled() const { return m_other; }
    bool Utf8() const { return m_utf8 && !m_other; }

private:
    bool m_utf8 = false;  // a text holds UTF-8's characters of more than one byte
    bool m_other = false; // a text is no UTF-8
};

class TextDecoder {
public:
    enum class Form { Gbk, Utf8, CodePage };

    explicit TextDecoder(Form form) : m_form(form) {}
    explicit TextDecoder(const char* page) {
        // Each text is decoded on its own: a character cut at one field's end is not carried
        // into the next field.
        QStringDecoder decoder(page, QStringConverter::Flag::Stateless);
        if (decoder.isValid()) {
            m_decoder.emplace(std::move(decoder));
            m_form = Form::CodePage;
        }
    }
    QString operator()(const char* bytes, int length) {
        switch (m_form) {
        case Form::Gbk:
            break;
        case Form::Utf8: {
            // A last character cut at the field's width is left out.
            const int valid = Utf8Length(bytes, length, true);
            return QString::fromUtf8(bytes, valid < 0 ? length : valid);
        }
        case Form::CodePage:
            return m_decoder->decode(QByteArrayView(bytes, length));
        }
        return text::FromGbk(bytes, length);
    }

private:
    Form m_form = Form::Gbk;
    std::optional<QStringDecoder> m_decoder;
};

// The memo file of a table: FoxPro's .fpt, whose header gives the block size and whose every
// block opens with its type and length (big-endian); dBase III's .dbt of 512-byte blocks, each
// text ended by 0x1A; dBase IV's .dbt, whose header gives the block size and whose every block
// opens with its mark FF FF 08 00 and its length, the 8 bytes included (little-endian). A
// record names the first block of its text; block 0 is the header, so 0 is no text.
class MemoFile {
public:
    enum class Form { FoxPro, DBase3, DBase4 };
    static constexpr qint64 kHeaderSize = 512;

    // False when the file cannot be opened (`*opened` false) or its header is damaged.
    bool Open(const QString& path, Form form, bool* opened) {
        m_form = form;
        m_file.setFileName(path);
        *opened = m_file.open(QIODevice::ReadOnly);
        if (!*opened)
            return false;
        m_size = m_file.size();
        const QByteArray header = m_file.read(kHeaderSize);
        if (header.size() < kHeaderSize)
            return false;
        const auto byte = [&header](int i) {
            return static_cast<int>(static_cast<unsigned char>(header[i]));
        };
        switch (form) {
        case Form::FoxPro:
            m_blockSize = byte(6) << 8 | byte(7);
            break;
        case Form::DBase3:
            m_blockSize = 512;
            break;
        case Form::DBase4:
            m_blockSize = byte(20) | byte(21) << 8;
            break;
        }
        return m_blockSize > 0;
    }

    // The bytes of the text that starts at `block`; false when the file has no such text.
    bool Read(std::uint32_t block, QByteArray* text) {
        const qint64 at = static_cast<qint64>(block) * m_blockSize;
        if (at < kHeaderSize || at >= m_size || !m_file.seek(at))
            return false;
        if (m_form == Form::DBase3) {
            text->clear();
            for (;;) {
                const QByteArray chunk = m_file.read(512);
                if (chunk.isEmpty())
                    return false;                                // the file ends inside the text
                const qsizetype end = chunk.indexOf(kEndOfFile); // which ends a text too
                if (end >= 0) {
                    text->append(chunk.left(end));
                    return true;
                }
                text->append(chunk);
            }
        }
        const QByteArray head = m_file.read(8);
        if (head.size() < 8)
            return false;
        const auto byte = [&head](int i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(head[i]));
        };
        qint64 length = 0;
        if (m_form == Form::FoxPro) {
            // A text or a picture's bytes; an OLE object (2) is no memo field's value.
            const std::uint32_t type = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
            if (type > 1)
                return false;
            length = byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7);
        } else {
            if (head.left(4) != QByteArray("\xFF\xFF\x08\x00", 4))
                return false;
            length = static_cast<qint64>(byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24) - 8;
            if (length < 0)
                return false;
        }
        if (at + 8 + length > m_size)
            return false;
        *text = m_file.read(length);
        return text->size() == length;
    }

private:
    Form m_form = Form::FoxPro;
    QFile m_file;
    qint64 m_size = 0;
    qint64 m_blockSize = 0;
};

std::int32_t Int32At(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

std::int64_t Int64At(const char* p) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(Int32At(p))) |
                                     static_cast<std::uint64_t>(static_cast<std::uint32_t>(Int32At(p + 4)))
                                         << 32);
}

double DoubleAt(const char* p) {
    const std::uint64_t bits = static_cast<std::uint64_t>(Int64At(p));
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QByteArray Trimmed(const char* p, int width) {
    int end = width;
    while (end > 0 && (p[end - 1] == ' ' || p[end - 1] == '\0'))
        --end;
    return QByteArray(p, end);
}

struct Field {
    char type;
    int offset;
    int width;
    int nullBit = -1;   // bit of the null flags that marks a NULL, or none
    int lengthBit = -1; // bit that marks a varchar shorter than its width, or none
};

// The fields of a table as its records hold them, and where a record keeps its null flags.
struct Layout {
    std::vector<Field> fields;
    std::vector<QByteArray> names; // as the descriptors hold them
    int nullFlagsOffset = -1;
    int nullFlagsWidth = 0;

    // Whether flag `n` of the null flags is set in the record.
    bool Flag(const char* record, int n) const {
        return n >= 0 && nullFlagsOffset > 0 && n / 8 < nullFlagsWidth &&
               (static_cast<unsigned char>(record[nullFlagsOffset + n / 8]) >> (n % 8) & 1);
    }
    // The width of the field's value in the record: a varchar shorter than its field says so.
    int Width(const Field& f, const char* record) const {
        if (Flag(record, f.lengthBit) && f.width > 0)
            return std::min(f.width - 1,
                            static_cast<int>(static_cast<unsigned char>(record[f.offset + f.width - 1])));
        return f.width;
    }
};

// The block of a memo field's text: Visual FoxPro keeps it as 4 bytes, dBase and FoxPro 2 as
// digits, blanks for none. 0 is no text; nothing when the field holds no block number.
std::optional<std::uint32_t> MemoBlock(const char* p, int width) {
    if (width == 4)
        return static_cast<std::uint32_t>(Int32At(p));
    const QByteArray digits = QByteArray(p, width).replace('\0', ' ').trimmed();
    if (digits.isEmpty())
        return 0u;
    if (digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const unsigned long long block = digits.toULongLong();
    if (block > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(block);
}

class FoxProReader : public Reader {
public:
    explicit FoxProReader(const QString& path) : m_path(path), m_table(QFileInfo(path).fileName()) {
        CheckReadable(path, KindName());
        SAHooks hooks;
        SASetupDefaultHooks(&hooks);
        hooks.Error = QuietError;
        hooks.FOpen = OpenTableFile;
        t_openingPath = QFile::encodeName(path);
        m_dbf.reset(DBFOpenLL(t_openingPath.constData(), "rb", &hooks));
        t_openingPath.clear();
        if (!m_dbf || m_dbf->nRecordLength <= 0 || m_dbf->nFields < 0 || m_dbf->nRecords < 0)
            Fail(QStringLiteral("文件已损坏，或不是FoxPro表（.dbf）。"));
        CheckRecordCount();
        if (std::any_of(m_dbf->pachFieldType, m_dbf->pachFieldType + m_dbf->nFields,
                        [](char type) { return type == 'M'; })) {
            FindMemoFile();
            MemoFile memo;
            OpenMemoFile(memo);
        }
    }

    QStringList Tables() const override { return {m_table}; }

    // Each record goes to the sink as it is read.
    void Stream(const QString&, TableSink& sink, ErrorCells* errors) const override {
        DBFHandle dbf = m_dbf.get();
        const Layout layout = ReadLayout();
        SourceTable out; // its names and types
        MemoFile memo;
        if (!m_memoPath.isEmpty())
            OpenMemoFile(memo);
        TextDecoder decode = DecoderOf(layout, memo);
        for (size_t i = 0; i < layout.fields.size(); ++i) {
            const QByteArray& name = layout.names[i];
            out.names << decode(name.constData(), static_cast<int>(name.size())).trimmed();
            out.types << QString::fromLatin1(TypeOf(layout.fields[i].type, layout.fields[i].width));
        }

        sink.Columns(out.names, out.types);
        errors->clear();
        std::vector<db::Variant> row;
        QByteArray memoText;
        int rowNumber = 0; // of the rows handed on, deleted records left out
        for (int r = 0; r < dbf->nRecords; ++r) {
            const char* record = DBFReadTuple(dbf, r);
            if (!record)
                Fail(QStringLiteral("第%1条记录读不出来。").arg(r + 1));
            // A record is marked deleted or not; any other mark is a damaged record, which might
            // be a deleted one.
            if (record[0] != kDeletedMark && record[0] != kLiveMark)
                Fail(QStringLiteral("第%1条记录已损坏。").arg(r + 1));
            if (record[0] == kDeletedMark)
                continue;
            ++rowNumber;
            row.clear();
            row.reserve(layout.fields.size());
            for (const Field& f : layout.fields) {
                if (layout.Flag(record, f.nullBit)) {
                    row.emplace_back();
                    continue;
                }
                if (f.type == 'M') {
                    if (ReadMemo(memo, r, record + f.offset, f.width, &memoText))
                        row.emplace_back(decode(memoText.constData(), static_cast<int>(memoText.size())));
                    else
                        row.emplace_back();
                    continue;
                }
                bool unreadable = false;
                row.push_back(Value(f.type, record + f.offset, layout.Width(f, record), decode, &unreadable));
                if (unreadable)
                    errors->insert({rowNumber, static_cast<int>(row.size()) - 1});
            }
            sink.Row(row);
        }
    }

private:
    [[noreturn]] void Fail(const QString& reason) const {
        throw UnreadableSource(m_path, KindName(), reason);
    }

    // The fields, each checked against the record it lies in.
    Layout ReadLayout() const {
        DBFHandle dbf = m_dbf.get();
        Layout layout;
        int bit = 0;
        long long widths = 1; // the deletion mark, then each field's width
        for (int i = 0; i < dbf->nFields; ++i) {
            const unsigned char* descriptor = reinterpret_cast<const unsigned char*>(dbf->pszHeader) +
                                              static_cast<size_t>(i) * XBASE_FLDHDR_SZ;
            Field f{static_cast<char>(dbf->pachFieldType[i]), dbf->panFieldOffset[i], dbf->panFieldSize[i]};
            // A type letter no writer uses, or in Visual FoxPro's field flags a hidden field other
            // than the null flags (its one hidden field) or null flags not hidden, is a damaged
            // descriptor: read on, the null flags' bytes would become a column and every NULL a
            // value, or a field's bytes be taken for the null flags.
            const bool hidden = m_visual && (descriptor[18] & kSystemField);
            if (f.offset < 1 || f.width < 0 || f.offset + f.width > dbf->nRecordLength ||
                !KnownType(f.type) || hidden != (f.type == '0') || !WidthFits(f.type, f.width))
                Fail(QStringLiteral("字段说明已损坏。"));
            widths += f.width;
            if (f.type == '0') { // the hidden null flags of Visual FoxPro
                layout.nullFlagsOffset = f.offset;
                layout.nullFlagsWidth = f.width;
                continue;
            }
            if (descriptor[18] & kFieldNullable)
                f.nullBit = bit++;
            if (f.type == 'V' || f.type == 'Q')
                f.lengthBit = bit++;
            layout.fields.push_back(f);
            const char* name = reinterpret_cast<const char*>(descriptor);
            layout.names.emplace_back(name, static_cast<qsizetype>(strnlen(name, XBASE_FLDNAME_LEN_READ)));
        }
        // A record is its deletion mark and its fields, nothing more: a record length that says
        // otherwise is a damaged header, which would cut the records at the wrong places.
        if (widths != dbf->nRecordLength)
            Fail(QStringLiteral("字段说明已损坏。"));
        return layout;
    }

    // A table read in the code page of its mark; one without a mark, or with a mark not known
    // here, in UTF-8 when its texts (names, character fields, memos) are UTF-8 and in GBK
    // otherwise, as tables without a mark have been read: a database tool's export keeps its
    // texts' UTF-8 and writes no mark.
    TextDecoder DecoderOf(const Layout& layout, MemoFile& memo) const {
        DBFHandle dbf = m_dbf.get();
        if (const char* page = CodePageOfMark(dbf->iLanguageDriver))
            return std::strcmp(page, kGbk) == 0 ? TextDecoder(TextDecoder::Form::Gbk) : TextDecoder(page);
        Utf8Vote vote;
        for (const QByteArray& name : layout.names)
            vote.Add(name.constData(), static_cast<int>(name.size()), true);
        QByteArray memoText;
        for (int r = 0; r < dbf->nRecords && !vote.Settled(); ++r) {
            const char* record = DBFReadTuple(dbf, r);
            if (!record || record[0] != kLiveMark)
                continue; // a deleted record is not read, a damaged one is refused as it is read
            for (const Field& f : layout.fields) {
                if (layout.Flag(record, f.nullBit))
                    continue;
                if (f.type == 'C' || f.type == 'V') {
                    const int width = layout.Width(f, record);
                    const QByteArray bytes = Trimmed(record + f.offset, width);
                    vote.Add(bytes.constData(), static_cast<int>(bytes.size()), bytes.size() == f.width);
                } else if (f.type == 'M' && ReadMemo(memo, r, record + f.offset, f.width, &memoText)) {
                    vote.Add(memoText.constData(), static_cast<int>(memoText.size()), false);
                }
            }
        }
        return TextDecoder(vote.Utf8() ? TextDecoder::Form::Utf8 : TextDecoder::Form::Gbk);
    }

    // The memo file beside the table, named as the table with .fpt (FoxPro) or .dbt (dBase),
    // found regardless of case.
    void FindMemoFile() {
        const QFileInfo table(m_path);
        const bool foxPro = m_visual || m_version == 0xF5 || m_version == 0xFB;
        const QString wanted =
            table.completeBaseName() + (foxPro ? QStringLiteral(".fpt") : QStringLiteral(".dbt"));
        QString found;
        for (const QString& name :
             table.dir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
            if (name == wanted || (found.isEmpty() && name.compare(wanted, Qt::CaseInsensitive) == 0))
                found = name;
        if (found.isEmpty()) // named in the case of the table's suffix
            Fail(QStringLiteral("备注文件“%1”不存在。")
                     .arg(table.suffix() == table.suffix().toUpper()
                              ? wanted.chopped(3) + wanted.right(3).toUpper()
                              : wanted));
        m_memoPath = table.dir().filePath(found);
        // dBase IV marks its table's memo file as its own (bit 3 of the version).
        m_memoForm = foxPro               ? MemoFile::Form::FoxPro
                     : (m_version & 0x08) ? MemoFile::Form::DBase4
                                          : MemoFile::Form::DBase3;
    }

    QString MemoName() const { return QFileInfo(m_memoPath).fileName(); }

    // Opens the memo file, which is asked about first as the table is.
    void OpenMemoFile(MemoFile& memo) const {
        RefuseDatabaseFile(m_memoPath);
        bool opened = false;
        if (!memo.Open(m_memoPath, m_memoForm, &opened))
            Fail(opened ? QStringLiteral("备注文件“%1”已损坏。").arg(MemoName())
                        : QStringLiteral("备注文件“%1”不能打开。").arg(MemoName()));
    }

    // The text of the memo field at `p` in record `r` (counted from 0); false when it has none.
    bool ReadMemo(MemoFile& memo, int r, const char* p, int width, QByteArray* text) const {
        const std::optional<std::uint32_t> block = MemoBlock(p, width);
        if (!block)
            Fail(QStringLiteral("第%1条记录已损坏。").arg(r + 1));
        if (*block == 0)
            return false;
        if (!memo.Read(*block, text))
            Fail(QStringLiteral("备注文件“%1”已损坏。").arg(MemoName()));
        return true;
    }

    // The file holds the header, the records the header counts and, as FoxPro writes it, an
    // end-of-file mark: a count that says otherwise (a damaged header, a file cut short or
    // joined to something) would read some records as none, or bytes as records. The header's
    // own bytes are read, shapelib keeps only 31 bits of the count.
    void CheckRecordCount() {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            Fail(QStringLiteral("文件不能打开。"));
        const QByteArray header = file.read(12);
        const qint64 size = file.size();
        if (header.size() < 12)
            Fail(QStringLiteral("文件已损坏，或不是FoxPro表（.dbf）。"));
        const auto byte = [&header](int i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(header[i]));
        };
        const std::uint32_t count = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
        const qint64 headerLength = byte(8) | byte(9) << 8;
        const qint64 recordLength = byte(10) | byte(11) << 8;
        const qint64 records = headerLength + static_cast<qint64>(count) * recordLength;
        const bool counted = count == static_cast<std::uint32_t>(m_dbf->nRecords);
        bool agrees = counted && size == records;
        if (!agrees && counted && size == records + 1) {
            char last = 0;
            agrees = file.seek(records) && file.getChar(&last) && last == kEndOfFile;
        }
        if (!agrees && counted && size < records && recordLength > 0) {
            // The end-of-file mark where a record should start: the file ends before the
            // records its header counts.
            for (qint64 k = 0; k < count && headerLength + k * recordLength < size; ++k) {
                char mark = 0;
                if (file.seek(headerLength + k * recordLength) && file.getChar(&mark) && mark == kEndOfFile)
                    Fail(k == 0 ? QStringLiteral(
                                      "文件已损坏，文件头记有%1条记录，文件的结束标记却在第一条记录之前。")
                                      .arg(count)
                                : QStringLiteral(
                                      "文件已损坏，文件头记有%1条记录，文件的结束标记却在第%2条记录之后。")
                                      .arg(count)
                                      .arg(k));
            }
        }
        if (!agrees)
            Fail(QStringLiteral("文件已损坏，文件头记有%1条记录，与文件的大小不符。").arg(count));
        // The header is its 32 bytes, a descriptor of 32 per field and their end mark; Visual
        // FoxPro adds its 263 bytes of database link. A longer header has taken in records.
        const qint64 fieldsEnd = 32 + 32 * static_cast<qint64>(m_dbf->nFields) + 1;
        m_version = static_cast<unsigned char>(header[0]);
        m_visual = m_version >= 0x30 && m_version <= 0x32;
        if (m_visual ? headerLength != fieldsEnd + kDatabaseLink
                     : headerLength < fieldsEnd || headerLength > fieldsEnd + kDatabaseLink)
            Fail(QStringLiteral("文件头已损坏。"));
    }

    // The type letters of dBase's and FoxPro's fields: characters, numbers, floats, dates, logicals,
    // memos, general and picture fields, and those of Visual FoxPro (currency, date-times, doubles,
    // integers, varchars, varbinaries, blobs and the hidden null flags).
    static bool KnownType(char type) {
        return type != '\0' && std::strchr("CNFDLMGPYTBIVQW0", type) != nullptr;
    }

    // The binary fields of Visual FoxPro have their widths, and so do dates, logicals and the
    // pointers into the memo file (ten digits, or four bytes in Visual FoxPro); a field of another
    // width is a damaged field list, whose every value would read as empty.
    static bool WidthFits(char type, int width) {
        switch (type) {
        case 'L':
            return width == 1;
        case 'I':
            return width == 4;
        case 'Y':
        case 'T':
        case 'D':
            return width == 8;
        case 'B': // a double, or in dBase a binary memo field
        case 'M':
        case 'G':
        case 'P':
            return width == (type == 'B' ? 8 : 4) || width == 10;
        default:
            return true;
        }
    }

    static const char* TypeOf(char type, int width) {
        switch (type) {
        case 'C':
        case 'V':
            return kText;
        case 'N':
        case 'F':
            return kNumber;
        case 'B': // a double in Visual FoxPro; in dBase a binary memo field, whose data is elsewhere
            return width == 8 ? kNumber : kBlob;
        case 'I':
            return kInteger;
        case 'D':
            return kDate;
        case 'T':
            return kDateTime;
        case 'Y':
            return kCurrency;
        case 'L':
            return kBoolean;
        case 'M':
            return kLongText;
        default: // general, picture, varbinary and the rest
            return kBlob;
        }
    }

    // A field's value; `unreadable` is set for a number, date or logical field whose text is none,
    // which keeps its text (a date-time with no day, its day's number), and for a double that is
    // no number.
    static db::Variant Value(char type, const char* p, int width, TextDecoder& decode, bool* unreadable) {
        switch (type) {
        case 'C':
        case 'V': {
            // Character fields are padded with blanks; the padding is not part of the text.
            const QByteArray bytes = Trimmed(p, width);
            return decode(bytes.constData(), static_cast<int>(bytes.size()));
        }
        case 'N':
        case 'F':
            return NumberValue(p, width, unreadable);
        case 'D': {
            // Blanks, NULs or zeros are an empty date; any other text must be a date, or it keeps
            // its text, as a number field's does.
            const QString text = ShownText(p, width);
            if (text.isEmpty() || text == QLatin1String("00000000"))
                return {};
            const QDate d = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
            if (d.isValid())
                return d.toString(QStringLiteral("yyyy-MM-dd"));
            *unreadable = true;
            return text;
        }
        case 'L':
            if (width < 1)
                return {};
            switch (p[0]) {
            case ' ':
            case '?':
            case '\0':
                return {};
            case 'T':
            case 't':
            case 'Y':
            case 'y':
                return 1;
            case 'F':
            case 'f':
            case 'N':
            case 'n':
                return 0;
            default:
                *unreadable = true;
                return ShownText(p, 1);
            }
        case 'I':
            return width == 4 ? db::Variant(static_cast<long long>(Int32At(p))) : db::Variant();
        case 'B': {
            if (width != 8)
                return {};
            // No writer stores a NaN or an infinity, which the database would keep as empty.
            const double v = DoubleAt(p);
            if (std::isfinite(v))
                return v;
            *unreadable = true;
            return QString::number(v);
        }
        case 'Y':
            return width == 8 ? db::Variant(static_cast<double>(Int64At(p)) / 10000.0) : db::Variant();
        case 'T': {
            if (width != 8)
                return {};
            const std::int32_t day = Int32At(p);
            const std::int32_t ms = Int32At(p + 4);
            if ((day == 0 && ms == 0) || ShownText(p, width).isEmpty()) // blank: zeros, blanks or NULs
                return {};
            const QDate d = QDate::fromJulianDay(day);
            const QString text = d.isValid() && day > 0 && ms >= 0 && ms < 86400000
                                     ? DateTimeText(d.year(), d.month(), d.day(), ms)
                                     : QString();
            if (!text.isEmpty())
                return text;
            // No day, or a time beyond the day's end: the day's number keeps its place, as a number
            // field's text does.
            *unreadable = true;
            return QString::number(day);
        }
        default: // general and binary fields (memo fields are read from the memo file)
            return {};
        }
    }

    // A field's bytes as a text, blanks and NULs about it left out, each control character shown
    // as "?".
    static QString ShownText(const char* p, int width) {
        QString text;
        text.reserve(width);
        for (int i = 0; i < width; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            text += c == 0 ? QChar(u' ') : c < 0x20 || c == 0x7F ? QChar(u'?') : QChar(c);
        }
        return text.trimmed();
    }

    // A number field: blanks (or the NULs some writers leave) are an empty field; otherwise the
    // text must be a number as dBase writes it (a sign, digits, a point, an exponent). Anything
    // else keeps its text, each control character shown as "?".
    static db::Variant NumberValue(const char* p, int width, bool* unreadable) {
        const QString text = ShownText(p, width);
        if (text.isEmpty())
            return {};
        static const QRegularExpression form(
            QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
        double v = 0;
        if (form.match(text).hasMatch() && ParseNumber(text, &v))
            return v;
        *unreadable = true;
        return text;
    }

    QString m_path;
    QString m_table;
    unsigned char m_version = 0; // the header's first byte: the writer and its memo file
    bool m_visual = false;       // a Visual FoxPro table, whose descriptors hold field flags
    QString m_memoPath;          // the memo file, for a table with memo fields
    MemoFile::Form m_memoForm = MemoFile::Form::FoxPro;
    std::unique_ptr<DBFInfo, DbfCloser> m_dbf;
};

} // namespace

std::unique_ptr<Reader> OpenFoxPro(const QString& path) {
    return std::make_unique<FoxProReader>(path);
}

} // namespace importsrc
