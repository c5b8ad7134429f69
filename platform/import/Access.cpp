// Access databases (Jet 3 and Jet 4, .mdb) through libmdb. The tables offered are the user
// tables; Jet 3 files carry no code page and are read as code page 936.
//
// libmdb trusts the file: on a damaged one it may crash, loop without end or take memory
// without bound, and it prints its complaints and goes on with what it has. So the file is read
// in a child process (Child.h); the child uses nothing but libmdb and the C library. A file that
// libmdb complains about, or whose catalogue holds an object without a name, is refused as
// damaged; libmdb's own words go to the log. The read ends at libmdb's first word of a page beyond
// the end of the file, before it chases more, or at a flood of complaints; the blocks of
// properties the catalogue holds are checked before libmdb reads them. A row moved elsewhere is
// read where it went only while the slot that points to it is live.
//
// Access does not always keep a table's row count: it may count a row more than its pages hold,
// or fewer. A table whose rows read are not as many as counted is read whole when every page the
// table's usage map names is in the file and is a data page of that table, no two of them hold
// the same bytes, their live slots hold exactly the rows read, and no page of the table outside
// the map holds a row. Otherwise a page is missing, or copied over another (its rows read twice),
// and the table (the catalogue: the whole file) is refused as damaged.
#include "platform/import/Child.h"
#include "platform/import/Reader.h"
#include "platform/import/Source.h"
#include "platform/log/Log.h"

