#pragma once
// The resource library: the program's built-in pictures by id and type, and SayHello, which
// hands an exported file to the desktop's default application for it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

#if defined(DRENSIL_BUILDING)
#define DRENSIL_EXPORT __attribute__((visibility("default")))
#else
#define DRENSIL_EXPORT
#endif

namespace drensil {

// Resource `id` of `type` ("JPG" for the backgrounds 150 to 153, "ICON" for 238); empty when the
// library has no such resource.
DRENSIL_EXPORT QByteArray LoadResource(int id, const QString& type);

// Hands the exported file `path` (a table of `rows` × `columns` titled `caption`; `tail` is the
// caller's end mark) to the desktop's default application for its type, as xdg-mime names it,
// started through xdg-open (LibreOffice directly, see below), all found on PATH at the call.
// Returns at once, without waiting for the desktop or the application: false when the file is
// missing or the desktop cannot be asked (no xdg-mime), true when it was asked. When true,
// `answered` (if given) is called once from the event loop, however long the desktop takes to
// answer: true when LibreOffice was started on the file with the options that make it read the
// export as it is written and handed the file on or is still running after a short time (left
// running: it has the file open); false when the desktop names no application for the file, the
// opener cannot be started or fails within that time, or an application was started without the
// file's encoding (it shows every Chinese text garbled). A desktop that has not answered within
// a few seconds is taken as naming no application: its question is ended (with every process it
// started), and so is any question still asked when the program ends. Whenever the answer is
// false, given either way, the caller must tell the user where the file is. With a stand-in
// opener (SetFileOpener) that opens the file, `answered` is called before SayHello returns.
using HelloAnswer = std::function<void(bool opened)>;
DRENSIL_EXPORT bool SayHello(const QString& path, int rows, int columns, const QString& caption,
                             const QString& tail, HelloAnswer answered = {});

// LibreOffice, when it is the desktop's application for the file, is started with the options
// that make it read the export as it is written (tab-separated text, code page 936/GB18030);
// whether a desktop entry is LibreOffice's, and the arguments it is started with.
DRENSIL_EXPORT bool IsLibreOfficeEntry(const QString& desktopEntry);
DRENSIL_EXPORT QStringList LibreOfficeArguments(const QString& path);

// Replaces the desktop opener (an empty function restores it); tests record instead of opening.
using FileOpener = std::function<bool(const QString& path)>;
DRENSIL_EXPORT void SetFileOpener(FileOpener opener);

} // namespace drensil
