#pragma once
// The one way the program writes a file for the user (exports, saved lists, pictures, PDF
// prints): whole or not at all. The bytes go to a new file beside the target; every write is
// checked, short writes continued; the new file is flushed to the disk and only then renamed over
// the target. Any failure removes the new file and leaves a file already at the target as it was.
// A target that exists and is not a regular file (a device, a pipe, a socket) is refused before
// anything is opened, so a pipe with no reader cannot stop the program.

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace fsio {

// The error told for a target that exists and is not a regular file; outside errno's values.
inline constexpr int kNotRegularFile = 0x10000;

class WholeFile : public QIODevice {
public:
    explicit WholeFile(QString target);
    // Without Commit nothing reaches the target.
    ~WholeFile() override;

    // WriteOnly only. False (Error() says why) for a refused target or a new file that cannot be
    // made.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    // Puts the written bytes in the target's place. False, with the target as it was, when any
    // write failed or the bytes could not be made safe on the disk.
    bool Commit();
    // Drops what was written; the target stays as it was.
    void Discard();

    // errno of the first failure, kNotRegularFile, or 0.
    int Error() const { return m_error; }
    // The file the bytes go to: the target, or for a link to a file the file it points to.
    const QString& Target() const { return m_target; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    void Fail(int error);

    QString m_target;
    QByteArray m_temporary; // the new file's name, encoded
    int m_fd = -1;
    int m_error = 0;
};

// True when `path` names something that exists and is not a regular file (a link counts as what
// it points to). Looks without opening it.
bool IsNonRegularFile(const QString& path);

// Writes `bytes` as the whole of `path`. False, with `*error` set (errno or kNotRegularFile),
// when the file could not be written; the file at `path` is then as it was.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, int* error = nullptr);

} // namespace fsio
