// SayHello on desktops of stand-in commands found first on PATH: one that names no application
// for .xls files, one that answers slowly, one whose opener fails, one whose opener opens the file
// and one whose application stays open with it. SayHello returns without waiting for the desktop
// or the opener; their outcome comes later, from the event loop.

#include "platform/drensil/Drensil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>

#include <csignal>
#include <sys/types.h>

namespace {

class StandInDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bin.isValid());
        ASSERT_TRUE(files.isValid());
        drensil::SetFileOpener({});
        savedPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ':' + savedPath);
        exported = files.filePath("1136073600.xls");
        QFile f(exported);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a\t\n");
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    void Script(const QString& name, const QByteArray& body) {
        QFile f(bin.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // xdg-mime naming `entry` for the export's type only; an empty entry names nothing.
    void Handler(const QByteArray& entry) {
        Script("xdg-mime",
               "[ \"$*\" = 'query default application/vnd.ms-excel' ] && echo '" + entry + "'\nexit 0\n");
    }
    // An opener that adds its arguments to Calls(), then runs `rest`.
    void Opener(const QString& name, const QByteArray& rest) {
        Script(name, "echo \"$*\" >> '" + CallsPath().toUtf8() + "'\n" + rest);
    }
    QString CallsPath() const { return files.filePath("calls"); }
    QStringList Calls() const {
        QFile f(CallsPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
    bool Hello() {
        answer.reset();
        const bool started = drensil::SayHello(exported, 1, 1, QStringLiteral("报表"), QStringLiteral("$"),
                                               [this](bool opened) { answer = opened; });
        // Nothing is answered before the event loop runs again: SayHello did not wait.
        EXPECT_FALSE(answer.has_value());
        return started;
    }
    // The opener's outcome, once the event loop has delivered it (nullopt after 10 s).
    std::optional<bool> Answer() {
        QElapsedTimer waited;
        waited.start();
        while (!answer && waited.elapsed() < 10000) {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return answer;
    }

    // An xdg-mime that never answers, waiting on a tool of its own; the two write their process
    // ids to Pids() first.
    void Unanswering() {
        Script("xdg-mime", "sleep 600 &\necho $$ $! > '" + files.filePath("pids").toUtf8() + ".part'\nmv '" +
                               files.filePath("pids").toUtf8() + ".part' '" +
                               files.filePath("pids").toUtf8() + "'\nwait\n");
    }
    QList<pid_t> Pids() const {
        QFile f(files.filePath("pids"));
        QList<pid_t> pids;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& id : f.readAll().simplified().split(' '))
                if (id.toInt() > 0)
                    pids << pid_t(id.toInt());
        return pids;
    }
    // Whether the process is gone (or ended and not yet reaped), within two seconds.
    static bool Gone(pid_t pid) {
        for (int i = 0; i < 100; ++i) {
            if (::kill(pid, 0) != 0)
                return true;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (stat.open(QIODevice::ReadOnly)) {
                const QByteArray line = stat.readAll();
                const qsizetype end = line.lastIndexOf(')');
                if (end > 0 && line.mid(end + 2, 1) == "Z")
                    return true;
            }
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return false;
    }

    QTemporaryDir bin, files;
    QByteArray savedPath;
    QString exported;
    std::optional<bool> answer;
};

} // namespace

TEST_F(StandInDesktop, NoApplicationNamedForTheFileAnswersNoAndNothingIsStarted) {
    Opener("xdg-open", "exit 0\n");
    Handler("");
    EXPECT_TRUE(Hello());
    EXPECT_EQ(Answer(), std::optional<bool>(false));
    // A desktop whose xdg-mime itself fails cannot name one either.
    Script("xdg-mime", "echo 'xdg-mime: no method available' >&2\nexit 3\n");
    EXPECT_TRUE(Hello());
    EXPECT_EQ(Answer(), std::optional<bool>(false));
    EXPECT_TRUE(Calls().isEmpty());
}

TEST_F(StandInDesktop, AnyApplicationButLibreOfficeIsStartedButTheAnswerIsNo) {
    // Another spreadsheet program takes the code-page-936 text for Western text whether its opener
    // succeeds or fails: it is given the file, and the answer says the file is not read as written.
    Handler("org.gnome.gnumeric.desktop");
    Opener("xdg-open", "exit 0\n");
    EXPECT_TRUE(Hello());
    EXPECT_EQ(Answer(), std::optional<bool>(false));
    Opener("xdg-open", "echo 'xdg-open: no method available for opening' >&2\nexit 3\n");
    EXPECT_TRUE(Hello());
    EXPECT_EQ(Answer(), std::optional<bool>(false));
    // It was started both times.
    for (int i = 0; i < 250 && Calls().size() < 2; ++i)
        QThread::msleep(20);
    EXPECT_EQ(Calls(), (QStringList{exported, exported}));
}

// A busy desktop that takes seconds to say which application opens the file: the event loop runs
// all the while, and its late answer is taken as it is.
TEST_F(StandInDesktop, ASlowDesktopKeepsTheWindowLiveAndItsLateAnswerCounts) {
    Script("xdg-mime", "sleep 3.5\necho libreoffice-calc.desktop\n");
    Opener("soffice", "exit 0\n");
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(Hello());
    EXPECT_LT(took.elapsed(), 1000);
    // A timer ticking every 50 ms keeps ticking while the desktop thinks.
    int ticks = 0;
    qint64 longestGap = 0;
    qint64 last = took.elapsed();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        longestGap = std::max(longestGap, took.elapsed() - last);
        last = took.elapsed();
    });
    tick.start(50);
    EXPECT_EQ(Answer(), std::optional<bool>(true));
    EXPECT_GE(took.elapsed(), 3500);
    EXPECT_GE(ticks, 30);
    EXPECT_LT(longestGap, 1500);
    EXPECT_EQ(Calls(),
              QStringList{QStringLiteral("--infilter=Text - txt - csv (StarCalc):9,34,85 ") + exported});
}

TEST_F(StandInDesktop, LibreOfficeThatFailsAnswersNo) {
    Handler("libreoffice-calc.desktop");
    Opener("soffice", "exit 1\n");
    EXPECT_TRUE(Hello());
    EXPECT_EQ(Answer(), std::optional<bool>(false));
    EXPECT_EQ(Calls(),
              QStringList{QStringLiteral("--infilter=Text - txt - csv (StarCalc):9,34,85 ") + exported});
}

TEST_F(StandInDesktop, LibreOfficeThatHandsTheFileOnOrStaysOpenWithItAnswersYes) {
    Handler("libreoffice-calc.desktop");
    Opener("soffice", "exit 0\n");
    EXPECT_TRUE(Hello());
    EXPECT_EQ(Answer(), std::optional<bool>(true));

    // The application itself, open with the file until it is closed (or its folder is gone):
    // its still running after the answer time is the answer, and it is left running.
    const QByteArray closed = files.filePath("closed").toUtf8();
    Script("soffice", "while [ -d '" + files.path().toUtf8() + "' ] && [ ! -e '" + closed +
                          "' ]; do sleep 0.05; done\n");
    EXPECT_TRUE(Hello());
    EXPECT_EQ(Answer(), std::optional<bool>(true));
    QFile close(QString::fromUtf8(closed));
    ASSERT_TRUE(close.open(QIODevice::WriteOnly));
}

// A desktop that never answers: within the few seconds it has, the answer is "none" (the caller
// says where the file is), and its question is ended with the tool it was waiting on.
TEST_F(StandInDesktop, ADesktopThatNeverAnswersIsTakenAsNamingNoneWithinTheLimitAndEnded) {
    Unanswering();
    Opener("soffice", "exit 0\n");
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(Hello());
    // Not before the desktop's time is up; Answer() waits ten seconds at most.
    EXPECT_EQ(Answer(), std::optional<bool>(false));
    EXPECT_GE(took.elapsed(), 4500);
    const QList<pid_t> pids = Pids();
    ASSERT_EQ(pids.size(), 2);
    for (const pid_t pid : pids)
        EXPECT_TRUE(Gone(pid)) << pid;
    EXPECT_TRUE(Calls().isEmpty());
}

// The program ends while the desktop is still asked: nothing of the question outlives it.
TEST_F(StandInDesktop, AQuestionStillAskedWhenTheProgramEndsEndsWithIt) {
    Unanswering();
    QProcess program;
    program.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    program.start(QStringLiteral(SAYHELLO_THEN_QUIT), {exported, files.filePath("pids")});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QList<pid_t> pids = Pids();
    ASSERT_EQ(pids.size(), 2);
    for (const pid_t pid : pids)
        EXPECT_TRUE(Gone(pid)) << pid;
}
