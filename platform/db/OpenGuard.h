#pragma once
// The program's door to the file system. The program defines open, open64, openat and openat64
// (and their checked forms, creat and fopen) itself, so that every open by any code in the process, Qt's file
// dialogs and every library included, passes here first; a file of an open database (its file,
// journal, -wal, -shm, and the names kept from writes) is refused with EACCES under any name or
// link. Opening and closing a descriptor of such a file would drop every record lock the process
// holds on it, SQLite's own among them. SQLite alone reaches the system's call (its VFS's
// system-call table is pointed past the guard), and so does the session lock.
//
// A file is told by its identity (device and inode, taken through an O_PATH descriptor, whose
// close drops no lock), the one that is then opened, through the same descriptor; one that does
// not exist yet by its folder's identity and its name. The file checked is opened through
// /proc/self/fd, never by its name again; without /proc an existing file is not opened at all.
// For every other file the answers are the system's own (O_CREAT on a folder, the kernel's
// protected_regular and protected_fifos rule for sticky folders).
//
// Not covered: opens that do not go through these symbols. freopen and the rest of the standard
// library's streams beyond fopen, dlopen (the loader opens libraries itself), a raw system call
// (syscall(SYS_openat, …), openat2, io_uring), name_to_handle_at/open_by_handle_at, and code that
// links the C library's symbols directly (a static program). The program calls none of these with
// a name the user chose or that leads to the data folder: its own reads and writes go through
// QFile, fopen or fsio::WholeFile, which all end here.

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

// Adds `path` (a file that may not exist yet) to the files `owner` guards; with `keepIdentity`
// (the database file itself) also the identity it has now, for as long as it is guarded; with
// `writesOnly` (a name kept from writes, as db::IsDatabaseFile tells it) only opens that write or
// may create the file are refused. The table grows as needed. False when its folder cannot be
// opened or no memory is left for the table (the caller then refuses the connection).
int veltora_guard_open_of(const void* owner, const char* path, int keepIdentity, int writesOnly);
// True when a write may not make, replace or open the name `name` in the folder held by the
// descriptor `folder` (O_PATH will do): the name is one of the guarded names there (told by the
// folder's identity), or what is at that name now (a link not followed) is one of the guarded
// files. For code that then makes, links, renames or opens only relative to that descriptor, so
// that the place checked is the place written.
int veltora_guard_refuses_write_at(int folder, const char* name);
// Forgets every file `owner` guards.
void veltora_unguard_opens_of(const void* owner);
// True when a file held by a descriptor can be opened through /proc/self/fd, as the guard opens
// every file it has checked. Without it (no /proc mounted) the guard refuses every open of an
// existing file while a database is open, so the program does not start.
int veltora_guard_can_reopen(void);
// The system's open, past the guard.
int veltora_open_past_guard(const char* path, int flags, mode_t mode);
// Points SQLite's "open" system call past the guard; idempotent.
void veltora_route_sqlite_opens_past_guard(void);

#ifdef __cplusplus
}
#endif