#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iconv.h>
#include <locale.h>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace importsrc {
namespace {

const QString& KindName() {
    static const QString name = QStringLiteral("Access数据库");
    return name;
}

// ---- the child: libmdb and the C library only ----------------------------------------------

// Messages (besides 'E' and 'D', Child.h): one tag byte, then the fields.
//   'T' str                 a user table
//   'C' u32 type, str name  a column of the table being read
//   'R' u32 n, n × str      a row: each column's bound text; missing for a column not read
//                           (binary data)
enum Reason : std::uint32_t {
    kNotAccess = 1,
    kNoCatalog,
    kNoTable,
    kDamagedData,
    kShortTable,
    kNamelessObject,
    kLongTable
};

// libmdb, asked for a page past the end of the file, says so on its error output ("offset …
// is beyond EOF") and goes on with a page of nothing, from which it may chase more offsets and
// take memory until the child's cap, so that a small damaged file would be called too large.
// The child's error output goes through a stream that watches for those words: at the first, the
// child reports the file damaged and ends. What libmdb writes still reaches the complaints.
//
// Any complaint refuses the file in the end. A damaged block of an object's properties makes
// libmdb complain of each of thousands of values it cannot read, taking memory as it goes, for
// longer than the stall limit: past kComplaintFlood bytes of complaints the child reports the
// file damaged and ends too.
constexpr size_t kComplaintFlood = 16 * 1024;

struct ComplaintWatch {
    ChildWriter* out = nullptr;
    std::string tail;   // the end of what was written before, for words split between writes
    size_t written = 0; // the bytes of complaints so far
};

ssize_t WatchComplaints(void* cookie, const char* bytes, size_t size) {
    static constexpr char kBeyondEnd[] = "is beyond EOF";
    auto* watch = static_cast<ComplaintWatch*>(cookie);
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(STDERR_FILENO, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    watch->tail.append(bytes, size);
    watch->written += size;
    if (watch->tail.find(kBeyondEnd) != std::string::npos || watch->written > kComplaintFlood) {
        watch->out->Error(kDamagedData);
        watch->out->Flush(true);
        _exit(0);
    }
    if (watch->tail.size() > sizeof kBeyondEnd)
        watch->tail.erase(0, watch->tail.size() - sizeof kBeyondEnd);
    return static_cast<ssize_t>(size);
}

// glib prints its messages only to an error output with a file descriptor, which the watched
// stream has not, and would end the child without a word: among them the one that says an
// allocation failed at the child's cap ("failed to allocate …"), by which the child's end is
// told as out of memory. They go through the watched stream, those glib prints unasked.
void WriteGlibMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    if (level & (G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG))
        return;
    if (domain) {
        std::fputs(domain, stderr);
        std::fputs(": ", stderr);
    }
    std::fputs(message ? message : "", stderr);
    std::fputc('\n', stderr);
}

// libmdb prints numbers with printf: the decimal point must not follow the user's locale. It
// hands text over as UTF-8 and takes Jet 3 text as code page 936, as set before it opens a file.
// Its error output is watched (above), glib's messages with it.
void PrepareChild(ChildWriter& out) {
    setlocale(LC_NUMERIC, "C");
    setenv("MDBICONV", "UTF-8", 1);
    setenv("MDB_JET3_CHARSET", "CP936", 1);
    static ComplaintWatch watch;
    watch.out = &out;
    cookie_io_functions_t functions{};
    functions.write = WatchComplaints;
    if (FILE* watched = fopencookie(&watch, "w", functions)) {
        setvbuf(watched, nullptr, _IONBF, 0);
        stderr = watched;
        g_log_set_default_handler(WriteGlibMessage, nullptr);
    }
}

// The whole pages the file holds (0 when it cannot be told).
unsigned long long PagesInFile(const char* path, const MdbHandle* mdb) {
    struct stat info {};
    if (stat(path, &info) != 0 || info.st_size < 0 || mdb->fmt->pg_size <= 0)
        return 0;
    return static_cast<unsigned long long>(info.st_size) / static_cast<unsigned long long>(mdb->fmt->pg_size);
}

std::uint64_t HashOf(const unsigned char* bytes, size_t size) {
    std::uint64_t hash = 0xCBF29CE484222325u; // FNV-1a
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001B3u;
    return hash;
}

// Whether the page in libmdb's page buffer holds the same bytes as page `other`.
bool SamePages(MdbHandle* mdb, guint32 other, size_t pageSize) {
    const std::string read(reinterpret_cast<const char*>(mdb->pg_buf), pageSize);
    return mdb_read_pg(mdb, other) == static_cast<ssize_t>(pageSize) &&
           std::memcmp(read.data(), mdb->pg_buf, pageSize) == 0;
}

// Whether libmdb's page buffer holds a data page of the table whose definition is on page
// `tablePage`.
bool IsDataPageOf(const MdbHandle* mdb, unsigned long tablePage) {
    return mdb->pg_buf[0] == 0x01 &&
           static_cast<unsigned long>(mdb_get_int32(const_cast<unsigned char*>(mdb->pg_buf), 4)) == tablePage;
}

// A row slot's flags: a row moved elsewhere leaves in its slot the place it went to (its page
// × 256 + its slot) and the flag kMovedTo; the slot it went to carries kMovedHere. A slot with
// both flags is deleted, a moved row's too: the row in the slot it went to is deleted with it.
constexpr int kMovedHere = 0x8000, kMovedTo = 0x4000;

// The rows the data page in libmdb's page buffer holds: its slots but the deleted ones and those
// moved rows went to (a row moved elsewhere counts at the slot that points to where it went); -1
// when its slots do not fit it.
int RowsOnPage(MdbHandle* mdb) {
    const int countAt = mdb->fmt->row_count_offset;
    const int rowSlots = mdb_get_int16(mdb->pg_buf, countAt);
    if (countAt + 2 + 2 * rowSlots > mdb->fmt->pg_size)
        return -1;
    int rows = 0;
    for (int i = 0; i < rowSlots; ++i)
        if ((mdb_get_int16(mdb->pg_buf, countAt + 2 + 2 * i) & kMovedHere) == 0)
            ++rows;
    return rows;
}

// Whether the row that holds a table's usage map, named on the first page of its definition, is on
// a page of the file: libmdb reads a page past the end as zeros, a map that names no page.
bool MapIsInFile(MdbHandle* mdb, unsigned long tablePage, unsigned long long pagesInFile) {
    if (tablePage >= pagesInFile || mdb_read_pg(mdb, tablePage) != mdb->fmt->pg_size)
        return false;
    const auto pointer = static_cast<guint32>(mdb_get_int32(mdb->pg_buf, mdb->fmt->tab_usage_map_offset));
    const guint32 page = pointer >> 8;
    if (page == 0 || page >= pagesInFile || mdb_read_pg(mdb, page) != mdb->fmt->pg_size)
        return false;
    return static_cast<int>(pointer & 0xFF) < mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset);
}

