/*
 * Draws the main window's client area and turns menu command ids into the program's dialogs. The
 * constructor loads the custom background from the program directory, or falls back to built-in
 * picture 0, and then fills the command map that OnCmdMsg and OnUpdateCmdUI consult. OnDraw paints
 * the picture through BackgroundRect and adds the bottom line of text. The two background commands
 * change the picture and the custom file that later starts read. Analysis commands pass
 * CheckAnalysisParams before their dialog opens. Printing, preview and PDF output reuse OnDraw
 * through DrawPage, which maps the widget's rectangle onto the page.
 */
#include "app/VeltoraView.h"

#include "admin/ExamMaintainDlg.h"
#include "admin/ExamNameDlg.h"
#include "admin/ExamRegisterDlg.h"
#include "admin/ExamRoomDlg.h"
#include "admin/GradeSetDlg.h"
#include "admin/GradeValueDlg.h"
#include "admin/PrepareScoreSheetDlg.h"
#include "admin/ScoreEntryDlg.h"
#include "admin/StudentListDlg.h"
#include "admin/StudentTypeDlg.h"
#include "admin/SubjectSetDlg.h"
#include "admin/WeightCoefDlg.h"
#include "analysis/QualifyLineDlg.h"
#include "analysis/ScoreQueryDlg.h"
#include "analysis/ScoreTrackDlg.h"
#include "analysis/SignificanceTestDlg.h"
#include "analysis/StudentTrackReportDlg.h"
#include "analysis/TeachEvalDlg.h"
#include "app/MainFrm.h"
#include "app/VeltoraApp.h"
#include "controls/LunarDlg.h"
#include "data/AppContext.h"
#include "data/ShippedFiles.h"
#include "platform/db/FileGuard.h"
#include "platform/drensil/Drensil.h"
#include "platform/log/Log.h"
#include "platform/report/Output.h"
#include "platform/res/StringTable.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/Random.h"
#include "reports/AnalysisParamDlg.h"
#include "reports/AnalysisParams.h"
#include "reports/BasicStatDlg.h"
#include "reports/ExcellentRateDlg.h"
#include "reports/GradeScorePrintDlg.h"
#include "reports/PercentModeDlg.h"
#include "reports/ScoreBandReportDlg.h"
#include "reports/ScorePrintDlg.h"
#include "reports/ScoreReportDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <ctime>

namespace {

// Built-in pictures are resources numbered from here, kBuiltinFirstId + index, so with
// kBuiltinCount of 4 the ids run 150 to 153, all of type kBuiltinType.
constexpr int kBuiltinFirstId = 150;
constexpr int kBuiltinCount = 4;
const char* const kBuiltinType = "JPG";
// The largest background picture read; a larger file is left alone as if it were missing.
constexpr qint64 kMaxPictureBytes = 64LL * 1024 * 1024;

// Null before the application object exists or before its frame has been made; callers pass the
// result on as a possibly absent parent or target.
CMainFrame* MainFrame() {
    CVeltoraApp* app = GetVeltoraApp();
    return app ? app->GetMainWnd() : nullptr;
}

// Builds the dialog on the stack with no parent, lets `prepare` set its mode, runs it.
template <typename Dlg, typename Prepare> int RunDialog(Prepare prepare) {
    // No parent, so each dialog is owned by this stack frame alone and is destroyed as soon as
    // DoModal returns.
    Dlg dlg(nullptr);
    prepare(dlg);
    return dlg.DoModal();
}

template <typename Dlg> int RunDialog() {
    // The empty lambda lets dialogs that need no mode share the same path as those that do.
    return RunDialog<Dlg>([](Dlg&) {});
}

} // namespace

