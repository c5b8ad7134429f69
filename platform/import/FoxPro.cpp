// FoxPro and dBase tables (.dbf) through shapelib. shapelib reads the header, the field list and
// the records; the binary field types of Visual FoxPro (I, B, Y, T) and of dBASE 7 (+, O, @), the
// null flags of Visual FoxPro, the code page mark and the memo fields are decoded here. A memo
// field's text lives in the memo file beside the table (FoxPro's .fpt, dBase's .dbt), which a
// table whose records name memo texts cannot do without; general and binary fields read as NULL.
// Deleted records are left out, as the FoxPro driver leaves them out.
//
// The header's record count must agree with the file's size, or the table would be read short
// (or long) without a word. A number field whose text is no number ("*****", which dBase and
// FoxPro write for a number too wide for its field, or a damaged digit) keeps its text and is an
// error cell, so that no import takes it for an empty cell.
//
// The table and its memo file are read in a child process (Child.h), as workbooks and Access
// files are: a file that is no regular file, a memo text without end or a damaged file that
// would take memory without bound ends the reading, never the program. The child sends the
// records' bytes and their memo texts; the values are made here.
#include "platform/import/Child.h"
#include "platform/import/Reader.h"
#include "platform/import/Source.h"
#include "platform/import/Utf8Guess.h"

#include "platform/text/Gbk.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <shapefil.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
constexpr std::int64_t kDatabaseLink = 263; // Visual FoxPro's bytes behind the field descriptors

// The longest memo text read: no school's note comes near it, and a damaged length or a memo
// file without end marks would otherwise be read whole into memory.
constexpr std::int64_t kMaxMemoBytes = 16 << 20;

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

// The type letters of dBase's and FoxPro's fields: characters, numbers, floats, dates, logicals,
// memos, general and picture fields, those of Visual FoxPro (currency, date-times, doubles,
// integers, varchars, varbinaries, blobs and the hidden null flags) and those of dBASE 7
// (autoincrement numbers, doubles and timestamps).
bool KnownType(char type) {
    return type != '\0' && std::strchr("CNFDLMGPYTBIVQW0+O@", type) != nullptr;
}

