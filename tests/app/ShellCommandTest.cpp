// Every command of the main menu and the tracking menu reaches its handler: the dialog it opens,
// in which mode, and whether it first checks the analysis parameters.

#include "ShellSupport.h"

#include "app/Base64.h"
#include "data/AppContext.h"
#include "data/DataFiles.h"
#include "platform/help/Help.h"
#include "platform/net/Page.h"
#include "platform/res/Menu.h"
#include "platform/res/PromptTable.h"
#include "platform/res/StringTable.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Shell.h"
#include "reports/PercentModeDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <map>
#include <set>

namespace {

// One row per command that opens a single dialog: the id sent through OnCmdMsg, then the class
// name, template id and mode that the fixture's recorder must report for the dialog it opens.
struct Row {
    int id;
    const char* dialog;
    int templateId;
    int mode;     // -1: no mode
    bool checked; // runs only while analysis parameters are set
};

// Commands that open one dialog.
const Row kDialogCommands[] = {
    {32771, "CGradeSetDlg", 136, -1, false},
    {32772, "CSubjectSetDlg", 135, -1, false},
    {32773, "CExamNameDlg", 137, -1, false},
    {32774, "CGradeValueDlg", 138, -1, false},
    {32855, "CStudentTypeDlg", 258, -1, false},
    {32775, "CStudentListDlg", 132, -1, false},
    {32776, "CExamRoomDlg", 244, -1, false},
    {32778, "CExamRegisterDlg", 130, -1, false},
    {32781, "CWeightCoefDlg", 142, -1, false},
    {32840, "CExamMaintainDlg", 243, -1, false},
    {32780, "CPrepareScoreSheetDlg", 140, 0, false},
    {32779, "CScoreEntryDlg", 141, 0, false},
    {32841, "CScoreEntryDlg", 141, 1, false},
    {32850, "CScoreEntryDlg", 141, 0, false},
    {32849, "CScoreEntryDlg", 141, 2, false},
    {32837, "CPrepareScoreSheetDlg", 140, 1, false},
    {32784, "CAnalysisParamDlg", 144, 0, false},
    {32794, "CAnalysisParamDlg", 144, 1, true},
    {32783, "CBasicStatDlg", 143, 0, true},
    {32782, "CBasicStatDlg", 143, 1, true},
    {32857, "CBasicStatDlg", 143, 2, true},
    {32848, "CBasicStatDlg", 143, 3, true},
    {32789, "CScoreBandReportDlg", 145, -1, true},
    {32791, "CScoreReportDlg", 149, 0, true},
    {32792, "CScoreReportDlg", 149, 1, true},
    {32793, "CScoreReportDlg", 149, 2, true},
    {32818, "CScoreReportDlg", 149, 3, true},
    {32834, "CScorePrintDlg", 175, 1, true},
    {32797, "CScorePrintDlg", 175, 0, true},
    {32820, "CGradeScorePrintDlg", 179, -1, true},
    {32825, "CScoreTrackDlg", 155, 0, false},
    {32821, "CScoreTrackDlg", 155, 0, false},
    {32826, "CScoreTrackDlg", 155, 1, false},
    {32822, "CScoreTrackDlg", 155, 1, false},
    {32830, "CStudentTrackReportDlg", 156, -1, false},
    {32831, "CStudentTrackReportDlg", 156, -1, false},
    {32854, "CTeachEvalDlg", 255, -1, false},
    {32853, "CTeachEvalDlg", 255, -1, false},
    {32827, "CLunarDlg", 237, -1, false},
    {32847, "CQualifyLineDlg", 246, -1, true},
    {32852, "CSignificanceTestDlg", 252, 0, true},
    {32851, "CSignificanceTestDlg", 252, 1, true},
    {32836, "CScoreQueryDlg", 242, -1, false},
    {104, "CTipOfDayDlg", 103, -1, false},
    {57664, "CAboutDlg", 100, -1, false},
};

// The percentage commands: the method dialog first, then the rate dialog.
const int kPercentCommands[] = {32843, 32844, 32845};

// Commands that open no dialog of ours; each has its own test below.
const std::set<int> kOtherCommands = {32842, 32856, 32798, 32799, 57606, 57665, 59392,
                                      59393, 32807, 1027,  32808, 32809, 32810};

// This is the exact text of the box that a checked command shows instead of its dialog while no
// analysis parameters are set. The refusal test compares it character for character.
const QString kRefusal = QStringLiteral("在开始分析之前，请先设置分析参数！");

// Gathers every id that the tables of this file name, then walks the command ids of menus 128 and
// 183. Any menu command that is in neither the tables nor `kOtherCommands` fails here until it
// gets a row or its own test.
TEST_F(ShellTest, EveryMenuCommandIsCovered) {
    std::set<int> known(kOtherCommands);
    for (const Row& r : kDialogCommands)
        known.insert(r.id);
    // The percentage commands open two dialogs, so they sit in their own table and are added to
    // the known set separately.
    known.insert(std::begin(kPercentCommands), std::end(kPercentCommands));
    for (int menuId : {128, 183}) {
        const auto menu = res::LoadMenu(menuId);
        // Stops the test when the menu resource fails to load, since the loop below dereferences
        // the result.
        ASSERT_TRUE(menu);
        for (int id : menu->CommandIds())
            EXPECT_TRUE(known.count(id)) << "command " << id << " of menu " << menuId;
    }
}

// With `m_nSelectedSubjects` at 2 the parameter check passes, so checked rows open their dialog
// too. `opened` is cleared per row so that each command must add exactly one record.
TEST_F(ShellTest, EachCommandOpensItsDialogInItsMode) {
    frame->m_nSelectedSubjects = 2;
    for (const Row& r : kDialogCommands) {
        opened.clear();
        // OnCmdMsg returns true when the frame has a handler for the id; the menu test shows it
        // returns false for a command without one.
        EXPECT_TRUE(frame->OnCmdMsg(r.id)) << r.id;
        ASSERT_EQ(opened.size(), 1u) << r.id;
        EXPECT_EQ(opened[0].className, QLatin1String(r.dialog)) << r.id;
        EXPECT_EQ(opened[0].templateId, r.templateId) << r.id;
        EXPECT_EQ(opened[0].mode, r.mode) << r.id;
    }
    // Across all rows no message box may appear, which would mean some command refused or failed.
    EXPECT_TRUE(boxes->Boxes().empty());
}

// The first loop runs each row on a fresh frame. Unchecked rows must still open their dialog;
// checked ids are only collected. The second loop then expects every collected command to open
// nothing and show exactly one error box.
TEST_F(ShellTest, StatisticsCommandsRefuseUntilParametersAreSet) {
    // A fresh frame has no analysis context.
    EXPECT_EQ(frame->m_nAnalysisExamId, -1);
    EXPECT_TRUE(frame->m_strAnalysisExam.isEmpty());
    EXPECT_EQ(frame->m_nSelectedSubjects, 0);
    for (int flag : frame->m_aSubjectSelected)
        EXPECT_EQ(flag, 0);

    // The three percentage commands are seeded into the list because they refuse too, although
    // they have no row in kDialogCommands.
    std::vector<int> checked(std::begin(kPercentCommands), std::end(kPercentCommands));
    for (const Row& r : kDialogCommands) {
        opened.clear();
        boxes->Clear();
        // For checked rows this first call's effect is not examined here; the same ids are run
        // again with fresh records in the loop below.
        frame->OnCmdMsg(r.id);
        if (!r.checked) {
            EXPECT_EQ(opened.size(), 1u) << r.id;
            continue;
        }
        checked.push_back(r.id);
    }
    for (int id : checked) {
        opened.clear();
        boxes->Clear();
        frame->OnCmdMsg(id);
        EXPECT_TRUE(opened.empty()) << id;
        ASSERT_EQ(boxes->Boxes().size(), 1u) << id;
        EXPECT_EQ(boxes->Boxes()[0].text, kRefusal);
        EXPECT_EQ(boxes->Boxes()[0].caption, QStringLiteral("信息提示"));
        // The refusal is an error box with the same caption the version check uses.
        EXPECT_EQ(boxes->Boxes()[0].type, ui::MB_ICONERROR);
    }
}

// The `answer` hook decides how each dialog shown through the fixture ends. Here only
// CPercentModeDlg is accepted, with method 0, and every other dialog is cancelled.
TEST_F(ShellTest, PercentageCommandsAskForTheMethodFirst) {
    frame->m_nSelectedSubjects = 1;
    // OK with "by score": the rate dialog gets the command's mode and that method.
    answer = [](ui::Dialog& d) {
        if (auto* percent = dynamic_cast<CPercentModeDlg*>(&d)) {
            percent->m_nMethod = 0;
            return ui::IDOK;
        }
        return ui::IDCANCEL;
    };
    for (int i = 0; i < 3; ++i) {
        opened.clear();
        frame->OnCmdMsg(kPercentCommands[i]);
        // Two records are expected: the method dialog, then the rate dialog. The rate dialog is
        // recorded even though the hook cancels it.
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[0].className, "CPercentModeDlg");
        EXPECT_EQ(opened[0].templateId, 248);
        EXPECT_EQ(opened[0].mode, i == 2 ? 1 : 0); // the top-student averages ask for the excellence cut
        EXPECT_EQ(opened[1].className, "CExcellentRateDlg");
        EXPECT_EQ(opened[1].templateId, 245);
        // The rate dialog's mode is the command's index in kPercentCommands. For example 32845, at
        // i = 2, gives mode 2 here and mode 1 to the method dialog.
        EXPECT_EQ(opened[1].mode, i);
        EXPECT_EQ(opened[1].method, 0);
    }
    // Cancel ends the command; the default method is by proportion.
    answer = {};
    opened.clear();
    frame->OnCmdMsg(32843);
    EXPECT_EQ(opened.size(), 1u);
    // A dialog built without a parent shows the default method 1, which is why the loop above had
    // to set 0 explicitly.
    CPercentModeDlg fresh(nullptr);
    EXPECT_EQ(fresh.m_nMethod, 1);
}