CVeltoraView::CVeltoraView(CVeltoraDoc* document, QWidget* parent) : QWidget(parent), m_pDocument(document) {
    // OnDraw always covers the whole client area, either with the picture or with the window
    // colour, so Qt is told it need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_strCaption = res::LoadString(57656);
    const QString custom = CustomBackgroundPath();
    QString why;
    // A failed load has already emptied m_background (LoadPictureFile frees it first), so the
    // fallback below starts from nothing.
    if (LoadPictureFile(custom, m_background, &why)) {
        // -1 marks a custom picture; BackgroundRect scales it to keep its proportions, and
        // OnBuiltinBackground then lets any built-in index come next.
        m_nBackground = -1;
    } else {
        // A custom file that cannot be read (damaged, a format this build cannot decode, too large
        // or no regular file) leaves the built-in background, as a missing one does; the user can
        // choose another picture.
        if (QFileInfo::exists(custom))
            qCInfo(vlog::io) << "custom background" << custom << "not shown:" << why;
        // Index 0 is the one built-in picture that BackgroundRect stretches to the window without
        // keeping its proportions.
        m_nBackground = 0;
        LoadBuiltinBackground(0);
    }
    // Commands are registered last, once the background state they may touch is set.
    BuildCommandMap();
}

CVeltoraView::~CVeltoraView() = default;

QString CVeltoraView::CustomBackgroundPath() {
    // Plain concatenation: any separator between the directory and the file name must come from
    // the two strings themselves.
    return data::AppDirectory() + res::LoadString(57675);
}

QString CVeltoraView::BottomLineText() {
    return res::LoadString(57678) + u' ' + QString::fromLatin1(CMainFrame::kHomePage);
}

