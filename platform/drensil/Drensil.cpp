#include "platform/drensil/Drensil.h"

#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace drensil {
namespace {

FileOpener& Opener() {
    static FileOpener opener;
    return opener;
}

// How long the desktop has to say which application opens the file. A desktop whose xdg-mime
// hangs (it asks the desktop's own tools) would otherwise leave the user without a word of where
// the file went: past this the question is ended and the answer is "none".
constexpr int kDesktopAnswerMs = 5000;

// How long an opener has to answer. One that hands the file on (xdg-open on most desktops, a
// spreadsheet that passes it to its running instance) exits at once and says by its exit status
// whether the file was opened; one still running after this is the application itself with the
// file open.
constexpr int kOpenerAnswerMs = 2000;

// Processes started and not yet ended: the desktop's questions not answered yet, openers that
// have not answered yet and the applications holding an exported file open. A QProcess kills its
// process when it is destroyed, so one is let go only when it has ended; those still open when
// the program quits stay open, so the list is never destroyed either.
std::vector<QProcess*>& StillOpen() {
    static auto* const processes = new std::vector<QProcess*>;
    return *processes;
}

// The process groups of the desktop's questions not answered yet. Each question runs in a group
// of its own, so that ending it ends the tools it started as well; those still asked when the
// program ends are ended then.
std::vector<pid_t>& Asking() {
    static auto* const groups = new std::vector<pid_t>;
    return *groups;
}

void EndQuestion(pid_t group) {
    if (group > 0)
        ::kill(-group, SIGKILL);
    std::erase(Asking(), group);
}

void EndQuestionsAtExit() {
    for (const pid_t group : Asking())
        ::kill(-group, SIGKILL);
    Asking().clear();
}

// The MIME type the desktop files the export under (application/vnd.ms-excel for .xls).
QString MimeTypeOf(const QString& file) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/vnd.ms-excel");
}

// The desktop entry that a finished `xdg-mime query default` names ("libreoffice-calc.desktop"),
// empty when it names none or could not say.
QString DesktopHandlerOf(QProcess& query, int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || code != 0)
        return {};
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

// Starts `program` on the file without waiting for it: false when it cannot be started. Its
// outcome reaches `answered` (when given) from the event loop: false when it fails or crashes
// within kOpenerAnswerMs, true when it exits successfully by then or is still running (left
// running: the application has the file open, and the program goes on).
bool RunOpener(const QString& program, const QStringList& arguments, HelloAnswer answered) {
    auto process = std::make_unique<QProcess>();
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, arguments);
    if (!process->waitForStarted()) {
        qCInfo(vlog::report) << program << "could not be started:" << process->errorString();
        return false;
    }
    QProcess* open = process.release();
    StillOpen().push_back(open);
    // The answer is given once: by the exit within the answer time, or by the timer.
    auto answer = std::make_shared<HelloAnswer>(std::move(answered));
    QObject::connect(open, &QProcess::finished, open,
                     [open, program, answer](int code, QProcess::ExitStatus status) {
                         const bool opened = status == QProcess::NormalExit && code == 0;
                         if (!opened)
                             qCInfo(vlog::report) << program << "did not open the file, exit status" << code;
                         if (*answer)
                             std::exchange(*answer, {})(opened);
                         std::erase(StillOpen(), open);
                         open->deleteLater();
                     });
    QTimer::singleShot(kOpenerAnswerMs, open, [answer] {
        if (*answer)
            std::exchange(*answer, {})(true);
    });
    return true;
}

} // namespace

bool IsLibreOfficeEntry(const QString& desktopEntry) {
    return desktopEntry.contains(QLatin1String("libreoffice"), Qt::CaseInsensitive) ||
           desktopEntry.contains(QLatin1String("soffice"), Qt::CaseInsensitive);
}

QStringList LibreOfficeArguments(const QString& path) {
    // The export is tab-separated text in GB18030 (code page 936 for every character it has),
    // which the spreadsheet would otherwise take for Western text: 9 is the tab, 34 the quote,
    // 85 the character set.
    return {QStringLiteral("--infilter=Text - txt - csv (StarCalc):9,34,85"), path};
}