// Command 32842 is run in three states: with no database set, then on a copy of the shipped
// database, then on that copy made read-only.
TEST_F(ShellTest, UpgradeCommandReportsWhatHappened) {
    // No connection: the upgrade cannot run, and the user is told so.
    frame->OnCmdMsg(32842);
    ASSERT_EQ(boxes->Texts(), QStringList{QStringLiteral("对不起，数据库操作失败！")});

    // The upgrade writes to a copy in the fixture's home directory, never to the shipped file
    // itself.
    ASSERT_TRUE(QFile::copy(VELTORA_SHIPPED_DATABASE, home.filePath("veltora.mdb")));
    auto connection = std::make_unique<db::Connection>();
    // The connection string is built from string resource 57616, the program directory, and a
    // third part that DecodeText produces from string resources 106 and 61000.
    connection->Open(
        data::BuildConnectionString(res::LoadString(57616), data::AppDirectory(),
                                    frame->DecodeText(res::LoadString(106), res::LoadString(61000))));
    // SetDatabase takes the connection by move, so `connection` is empty after this line.
    data::SetDatabase(std::move(connection));
    boxes->Clear();
    frame->OnCmdMsg(32842);
    ASSERT_EQ(boxes->Texts(), QStringList{QStringLiteral("成功升级成绩分析系统数据库！")});
    EXPECT_EQ(boxes->Boxes()[0].type, ui::MB_ICONINFORMATION);

    // A file the upgrade cannot write: the failure says why. (A file with nothing to upgrade is
    // only read, so it lacks a column here.)
    data::Database().Execute(QStringLiteral("ALTER TABLE tavrinName DROP COLUMN AB"));
    data::Database().Execute(QStringLiteral("PRAGMA query_only=1"));
    boxes->Clear();
    frame->OnCmdMsg(32842);
    ASSERT_EQ(boxes->Texts(), QStringList{QStringLiteral(
                                  "对不起，数据库操作失败！\n数据库文件是只读的。请把它所在的文件夹复制到可以"
                                  "写入的地方，让复制出的数据库文件可以写入，再从那里启动程序。")});
}