// The pages a usage map names, in ascending order: a map of type 0 holds the number of the page
// its first bit stands for, then a bit for each page; one of type 1 holds the numbers of the pages
// (of type 0x05) that hold the bits, each past its four bytes of header, for as many pages as it
// has bits. False when a page named, or a page of bits, is not in the file.
bool PagesNamed(MdbHandle* mdb, const unsigned char* map, size_t mapSize, unsigned long long pagesInFile,
                std::vector<guint32>& named) {
    const auto take = [&](const unsigned char* bits, size_t bytes, unsigned long long first) {
        for (size_t i = 0; i < bytes * 8; ++i) {
            if ((bits[i / 8] >> (i % 8) & 1) == 0)
                continue;
            if (first + i >= pagesInFile)
                return false;
            named.push_back(static_cast<guint32>(first + i));
        }
        return true;
    };
    auto* mapBytes = const_cast<unsigned char*>(map);
    if (mapSize >= 5 && map[0] == 0)
        return take(map + 5, mapSize - 5, static_cast<guint32>(mdb_get_int32(mapBytes, 1)));
    if (mapSize < 1 || map[0] != 1)
        return false;
    const size_t pageSize = static_cast<size_t>(mdb->fmt->pg_size);
    const unsigned long long perPage = (pageSize - 4) * 8;
    for (size_t i = 0; 1 + 4 * i + 4 <= mapSize; ++i) {
        const auto bitsPage = static_cast<guint32>(mdb_get_int32(mapBytes, static_cast<int>(1 + 4 * i)));
        if (bitsPage == 0)
            continue;
        if (bitsPage >= pagesInFile || mdb_read_pg(mdb, bitsPage) != static_cast<ssize_t>(pageSize) ||
            mdb->pg_buf[0] != 0x05)
            return false;
        if (!take(mdb->pg_buf + 4, pageSize - 4, perPage * i))
            return false;
    }
    return true;
}

// Whether the table's pages hold the `rows` rows read and no more: each page its usage map names
// is in the file and is a data page of the table, no two of them hold the same bytes (a page
// copied over another), their rows are as many as read, and no data page of the table that the
// map does not name holds a row (a page the map lost). The walk reads pages into libmdb's page
// buffer: it comes after the table's rows.
bool PagesHoldTheRowsRead(MdbTableDef* def, unsigned long long rows, unsigned long long pagesInFile) {
    MdbHandle* mdb = def->entry->mdb;
    const unsigned long tablePage = def->entry->table_pg;
    const size_t pageSize = static_cast<size_t>(mdb->fmt->pg_size);
    if (!def->usage_map || def->map_sz == 0 || pageSize > MDB_PGSIZE)
        return false;
    if (!MapIsInFile(mdb, tablePage, pagesInFile))
        return false;
    std::vector<guint32> named; // in ascending order
    if (!PagesNamed(mdb, def->usage_map, def->map_sz, pagesInFile, named))
        return false;
    std::unordered_map<std::uint64_t, guint32> seen; // a hash of a page's bytes → the page
    unsigned long long held = 0;
    for (const guint32 page : named) {
        if (mdb_read_pg(mdb, page) != static_cast<ssize_t>(pageSize) || !IsDataPageOf(mdb, tablePage))
            return false;
        const int onPage = RowsOnPage(mdb);
        if (onPage < 0)
            return false;
        held += static_cast<unsigned long long>(onPage);
        const auto [at, added] = seen.emplace(HashOf(mdb->pg_buf, pageSize), page);
        if (!added && SamePages(mdb, at->second, pageSize))
            return false;
    }
    if (held != rows)
        return false;
    size_t nextNamed = 0;
    for (unsigned long long p = 1; p < pagesInFile; ++p) {
        if (nextNamed < named.size() && named[nextNamed] == p) {
            ++nextNamed;
            continue;
        }
        if (mdb_read_pg(mdb, static_cast<unsigned long>(p)) != static_cast<ssize_t>(pageSize))
            return false;
        if (IsDataPageOf(mdb, tablePage) && RowsOnPage(mdb) != 0)
            return false;
    }
    return true;
}