// Builds a pipe-separated filter of pairs, each a display text and a pattern list, with one pair
// for all pictures first and an extra '|' at the end.
QString CVeltoraView::BackgroundFilter() {
    struct Format {
        const char* description;
        QStringList patterns;
        QByteArray format; // as the image reader names it; GIF the program decodes itself
    };
    const Format formats[] = {
        {"JPEG 图片", {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, "jpeg"},
        {"位图", {QStringLiteral("*.bmp")}, "bmp"},
        {"GIF 图片", {QStringLiteral("*.gif")}, {}},
        {"PNG 图片", {QStringLiteral("*.png")}, "png"},
    };
    // Formats the installed image plugins cannot decode are left out of the filter; GIF has an
    // empty format name and is always kept.
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QString each;
    QStringList all;
    for (const Format& f : formats) {
        if (!f.format.isEmpty() && !readable.contains(f.format))
            continue;
        // Each format adds, for example, "位图 (*.bmp)|*.bmp|": spaces separate patterns in the
        // shown text and semicolons separate them in the pattern part.
        each += QStringLiteral("%1 (%2)|%3|")
                    .arg(QString::fromUtf8(f.description), f.patterns.join(u' '), f.patterns.join(u';'));
        all += f.patterns;
    }
    // Every picture first, then each type alone.
    return QStringLiteral("图片文件 (%1)|%2|").arg(all.join(u' '), all.join(u';')) + each + u'|';
}

// Frees `picture` first, so after any failure the caller's picture is empty. `why` is written on a
// decode failure without a null check, so callers must pass it.
bool CVeltoraView::LoadPictureFile(const QString& path, CPicture& picture, QString* why,
                                   data::ReadRefusal* kind) {
    picture.FreePicture();
    // Files over kMaxPictureBytes (64 MB), non-regular files and refused files yield no data; the
    // reason is then left in `why` and `kind`, which OnCustomBackground turns into its message.
    const std::optional<QByteArray> data = data::ReadRegularFile(path, kMaxPictureBytes, why, kind);
    if (!data)
        return false;
    picture.LoadFromMemory(*data);
    // Reading the bytes is not enough: only a successful decode counts as a picture.
    if (!picture.IsLoaded()) {
        *why = QStringLiteral("not a picture the program can read");
        return false;
    }
    return true;
}

// Returns false when the resource is missing or does not decode. A missing resource also empties
// m_background, so OnDraw fills the window with its colour.
bool CVeltoraView::LoadBuiltinBackground(int index) {
    const QByteArray data = drensil::LoadResource(kBuiltinFirstId + index, QString::fromLatin1(kBuiltinType));
    if (data.isEmpty()) {
        m_background.FreePicture();
        return false;
    }
    return m_background.LoadFromMemory(data) && m_background.IsLoaded();
}

void CVeltoraView::BuildCommandMap() {
    // Wraps each member function pointer in a closure bound to this view. The map is a member of
    // the view, so the closures never outlive it.
    auto on = [this](int id, void (CVeltoraView::*handler)()) {
        m_commands.On(id, [this, handler] { (this->*handler)(); });
    };
    on(32842, &CVeltoraView::OnUpgradeDatabase);
    on(32771, &CVeltoraView::OnGradeSettings);
    on(32772, &CVeltoraView::OnSubjectSettings);
    on(32773, &CVeltoraView::OnExamNames);
    on(32774, &CVeltoraView::OnGradeValues);
    on(32798, &CVeltoraView::OnCustomBackground);
    on(32799, &CVeltoraView::OnBuiltinBackground);
    on(32855, &CVeltoraView::OnStudentCategories);
    on(32775, &CVeltoraView::OnStudentList);
    on(32776, &CVeltoraView::OnExamRooms);
    on(32778, &CVeltoraView::OnExamRegister);
    on(32781, &CVeltoraView::OnWeightCoef);
    on(32840, &CVeltoraView::OnExamMaintenance);
    on(32780, &CVeltoraView::OnPrepareScoreSheet);
    on(32779, &CVeltoraView::OnScoreEntryByClass);
    on(32841, &CVeltoraView::OnScoreEntryByRoom);
    on(32850, &CVeltoraView::OnImportScoresById);
    on(32849, &CVeltoraView::OnImportScoresByName);
    on(32837, &CVeltoraView::OnAddStreamInfo);
    on(32784, &CVeltoraView::OnAnalysisParams);
    on(32794, &CVeltoraView::OnComputeValidTotals);
    on(32783, &CVeltoraView::OnGradeStats);
    on(32782, &CVeltoraView::OnClassStats);
    on(32857, &CVeltoraView::OnSubjectStats);
    on(32845, &CVeltoraView::OnTopStudentAverages);
    on(32848, &CVeltoraView::OnClassStdScoreReport);
    on(32789, &CVeltoraView::OnScoreBandReport);
    on(32843, &CVeltoraView::OnExcellentRate);
    on(32844, &CVeltoraView::OnPassRate);
    on(32791, &CVeltoraView::OnSubjectScoreList);
    on(32792, &CVeltoraView::OnStudentStdScores);
    on(32793, &CVeltoraView::OnStudentTScores);
    on(32818, &CVeltoraView::OnStandardizeScores);
    on(32834, &CVeltoraView::OnPrintScoreSlips);
    on(32797, &CVeltoraView::OnPrintClassScores);
    on(32820, &CVeltoraView::OnPrintGradeScores);
    // Several ids share one handler (32825 and 32821 here, and the pairs below), so two menu
    // entries open the same dialog.
    on(32825, &CVeltoraView::OnStudentTrackChart);
    on(32821, &CVeltoraView::OnStudentTrackChart);
    on(32830, &CVeltoraView::OnStudentTrackReport);
    on(32831, &CVeltoraView::OnStudentTrackReport);
    on(32826, &CVeltoraView::OnClassTrack);
    on(32822, &CVeltoraView::OnClassTrack);
    on(32854, &CVeltoraView::OnTeachingEvaluation);
    on(32853, &CVeltoraView::OnTeachingEvaluation);
    on(32827, &CVeltoraView::OnLunarCalendar);
    on(32847, &CVeltoraView::OnQualifyingLines);
    on(32852, &CVeltoraView::OnNormalityTest);
    on(32851, &CVeltoraView::OnSignificanceTest);
    on(32836, &CVeltoraView::OnScoreHistory);
    on(32807, &CVeltoraView::OnQuickStart);
    on(ui::ID_FILE_PRINT, &CVeltoraView::OnFilePrint);
    on(ui::ID_FILE_PRINT_DIRECT, &CVeltoraView::OnFilePrintDirect);
    on(ui::ID_FILE_PRINT_PREVIEW, &CVeltoraView::OnFilePrintPreview);
}

// Dispatch and Update both use the map built above, so only ids that BuildCommandMap registered
// reach a handler here.
bool CVeltoraView::OnCmdMsg(int id) {
    return m_commands.Dispatch(id);
}

bool CVeltoraView::OnUpdateCmdUI(int id, ui::CmdUI& ui) {
    return m_commands.Update(id, ui);
}

bool CVeltoraView::CheckAnalysisParams() {
    // Without a frame the check always fails and shows the error message.
    CMainFrame* frame = MainFrame();
    // A subject ticked here and deleted (or replaced) in another window since takes no part.
    if (frame && data::HasDatabase())
        reports::DropReplacedSubjects(data::Database(), *frame);
    // The subject check runs after the pruning, so a selection whose subjects were all removed
    // elsewhere counts as empty.
    if (frame && frame->HasSubjects())
        return true;
    m_strText = res::LoadString(57655);
    ui::MessageBox(this, m_strText, m_strCaption, ui::MB_ICONERROR);
    return false;
}

void CVeltoraView::ShowMessage(int stringId, unsigned type) {
    // The text is kept in m_strText, which the view's message boxes share.
    m_strText = res::LoadString(stringId);
    ui::MessageBox(this, m_strText, m_strCaption, type);
}

// ---- drawing

QRect CVeltoraView::BackgroundRect(int nBackground, int W, int H, int w, int h) {
    // An empty window gives an empty rectangle, which makes OnDraw fill with the window colour.
    if (W <= 0 || H <= 0)
        return {};
    // Built-in picture 0 is stretched to the window and its proportions are ignored.
    if (nBackground == 0)
        return {0, 0, W, H};
    // A picture with no size cannot be scaled, so it falls back to the fill like the empty window.
    if (w <= 0 || h <= 0)
        return {};
    // 64-bit products: a large picture in a large window overflows int.
    const qint64 wH = qint64(w) * H;
    const qint64 hW = qint64(h) * W;
    // Scales the picture to cover the window from the top-left, so it overflows to the right or to
    // the bottom. A 400x200 picture in 800x600 gives 240000 ≥ 160000, a width of 240000/200 = 1200
    // and a height of 600; a 200x400 picture gives 800 by 1600.
    if (wH >= hW)
        return {0, 0, static_cast<int>(wH / h), H};
    return {0, 0, W, static_cast<int>(hW / w)};
}

void CVeltoraView::OnDraw(QPainter& dc) {
    const QRect client = rect();
    const int W = client.width();
    const int H = client.height();
    // A window with no height gets no painting at all, not even the text line.
    if (H <= 0)
        return;
    const QRect target = m_background.IsLoaded() ? BackgroundRect(m_nBackground, W, H, m_background.m_Width,
                                                                  m_background.m_Height)
                                                 : QRect();
    // A failed Render falls back to the same fill as a missing picture, so the window never keeps
    // stale pixels.
    if (target.isEmpty() || !m_background.Render(&dc, target))
        dc.fillRect(client, palette().window());

    const QString line = BottomLineText();
    const QFontMetrics metrics(dc.font());
    dc.setBackgroundMode(Qt::TransparentMode);
    dc.setPen(QColor(0, 255, 0));
    // The text box is one line high at the bottom-left and exactly as wide as the text plus one
    // pixel. Transparent mode lets the picture show between the letters.
    dc.drawText(QRect(0, H - metrics.height(), metrics.horizontalAdvance(line) + 1, metrics.height()),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
}

void CVeltoraView::paintEvent(QPaintEvent*) {
    // OnDraw measures the text with the painter's font. The widget's font is set here on screen,
    // while the print path keeps the painter's own font.
    QPainter dc(this);
    dc.setFont(font());
    OnDraw(dc);
}

// ---- 系统设置

void CVeltoraView::OnUpgradeDatabase() {
    CVeltoraApp* app = GetVeltoraApp();
    QString reason;
    // Without an application object, `reason` stays empty and only the general failure message is
    // shown.
    if (app && app->UpgradeDatabase(&reason)) {
        ShowMessage(57697, ui::MB_ICONINFORMATION);
        return;
    }
    m_strText = res::LoadString(57621);
    // The reason, when known, goes on its own line under the general message, following the
    // two-line form used at start-up.
    if (!reason.isEmpty())
        m_strText += u'\n' + reason;
    ui::MessageBox(this, m_strText, m_strCaption, ui::MB_ICONERROR);
}

void CVeltoraView::OnGradeSettings() {
    RunDialog<CGradeSetDlg>();
}
void CVeltoraView::OnSubjectSettings() {
    RunDialog<CSubjectSetDlg>();
}
void CVeltoraView::OnExamNames() {
    RunDialog<CExamNameDlg>();
}
void CVeltoraView::OnGradeValues() {
    RunDialog<CGradeValueDlg>();
}

void CVeltoraView::OnCustomBackground() {
    const QString path = ui::GetOpenFileName(this, BackgroundFilter());
    if (path.isEmpty())
        return;
    // A file that is no picture leaves the current background, and the file of later runs, alone.
    CPicture chosen;
    QString why;
    data::ReadRefusal kind = data::ReadRefusal::None;
    if (!LoadPictureFile(path, chosen, &why, &kind)) {
        qCInfo(vlog::io) << "background picture" << path << "not read:" << why;
        QString reason = QStringLiteral("它不是本程序能读取的图片，或者文件已损坏。");
        // The general text covers decode failures and any refusal kind not named here.
        if (kind == data::ReadRefusal::TooLarge)
            reason =
                QStringLiteral("文件太大：图片文件不能超过%1 MB。").arg(kMaxPictureBytes / (1024 * 1024));
        else if (kind == data::ReadRefusal::NotRegular)
            reason = QStringLiteral("它不是普通文件（可能是设备或管道），不能作为图片读取。");
        else if (kind == data::ReadRefusal::DatabaseFile)
            reason = db::DatabaseFileRefusal();
        ui::MessageBox(this,
                       QStringLiteral("对不起，无法读取图片文件 %1！\n").arg(QDir::toNativeSeparators(path)) +
                           reason,
                       m_strCaption, ui::MB_ICONWARNING);
        return;
    }
    // The background and the file on disk only change after the new picture has decoded.
    m_background.LoadFromMemory(chosen.GetData());
    m_nBackground = -1;
    update();
    // Written to the custom path, which the constructor reads at the next start.
    m_background.SaveToFile(CustomBackgroundPath());
}

void CVeltoraView::OnBuiltinBackground() {
    // Reseeded from the clock on every call, so picks differ between runs.
    ui::Srand(static_cast<unsigned>(std::time(nullptr)));
    int r = ui::Rand() % kBuiltinCount;
    // From a built-in picture the loop draws again until the index changes: with current 2, a Rand
    // of 6 gives 6 % 4 = 2 and another draw follows. From a custom picture (-1) any of the four
    // may come.
    if (m_nBackground != -1)
        while (r == m_nBackground)
            r = ui::Rand() % kBuiltinCount;
    m_nBackground = r;
    LoadBuiltinBackground(r);
    update();
    // Removing the custom file makes the next start fall back to built-in 0, not to the index
    // shown now.
    QFile::remove(CustomBackgroundPath());
}

// ---- 考前准备

void CVeltoraView::OnStudentCategories() {
    RunDialog<CStudentTypeDlg>();
}
void CVeltoraView::OnStudentList() {
    RunDialog<CStudentListDlg>();
}
void CVeltoraView::OnExamRooms() {
    RunDialog<CExamRoomDlg>();
}
void CVeltoraView::OnExamRegister() {
    RunDialog<CExamRegisterDlg>();
}
void CVeltoraView::OnWeightCoef() {
    RunDialog<CWeightCoefDlg>();
}
void CVeltoraView::OnExamMaintenance() {
    RunDialog<CExamMaintainDlg>();
}

// ---- 成绩录入

void CVeltoraView::OnPrepareScoreSheet() {
    RunDialog<CPrepareScoreSheetDlg>();
}
void CVeltoraView::OnScoreEntryByClass() {
    // The number passed to each dialog selects its mode; the handlers below differ only in that
    // number.
    RunDialog<CScoreEntryDlg>([](CScoreEntryDlg& d) { d.SetEntryMode(0); });
}
void CVeltoraView::OnScoreEntryByRoom() {
    RunDialog<CScoreEntryDlg>([](CScoreEntryDlg& d) { d.SetEntryMode(1); });
}
void CVeltoraView::OnImportScoresById() {
    RunDialog<CScoreEntryDlg>([](CScoreEntryDlg& d) { d.SetEntryMode(0); });
}
void CVeltoraView::OnImportScoresByName() {
    RunDialog<CScoreEntryDlg>([](CScoreEntryDlg& d) { d.SetEntryMode(2); });
}
void CVeltoraView::OnAddStreamInfo() {
    RunDialog<CPrepareScoreSheetDlg>([](CPrepareScoreSheetDlg& d) { d.SetMode(1); });
}

// ---- 统计分析

void CVeltoraView::OnAnalysisParams() {
    RunDialog<CAnalysisParamDlg>([](CAnalysisParamDlg& d) { d.SetParamMode(0); });
}

void CVeltoraView::OnComputeValidTotals() {
    if (!CheckAnalysisParams())
        return;
    RunDialog<CAnalysisParamDlg>([](CAnalysisParamDlg& d) { d.SetParamMode(1); });
}

namespace {
template <typename Dlg, typename Prepare> void RunChecked(CVeltoraView& view, Prepare prepare) {
    if (view.CheckAnalysisParams())
        RunDialog<Dlg>(prepare);
}
} // namespace

void CVeltoraView::OnGradeStats() {
    RunChecked<CBasicStatDlg>(*this, [](CBasicStatDlg& d) { d.SetStatMode(0); });
}
void CVeltoraView::OnClassStats() {
    RunChecked<CBasicStatDlg>(*this, [](CBasicStatDlg& d) { d.SetStatMode(1); });
}
void CVeltoraView::OnSubjectStats() {
    RunChecked<CBasicStatDlg>(*this, [](CBasicStatDlg& d) { d.SetStatMode(2); });
}
void CVeltoraView::OnClassStdScoreReport() {
    RunChecked<CBasicStatDlg>(*this, [](CBasicStatDlg& d) { d.SetStatMode(3); });
}
void CVeltoraView::OnScoreBandReport() {
    RunChecked<CScoreBandReportDlg>(*this, [](CScoreBandReportDlg&) {});
}

// Modes 0, 1 and 2 are excellent rate, pass rate and top-student averages. Only mode 2 puts the
// percent dialog in its second mode.
void CVeltoraView::RunPercentCommand(int mode) {
    if (!CheckAnalysisParams())
        return;
    CPercentModeDlg percent(nullptr);
    percent.SetMode(mode == 2 ? 1 : 0);
    // Cancelling the method choice ends the command, and the report dialog is never built.
    if (percent.DoModal() != ui::IDOK)
        return;
    CExcellentRateDlg dlg(nullptr);
    // The method chosen in the first dialog is handed to the report, so the two dialogs must run
    // in this order.
    dlg.SetMode(mode, percent.m_nMethod);
    dlg.DoModal();
}

void CVeltoraView::OnExcellentRate() {
    RunPercentCommand(0);
}
void CVeltoraView::OnPassRate() {
    RunPercentCommand(1);
}
void CVeltoraView::OnTopStudentAverages() {
    RunPercentCommand(2);
}

void CVeltoraView::OnSubjectScoreList() {
    RunChecked<CScoreReportDlg>(*this, [](CScoreReportDlg& d) { d.SetReportMode(0); });
}
void CVeltoraView::OnStudentStdScores() {
    RunChecked<CScoreReportDlg>(*this, [](CScoreReportDlg& d) { d.SetReportMode(1); });
}
void CVeltoraView::OnStudentTScores() {
    RunChecked<CScoreReportDlg>(*this, [](CScoreReportDlg& d) { d.SetReportMode(2); });
}
void CVeltoraView::OnStandardizeScores() {
    RunChecked<CScoreReportDlg>(*this, [](CScoreReportDlg& d) { d.SetReportMode(3); });
}
void CVeltoraView::OnPrintScoreSlips() {
    RunChecked<CScorePrintDlg>(*this, [](CScorePrintDlg& d) { d.SetPrintMode(1); });
}
void CVeltoraView::OnPrintClassScores() {
    RunChecked<CScorePrintDlg>(*this, [](CScorePrintDlg&) {});
}
void CVeltoraView::OnPrintGradeScores() {
    RunChecked<CGradeScorePrintDlg>(*this, [](CGradeScorePrintDlg&) {});
}

// ---- 成绩跟踪

void CVeltoraView::OnStudentTrackChart() {
    RunDialog<CScoreTrackDlg>([](CScoreTrackDlg& d) { d.SetMode(0); });
}
void CVeltoraView::OnStudentTrackReport() {
    RunDialog<CStudentTrackReportDlg>();
}
void CVeltoraView::OnClassTrack() {
    RunDialog<CScoreTrackDlg>([](CScoreTrackDlg& d) { d.SetMode(1); });
}
void CVeltoraView::OnTeachingEvaluation() {
    RunDialog<CTeachEvalDlg>();
}
void CVeltoraView::OnLunarCalendar() {
    RunDialog<CLunarDlg>();
}

// ---- 统计扩展

void CVeltoraView::OnQualifyingLines() {
    RunChecked<CQualifyLineDlg>(*this, [](CQualifyLineDlg&) {});
}
void CVeltoraView::OnNormalityTest() {
    RunChecked<CSignificanceTestDlg>(*this, [](CSignificanceTestDlg& d) { d.SetMode(0); });
}
void CVeltoraView::OnSignificanceTest() {
    RunChecked<CSignificanceTestDlg>(*this, [](CSignificanceTestDlg& d) { d.SetMode(1); });
}
void CVeltoraView::OnScoreHistory() {
    RunDialog<CScoreQueryDlg>();
}

// ---- 帮助

void CVeltoraView::OnQuickStart() {
    // The numbered steps follow the order the menus expect data to be entered.
    m_strText = QStringLiteral("1.设置年级、考试科目和常用考试名称；\n"
                               "2.录入学生名单或导入学生名单；\n"
                               "3.为考试注册，设置加权系数，安排考室；\n"
                               "4.准备登分表（名单或考室改动后再次“载入数据”）、输入考试成绩；\n"
                               "5.对考试成绩进行统计分析！");
    ui::MessageBox(this, m_strText, m_strCaption, ui::MB_ICONINFORMATION);
}

// ---- printing

void CVeltoraView::OnFilePrint() {
    // The grid's preview asked to print: its dialog registered as print target with the frame.
    ui::PostMessage(MainFrame(), WM_PRINTGRID, 0, 0);
}

bool CVeltoraView::PrintTo(QPrinter& printer) {
    QPainter dc;
    // A painter that cannot start on the printer stops before anything is drawn.
    if (!dc.begin(&printer))
        return false;
    DrawPage(dc, printer.pageLayout().paintRectPixels(printer.resolution()));
    // The result of end() is the final answer, so a failure when finishing the page still counts
    // as failed.
    return dc.end();
}

void CVeltoraView::DrawPage(QPainter& dc, const QRect& page) {
    // The painter keeps screen coordinates, scaled onto the page. Width and height scale on their
    // own: an 800x600 view on a 4800x6800 page scales x by 6 and y by about 11.3.
    dc.setWindow(rect());
    dc.setViewport(QRect(QPoint(0, 0), page.size()));
    OnDraw(dc);
}

void CVeltoraView::OnFilePrintDirect() {
    // Prints on the default printer with no printer dialog.
    QPrinter printer;
    PrintTo(printer);
}

void CVeltoraView::OnFilePrintPreview() {
    QPrinter printer;
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for a page each time it redraws, and each request runs through the same
    // DrawPage as printing.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(*p); });
    // Its print dialog prints to printers only; a PDF file is chosen in the program's own dialog.
    report::KeepPrintToFileOff(preview, [this, &preview, &printer] {
        const QString path = report::ChoosePdfFile(&preview, {});
        if (path.isEmpty())
            return;
        // A separate high-resolution PDF printer takes its colour mode and page layout from the
        // preview's printer, so the file keeps the layout chosen in the preview.
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(path);
        pdf.setColorMode(printer.colorMode());
        pdf.setPageLayout(printer.pageLayout());
        // The page callback always reports success, so a nonzero result comes from the file writer
        // alone.
        const int error = report::WritePdfFile(path, pdf, [this, &pdf](QPainter& dc, QPagedPaintDevice&) {
            DrawPage(dc, pdf.pageLayout().paintRectPixels(pdf.resolution()));
            return true;
        });
        if (error != 0)
            report::SayPrintFailed(&preview, report::WriteFailureText(path, error));
    });
    // Runs the preview modally; the printer and the lambdas' captures live on this stack frame
    // until it returns.
    ui::ExecDialog(preview);
}