// `walk` emits aboutToShow on each menu before reading its actions, so enabled and checked states
// are refreshed the way they are for the user. Leaf actions are keyed by the command id kept in
// their data; submenus are walked recursively.
TEST_F(ShellTest, MenuShowsCommandsWithoutHandlerDisabledAndBarsChecked) {
    frame->LoadMainMenu();
    std::map<int, QAction*> actions;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        emit menu->aboutToShow();
        for (QAction* a : menu->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (a->data().isValid())
                actions[a->data().toInt()] = a;
        }
    };
    for (QAction* top : frame->menuBar()->actions())
        walk(top->menu());
    // 57 leaf actions carry a command id across all menus of the main menu bar.
    EXPECT_EQ(actions.size(), 57u);
    EXPECT_FALSE(actions.at(32856)->isEnabled()); // 数据库服务器: no handler
    EXPECT_TRUE(actions.at(32842)->isEnabled());
    EXPECT_TRUE(actions.at(104)->isEnabled());
    EXPECT_EQ(actions.at(32799)->statusTip(), QStringLiteral("设置成系统内置背景"));
    // A disabled item corresponds to a command OnCmdMsg reports as unhandled.
    EXPECT_FALSE(frame->OnCmdMsg(32856));

    // The frame must be shown for its bars to be visible, which is what the bar items' check marks
    // reflect.
    frame->show();
    EXPECT_TRUE(actions.at(59392)->isChecked());
    // 59392 toggles the toolbar and 59393 the status bar, as the visibility checks below show.
    frame->OnCmdMsg(59392);
    frame->OnCmdMsg(59393);
    EXPECT_FALSE(frame->GetToolBar()->isVisible());
    EXPECT_FALSE(frame->GetStatusBar()->isVisible());
    // The check marks are only updated when their menu is about to show. Walking that menu again
    // emits the signal; without it the marks would keep their earlier state.
    walk(qobject_cast<QMenu*>(actions.at(59392)->parent()));
    EXPECT_FALSE(actions.at(59392)->isChecked());
    EXPECT_FALSE(actions.at(59393)->isChecked());
    frame->OnCmdMsg(59392);
    EXPECT_TRUE(frame->GetToolBar()->isVisible());

    // 退出系统 closes the frame.
    frame->OnCmdMsg(57665);
    EXPECT_FALSE(frame->isVisible());
}