// The places of the rows moved elsewhere whose slots are live, on the data pages of the table
// whose definition is on page `tablePage`. Reads pages into libmdb's page buffer: it comes before
// the table's rows.
std::unordered_set<guint32> LiveMovedRows(MdbHandle* mdb, unsigned long tablePage,
                                          unsigned long long pagesInFile) {
    std::unordered_set<guint32> places;
    const int pageSize = mdb->fmt->pg_size;
    const int countAt = mdb->fmt->row_count_offset;
    for (unsigned long long p = 1; p < pagesInFile; ++p) {
        if (mdb_read_pg(mdb, static_cast<unsigned long>(p)) != pageSize || !IsDataPageOf(mdb, tablePage))
            continue;
        const int rowSlots = mdb_get_int16(mdb->pg_buf, countAt);
        for (int i = 0; i < rowSlots && countAt + 4 + 2 * i <= pageSize; ++i) {
            const int slot = mdb_get_int16(mdb->pg_buf, countAt + 2 + 2 * i);
            const int offset = slot & 0x1FFF;
            if ((slot & (kMovedHere | kMovedTo)) == kMovedTo && offset + 4 <= pageSize)
                places.insert(static_cast<guint32>(mdb_get_int32(mdb->pg_buf, offset)));
        }
    }
    return places;
}

// Whether the row libmdb read last is a deleted one: libmdb reads a row in the slot a moved row
// went to wherever it stands, also where the slot that pointed to it is deleted.
bool DeletedMovedRow(MdbTableDef* def, const std::unordered_set<guint32>& liveMoved) {
    MdbHandle* mdb = def->entry->mdb;
    if (def->strategy == MDB_INDEX_SCAN || def->is_temp_table || def->cur_row == 0)
        return false;
    const int at = mdb->fmt->row_count_offset + 2 + 2 * static_cast<int>(def->cur_row - 1);
    if (at + 2 > mdb->fmt->pg_size)
        return false;
    const int slot = mdb_get_int16(mdb->pg_buf, at);
    if ((slot & (kMovedHere | kMovedTo)) != kMovedHere)
        return false;
    return liveMoved.count(static_cast<guint32>(def->cur_phys_pg << 8 | (def->cur_row - 1))) == 0;
}

// Whether a table that read `rows` rows where its header counts `counted` is read whole; if not,
// the reason is reported. The count may be wrong either way: rows more or fewer than counted are
// the table's when its own pages hold them all and no more.
bool ReadWhole(MdbTableDef* def, unsigned long long counted, unsigned long long rows,
               unsigned long long pagesInFile, ChildWriter& out) {
    if (rows > counted && !PagesHoldTheRowsRead(def, rows, pagesInFile)) {
        out.Error(kLongTable, std::to_string(counted) + ' ' + std::to_string(rows));
        return false;
    }
    if (rows < counted && !PagesHoldTheRowsRead(def, rows, pagesInFile)) {
        out.Error(kShortTable, std::to_string(counted) + ' ' + std::to_string(rows));
        return false;
    }
    return true;
}

// Whether an object's block of properties is sound, so that libmdb, which reads it as it stands,
// comes through it: after its four bytes of mark, a run of chunks, each a 32-bit length (its six
// bytes of header included) and a 16-bit type. A chunk of type 0x80 lists the property names,
// each a 16-bit length and the name; one of type 0 or 1 holds a 32-bit length and a 16-bit length
// of a name, the name, then the properties, each a 16-bit length (its eight bytes of header
// included), a flag, a data type, the index of its name and the 16-bit length of its value. A
// length of nothing (which libmdb reads again and again, taking memory), or one beyond its
// chunk, is damage; so is a name index no name answers.
bool PropertiesSound(const unsigned char* block, size_t size) {
    auto* bytes = const_cast<unsigned char*>(block);
    const auto word = [bytes](size_t at) {
        return static_cast<size_t>(mdb_get_int16(bytes, static_cast<int>(at)));
    };
    size_t names = 0;
    for (size_t at = 4; at < size;) {
        if (at + 6 > size)
            return false;
        const auto length =
            static_cast<size_t>(static_cast<guint32>(mdb_get_int32(bytes, static_cast<int>(at))));
        if (length < 6 || length > size - at)
            return false;
        const size_t type = word(at + 4);
        const size_t end = at + length;
        if (type == 0x80) {
            for (size_t name = at + 6; name < end; ++names) {
                if (name + 2 > end || word(name) > end - name - 2)
                    return false;
                name += 2 + word(name);
            }
        } else if (type == 0 || type == 1) {
            if (at + 12 > end || word(at + 10) > end - at - 12)
                return false;
            for (size_t entry = at + 12 + word(at + 10); entry < end;) {
                if (entry + 8 > end)
                    return false;
                const size_t entryLength = word(entry);
                if (entryLength < 8 || entryLength > end - entry || word(entry + 6) > entryLength - 8 ||
                    word(entry + 4) >= names)
                    return false;
                entry += entryLength;
            }
        }
        at = end;
    }
    return true;
}

