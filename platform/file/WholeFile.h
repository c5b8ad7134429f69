#pragma once
// The one way the program writes a file for the user (exports, saved lists, pictures, PDF
// prints): whole or not at all. Bytes are gathered in a buffer and written in large pieces, each
// write checked and short writes continued.
//
// Where it can, the bytes go to a new file beside the target, which is flushed to the disk and
// only then put in the target's place: a file the system keeps unnamed until then (O_TMPFILE),
// so that a crash leaves nothing behind, else a hidden file with a short name (".~" and eight
// letters of the target's name, so that one left by a crash is removed at the target's next
// save). The new file takes the target's mode, owner, group and extended attributes (its access
// control list among them) before it replaces it. A file under a new name is made as open() with
// O_CREAT and mode 0666 makes one there: the umask, or the folder's default access control list
// (a folder shared by a group), decides.
//
// An existing file is written in place instead (the same file, its names and attributes kept)
// when the new file could not be the same: the target has another name (a hard link), its owner
// or group cannot be given to a new file by this user, or an extended attribute cannot be copied;
// and when no new file can be made or put in place (a folder where the user may write the file
// but not create files, a sticky shared folder that refuses the rename). Then the bytes are held
// until Commit, the room they need is checked and reserved first (the file size limit, the disk),
// and only then the file is written over, cut to its new length and flushed. A failure after the
// first byte was written there says so (kEarlierFileDamaged).
//
// A target that exists and is not a regular file (a device, a pipe, a socket) is refused before
// anything is opened, so a pipe with no reader cannot stop the program; a symbolic link is
// followed, also one that leads to a file not there yet, which is then made where it leads. A file
// of the program's open database (db::IsDatabaseFile) is refused with EACCES.
//
// The target's folder is opened once, as the system finds it (links in it followed, a ".." taken
// after them, never the text cleaned first), and a link at the last name is followed the same way
// from its own folder. The open database's names and files are asked about at that place (the
// folder's identity and the name), and from then on the new file is made, linked, renamed over
// the target, or the target opened in place, only relative to that folder: no name checked is
// used again as text, so a link another program repoints meanwhile cannot lead the save to the
// database's files.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <sys/stat.h>

namespace fsio {

// The error told for a target that exists and is not a regular file; outside errno's values.
inline constexpr int kNotRegularFile = 0x10000;
// Added to the error (errno) of a failure while the existing file was written in place: the
// earlier file may be damaged. ErrorCode() takes it off.
inline constexpr int kEarlierFileDamaged = 0x20000;

inline int ErrorCode(int error) {
    return error & ~kEarlierFileDamaged;
}

class WholeFile : public QIODevice {
public:
    explicit WholeFile(QString target);
    // Without Commit nothing reaches the target.
    ~WholeFile() override;

    // WriteOnly only. False (Error() says why) for a refused target or a new file that cannot be
    // made.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    // Puts the written bytes in the target's place. False, with the target as it was (unless
    // Error() carries kEarlierFileDamaged), when any write failed or the bytes could not be made
    // safe on the disk.
    bool Commit();
    // Drops what was written; the target stays as it was.
    void Discard();

    // errno of the first failure, kNotRegularFile, or 0; with kEarlierFileDamaged
    // added when the existing file was written in part.
    int Error() const { return m_damaged ? m_error | kEarlierFileDamaged : m_error; }
    // True when the existing file is written in place (see above).
    bool InPlace() const { return m_inPlace; }
    // A name under which code that writes only to a named file may write the whole new file in
    // place of write() (the new file beside the target, reached through /proc/self/fd); empty
    // when there is none (the file is written in place). Commit takes what was written there.
    QString NameForOtherWriters() const;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    void Fail(int error);
    int MakeNewFile(bool targetExists, const struct stat& target);
    // The existing file at the place checked, opened for writing (through the program's open).
    int OpenInPlace() const;
    bool Flush();
    bool PutInPlace();
    bool WriteInPlace(const QByteArray& bytes);
    void CloseNewFile();

    QString m_target;
    int m_folder = -1;      // the folder written into, held (O_PATH) from open to the end
    QByteArray m_name;      // the name written in it: the target's, or the last a link led to
    QByteArray m_temporary; // the new file's name in that folder, when it has one
    QByteArray m_buffer;
    int m_fd = -1;
    int m_error = 0;
    bool m_inPlace = false;
    bool m_damaged = false;
};

// True when `path` names something that exists and is not a regular file (a link counts as what
// it points to). Looks without opening it.
bool IsNonRegularFile(const QString& path);

// Writes `bytes` as the whole of `path`. False, with `*error` set (see WholeFile::Error), when the
// file could not be written; the file at `path` is then as it was unless the error carries
// kEarlierFileDamaged.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, int* error = nullptr);

} // namespace fsio