// Status text comes from the prompt table, not the string table. ID_HELP has a different string
// under the same number, and a command with no prompt shows an empty status message.
TEST_F(ShellTest, StatusBarShowsCommandPromptsApartFromStringsOfTheSameNumber) {
    QAction* help = frame->MakeCommandAction(ui::ID_HELP, QStringLiteral("帮助"), frame);
    help->showStatusText(frame);
    EXPECT_EQ(frame->GetStatusBar()->currentMessage(), QStringLiteral("显示帮助"));
    EXPECT_EQ(res::LoadString(ui::ID_HELP), QStringLiteral("计算各科总分"));

    // A command without a prompt shows nothing, though a string has its number.
    QAction* unprompted = frame->MakeCommandAction(32829, QStringLiteral("打印"), frame);
    unprompted->showStatusText(frame);
    EXPECT_TRUE(frame->GetStatusBar()->currentMessage().isEmpty());
    EXPECT_FALSE(res::LoadString(32829).isEmpty());

    // Toolbar button 1 shows the same prompt text as both its status message and its tool tip.
    const QList<QAction*> buttons = frame->GetToolBar()->actions();
    buttons[1]->showStatusText(frame); // 科目设置
    EXPECT_EQ(frame->GetStatusBar()->currentMessage(), QStringLiteral("科目设置"));
    EXPECT_EQ(buttons[1]->toolTip(), QStringLiteral("科目设置"));
}

// The toolbar holds 20 actions, including a separator at index 3. The first is 57665, the command
// that closes the frame; the last is 57664, which opens CAboutDlg.
TEST_F(ShellTest, ToolbarHasTwentySlots) {
    const QList<QAction*> slots_ = frame->GetToolBar()->actions();
    ASSERT_EQ(slots_.size(), 20);
    EXPECT_TRUE(slots_[3]->isSeparator());
    EXPECT_EQ(slots_[0]->data().toInt(), 57665);
    EXPECT_EQ(slots_[19]->data().toInt(), 57664);
    EXPECT_EQ(slots_[19]->toolTip(), QStringLiteral("关于"));
    EXPECT_FALSE(slots_[19]->icon().isNull());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Veltora"));
    // ShowWindow, unlike the plain `show` used elsewhere, leaves the frame maximized.
    frame->ShowWindow();
    EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
}

// Ctrl+R opens CExamRegisterDlg and Ctrl+O opens CAnalysisParamDlg. A plain R is not an
// accelerator, returns false and opens nothing, so exactly two records remain.
TEST_F(ShellTest, AcceleratorsRunTheirCommands) {
    QKeyEvent ctrlR(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(frame->TranslateAccelerator(ctrlR));
    QKeyEvent ctrlO(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(frame->TranslateAccelerator(ctrlO));
    QKeyEvent plainR(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier);
    EXPECT_FALSE(frame->TranslateAccelerator(plainR));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].className, "CExamRegisterDlg");
    EXPECT_EQ(opened[1].className, "CAnalysisParamDlg");

    // Keys typed in another window are not the frame's.
    QWidget other;
    opened.clear();
    // Ctrl+R aimed at a widget other than the frame is not translated, and no dialog opens.
    EXPECT_FALSE(app->PreTranslateMessage(&other, &ctrlR));
    EXPECT_TRUE(opened.empty());
}

