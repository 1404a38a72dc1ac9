// Components, controls, fonts and forms over Qt widgets.
#pragma once

// Components, controls and forms with the property and event semantics the programs rely on,
// over Qt widgets. Positions and sizes are pixels relative to the parent's client area.

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QEvent;

namespace vcl {

class TComponent;
class TControl;
class TWinControl;
class TForm;

using TObject = TComponent;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = int;
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

using TNotifyEvent = std::function<void(TObject *sender)>;
using TMouseEvent = std::function<void(TObject *sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject *sender, TShiftState shift, int x, int y)>;
using TKeyPressEvent = std::function<void(TObject *sender, QChar &key)>;

// A Qt mouse button and the keys and buttons held with it, as the window layer's events give them.
TMouseButton ToButton(Qt::MouseButton b);
TShiftState ToShift(Qt::KeyboardModifiers m, Qt::MouseButtons buttons);

// Runs an event handler; an exception that leaves it ends in the default error box.
void Invoke(const std::function<void()> &handler);

class TComponent {
public:
    explicit TComponent(TComponent *owner = nullptr);
    virtual ~TComponent();
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    QString Name;
    int Tag = 0;

    TComponent *Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent *Components(int index) const { return components_.at(static_cast<size_t>(index)); }

protected:
    // Destroys the owned components, the last created first.
    void DestroyComponents();

private:
    TComponent *owner_;
    std::vector<TComponent *> components_;
};

// Font of a control: a size in points turned into pixels by PixelsPerInch.
class TFont {
public:
    // Every setter redraws the control that owns the font.
    const QString &Name() const { return name_; }
    void SetName(const QString &name);
    const QColor &Color() const { return color_; }
    void SetColor(const QColor &color);
    bool Bold() const { return bold_; }
    void SetBold(bool bold);

    int Size() const { return size_; }
    void SetSize(int points);
    int PixelsPerInch() const { return ppi_; }
    void SetPixelsPerInch(int ppi);
    // Pixel height: Size x PixelsPerInch / 72, to the nearest integer.
    int Height() const;
    // Sets the size from a pixel height at the current PixelsPerInch.
    void SetHeight(int pixels);

    std::function<void()> OnChange;
    void Changed();

private:
    QString name_ = QStringLiteral("MS Sans Serif");
    QColor color_ = Qt::black;
    bool bold_ = false;
    int size_ = 8;
    int ppi_ = 96;
};

class TControl : public TComponent {
public:
    TControl(TComponent *owner, QWidget *widget);
    ~TControl() override;

    QWidget *Widget() const { return widget_; }

    TWinControl *Parent() const { return parent_; }
    void SetParent(TWinControl *parent);

    int Left() const { return bounds_.left(); }
    int Top() const { return bounds_.top(); }
    int Width() const { return bounds_.width(); }
    int Height() const { return bounds_.height(); }
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
    virtual void SetBounds(int left, int top, int width, int height);
    QRect BoundsRect() const { return bounds_; }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);

    virtual QString Caption() const { return caption_; }
    virtual void SetCaption(const QString &caption);

    QColor Color() const { return color_; }
    virtual void SetColor(const QColor &color);

    TFont &Font() { return font_; }
    const TFont &Font() const { return font_; }
    // Controls without a font of their own (images) return false.
    virtual bool HasFont() const { return true; }

    virtual bool IsWindowed() const { return false; }
    // Pixel height the font is drawn with: the font's own (or the limit), never less than
    // MinimumFontPixels().
    int DrawnFontPixels() const;
    // Draws the font no higher than the given pixels (0: no limit); the font itself stays.
    void LimitDrawnFont(int pixels);
    // Room the control lacks to show its whole caption as drawn; empty when it shows whole.
    virtual QSize CaptionShortfall() const { return QSize(0, 0); }
    // Scales what the control keeps in design pixels besides its bounds (column widths...).
    virtual void ScaleDesign(double factor) { (void)factor; }
    void Invalidate();
    void BringToFront();
    void SetFocus();
    bool Focused() const;

    // Maps a point of this control's coordinates into the screen.
    virtual QPoint ClientToScreen(const QPoint &p) const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TKeyPressEvent OnKeyPress;

    // Called by the event filter; tests call them to simulate the operator.
    virtual void DoMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void DoMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void DoMouseMove(TShiftState shift, int x, int y);
    virtual void DoDblClick();
    virtual void Click();

protected:
    // Widgets whose input events belong to this control (the widget and, e.g., a viewport).
    virtual std::vector<QWidget *> InputWidgets() const { return {widget_}; }
    virtual void ApplyFont();
    virtual bool FilterEvent(QObject *watched, QEvent *event);
    void InstallFilter();
    void UpdateGeometry();
    friend class ControlEventFilter;
    friend class TWinControl;