// The binary fields of Visual FoxPro have their widths, and so do dates, logicals and the
// pointers into the memo file (ten digits, or four bytes in Visual FoxPro); a field of another
// width is a damaged field list, whose every value would read as empty.
bool WidthFits(char type, int width) {
    switch (type) {
    case 'L':
        return width == 1;
    case 'I':
    case '+':
        return width == 4;
    case 'Y':
    case 'T':
    case 'D':
    case 'O':
    case '@':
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

// ---- the child -------------------------------------------------------------------------------

// Messages (besides 'E', 'P' and 'D', Child.h):
//   'H' u32 mark, u32 record length, u32 null flags' offset, u32 their width, u32 fields, and per
//       field u32 type, u32 offset, u32 width, u32 null bit + 1, u32 length bit + 1, str name
//                                   the table's layout (0: no null flags, no bit)
//   'F' u32 form                    how its texts are decoded (TextForm)
//   'R' str record, per memo field str text or missing
//                                   a record that is not deleted, with its memo texts
// A refusal is 'E' kRefused with the reason in the message's own words.
constexpr std::uint32_t kRefused = 1;
enum class TextForm : std::uint32_t { ByMark = 0, Utf8 = 1, Gbk = 2 };

// What the child is told: the files, and how the messages name the memo file. Which memo file a
// table has is told by its version byte, which only the child reads: FoxPro's .fpt or dBase's
// .dbt.
struct Request {
    std::string table;                         // the table's path, as the system names it
    std::string memo[2];                       // the .fpt and the .dbt found beside it, or empty
    std::string memoName[2];                   // each as the messages name it (UTF-8)
    const std::vector<bool>* common = nullptr; // CommonChineseCharacters()
};

// A refusal in the child, in the words of the message.
struct Refusal {
    std::string why;
};

[[noreturn]] void Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void Refuse(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw Refusal{text};
}

// Opens a file to read without waiting on it (a FIFO or a device could keep an open waiting for
// ever) and only when it is a regular file; -1 otherwise.
int OpenRegular(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::int64_t SizeOf(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

// Reads `n` bytes at `at`; false when the file ends before them or cannot be read.
bool ReadAt(int fd, std::int64_t at, char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t got = pread(fd, p, n, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        at += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// The table's file, opened by the child: shapelib opens it under its base name with ".dbf" or
// ".DBF" behind, which misses a file named with another case ("stu.Dbf"), and would open what
// it is given however it is; it is handed the file the child checked instead, and the code page
// file beside it is not looked for (the header's mark decides).
int g_tableFd = -1;

SAFile OpenTableFile(const char* name, const char* access) {
    const std::size_t n = std::strlen(name);
    if (n < 4 || strcasecmp(name + n - 4, ".dbf") != 0 || g_tableFd < 0 || std::strcmp(access, "rb") != 0)
        return nullptr;
    const int fd = dup(g_tableFd);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return reinterpret_cast<SAFile>(file);
}

// shapelib's own words on a bad file add nothing to the refusal.
void QuietError(const char*) {}

struct DbfCloser {
    void operator()(DBFHandle dbf) const { DBFClose(dbf); }
};

// The memo file of a table: FoxPro's .fpt, whose header gives the block size and whose every
// block opens with its type and length (big-endian); dBase III's .dbt of 512-byte blocks, each
// text ended by 0x1A; dBase IV's .dbt, whose header gives the block size and whose every block
// opens with its mark FF FF 08 00 and its length, the 8 bytes included (little-endian). A
// record names the first block of its text; block 0 is the header, so 0 is no text.
class MemoFile {
public:
    enum Form { FoxPro, DBase3, DBase4 };
    static constexpr std::int64_t kHeaderSize = 512;

    MemoFile() = default;
    MemoFile(const MemoFile&) = delete;
    MemoFile& operator=(const MemoFile&) = delete;
    ~MemoFile() {
        if (m_fd >= 0)
            close(m_fd);
    }

    // False when the file cannot be opened as a regular file (`*opened` false) or its header is
    // damaged.
    bool Open(const std::string& path, int form, bool* opened) {
        m_form = static_cast<Form>(form);
        m_fd = OpenRegular(path);
        *opened = m_fd >= 0;
        if (!*opened)
            return false;
        m_size = SizeOf(m_fd);
        unsigned char header[kHeaderSize];
        if (m_size < kHeaderSize || !ReadAt(m_fd, 0, reinterpret_cast<char*>(header), sizeof header))
            return false;
        switch (m_form) {
        case FoxPro:
            m_blockSize = header[6] << 8 | header[7];
            break;
        case DBase3:
            m_blockSize = 512;
            break;
        case DBase4:
            m_blockSize = header[20] | header[21] << 8;
            break;
        }
        return m_blockSize > 0;
    }

    // The texts' starts, as the records name them: a text ends before the next one begins.
    void SetStarts(std::vector<std::uint32_t> blocks) {
        std::sort(blocks.begin(), blocks.end());
        blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
        m_starts = std::move(blocks);
    }

    // The bytes of the text that starts at `block`; false when the file has no such text: it
    // ends inside it, or the text runs into the next record's text or past kMaxMemoBytes.
    bool Read(std::uint32_t block, std::string* text) const {
        const std::int64_t at = static_cast<std::int64_t>(block) * m_blockSize;
        if (at < kHeaderSize || at >= m_size)
            return false;
        std::int64_t end = m_size;
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), block);
        if (next != m_starts.end())
            end = std::min(end, static_cast<std::int64_t>(*next) * m_blockSize);
        if (m_form == DBase3) {
            // The text runs to its end mark, which must come before the end.
            end = std::min(end, at + kMaxMemoBytes + 1);
            text->clear();
            char chunk[4096];
            for (std::int64_t from = at; from < end;) {
                const auto n = static_cast<std::size_t>(std::min<std::int64_t>(sizeof chunk, end - from));
                if (!ReadAt(m_fd, from, chunk, n))
                    return false;
                const void* mark = std::memchr(chunk, kEndOfFile, n);
                if (mark) {
                    text->append(chunk, static_cast<std::size_t>(static_cast<const char*>(mark) - chunk));
                    return true;
                }
                text->append(chunk, n);
                from += static_cast<std::int64_t>(n);
            }
            return false;
        }
        unsigned char head[8];
        if (at + 8 > end || !ReadAt(m_fd, at, reinterpret_cast<char*>(head), sizeof head))
            return false;
        const auto byte = [&head](int i) { return static_cast<std::uint32_t>(head[i]); };
        std::int64_t length = 0;
        if (m_form == FoxPro) {
            // A text or a picture's bytes; an OLE object (2) is no memo field's value.
            const std::uint32_t type = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
            if (type > 1)
                return false;
            length = byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7);
        } else {
            if (std::memcmp(head, "\xFF\xFF\x08\x00", 4) != 0)
                return false;
            length = static_cast<std::int64_t>(byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24) - 8;
            if (length < 0)
                return false;
        }
        if (length > kMaxMemoBytes || at + 8 + length > end)
            return false;
        text->resize(static_cast<std::size_t>(length));
        return ReadAt(m_fd, at + 8, text->data(), text->size());
    }

private:
    Form m_form = FoxPro;
    int m_fd = -1;
    std::int64_t m_size = 0;
    std::int64_t m_blockSize = 0;
    std::vector<std::uint32_t> m_starts;
};

// The block of a memo field's text: Visual FoxPro keeps it as 4 bytes, dBase and FoxPro 2 as
// digits, blanks for none. 0 is no text; nothing when the field holds no block number.
std::optional<std::uint32_t> MemoBlock(const char* p, int width) {
    if (width == 4)
        return static_cast<std::uint32_t>(Int32At(p));
    int begin = 0, end = width;
    const auto blank = [](char c) { return c == ' ' || c == '\0'; };
    while (begin < end && blank(p[begin]))
        ++begin;
    while (end > begin && blank(p[end - 1]))
        --end;
    if (begin == end)
        return 0u;
    if (end - begin > 10)
        return std::nullopt;
    unsigned long long block = 0;
    for (int i = begin; i < end; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return std::nullopt;
        block = block * 10 + static_cast<unsigned>(p[i] - '0');
    }
    if (block > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(block);
}

// A table read in the code page of its mark; one without a mark, or with a mark not known here,
// in UTF-8 or GBK as the child's guess at its texts says.
TextDecoder DecoderOf(TextForm form, int mark) {
    if (form == TextForm::Utf8)
        return TextDecoder(TextDecoder::Form::Utf8);
    const char* page = CodePageOfMark(mark);
    if (form == TextForm::Gbk || !page || std::strcmp(page, kGbk) == 0)
        return TextDecoder(TextDecoder::Form::Gbk);
    return TextDecoder(page);
}

QByteArray Trimmed(const char* p, int width) {
    int end = width;
    while (end > 0 && (p[end - 1] == ' ' || p[end - 1] == '\0'))
        --end;
    return QByteArray(p, end);
}

// The length of a text in a field without its padding (blanks or NULs).
int TrimmedWidth(const char* p, int width) {
    int end = width;
    while (end > 0 && (p[end - 1] == ' ' || p[end - 1] == '\0'))
        --end;
    return end;
}

// How often a child reading a large table says it goes on.
constexpr long long kProgressNs = 200'000'000;

// The table as the child reads it.
class ChildTable {
public:
    ChildTable(const Request& request, ChildWriter& out) : m_request(request), m_out(out) {}

    // Checks the table and its memo file and makes the code page guess; with `rows`, sends the
    // layout and every record that is not deleted with its memo texts. A refusal is sent as one.
    void Run(bool rows) {
        try {
            Open();
            Survey();
            if (rows) {
                SendLayout();
                SendRecords();
            }
        } catch (const Refusal& refusal) {
            m_out.Error(kRefused, refusal.why);
            return;
        }
        m_out.Done();
    }

private:
    void Open() {
        m_fd = OpenRegular(m_request.table);
        if (m_fd < 0)
            Refuse("文件不能打开。");
        g_tableFd = m_fd;
        SAHooks hooks;
        SASetupDefaultHooks(&hooks);
        hooks.Error = QuietError;
        hooks.FOpen = OpenTableFile;
        m_dbf.reset(DBFOpenLL(m_request.table.c_str(), "rb", &hooks));
        if (!m_dbf || m_dbf->nRecordLength <= 0 || m_dbf->nFields < 0 || m_dbf->nRecords < 0)
            Refuse("文件已损坏，或不是FoxPro表（.dbf）。");
        CheckRecordCount();
        ReadLayout();
        const bool foxPro = m_visual || m_version == 0xF5 || m_version == 0xFB;
        m_memoName = m_request.memoName[foxPro ? 0 : 1].c_str();
        const std::string& memo = m_request.memo[foxPro ? 0 : 1];
        if (!memo.empty() && !m_memoFields.empty()) {
            // dBase IV marks its table's memo file as its own (bit 3 of the version).
            const int form = foxPro               ? MemoFile::FoxPro
                             : (m_version & 0x08) ? MemoFile::DBase4
                                                  : MemoFile::DBase3;
            bool opened = false;
            if (!m_memo.Open(memo, form, &opened))
                Refuse(opened ? "备注文件“%s”已损坏。" : "备注文件“%s”不能打开。", m_memoName);
            m_memoOpen = true;
        }
    }

    // The file holds the header, the records the header counts and, as FoxPro writes it, an
    // end-of-file mark: a count that says otherwise (a damaged header, a file cut short or
    // joined to something) would read some records as none, or bytes as records. The header's
    // own bytes are read, shapelib keeps only 31 bits of the count.
    void CheckRecordCount() {
        unsigned char header[12];
        const std::int64_t size = SizeOf(m_fd);
        if (!ReadAt(m_fd, 0, reinterpret_cast<char*>(header), sizeof header))
            Refuse("文件已损坏，或不是FoxPro表（.dbf）。");
        const auto byte = [&header](int i) { return static_cast<std::uint32_t>(header[i]); };
        const std::uint32_t count = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
        const std::int64_t headerLength = byte(8) | byte(9) << 8;
        const std::int64_t recordLength = byte(10) | byte(11) << 8;
        const std::int64_t records = headerLength + static_cast<std::int64_t>(count) * recordLength;
        const bool counted = count == static_cast<std::uint32_t>(m_dbf->nRecords);
        bool agrees = counted && size == records;
        char last = 0;
        if (!agrees && counted && size == records + 1)
            agrees = ReadAt(m_fd, records, &last, 1) && last == kEndOfFile;
        if (!agrees && counted && size < records && recordLength > 0) {
            // The end-of-file mark where a record should start: the file ends before the
            // records its header counts.
            for (std::int64_t k = 0; k < count && headerLength + k * recordLength < size; ++k) {
                char mark = 0;
                if (ReadAt(m_fd, headerLength + k * recordLength, &mark, 1) && mark == kEndOfFile) {
                    if (k == 0)
                        Refuse("文件已损坏，文件头记有%u条记录，文件的结束标记却在第一条记录之前。", count);
                    Refuse("文件已损坏，文件头记有%u条记录，文件的结束标记却在第%lld条记录之后。", count,
                           static_cast<long long>(k));
                }
            }
        }
        if (!agrees)
            Refuse("文件已损坏，文件头记有%u条记录，与文件的大小不符。", count);
        // The header is its 32 bytes, a descriptor of 32 per field and their end mark; Visual
        // FoxPro adds its 263 bytes of database link. A longer header has taken in records.
        const std::int64_t fieldsEnd = 32 + 32 * static_cast<std::int64_t>(m_dbf->nFields) + 1;
        m_version = header[0];
        m_visual = m_version >= 0x30 && m_version <= 0x32;
        if (m_visual ? headerLength != fieldsEnd + kDatabaseLink
                     : headerLength < fieldsEnd || headerLength > fieldsEnd + kDatabaseLink)
            Refuse("文件头已损坏。");
    }

    // The fields, each checked against the record it lies in and the table's version.
    void ReadLayout() {
        DBFHandle dbf = m_dbf.get();
        int bit = 0;
        long long widths = 1; // the deletion mark, then each field's width
        // dBase III and IV (not FoxPro, which shares some of their version bytes' low bits) have
        // neither general nor binary fields.
        const bool dBase = !m_visual && m_version != 0xF5 && m_version != 0xFB && (m_version & 0x07) == 0x03;
        bool varying = false; // a field that needs the null flags
        int unsupported = -1; // the first field of a type letter no version has
        std::string unsupportedName;
        for (int i = 0; i < dbf->nFields; ++i) {
            const unsigned char* descriptor = reinterpret_cast<const unsigned char*>(dbf->pszHeader) +
                                              static_cast<size_t>(i) * XBASE_FLDHDR_SZ;
            Field f{static_cast<char>(dbf->pachFieldType[i]), dbf->panFieldOffset[i], dbf->panFieldSize[i]};
            // A type byte that is no letter (nor sign), a type the table's version does not have,
            // or in Visual FoxPro's field flags a hidden field other than the null flags (its one
            // hidden field) or null flags not hidden, is a damaged descriptor: read on, the null
            // flags' bytes would become a column and every NULL a value, a field's bytes be
            // taken for the null flags, or a column read as empty without a word. A letter (or
            // sign) no version has is a field type not supported here, said as such where the
            // rest of the field list is sound.
            const bool hidden = m_visual && (descriptor[18] & kSystemField);
            const bool letter =
                static_cast<unsigned char>(f.type) > 0x20 && static_cast<unsigned char>(f.type) < 0x7F;
            if (!KnownType(f.type) && letter && unsupported < 0) {
                unsupported = i;
                const char* name = reinterpret_cast<const char*>(descriptor);
                unsupportedName.assign(name, strnlen(name, XBASE_FLDNAME_LEN_READ));
            }
            if (f.offset < 1 || f.width < 0 || f.offset + f.width > dbf->nRecordLength ||
                (!KnownType(f.type) && !letter) || hidden != (f.type == '0') || !WidthFits(f.type, f.width) ||
                (dBase && std::strchr("GB", f.type)))
                Refuse("字段说明已损坏。");
            widths += f.width;
            if (f.type == '0') { // the hidden null flags of Visual FoxPro
                m_layout.nullFlagsOffset = f.offset;
                m_layout.nullFlagsWidth = f.width;
                continue;
            }
            varying = varying || f.type == 'Q' || f.type == 'V' || f.type == 'W';
            if (descriptor[18] & kFieldNullable)
                f.nullBit = bit++;
            if (f.type == 'V' || f.type == 'Q')
                f.lengthBit = bit++;
            if (f.type == 'M')
                m_memoFields.push_back(m_layout.fields.size());
            m_layout.fields.push_back(f);
            const char* name = reinterpret_cast<const char*>(descriptor);
            m_names.emplace_back(name, strnlen(name, XBASE_FLDNAME_LEN_READ));
        }
        // A record is its deletion mark and its fields, nothing more: a record length that says
        // otherwise is a damaged header, which would cut the records at the wrong places. The
        // varying fields of Visual FoxPro keep their lengths and NULLs in the null flags, which
        // a table holding them has.
        if (widths != dbf->nRecordLength || (varying && m_layout.nullFlagsOffset < 0))
            Refuse("字段说明已损坏。");
        if (unsupported >= 0) {
            const char type = static_cast<char>(dbf->pachFieldType[unsupported]);
            // The name is given where it is plain ASCII: its code page is not known yet.
            const bool plain =
                !unsupportedName.empty() &&
                std::all_of(unsupportedName.begin(), unsupportedName.end(), [](char c) {
                    return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
                });
            if (plain)
                Refuse("字段“%s”的类型“%c”不受支持，这个表读不出来。", unsupportedName.c_str(), type);
            Refuse("第%d个字段的类型“%c”不受支持，这个表读不出来。", unsupported + 1, type);
        }
    }

    // The record `r`, checked: nullptr for a deleted one.
    const char* Record(int r) {
        const char* record = DBFReadTuple(m_dbf.get(), r);
        if (!record)
            Refuse("第%d条记录读不出来。", r + 1);
        // A record is marked deleted or not; any other mark is a damaged record, which might
        // be a deleted one.
        if (record[0] != kDeletedMark && record[0] != kLiveMark)
            Refuse("第%d条记录已损坏。", r + 1);
        Tick();
        return record[0] == kDeletedMark ? nullptr : record;
    }

    // The block of memo field `f` in record `r`: 0 for none.
    std::uint32_t Block(int r, const char* record, const Field& f) const {
        if (m_layout.Flag(record, f.nullBit))
            return 0;
        const std::optional<std::uint32_t> block = MemoBlock(record + f.offset, f.width);
        if (!block)
            Refuse("第%d条记录已损坏。", r + 1);
        return *block;
    }

    // The memo text at `block`, which the memo file must hold.
    void Memo(std::uint32_t block, std::string* text) const {
        if (!m_memo.Read(block, text))
            Refuse("备注文件“%s”已损坏。", m_memoName);
    }

    // Walks the records: their marks, the memo texts they name (the memo file is needed only
    // when one names a text) and, for a table without a code page mark, the guess at its texts.
    void Survey() {
        DBFHandle dbf = m_dbf.get();
        m_guessing = CodePageOfMark(dbf->iLanguageDriver) == nullptr;
        Utf8Guess guess(m_request.common);
        for (const std::string& name : m_names)
            guess.Add(name.data(), name.size());
        std::vector<std::uint32_t> blocks;
        for (int r = 0; r < dbf->nRecords; ++r) {
            const char* record = Record(r);
            if (!record)
                continue;
            for (size_t i : m_memoFields)
                if (const std::uint32_t block = Block(r, record, m_layout.fields[i]))
                    blocks.push_back(block);
            if (!m_guessing || guess.Settled())
                continue;
            for (const Field& f : m_layout.fields)
                if ((f.type == 'C' || f.type == 'V') && !m_layout.Flag(record, f.nullBit)) {
                    const int width = m_layout.Width(f, record);
                    const int length = TrimmedWidth(record + f.offset, width);
                    guess.Add(record + f.offset, static_cast<size_t>(length), length == f.width);
                }
        }
        if (!blocks.empty() && !m_memoOpen)
            Refuse("备注文件“%s”不存在。", m_memoName);
        m_memo.SetStarts(std::move(blocks));
        if (m_guessing && !guess.Settled() && m_memoOpen) {
            std::string text;
            for (int r = 0; r < dbf->nRecords && !guess.Settled(); ++r) {
                const char* record = Record(r);
                if (!record)
                    continue;
                for (size_t i : m_memoFields)
                    if (const std::uint32_t block = Block(r, record, m_layout.fields[i])) {
                        Memo(block, &text);
                        guess.Add(text.data(), text.size());
                    }
            }
        }
        m_form = !m_guessing ? TextForm::ByMark : guess.Utf8() ? TextForm::Utf8 : TextForm::Gbk;
    }

    void SendLayout() {
        m_out.Tag('H');
        m_out.U32(static_cast<std::uint32_t>(m_dbf->iLanguageDriver));
        m_out.U32(static_cast<std::uint32_t>(m_dbf->nRecordLength));
        m_out.U32(static_cast<std::uint32_t>(std::max(m_layout.nullFlagsOffset, 0)));
        m_out.U32(static_cast<std::uint32_t>(m_layout.nullFlagsWidth));
        m_out.U32(static_cast<std::uint32_t>(m_layout.fields.size()));
        for (size_t i = 0; i < m_layout.fields.size(); ++i) {
            const Field& f = m_layout.fields[i];
            m_out.U32(static_cast<unsigned char>(f.type));
            m_out.U32(static_cast<std::uint32_t>(f.offset));
            m_out.U32(static_cast<std::uint32_t>(f.width));
            m_out.U32(static_cast<std::uint32_t>(f.nullBit + 1));
            m_out.U32(static_cast<std::uint32_t>(f.lengthBit + 1));
            m_out.Str(m_names[i]);
        }
        m_out.Tag('F');
        m_out.U32(static_cast<std::uint32_t>(m_form));
        m_out.Flush(true);
    }

    void SendRecords() {
        DBFHandle dbf = m_dbf.get();
        // A record's memo texts are read before any of its message is written: a refusal on the
        // way must not follow half a message.
        std::vector<std::string> texts(m_memoFields.size());
        std::vector<bool> named(m_memoFields.size());
        for (int r = 0; r < dbf->nRecords; ++r) {
            const char* record = Record(r);
            if (!record)
                continue;
            for (size_t k = 0; k < m_memoFields.size(); ++k) {
                const std::uint32_t block = Block(r, record, m_layout.fields[m_memoFields[k]]);
                named[k] = block != 0;
                if (named[k])
                    Memo(block, &texts[k]);
            }
            m_out.Tag('R');
            m_out.Str(record, static_cast<size_t>(dbf->nRecordLength));
            for (size_t k = 0; k < m_memoFields.size(); ++k) {
                if (named[k])
                    m_out.Str(texts[k]);
                else
                    m_out.Missing();
            }
            m_out.Flush(false);
        }
    }

    // Says the child goes on when a while has passed since it last did.
    void Tick() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long passed =
            (now.tv_sec - m_said.tv_sec) * 1'000'000'000LL + (now.tv_nsec - m_said.tv_nsec);
        if (passed < kProgressNs)
            return;
        m_said = now;
        m_out.Progress();
    }

    const Request& m_request;
    ChildWriter& m_out;
    int m_fd = -1;
    std::unique_ptr<DBFInfo, DbfCloser> m_dbf;
    unsigned char m_version = 0; // the header's first byte: the writer and its memo file
    bool m_visual = false;       // a Visual FoxPro table, whose descriptors hold field flags
    Layout m_layout;
    std::vector<std::string> m_names; // as the descriptors hold them
    std::vector<size_t> m_memoFields; // the memo fields among m_layout.fields
    MemoFile m_memo;
    bool m_memoOpen = false;
    const char* m_memoName = ""; // the table's memo file as the messages name it
    bool m_guessing = false;
    TextForm m_form = TextForm::ByMark;
    timespec m_said{};
};

// ---- the program's side ----------------------------------------------------------------------

class FoxProReader : public Reader {
public:
    explicit FoxProReader(const QString& path) : m_path(path), m_table(QFileInfo(path).fileName()) {
        CheckReadable(path, KindName());
        FindMemoFiles();
        // The table and its memo file are checked now, so that a damaged one is refused as the
        // file is chosen.
        Run(false, [this](char, ChildMessages&) -> bool { FailDamaged(); });
    }

    QStringList Tables() const override { return {m_table}; }

    // Each record goes to the sink as it comes.
    void Stream(const QString&, TableSink& sink, ErrorCells* errors) const override {
        errors->clear();
        Layout layout;
        std::uint32_t mark = 0, recordLength = 0;
        std::optional<TextDecoder> decode;
        std::vector<QByteArray> names;
        std::vector<size_t> memoFields;
        std::vector<db::Variant> row;
        QByteArray record;
        std::vector<QByteArray> memos;
        int rowNumber = 0; // of the rows handed on, deleted records left out
        const auto take = [&](char tag, ChildMessages& in) -> bool {
            if (tag == 'H') {
                if (!names.empty() || decode)
                    FailDamaged();
                std::uint32_t nullOffset = 0, nullWidth = 0, count = 0;
                if (!in.U32(&mark) || !in.U32(&recordLength) || !in.U32(&nullOffset) || !in.U32(&nullWidth) ||
                    !in.U32(&count))
                    return false;
                Layout read;
                std::vector<QByteArray> readNames;
                std::vector<size_t> readMemoFields;
                for (std::uint32_t i = 0; i < count; ++i) {
                    std::uint32_t type = 0, offset = 0, width = 0, nullBit = 0, lengthBit = 0;
                    QByteArray name;
                    if (!in.U32(&type) || !in.U32(&offset) || !in.U32(&width) || !in.U32(&nullBit) ||
                        !in.U32(&lengthBit) || !in.Str(&name))
                        return false;
                    if (offset < 1 || static_cast<std::uint64_t>(offset) + width > recordLength)
                        FailDamaged();
                    read.fields.push_back(Field{static_cast<char>(type), static_cast<int>(offset),
                                                static_cast<int>(width), static_cast<int>(nullBit) - 1,
                                                static_cast<int>(lengthBit) - 1});
                    readNames.push_back(name);
                    if (type == 'M')
                        readMemoFields.push_back(read.fields.size() - 1);
                }
                if (nullWidth > 0) {
                    if (nullOffset < 1 || static_cast<std::uint64_t>(nullOffset) + nullWidth > recordLength)
                        FailDamaged();
                    read.nullFlagsOffset = static_cast<int>(nullOffset);
                    read.nullFlagsWidth = static_cast<int>(nullWidth);
                }
                layout = std::move(read);
                names = std::move(readNames);
                memoFields = std::move(readMemoFields);
                return true;
            }
            if (tag == 'F') {
                std::uint32_t form = 0;
                if (!in.U32(&form))
                    return false;
                if (decode)
                    FailDamaged();
                decode.emplace(DecoderOf(static_cast<TextForm>(form), static_cast<int>(mark)));
                QStringList columnNames, types;
                for (size_t i = 0; i < layout.fields.size(); ++i) {
                    columnNames
                        << (*decode)(names[i].constData(), static_cast<int>(names[i].size())).trimmed();
                    types << QString::fromLatin1(TypeOf(layout.fields[i].type, layout.fields[i].width));
                }
                sink.Columns(columnNames, types);
                return true;
            }
            if (tag != 'R' || !decode)
                FailDamaged();
            if (!in.Str(&record))
                return false;
            memos.resize(memoFields.size());
            for (QByteArray& memo : memos)
                if (!in.Str(&memo))
                    return false;
            if (record.size() != static_cast<qsizetype>(recordLength))
                FailDamaged();
            ++rowNumber;
            row.clear();
            row.reserve(layout.fields.size());
            size_t memo = 0;
            for (const Field& f : layout.fields) {
                const char* p = record.constData();
                if (f.type == 'M') {
                    const QByteArray& text = memos[memo++];
                    if (text.isNull() || layout.Flag(p, f.nullBit))
                        row.emplace_back();
                    else
                        row.emplace_back((*decode)(text.constData(), static_cast<int>(text.size())));
                    continue;
                }
                if (layout.Flag(p, f.nullBit)) {
                    row.emplace_back();
                    continue;
                }
                bool unreadable = false;
                row.push_back(Value(f.type, p + f.offset, layout.Width(f, p), *decode, &unreadable));
                if (unreadable)
                    errors->insert({rowNumber, static_cast<int>(row.size()) - 1});
            }
            sink.Row(row);
            return true;
        };
        Run(true, take);
        if (!decode)
            FailDamaged();
    }

private:
    [[noreturn]] void Fail(const QString& reason) const {
        throw UnreadableSource(m_path, KindName(), reason);
    }
    [[noreturn]] void FailDamaged() const { Fail(QStringLiteral("文件已损坏，读不出来。")); }

    // Reads the table in a child: with `rows`, its records come to `take`. A child that did not
    // finish refuses the table.
    void Run(bool rows, const std::function<bool(char, ChildMessages&)>& take) const {
        // Neither the table nor its memo file may be a file of the open database.
        RefuseDatabaseFile(m_path);
        for (const QString& memo : m_memoPaths)
            if (!memo.isEmpty())
                RefuseDatabaseFile(memo);
        const Request& request = m_request;
        const ChildEnd end =
            RunInChild([&request, rows](ChildWriter& out) { ChildTable(request, out).Run(rows); }, take);
        switch (end.how) {
        case ChildEnd::How::Done:
            return;
        case ChildEnd::How::Reported:
            if (end.reason == kRefused && !end.detail.isEmpty())
                Fail(end.detail);
            FailDamaged();
        case ChildEnd::How::OutOfMemory:
            // The child holds a record and its memo texts at a time, each text at most
            // kMaxMemoBytes, and 4 bytes for each memo text the records name.
            Fail(QStringLiteral("表太大，无法读取。"));
        default:
            // A crash or a stall: what the child wrote to its error output is in the log.
            FailDamaged();
        }
    }

    // The memo files that may lie beside the table, named as the table with .fpt (FoxPro) or
    // .dbt (dBase), found regardless of case; a missing one is named in the case of the table's
    // suffix.
    void FindMemoFiles() {
        const QFileInfo table(m_path);
        const QStringList names =
            table.dir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        m_request.table = QFile::encodeName(m_path).toStdString();
        m_request.common = &CommonChineseCharacters();
        for (int k = 0; k < 2; ++k) {
            const QString wanted =
                table.completeBaseName() + (k == 0 ? QStringLiteral(".fpt") : QStringLiteral(".dbt"));
            QString found;
            for (const QString& name : names)
                if (name == wanted || (found.isEmpty() && name.compare(wanted, Qt::CaseInsensitive) == 0))
                    found = name;
            m_request.memoName[k] = (found.isEmpty() ? table.suffix() == table.suffix().toUpper()
                                                           ? wanted.chopped(3) + wanted.right(3).toUpper()
                                                           : wanted
                                                     : found)
                                        .toUtf8()
                                        .toStdString();
            m_memoPaths[k] = found.isEmpty() ? QString() : table.dir().filePath(found);
            m_request.memo[k] = QFile::encodeName(m_memoPaths[k]).toStdString();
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
        case '+':
            return kInteger;
        case 'O':
            return kNumber;
        case 'D':
            return kDate;
        case 'T':
        case '@':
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
        // The autoincrement numbers, doubles and timestamps of dBASE 7's type letters are kept, in
        // a table of this header (as Harbour and its kin write them), as Visual FoxPro keeps its
        // integers, doubles and date-times: little-endian, a timestamp as its day's number and
        // the milliseconds of its time.
        case 'I':
        case '+':
            return width == 4 ? db::Variant(static_cast<long long>(Int32At(p))) : db::Variant();
        case 'O':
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
        case 'T':
        case '@': {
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
    QString m_memoPaths[2]; // the .fpt and the .dbt found beside the table, or empty
    Request m_request;
};

} // namespace

std::unique_ptr<Reader> OpenFoxPro(const QString& path) {
    return std::make_unique<FoxProReader>(path);
}

} // namespace importsrc