QByteArray LoadResource(int id, const QString& type) {
    // ":/drensil/<type>/<id>.<extension>"; the extension does not matter.
    const QDir dir(QStringLiteral(":/drensil/") + type.toLower());
    const QStringList found = dir.entryList({QString::number(id) + QStringLiteral(".*")}, QDir::Files);
    if (found.isEmpty())
        return {};
    QFile f(dir.filePath(found.first()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool SayHello(const QString& path, int rows, int columns, const QString& caption, const QString& tail,
              HelloAnswer answered) {
    if (!QFileInfo(path).isFile())
        return false;
    if (Opener()) {
        // The stand-in answers at once; an answer "none" is the return value alone.
        const bool opened = Opener()(path);
        if (opened && answered)
            answered(true);
        return opened;
    }
    const QString file = QFileInfo(path).absoluteFilePath();
    // The programs are those on PATH at the hand-over, whenever the desktop answers.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    QString office;
    for (const char* name : {"soffice", "libreoffice"})
        if (office.isEmpty())
            office = QStandardPaths::findExecutable(QLatin1String(name));
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgMime.isEmpty())
        return false;
    // The desktop is asked which application opens the file without waiting for it: a busy
    // desktop may take seconds. Its answer counts when it comes within kDesktopAnswerMs; then the
    // question is ended and taken as naming no application.
    static const bool endAtExit = std::atexit(EndQuestionsAtExit) == 0;
    Q_UNUSED(endAtExit);
    auto query = std::make_unique<QProcess>();
    query->setStandardInputFile(QProcess::nullDevice());
    query->setProcessChannelMode(QProcess::SeparateChannels);
    query->setChildProcessModifier([] { ::setpgid(0, 0); });
    query->start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), MimeTypeOf(file)});
    if (!query->waitForStarted()) {
        qCInfo(vlog::report) << xdgMime << "could not be started:" << query->errorString();
        return false;
    }
    QProcess* asked = query.release();
    const pid_t group = pid_t(asked->processId());
    StillOpen().push_back(asked);
    Asking().push_back(group);
    auto answer = std::make_shared<HelloAnswer>(std::move(answered));
    const auto tell = [answer](bool opened) {
        if (*answer)
            std::exchange(*answer, {})(opened);
    };
    // Answered just at the limit, the answer stands.
    auto heard = std::make_shared<bool>(false);
    QTimer::singleShot(kDesktopAnswerMs, asked, [asked, group, tell, heard] {
        if (*heard)
            return;
        qCInfo(vlog::report) << "the desktop did not say within" << kDesktopAnswerMs
                             << "ms which application opens the file";
        asked->disconnect();
        EndQuestion(group);
        tell(false);
        // The ended question is let go once it has exited.
        QObject::connect(asked, &QProcess::finished, asked, [asked] {
            std::erase(StillOpen(), asked);
            asked->deleteLater();
        });
    });
    QObject::connect(
        asked, &QProcess::finished, asked,
        [asked, group, file, office, xdgOpen, tell, heard](int code, QProcess::ExitStatus status) {
            *heard = true;
            std::erase(Asking(), group);
            std::erase(StillOpen(), asked);
            asked->deleteLater();
            // A desktop that names no application for the file has nothing that
            // opens it: xdg-open would only fail later, where no one sees it.
            const QString handler = DesktopHandlerOf(*asked, code, status);
            if (handler.isEmpty()) {
                tell(false);
                return;
            }
            if (IsLibreOfficeEntry(handler) && !office.isEmpty()) {
                if (!RunOpener(office, LibreOfficeArguments(file), tell))
                    tell(false);
                return;
            }
            // Any other application is given the file as it is: it takes the export
            // for Western text, so the user is told where the file is and how to
            // read it whether or not the opener succeeds.
            if (!xdgOpen.isEmpty())
                RunOpener(xdgOpen, {file}, {});
            tell(false);
        });
    return true;
}

void SetFileOpener(FileOpener opener) {
    Opener() = std::move(opener);
}

} // namespace drensil
