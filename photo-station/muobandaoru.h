#pragma once

#include "FormUtil.h"

#include "vcl/ComCtrls.h"
#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"
#include "vcl/SyncObjs.h"
#include "win32/MainThread.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// The import parameters: worksheet rows and columns counted from 1 (column 1 = A).
struct Tcellbiao {
    std::int32_t TitleRow = 0;
    std::int32_t NameCol = 0;
    std::int32_t SexCol = 0;
    std::int32_t IdCol = 0;
    std::int32_t ClassCol = 0;
    std::int32_t SchoolCodeCol = 0;
    std::int32_t StartRow = 0;
    QString SheetName; // the first worksheet is read when none has this name
};

// Where the rows of an import go (`ImportMode`).
enum : int {
    ImportToRoster = 0,  // "导入": the main window's roster grid, through the hand-over
    ImportToPreview = 1, // "测试": the import form's preview grid
};

// The parameters of the last start button pressed.
extern Tcellbiao cellbiao;
// Makes imports run one after another, in the order they were started. Created and freed by
// the import form.
extern vcl::TCriticalSection *ImportCriticalSection;

// One import run on a thread of its own. It starts when constructed and frees itself when its
// run has ended; nobody keeps a reference to it. It never touches a window itself: every step
// on a window runs on the user-interface thread while the worker waits.
class TMyThread {
public:
    TMyThread(const Tcellbiao &params, const QString &workbookFile, int importMode);
    ~TMyThread();
    TMyThread(const TMyThread &) = delete;
    TMyThread &operator=(const TMyThread &) = delete;

    const QString WorkbookFile;
    const Tcellbiao ImportParams;
    const int ImportMode;

    // Imports started and not yet ended (waiting ones included).
    static int ActiveCount();
    // Program exit: every import stops (a waiting one gives up its turn, a running one stops at
    // its next step, without touching a window again) and every thread is joined.
    static void StopAll();
    // Processes events until every import has ended or timeoutMs has passed; true when all
    // ended (tests, benchmarks).
    static bool WaitForAll(int timeoutMs);

private:
    void Execute();
    void ImportWorkbook(const QString &path, int mode, const Tcellbiao &params);
    void Run(const QString &path, int mode, const Tcellbiao &params);
    // Runs fn on the user-interface thread and waits; unwinds the run when the program stops it.
    void OnUiThread(const std::function<void()> &fn);
    void CheckStopped() const;
    static void ReapFinished();

    vcl::TCriticalSection *lock_;
    vcl::TCriticalSection::Ticket ticket_ = 0;
    win32::CallCancel cancel_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

class Texcelopen : public vcl::TForm {
public:
    explicit Texcelopen(vcl::TComponent *owner);

    vcl::TPageControl *RzPageControl1;
    // Ministry template.
    vcl::TTabSheet *TabSheet1;
    vcl::TScrollBox *ScrollBox1;
    vcl::TImage *Image1;
    vcl::TLabel *Label3;
    vcl::TLabel *Label2;
    vcl::TButton *Button1;
    vcl::TButton *Button2;
    // Own template.
    vcl::TTabSheet *TabSheet2;
    vcl::TLabel *Label4;
    vcl::TButton *Button3;
    vcl::TButton *Button4;
    // Universal import.
    vcl::TTabSheet *TabSheet3;
    vcl::TGroupBox *GroupBox1;
    vcl::TCheckBox *CheckBox1;
    vcl::TEdit *Edit7;
    vcl::TSpinEdit *SpinEdit1;
    vcl::TSpinEdit *SpinEdit2;
    vcl::TSpinEdit *SpinEdit3;
    vcl::TSpinEdit *SpinEdit4;
    vcl::TSpinEdit *SpinEdit5;
    vcl::TSpinEdit *SpinEdit6;
    vcl::TSpinEdit *SpinEdit7;
    vcl::TGroupBox *GroupBox2;
    vcl::TCheckBox *CheckBox2;
    vcl::TEdit *Edit8;
    vcl::TSpinEdit *SpinEdit8;
    vcl::TSpinEdit *SpinEdit9;
    vcl::TSpinEdit *SpinEdit10;
    vcl::TSpinEdit *SpinEdit11;
    vcl::TSpinEdit *SpinEdit12;
    vcl::TSpinEdit *SpinEdit13;
    vcl::TSpinEdit *SpinEdit14;
    vcl::TStringGrid *StringGrid1;
    vcl::TLabel *Label12;
    vcl::TButton *Button7;
    vcl::TButton *Button5;
    vcl::TButton *Button8;
    vcl::TButton *Button6;
    vcl::TOpenDialog *OpenDialog1;

    void FormCreate(vcl::TObject *sender);
    void FormDestroy(vcl::TObject *sender);
    void FormShow(vcl::TObject *sender);
    void Button1Click(vcl::TObject *sender);
    void Button2Click(vcl::TObject *sender);
    void Button3Click(vcl::TObject *sender);
    void Button4Click(vcl::TObject *sender);
    void Button5Click(vcl::TObject *sender);
    void Button6Click(vcl::TObject *sender);
    void Button7Click(vcl::TObject *sender);
    void Button8Click(vcl::TObject *sender);
    void CheckBox1Click(vcl::TObject *sender);
    void CheckBox2Click(vcl::TObject *sender);

    void LoadImportSettings(const QString &path);
    void SaveImportSettings(const QString &path);

private:
    void BuildTemplateTab();
    void BuildOwnTab();
    void BuildUniversalTab();
    // Fills cellbiao from a universal group (1 or 2).
    void FillFromGroup(int group);
    // Shows the progress window and starts a worker with a copy of cellbiao.
    void StartImport(const QString &file, int mode);
    // "导入" and "测试" of the universal tab.
    void StartUniversal(int mode);
};

extern Texcelopen *excelopen;

// The picture of the ministry template's first rows shown on the first tab.
QImage TemplatePicture();