// Whether every object's block of properties in the catalogue, read before libmdb reads them, is
// sound. The catalogue's rows are read once more after.
bool CatalogPropertiesSound(MdbTableDef* objects) {
    MdbHandle* mdb = objects->entry->mdb;
    if (!mdb_read_columns(objects) || !objects->columns)
        return false;
    MdbColumn* props = nullptr;
    int number = 0;
    for (unsigned int c = 0; c < objects->columns->len && !props; ++c) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(objects->columns, c));
        if (std::strcmp(column->name, "LvProp") == 0) {
            props = column;
            number = static_cast<int>(c + 1);
        }
    }
    if (!props)
        return true; // libmdb reads no properties either
    std::string bound(mdb->bind_size + 1, '\0');
    int length = 0;
    mdb_rewind_table(objects);
    mdb_bind_column(objects, number, bound.data(), &length);
    const unsigned long long limit = objects->num_rows + 1000;
    for (unsigned long long row = 0; mdb_fetch_row(objects); ++row) {
        if (row > limit)
            return false;
        if (length <= 0)
            continue;
        size_t size = 0;
        void* block = mdb_ole_read_full(mdb, props, &size);
        const bool sound = block && PropertiesSound(static_cast<const unsigned char*>(block), size);
        g_free(block);
        if (!sound)
            return false;
    }
    return true;
}

bool IsUserTable(const MdbCatalogEntry* entry) {
    return entry->object_type == MDB_TABLE && !mdb_is_system_table(const_cast<MdbCatalogEntry*>(entry)) &&
           strncasecmp(entry->object_name, "MSys", 4) != 0;
}

// Opens the file and reads its catalogue, or reports why not.
MdbHandle* OpenInChild(const char* path, ChildWriter& out) {
    MdbHandle* mdb = mdb_open(path, MDB_NOFLAGS);
    if (!mdb) {
        out.Error(kNotAccess);
        return nullptr;
    }
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb, "%Y-%m-%d");
    mdb_set_boolean_fmt_numbers(mdb);
    // The catalogue is the table MSysObjects, one row per object, read whole as any table is.
    MdbCatalogEntry objects{};
    objects.mdb = mdb;
    objects.object_type = MDB_TABLE;
    objects.table_pg = 2;
    std::strcpy(objects.object_name, "MSysObjects");
    MdbTableDef* def = mdb_read_table(&objects);
    if (!def) {
        out.Error(kNoCatalog);
        return nullptr;
    }
    if (!CatalogPropertiesSound(def)) {
        mdb_free_tabledef(def);
        out.Error(kDamagedData);
        return nullptr;
    }
    if (!mdb_read_catalog(mdb, MDB_ANY)) {
        mdb_free_tabledef(def);
        out.Error(kNoCatalog);
        return nullptr;
    }
    const bool whole = ReadWhole(def, def->num_rows, mdb->num_catalog, PagesInFile(path, mdb), out);
    mdb_free_tabledef(def);
    if (!whole)
        return nullptr;
    // Every object has a name: an entry without one is a row of the catalogue read from bytes
    // that are not one.
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        if (static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i))->object_name[0] == '\0') {
            out.Error(kNamelessObject);
            return nullptr;
        }
    }
    return mdb;
}

void ListTablesInChild(const char* path, ChildWriter& out) {
    MdbHandle* mdb = OpenInChild(path, out);
    if (!mdb)
        return;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        const auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (IsUserTable(entry)) {
            out.Tag('T');
            out.Str(entry->object_name);
        }
    }
    out.Done();
}

bool BindsAsText(int columnType) {
    return columnType != MDB_OLE && columnType != MDB_BINARY && columnType != MDB_COMPLEX &&
           columnType != MDB_MEMO;
}

