// The main window of the photo station (TForm1), and the work picture the windows share.
#pragma once

#include "CaptureControl.h"
#include "PhotoName.h"

#include "capture/CaptureGraph.h"

#include "graphics/Bitmap.h"
#include "vcl/Application.h"
#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"
#include "win32/SharedBlock.h"

#include <QStringList>

#include <memory>

class TForm1 : public vcl::TForm {
public:
    explicit TForm1(vcl::TComponent *owner);
    ~TForm1() override;
    void AfterConstruction() override;

    // Top bar.
    vcl::TPanel *Panel2;
    vcl::TLabel *RzLabel1;
    vcl::TComboBox *ComboBox1;
    vcl::TListBox *ListBox1;
    vcl::TButton *Button2;
    vcl::TBitBtn *RzBitBtn5;
    vcl::TBitBtn *RzBitBtn10;
    vcl::TBitBtn *RzBitBtn12;
    vcl::TBitBtn *RzBitBtn13;
    vcl::TBitBtn *RzBitBtn2;
    // Preview column.
    vcl::TGroupBox *RzGroupBox1;
    vcl::TPanel *Panel4;
    TVideoCap *VideoCap1;
    capture::TVideoWindow *VideoWindow1;
    vcl::TBitBtn *RzBitBtn1;
    vcl::TBitBtn *RzBitBtn4;
    vcl::TBitBtn *RzBitBtn7;
    vcl::TBitBtn *RzBitBtn9;
    vcl::TBitBtn *RzBitBtn6;
    vcl::TBitBtn *RzBitBtn3;
    vcl::TLabel *Label1;
    vcl::TEdit *Edit1;
    vcl::TLabel *Label2;
    vcl::TEdit *Edit2;
    vcl::TButton *Button1;
    vcl::TPanel *Panel5;
    vcl::TStringGrid *StringGrid1;
    // Crop area.
    vcl::TGroupBox *RzGroupBox2;
    vcl::TPanel *Panel1;
    vcl::TScrollBox *ScrollBox1;
    vcl::TImage *Image1;
    vcl::TImage *Image3;
    vcl::TPanel *RzPanel1;
    vcl::TPanel *Panel3;
    vcl::TLabel *Label3;
    vcl::TEdit *Edit3;
    vcl::TTrackBar *TrackBar1;
    vcl::TLabel *Label4;
    vcl::TButton *Button3;
    vcl::TButton *Button4;
    vcl::TButton *Button5;
    vcl::TButton *Button6;
    vcl::TTimer *Timer1;
    vcl::TOpenDialog *OpenDialog2;
    // The capture graph of "链接摄像头".
    std::unique_ptr<capture::TFilterGraph> FilterGraph1;
    std::unique_ptr<capture::TFilter> Filter1;
    std::unique_ptr<capture::TSampleGrabber> SampleGrabber1;

    // Shared state.
    QString PhotoFileName;
    int BatchMode = 0;
    int GraphRunning = 0;
    NamingSlot strname1[6];
    NamingSlot strname2[6];
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    bool ScreenAdapted = false;

    // Handlers.
    void FormCreate(vcl::TObject *sender);
    void FormShow(vcl::TObject *sender);
    void FormDestroy(vcl::TObject *sender);
    void FormResize(vcl::TObject *sender);
    void RzBitBtn3Click(vcl::TObject *sender);
    void RzBitBtn2Click(vcl::TObject *sender);
    void RzBitBtn6Click(vcl::TObject *sender);
    void RzBitBtn7Click(vcl::TObject *sender);
    void RzBitBtn10Click(vcl::TObject *sender);
    void RzBitBtn12Click(vcl::TObject *sender);
    void RzBitBtn13Click(vcl::TObject *sender);
    void Button1Click(vcl::TObject *sender);
    void Button3Click(vcl::TObject *sender);
    void Button4Click(vcl::TObject *sender);
    void Button5Click(vcl::TObject *sender);
    void Button6Click(vcl::TObject *sender);
    void StringGrid1MouseDown(vcl::TObject *sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);

    // Work picture and zoom (MainWindowPicture.cpp).
    void ZoomImage(vcl::TImage *source, vcl::TImage *target, int width, int height);
    void TrackBar1Change(vcl::TObject *sender);
    void TrackBar1MouseDown(vcl::TObject *sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void TrackBar1MouseUp(vcl::TObject *sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void RzBitBtn9Click(vcl::TObject *sender);

    // Camera preview and capture (MainWindowCamera.cpp).
    void Button2Click(vcl::TObject *sender);
    void RzBitBtn1Click(vcl::TObject *sender);
    void RzBitBtn5Click(vcl::TObject *sender);
    void Timer1Timer(vcl::TObject *sender);
    void DrawBox(int Top, int Left);

    // Crop box, photo formats and crop (MainWindowCrop.cpp).
    void ComboBox1Change(vcl::TObject *sender);
    void RzPanel1MouseDown(vcl::TObject *sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void RzPanel1Paint(vcl::TObject *sender);
    void RzPanel1DblClick(vcl::TObject *sender);
    void RzBitBtn4Click(vcl::TObject *sender);
    // The rest of the crop once its cut is made: shows it, names it, confirms or saves it.
    void CropTaken(graphics::Bitmap &&cut);

    // Roster hand-over from the import worker (MainWindowRoster.cpp).
    void WMRosterTransfer(const QString &command);
    // The hand-over block as this window holds it: empty until "OpenFileMapping".
    std::shared_ptr<win32::NamedBlock> RosterMapping;
    win32::BlockView RosterView;

    // Screen adaptation.
    void AdaptToScreen();
    void ComputeScreenScale();
    void ScaleFormFonts();
    double FontFactor = 1.0;

    // Settings file.
    void LoadSettings(const QString &path);
    void SaveSettings(const QString &path);
    void DeleteSettingsFile(const QString &path);
    static QString SettingsPath();

private:
    // Each part of the window binds its own handlers.
    void WirePictureEvents();
    void WireCropEvents();
    void WireCameraEvents();
    void BuildDesign();
    void WireHints();
    void DefaultEmptyRules();
};

// Work picture shared by the windows.
extern graphics::Bitmap *WorkBitmap;
// The video input devices found at the first show.
extern capture::TSysDevEnum *VideoDeviceEnum;
// Design width and height of the screen adaptation.
extern int DesignWidth;
extern int DesignHeight;

extern TForm1 *Form1;

// A red frame over the video window's picture around the rectangle.
void DrawOverlayBox(capture::TVideoWindow *window, const QRect &rect);

// Shows WorkBitmap in the view at the zoom slider's percentage.
void ZoomWorkBitmap();
// After a picture failed to load: the work picture and the view are emptied and the crop button
// is disabled, so that no earlier picture can be cropped in its place.
void DropWorkPicture();

// Bounds of one control before the adaptation moved anything.
struct BoundsRecord {
    int Left, Top, Right, Bottom;
};
using BoundsList = std::vector<BoundsRecord *>;

void CollectControlBounds(vcl::TControl *control, BoundsList &list);
void ApplyControlBounds(TForm1 *form, vcl::TControl *control, BoundsList &list, int &index);
void FreeBoundsList(BoundsList &list);
bool HasPublishedProperty(vcl::TComponent *component, const QString &name);
vcl::TFont *GetFontProperty(vcl::TComponent *component, const QString &name);