    QWidget *widget_;
    TWinControl *parent_ = nullptr;
    QRect bounds_{0, 0, 0, 0};
    TAlign align_ = alNone;
    bool visible_ = true;
    bool enabled_ = true;
    QString caption_;
    QColor color_;
    TFont font_;
    QObject *filter_ = nullptr;
    bool settingGeometry_ = false;
    int fontLimit_ = 0;
};

// A control that can hold other controls.
class TWinControl : public TControl {
public:
    TWinControl(TComponent *owner, QWidget *widget);
    ~TWinControl() override;

    bool IsWindowed() const override { return true; }
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl *Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }

    int ClientWidth() const;
    int ClientHeight() const;
    // The area aligned children share (the client area less borders and captions).
    virtual QRect AlignRect() const;
    // The widget children are placed in.
    virtual QWidget *ChildHost() const { return widget_; }
    void Realign();
    // Realigns the contents and fires OnResize when the size really changed.
    void SizeChanged();

    TNotifyEvent OnResize;

protected:
    bool FilterEvent(QObject *watched, QEvent *event) override;
    virtual void Resized();
    friend class TControl;
    void InsertControl(TControl *c);
    void RemoveControl(TControl *c);
    virtual void ChildBoundsChanged(TControl *) {}

    std::vector<TControl *> controls_;
    bool realigning_ = false;
    QSize lastSize_{-1, -1};
    QSize lastHostSize_{-1, -1};
};

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject *sender, TCloseAction &action)>;

class FormWidget;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent *owner = nullptr);
    ~TForm() override;

    // Runs once the constructor has built the design: the creation handler.
    virtual void AfterConstruction();
    // Runs before the form is destroyed: the destruction handler.
    virtual void BeforeDestruction();

    void SetCaption(const QString &caption) override;
    void SetBorderStyle(TBorderStyle style);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetFormStyle(TFormStyle style);
    TFormStyle FormStyle() const { return formStyle_; }

    // Outer position and size; the client size is that less the frame.
    void SetBounds(int left, int top, int width, int height) override;
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    void SetVisible(bool visible) override;

    // Non-modal show: shows and raises the window; OnShow runs only when it becomes visible.
    void ShowForm() { SetVisible(true); }
    void Close();
    bool IsShowing() const;

    // Centres the window on the screen: half the screen less half the outer size, halves to even.
    void CentreOnScreen();

    // Scales the design from its resolution to the screen's (positions, sizes, font resolution).
    void ScaleFromDesign(int designDpi);
    bool Scaled = true;

    TNotifyEvent OnCreate;
    // Runs each time the window becomes visible; the first time after its layout has been
    // brought up to the window's size (as a resize would), so it finds every control in place.
    TNotifyEvent OnShow;
    TNotifyEvent OnDestroy;
    TCloseEvent OnClose;

protected:
    friend class FormWidget;
    void HandleCloseRequest();
    // The first show: every container realigned and OnResize run, as for a resize.
    void FirstShowLayout();
    bool shownOnce_ = false;
    void FrameMargins(int &dx, int &dy) const;

    TBorderStyle borderStyle_ = bsSizeable;
    TFormStyle formStyle_ = fsNormal;
};

// Creates a control owned by a form, places it at its design bounds and puts it into its parent.
template <class T>
T *MakeControl(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width, int height)
{
    T *c = new T(owner);
    c->Name = QString::fromLatin1(name);
    c->SetBounds(left, top, width, height);
    c->SetParent(parent);
    return c;
}

// Visits a control and every control inside it, parent before children, in order.
void ForEachControl(TControl *root, const std::function<void(TControl *)> &fn);

// The installed face a design face is drawn in on screen: the Kai face for "楷体_GB2312" and its
// kin, the interface's sans CJK face for every other one, whatever the locale.
QString InterfaceFamily(const QString &design);
// The text colour of a disabled control.
QColor DisabledTextColor();
// Makes the interface face the application's default, so that boxes and dialogs use it too.
void InstallInterfaceFace();

// The smallest font drawn on screen: 9 points at the screen's resolution, in pixels.
int MinimumFontPixels();

// The visible controls inside root (root included) whose caption is cut off as drawn, each as
// "Name \"caption\" lacks W x H".
QStringList ClippedCaptions(TControl *root);

// Where a caption does not show whole, draws the control's font smaller step by step, never below
// MinimumFontPixels(), until it does.
void ShrinkFontToFit(TControl *control);

// The visible controls inside root that reach beyond their parent, which cuts them off, each as
// "Name lacks W x H" (controls inside a scroll box scroll into view and do not count).
QStringList CutOffControls(TControl *root);

// The window a box or dialog opened now belongs above: a modal box already open, else the most
// recently shown or activated window that stays on top, else the active window, else the most
// recently shown or activated window, else the main window. nullptr when none is visible.
QWidget *DialogOwner();

} // namespace vcl