// libmdb gives a bound column's value as text of at most its bind size (MDB_BIND_SIZE, less its
// NUL) and cuts a longer one without a word. Every value but a memo's lies within its row on one
// page, and its text takes at most three bytes of UTF-8 for each of its bytes.
static_assert(MDB_BIND_SIZE > 3 * MDB_PGSIZE, "a value within a page fits the bind size");

// A memo's value, read by its own length: its bytes (within the row, on one page of long values,
// or on a chain of them up to the length the memo records, at most 16 MB) take at most three bytes
// of UTF-8 each, so that libmdb, given room for as many, gives the text whole. Empty for NULL.
// False where its field lies outside its page, or the text filled the room all the same, which a
// sound memo cannot.
bool ReadMemo(MdbHandle* mdb, const MdbColumn* column, std::string& text) {
    text.clear();
    const int start = column->cur_value_start;
    const int size = column->cur_value_len;
    if (size <= 0)
        return true;
    const size_t pageSize = static_cast<size_t>(mdb->fmt->pg_size);
    if (start < 0 || static_cast<size_t>(start) + static_cast<size_t>(size) > pageSize)
        return false;
    size_t bytes = pageSize;
    if (static_cast<size_t>(size) >= MDB_MEMO_OVERHEAD) {
        const auto recorded = static_cast<guint32>(mdb_get_int32(mdb->pg_buf, start)) & 0x00FFFFFFu;
        bytes = std::max(bytes, static_cast<size_t>(recorded));
    }
    const size_t room = 4 * bytes + 1;
    const size_t bound = mdb->bind_size;
    mdb->bind_size = room;
    char* read = mdb_col_to_string(mdb, mdb->pg_buf, start, MDB_MEMO, size);
    mdb->bind_size = bound;
    if (!read)
        return false;
    const size_t length = std::strlen(read);
    text.assign(read, length);
    g_free(read);
    return length + 4 < room;
}

void ReadTableInChild(const char* path, const char* table, ChildWriter& out) {
    MdbHandle* mdb = OpenInChild(path, out);
    if (!mdb)
        return;
    MdbCatalogEntry* found = nullptr;
    for (unsigned int i = 0; i < mdb->num_catalog && !found; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (IsUserTable(entry) && std::strcmp(entry->object_name, table) == 0)
            found = entry;
    }
    MdbTableDef* def = found ? mdb_read_table(found) : nullptr;
    if (!def || !mdb_read_columns(def) || !def->columns || def->columns->len != def->num_cols) {
        out.Error(kNoTable);
        return;
    }
    mdb_rewind_table(def);
    const unsigned int columns = def->num_cols;
    const size_t bindSize = mdb->bind_size;
    std::string buffers(static_cast<size_t>(columns) * (bindSize + 1), '\0');
    std::string lengthsStore(columns * sizeof(int), '\0');
    auto* lengths = reinterpret_cast<int*>(lengthsStore.data());
    std::vector<const MdbColumn*> memos(columns, nullptr); // read after each row by their own length
    for (unsigned int c = 0; c < columns; ++c) {
        const auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
        out.Tag('C');
        out.U32(static_cast<std::uint32_t>(column->col_type));
        out.Str(column->name);
        if (BindsAsText(column->col_type))
            mdb_bind_column(def, static_cast<int>(c + 1), &buffers[c * (bindSize + 1)], &lengths[c]);
        else
            lengths[c] = -1;
        if (column->col_type == MDB_MEMO)
            memos[c] = column;
    }
    std::string memo;
    // A table may hold a few rows more than its header counts, each on its own pages (checked
    // at the end); far past the count, the pages run in a circle and the read ends.
    const unsigned long long counted = def->num_rows;
    const unsigned long long limit = counted + 1000;
    unsigned long long rows = 0;
    const unsigned long long pagesInFile = PagesInFile(path, mdb);
    const std::unordered_set<guint32> liveMoved = LiveMovedRows(mdb, def->entry->table_pg, pagesInFile);
    mdb_rewind_table(def);
    while (mdb_fetch_row(def)) {
        if (DeletedMovedRow(def, liveMoved))
            continue;
        if (++rows > limit) {
            out.Error(kDamagedData);
            return;
        }
        out.Tag('R');
        out.U32(columns);
        for (unsigned int c = 0; c < columns; ++c) {
            if (memos[c]) {
                if (!ReadMemo(mdb, memos[c], memo)) {
                    out.Error(kDamagedData);
                    return;
                }
                out.Str(memo);
            } else if (lengths[c] < 0) {
                out.Missing();
            } else {
                out.Str(&buffers[c * (bindSize + 1)], static_cast<size_t>(lengths[c]));
            }
        }
        out.Flush(false);
    }
    if (!ReadWhole(def, counted, rows, pagesInFile, out))
        return;
    out.Done();
}