// Counts WM_PRINTGRID window messages that reach this widget and consumes them; every other event
// goes to QWidget's handling.
class PrintTarget : public QWidget {
public:
    bool event(QEvent* e) override {
        if (ui::WindowMessage* m = ui::AsWindowMessage(e); m && m->Message() == WM_PRINTGRID) {
            ++requests;
            return true;
        }
        return QWidget::event(e);
    }
    int requests = 0;
};

// Command 57607 posts its request instead of delivering it at once. The count stays 0 right after
// the call, and two event passes are needed because the request is posted twice: from the view to
// the frame, then from the frame on to the target.
TEST_F(ShellTest, PrintRequestReachesTheRegisteredTargetOnly) {
    EXPECT_EQ(frame->GetPrintTarget(), nullptr);
    frame->OnCmdMsg(57607); // nobody registered: nothing happens
    QCoreApplication::processEvents();

    auto target = std::make_unique<PrintTarget>();
    frame->SetPrintTarget(target.get());
    frame->OnCmdMsg(57607); // the view posts to the frame, the frame posts on
    EXPECT_EQ(target->requests, 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(target->requests, 1);

    // Destroying the target clears the frame's registration. A WM_PRINTGRID sent afterwards
    // returns 0, and the extra event pass shows that nothing is delivered to the freed widget.
    target.reset();
    EXPECT_EQ(frame->GetPrintTarget(), nullptr);
    EXPECT_EQ(ui::SendMessage(frame, WM_PRINTGRID), 0);
    QCoreApplication::processEvents();
}

// ScriptedPages serves queued pages in order and records each requested URL and timeout. The first
// line carrying the program's name wins, so 3.10 is shown and not the later 9.99; the line naming
// another product is skipped.
TEST_F(ShellTest, VersionCheck) {
    net::ScriptedPages pages;
    pages.AddPage("Other 1.0\r\nVeltora 3.10\r\nVeltora 9.99\r\n");
    frame->OnCmdMsg(32808);
    ASSERT_EQ(pages.Urls().size(), 1u);
    EXPECT_EQ(pages.Urls()[0], QUrl("http://www.veltora.example.org/version.txt"));
    EXPECT_EQ(pages.Timeouts()[0], 10000);
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text, QStringLiteral("目前最新版本是V3.10版。"));
    EXPECT_EQ(boxes->Boxes()[0].caption, QStringLiteral("信息提示"));
    EXPECT_EQ(boxes->Boxes()[0].type, ui::MB_ICONINFORMATION);

    const QString failed = QStringLiteral("没有成功获取最新版本信息！");
    // A page with no line for the program and a failed fetch both end in the same warning box.
    pages.AddPage("nothing about us\n");
    pages.AddFailure();
    boxes->Clear();
    frame->OnCmdMsg(32808);
    frame->OnCmdMsg(32808);
    EXPECT_EQ(boxes->Texts(), (QStringList{failed, failed}));
    EXPECT_EQ(boxes->Boxes()[0].type, ui::MB_ICONWARNING);

    // Every occurrence of the name goes, then the leading blanks.
    EXPECT_EQ(CMainFrame::VersionMessage("  VeltoraVeltora \t4.0.1 (Veltora)"),
              QStringLiteral("目前最新版本是V4.0.1 ()版。"));
}

// With the recording service removed, the real modal QMessageBox appears and blocks OnCmdMsg. A
// timer firing every 10 ms finds the visible box, records its format and text, stops itself and
// clicks the first button so the call can return.
TEST_F(ShellTest, VersionTextFromTheNetworkIsShownAsPlainText) {
    net::ScriptedPages pages;
    pages.AddPage("Veltora <a href='http://elsewhere.example'>3.0</a><img src=x>\n");
    // The real message box this time: it must not read the page's text as markup.
    ui::SetMessageBoxService(nullptr);
    Qt::TextFormat format = Qt::RichText;
    QString shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                format = box->textFormat();
                shown = box->text();
                closer.stop();
                box->buttons().first()->click();
            }
    });
    closer.start(10);
    frame->OnCmdMsg(32808);
    // The recorder is restored before the checks so the fixture's `boxes` is again the active
    // service.
    ui::SetMessageBoxService(boxes.get());
    // Plain text makes the page's tags show literally instead of being rendered as a link and an
    // image.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown,
              QStringLiteral("目前最新版本是V<a href='http://elsewhere.example'>3.0</a><img src=x>版。"));
}

