#pragma once
// All-or-nothing work on a connection: rolls back on destruction unless committed. Nests through
// savepoints, so a routine that runs in a transaction may be called inside another.

#include "platform/db/Connection.h"

namespace db {

class Transaction {
public:
    // kWrite: work that reads before it writes and must not fail because another connection
    // wrote in between. An outermost one takes the database's write lock at once, waiting the
    // busy timeout while another connection holds it, and reads only what is there by then; a
    // read transaction that must later become a write one cannot wait, and is refused the moment
    // another connection writes.
    enum class Kind { kDeferred, kWrite };
    explicit Transaction(Connection& connection, Kind kind = Kind::kDeferred);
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