// ---- the program's side ---------------------------------------------------------------------

// A file smaller than this share of the child's memory cap does not need all of it.
constexpr unsigned long long kFarBelowTheCap = 4;

// The child converts text with iconv, which loads its converters on first use; loading a
// library in a child of a program with threads can wait on a lock another thread held at the
// fork. The converters are opened once before any child starts, and kept (and so loaded) until
// the program ends.
class Converters {
public:
    Converters() {
        const std::array<std::pair<const char*, const char*>, 4> pairs{
            {{"UCS-2LE", "UTF-8"}, {"UTF-8", "UCS-2LE"}, {"CP936", "UTF-8"}, {"UTF-8", "CP936"}}};
        for (size_t i = 0; i < pairs.size(); ++i)
            m_open[i] = iconv_open(pairs[i].first, pairs[i].second);
    }
    ~Converters() {
        for (iconv_t cd : m_open)
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(cd);
    }
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;

private:
    std::array<iconv_t, 4> m_open{};
};

void LoadConverters() {
    static const Converters converters;
}

enum class Conversion { Integer, Number, Currency, Boolean, DateTime, Text, Null };

struct ColumnRead {
    Conversion conversion;
    const char* type;
};

ColumnRead ReadOf(int columnType) {
    switch (columnType) {
    case MDB_BOOL:
        return {Conversion::Boolean, kBoolean};
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return {Conversion::Integer, kInteger};
    case MDB_MONEY:
        return {Conversion::Currency, kCurrency};
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return {Conversion::Number, kNumber};
    case MDB_DATETIME:
        return {Conversion::DateTime, kDateTime};
    case MDB_TEXT:
        return {Conversion::Text, kText};
    case MDB_MEMO:
        return {Conversion::Text, kLongText};
    case MDB_REPID:
        return {Conversion::Text, kGuid};
    default: // OLE objects, binary and complex fields
        return {Conversion::Null, kBlob};
    }
}

db::Variant Convert(const QByteArray& bound, Conversion conversion) {
    // libmdb binds a NULL as an empty text; a zero-length text reads as NULL too.
    if (bound.isNull() || (bound.isEmpty() && conversion != Conversion::Boolean))
        return {};
    const QString text = QString::fromUtf8(bound);
    double number = 0;
    switch (conversion) {
    case Conversion::Boolean:
        return text == QLatin1String("1") ? 1 : 0;
    case Conversion::Integer: {
        bool ok = false;
        const long long v = text.toLongLong(&ok);
        return ok ? db::Variant(v) : db::Variant();
    }
    case Conversion::Number:
    case Conversion::Currency:
        return ParseNumber(text, &number) ? db::Variant(number) : db::Variant();
    case Conversion::DateTime:
        return text.endsWith(QLatin1String(" 00:00:00")) ? text.left(text.size() - 9) : text;
    case Conversion::Text:
        return text;
    case Conversion::Null:
        break;
    }
    return {};
}

class AccessReader : public Reader {
public:
    explicit AccessReader(const QString& path) : m_path(path), m_encodedPath(QFile::encodeName(path)) {
        CheckReadable(path, KindName());
        const std::string file = m_encodedPath.toStdString();
        Run([file](ChildWriter& out) { ListTablesInChild(file.c_str(), out); },
            [this](char tag, ChildMessages& in) {
                QByteArray name;
                if (tag != 'T')
                    Fail(kNotAccess);
                if (!in.Str(&name))
                    return false;
                m_tables << QString::fromUtf8(name);
                return true;
            });
    }

    QStringList Tables() const override { return m_tables; }