// RecordingShell captures the URLs the frame asks to open instead of launching anything. 32809
// opens a mail address and 32810 the web site, and 32809's status prompt names the same mail
// address.
TEST_F(ShellTest, WebCommandsGoToOurAddresses) {
    ui::RecordingShell shell;
    frame->OnCmdMsg(32809);
    frame->OnCmdMsg(32810);
    ASSERT_EQ(shell.Opened().size(), 2);
    EXPECT_EQ(shell.Opened()[0], QUrl("mailto:support@veltora.example.org"));
    EXPECT_EQ(shell.Opened()[1], QUrl("http://www.veltora.example.org"));
    EXPECT_EQ(res::LoadPrompt(32809).statusText, QStringLiteral("电子邮件：support@veltora.example.org"));
}

// Installs itself as the global help presenter for its lifetime and uninstalls on destruction, so
// no later test reaches a destroyed object. Only page file names are recorded.
class HelpRecorder : public help::HelpPresenter {
public:
    HelpRecorder() { help::SetHelpPresenter(this); }
    ~HelpRecorder() override { help::SetHelpPresenter(nullptr); }
    void Show(QWidget*, const QUrl& page) override { pages << page.fileName(); }
    QStringList pages;
};

// contexts.txt maps a help context to a page, tab separated. 1027 opens index.html, 57670 resolves
// to the mapped main.html, and the unmapped context passed to WinHelp falls back to index.html.
TEST_F(ShellTest, HelpCommandsOpenPagesOfTheProgramDirectory) {
    ASSERT_TRUE(QDir(home.path()).mkdir("help"));
    WriteFile("help/index.html", "<p>目录</p>");
    WriteFile("help/contexts.txt", "0x20080\tmain.html\n");
    HelpRecorder help;
    frame->OnCmdMsg(1027);  // 帮助主题: the default page
    frame->OnCmdMsg(57670); // help: the frame's own topic
    frame->WinHelp(0x20090, help::HELP_CONTEXT);
    EXPECT_EQ(help.pages, (QStringList{"index.html", "main.html", "index.html"}));
}

// Without a help folder neither command reaches the presenter. Each one shows a box naming the
// missing index page under the program directory.
TEST_F(ShellTest, MissingHelpFolderSaysSo) {
    HelpRecorder help;
    frame->OnCmdMsg(1027);
    frame->OnCmdMsg(57670);
    EXPECT_TRUE(help.pages.isEmpty());
    const QString text = QStringLiteral("找不到帮助文件：%1help/index.html").arg(data::AppDirectory());
    EXPECT_EQ(boxes->Texts(), (QStringList{text, text}));
    EXPECT_EQ(boxes->Boxes()[0].caption, QStringLiteral("信息提示"));
}

// Command 32807 shows the five quick-start steps as an information box.
TEST_F(ShellTest, QuickStartPrintSetupAndTheVersionAddress) {
    frame->OnCmdMsg(32807);
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text,
              QStringLiteral("1.设置年级、考试科目和常用考试名称；\n2.录入学生名单或导入学生名单；\n"
                             "3.为考试注册，设置加权系数，安排考室；\n"
                             "4.准备登分表（名单或考室改动后再次“载入数据”）、输入考试成绩；\n"
                             "5.对考试成绩进行统计分析！"));
    EXPECT_EQ(boxes->Boxes()[0].type, ui::MB_ICONINFORMATION);

    {
        // Qt's page set-up warns on a machine without a native printer.
        AllowWarning noPrinter(QStringLiteral("QPageSetupDialog: Cannot be used on non-native printers"));
        frame->OnCmdMsg(57606);
    }
    // `qtDialogs` records Qt's own dialogs, here the page set-up dialog opened by 57606.
    EXPECT_EQ(qtDialogs, QStringList{"QPageSetupDialog"});

    // kVersionPage is kept base64-encoded and must decode to the same address the version check
    // fetched. `value_or("")` turns a failed decode into an empty string, which fails the
    // comparison.
    EXPECT_EQ(CBase64::Decode(QByteArray(CMainFrame::kVersionPage)).value_or(""),
              "http://www.veltora.example.org/version.txt");
}

} // namespace
