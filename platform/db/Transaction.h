#pragma once
// All-or-nothing work on a connection: rolls back on destruction unless committed. Nests through
// savepoints, so a routine that runs in a transaction may be called inside another.

#include "platform/db/Connection.h"

namespace db {

class Transaction {
public:
    // The one rule for a transaction's start. kWrite, for all work that may write: an outermost
    // one takes the database's write lock at once (BEGIN IMMEDIATE), waiting the busy timeout
    // while another connection (another window) writes, and then reads and writes in one go. A
    // transaction begun deferred that reads first cannot wait for the write lock later: SQLite
    // refuses its first write at once (SQLITE_BUSY, or SQLITE_BUSY_SNAPSHOT once another
    // connection has committed since its read). kRead, for work that only reads (one snapshot of
    // several reads): it takes no write lock and never holds up another window's write. Nested
    // transactions are savepoints inside the outermost one; work that writes must not nest in a
    // kRead one.
    enum class Kind { kRead, kWrite };
    explicit Transaction(Connection& connection, Kind kind = Kind::kWrite);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();

    // Whether `error`, thrown by one statement run in this transaction, refused that statement
    // alone: a constraint (a duplicate key, a trigger's refusal), a value of the wrong type or too
    // big, with the transaction still open. Bulk work counts such a row as failed and goes on.
    // Anything else (a full disk, an I/O error, no memory, a busy or locked database, a
    // transaction that SQLite has already rolled back) ends the work, which this transaction then
    // undoes: going on would write the remaining rows one by one outside any transaction.
    bool IsRowRefusal(const DbError& error) const;

private:
    Connection& m_connection;
    QString m_name;
    // An outermost write transaction, begun with BEGIN IMMEDIATE rather than a savepoint.
    bool m_begun = false;
    bool m_done = false;
};

} // namespace db