    // Each row goes to the sink as it comes, the columns before the first.
    void Stream(const QString& table, TableSink& sink, ErrorCells*) const override {
        QStringList names, types;
        bool begun = false;
        std::vector<Conversion> conversions;
        std::vector<db::Variant> row;
        const std::string file = m_encodedPath.toStdString();
        const std::string name = table.toUtf8().toStdString();
        Run([file, name](ChildWriter& w) { ReadTableInChild(file.c_str(), name.c_str(), w); },
            [&](char tag, ChildMessages& in) {
                if (tag == 'C') {
                    std::uint32_t type = 0;
                    QByteArray column;
                    if (begun)
                        Fail(kDamagedData);
                    if (!in.U32(&type) || !in.Str(&column))
                        return false;
                    const ColumnRead read = ReadOf(static_cast<int>(type));
                    names << QString::fromUtf8(column);
                    types << QString::fromLatin1(read.type);
                    conversions.push_back(read.conversion);
                    return true;
                }
                if (tag != 'R')
                    Fail(kDamagedData);
                std::uint32_t n = 0;
                if (!in.U32(&n))
                    return false;
                if (n != conversions.size())
                    Fail(kDamagedData);
                row.clear();
                row.reserve(n);
                for (std::uint32_t c = 0; c < n; ++c) {
                    QByteArray bound;
                    if (!in.Str(&bound))
                        return false;
                    row.push_back(Convert(bound, conversions[c]));
                }
                if (!begun) {
                    sink.Columns(names, types);
                    begun = true;
                }
                sink.Row(row);
                return true;
            });
        if (!begun)
            sink.Columns(names, types);
    }

private:
    [[noreturn]] void Fail(std::uint32_t reason, const QString& detail = {}) const {
        QString text;
        switch (reason) {
        case kNotAccess:
            text = QStringLiteral("文件已损坏，或不是Access数据库（.mdb）。");
            break;
        case kNoCatalog:
            text = QStringLiteral("文件已损坏，读不出其中的表。");
            break;
        case kNoTable:
            text = QStringLiteral("文件已损坏，读不出所选的表。");
            break;
        case kNamelessObject:
            text = QStringLiteral("文件已损坏，其目录中有没有名称的对象。");
            break;
        case kShortTable:
        case kLongTable: {
            const QStringList counts = detail.split(QLatin1Char(' '));
            text = (reason == kShortTable ? QStringLiteral("文件已损坏，表头记有%1行，只读出%2行。")
                                          : QStringLiteral("文件已损坏，表头记有%1行，却读出%2行。"))
                       .arg(counts.value(0), counts.value(1));
            break;
        }
        default:
            text = QStringLiteral("文件已损坏，表中的数据读不出来。");
            break;
        }
        throw UnreadableSource(m_path, KindName(), text);
    }

    // Runs the child; a child that did not finish, or that libmdb complained in, refuses the
    // file. libmdb's complaints (hex dumps of the pages it could not make sense of, as a rule) go
    // to the log, not into the message.
    void Run(const std::function<void(ChildWriter&)>& work,
             const std::function<bool(char, ChildMessages&)>& take) const {
        LoadConverters();
        const ChildEnd end = RunInChild(
            [&work](ChildWriter& out) {
                PrepareChild(out);
                work(out);
            },
            take);
        if (!end.complaints.isEmpty() &&
            (end.how == ChildEnd::How::Done || end.how == ChildEnd::How::Reported))
            qCInfo(vlog::io) << "Access reader on" << ShownPath(m_path) << end.Describe() << end.complaints;
        switch (end.how) {
        case ChildEnd::How::Done:
            if (!end.complaints.isEmpty())
                Fail(kDamagedData);
            return;
        case ChildEnd::How::Reported:
            Fail(end.reason, end.detail);
        case ChildEnd::How::OutOfMemory:
            // libmdb holds a page or a few at a time: a file far smaller than the memory the
            // child may take ran into it by chasing damage, and is damaged, not too large.
            if (QFileInfo(m_path).size() < static_cast<qint64>(ChildMemoryLimit() / kFarBelowTheCap))
                Fail(kDamagedData);
            throw UnreadableSource(m_path, KindName(),
                                   QStringLiteral("数据库太大（%1），无法读取。").arg(FileSizeText(m_path)));
        default:
            Fail(kDamagedData);
        }
    }

    QString m_path;
    QByteArray m_encodedPath;
    QStringList m_tables;
};

} // namespace

std::unique_ptr<Reader> OpenAccess(const QString& path) {
    return std::make_unique<AccessReader>(path);
}

} // namespace importsrc
