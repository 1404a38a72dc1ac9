// Components, controls, fonts and forms over Qt widgets; dialog owners and caption fitting.
#include "Controls.h"

#include "Application.h"
#include "Screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vcl {

namespace {

// The program's windows, the most recently shown or activated last.
std::vector<QPointer<QWidget>> &RaisedWindows()
{
    // A function-local static, built on first use; QPointer entries turn null when their window is
    // deleted.
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

void NoteRaised(QWidget *w)
{
    auto &v = RaisedWindows();
    // Deleted windows and any earlier entry for w are dropped before w is appended, so each window
    // appears once and the latest is last.
    v.erase(std::remove_if(v.begin(), v.end(), [w](const QPointer<QWidget> &p) { return !p || p == w; }), v.end());
    v.push_back(w);
}

bool Showing(const QWidget *w)
{
    // Null, hidden and minimised widgets cannot own a box.
    return w && w->isVisible() && !w->isMinimized();
}

} // namespace

QWidget *DialogOwner()
{
    // The owner is chosen in this order: a showing modal widget, the latest showing stay-on-top
    // window, the active window, the latest showing raised window, the main form, else nullptr.
    QWidget *modal = QApplication::activeModalWidget();
    if (Showing(modal))
        return modal;
    const auto &v = RaisedWindows();
    // A box under a window that stays on top could not be answered: such a window owns it.
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (Showing(*it) && ((*it)->windowFlags() & Qt::WindowStaysOnTopHint))
            return *it;
    QWidget *active = QApplication::activeWindow();
    if (Showing(active))
        return active;
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (Showing(*it))
            return *it;
    QWidget *main = Application->MainForm ? Application->MainForm->Widget() : nullptr;
    return Showing(main) ? main : nullptr;
}

QColor DisabledTextColor()
{
    return QColor(0x6D, 0x6D, 0x6D);
}

QString InterfaceFamily(const QString &design)
{
    // A design family name that starts with this prefix gets the UKai face; every other name, the
    // empty one included, gets Noto Sans CJK SC.
    if (design.startsWith(QStringLiteral("楷体")))
        return QStringLiteral("AR PL UKai CN");
    return QStringLiteral("Noto Sans CJK SC");
}

void InstallInterfaceFace()
{
    QFont f = QApplication::font();
    f.setFamilies({InterfaceFamily(QString())});
    QApplication::setFont(f);
}

int MinimumFontPixels()
{
    // Nine points at the screen's resolution: at 96 dpi, 9 * 96 / 72 = 12 pixels.
    return static_cast<int>(std::nearbyint(9.0 * ScreenDpi() / 72.0));
}

void Invoke(const std::function<void()> &handler)
{
    // An empty handler does nothing.
    if (!handler)
        return;
    // An exception from a handler ends in the error box instead of leaving the event loop; one not
    // derived from std::exception gets a fixed text.
    try {
        handler();
    } catch (const std::exception &e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(Exception(QStringLiteral("未知错误")));
    }
}

// ---------------------------------------------------------------------------------------------
TComponent::TComponent(TComponent *owner) : owner_(owner)
{
    // Registering with the owner makes the owner's destruction delete this component.
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    // Owned components go first, then this one leaves its owner's list.
    DestroyComponents();
    if (owner_) {
        auto &v = owner_->components_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

void TComponent::DestroyComponents()
{
    // Each child is popped and loses its owner before it is deleted, so its destructor does not
    // search this vector; the last added is destroyed first.
    while (!components_.empty()) {
        TComponent *c = components_.back();
        components_.pop_back();
        c->owner_ = nullptr;
        delete c;
    }
}

// ---------------------------------------------------------------------------------------------
void TFont::SetName(const QString &name)
{
    // Each setter fires Changed only when the value really changes, so the widget font is not
    // reapplied for nothing.
    if (name_ == name)
        return;
    name_ = name;
    Changed();
}

void TFont::SetColor(const QColor &color)
{
    if (color_ == color)
        return;
    color_ = color;
    Changed();
}

void TFont::SetBold(bool bold)
{
    if (bold_ == bold)
        return;
    bold_ = bold;
    Changed();
}

void TFont::SetSize(int points)
{
    if (size_ == points)
        return;
    size_ = points;
    Changed();
}

void TFont::SetPixelsPerInch(int ppi)
{
    // Zero and negative resolutions are ignored; SetHeight divides by ppi_.
    if (ppi <= 0 || ppi_ == ppi)
        return;
    ppi_ = ppi;
    Changed();
}

int TFont::Height() const
{
    // 9 points at 96 dpi give 12 pixels; 10 points give 13.33, rounded to 13.
    return static_cast<int>(std::nearbyint(static_cast<double>(size_) * ppi_ / 72.0));
}

void TFont::SetHeight(int pixels)
{
    // The inverse rounds too, so it need not round-trip: 14 pixels at 96 dpi give 10.5, which the
    // default rounding mode makes 10 points, and Height then reports 13.
    SetSize(static_cast<int>(std::nearbyint(static_cast<double>(pixels) * 72.0 / ppi_)));
}

void TFont::Changed()
{
    if (OnChange)
        OnChange();
}

// ---------------------------------------------------------------------------------------------
class ControlEventFilter : public QObject {
public:
    explicit ControlEventFilter(TControl *c) : control_(c) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return control_->FilterEvent(watched, event);
    }

private:
    TControl *control_;
};

TMouseButton ToButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    // Any other button is reported as the left one.
    default: return mbLeft;
    }
}

// Keyboard modifiers and the buttons held down merge into one set; Meta has no flag.
TShiftState ToShift(Qt::KeyboardModifiers m, Qt::MouseButtons buttons)
{
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

TControl::TControl(TComponent *owner, QWidget *widget) : TComponent(owner), widget_(widget)
{
    // The font converts points to pixels at the screen's resolution; each change to it is
    // reapplied to the widget.
    font_.SetPixelsPerInch(ScreenDpi());
    font_.OnChange = [this] { ApplyFont(); };
    // Qt does not delete the widget on close; the control's destructor deletes it.
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
}

TControl::~TControl()
{
    // Owned controls live inside this control's widget: they go before it.
    DestroyComponents();
    if (parent_)
        parent_->RemoveControl(this);
    // The filter goes before the widget so the widget's teardown no longer reaches this
    // half-destroyed control.
    delete filter_;
    filter_ = nullptr;
    if (widget_) {
        QWidget *w = widget_;
        // widget_ is cleared before the delete, so methods that test widget_ skip it while the
        // widget is being torn down.
        widget_ = nullptr;
        delete w;
    }
}

void TControl::InstallFilter()
{
    // One filter per control, shared by all its input widgets; mouse tracking lets move events
    // arrive with no button held.
    if (!filter_)
        filter_ = new ControlEventFilter(this);
    for (QWidget *w : InputWidgets()) {
        if (!w)
            continue;
        w->installEventFilter(filter_);
        w->setMouseTracking(true);
    }
}

void TControl::SetParent(TWinControl *parent)
{
    if (parent_ == parent)
        return;
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = parent;
    if (parent_) {
        // The filter is installed on first parenting; forms install theirs in their constructor.
        if (!filter_)
            InstallFilter();
        // The widget goes into the parent's ChildHost, which need not be the parent's own widget.
        // Qt hides a reparented widget, so bounds, visibility and font are applied again after
        // InsertControl.
        widget_->setParent(parent_->ChildHost());
        parent_->InsertControl(this);
        UpdateGeometry();
        widget_->setVisible(visible_);
        ApplyFont();
    }
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Negative sizes become 0; an unchanged rectangle returns early, which also ends the chain
    // when Realign places a control where it already is.
    width = std::max(0, width);
    height = std::max(0, height);
    const QRect r(left, top, width, height);
    if (r == bounds_)
        return;
    const bool resized = r.size() != bounds_.size();
    bounds_ = r;
    UpdateGeometry();
    // Hidden widgets get their resize events only when shown: realign the contents now.
    if (resized && IsWindowed())
        static_cast<TWinControl *>(this)->SizeChanged();
    // The parent hears of the change; an aligned control makes it realign, and realigning_ stops
    // the recursion back into this call.
    if (parent_) {
        parent_->ChildBoundsChanged(this);
        if (align_ != alNone)
            parent_->Realign();
    }
}

void TControl::UpdateGeometry()
{
    // settingGeometry_ marks geometry set from bounds_, so resize and move events it causes do not
    // write the window system's size back into bounds_.
    if (!widget_ || settingGeometry_)
        return;
    settingGeometry_ = true;
    widget_->setGeometry(bounds_);
    settingGeometry_ = false;
}

void TControl::SetAlign(TAlign align)
{
    if (align_ == align)
        return;
    align_ = align;
    if (parent_)
        parent_->Realign();
}

void TControl::SetVisible(bool visible)
{
    visible_ = visible;
    // Without a parent and not a window, the widget is left alone; SetParent applies visible_
    // later.
    if (widget_ && (parent_ || widget_->isWindow()))
        widget_->setVisible(visible);
    // Showing or hiding an aligned control changes the room left to its siblings.
    if (parent_ && align_ != alNone)
        parent_->Realign();
}

void TControl::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    widget_->setEnabled(enabled);
}

void TControl::SetCaption(const QString &caption)
{
    caption_ = caption;
}

void TControl::SetColor(const QColor &color)
{
    color_ = color;
    QPalette p = widget_->palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::Button, color);
    widget_->setPalette(p);
    // Without auto fill the palette's Window colour would not be painted.
    widget_->setAutoFillBackground(true);
}

void TControl::ApplyFont()
{
    // Controls without a font keep the one Qt gives their widget.
    if (!widget_ || !HasFont())
        return;
    QFont f = widget_->font();
    f.setFamily(InterfaceFamily(font_.Name()));
    f.setPixelSize(DrawnFontPixels());
    f.setBold(font_.Bold());
    widget_->setFont(f);
    // The font's colour is the text colour of an enabled control; a disabled one is drawn in
    // the grey text colour whatever its font says.
    QPalette p = widget_->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, font_.Color());
        p.setColor(group, QPalette::Text, font_.Color());
        p.setColor(group, QPalette::ButtonText, font_.Color());
    }
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, DisabledTextColor());
    widget_->setPalette(p);
}

int TControl::DrawnFontPixels() const
{
    // A limit of 0 means none. At 96 dpi a 16-pixel font with a limit of 14 draws at 14, and a
    // limit of 10 still draws at the 12-pixel minimum.
    const int height = fontLimit_ > 0 ? std::min(font_.Height(), fontLimit_) : font_.Height();
    return std::max(height, MinimumFontPixels());
}

void TControl::LimitDrawnFont(int pixels)
{
    fontLimit_ = std::max(0, pixels);
    ApplyFont();
}

void ShrinkFontToFit(TControl *control)
{
    // The drawn size drops one pixel at a time until the caption fits or the minimum is reached,
    // e.g. 16, 15, 14 down to 12 at 96 dpi; the limit then stays.
    for (int pixels = control->DrawnFontPixels();
         control->CaptionShortfall() != QSize(0, 0) && pixels > MinimumFontPixels();)
        control->LimitDrawnFont(--pixels);
}

void TControl::Invalidate()
{
    if (widget_)
        widget_->update();
}

void TControl::BringToFront()
{
    if (widget_)
        widget_->raise();
}

void TControl::SetFocus()
{
    if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const
{
    return widget_ && widget_->hasFocus();
}

QPoint TControl::ClientToScreen(const QPoint &p) const
{
    return widget_->mapToGlobal(p);
}

void TControl::DoMouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // Each Do method runs its handler through Invoke, so a throwing handler shows the error box.
    if (OnMouseDown)
        Invoke([&] { OnMouseDown(this, button, shift, x, y); });
}

void TControl::DoMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        Invoke([&] { OnMouseUp(this, button, shift, x, y); });
}

void TControl::DoMouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        Invoke([&] { OnMouseMove(this, shift, x, y); });
}

void TControl::DoDblClick()
{
    if (OnDblClick)
        Invoke([&] { OnDblClick(this); });
}

void TControl::Click()
{
    if (OnClick)
        Invoke([&] { OnClick(this); });
}

bool TControl::FilterEvent(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // Positions from a child input widget are mapped into this control's widget, so handlers
    // always get the control's own coordinates.
    auto local = [&](const QPointF &p) {
        QPoint pt = p.toPoint();
        if (w && w != widget_ && widget_->isAncestorOf(w))
            pt = w->mapTo(widget_, pt);
        return pt;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint p = local(me->position());
        DoMouseDown(ToButton(me->button()), ToShift(me->modifiers(), me->buttons()), p.x(), p.y());
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint p = local(me->position());
        DoMouseUp(ToButton(me->button()), ToShift(me->modifiers(), me->buttons()), p.x(), p.y());
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint p = local(me->position());
        DoMouseMove(ToShift(me->modifiers(), me->buttons()), p.x(), p.y());
        break;
    }
    // Qt sends the second press of a double click as this event, so it reaches OnDblClick and not
    // OnMouseDown.
    case QEvent::MouseButtonDblClick:
        DoDblClick();
        break;
    case QEvent::KeyPress: {
        if (!OnKeyPress)
            break;
        auto *ke = static_cast<QKeyEvent *>(event);
        // The handler sees typed characters only: combinations with Alt, Ctrl or Meta belong to
        // the mnemonics and shortcuts, Tab and Shift+Tab move the focus, Escape closes.
        if (ke->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
            break;
        QChar key;
        // Backspace becomes 8, Return and Enter 13, a printable first character itself; arrows,
        // Tab, Escape and the like never reach the handler.
        if (ke->key() == Qt::Key_Backspace)
            key = QChar(8);
        else if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
            key = QChar(13);
        else if (!ke->text().isEmpty() && ke->text().at(0).isPrint())
            key = ke->text().at(0);
        else
            break;
        QChar k = key;
        Invoke([&] { OnKeyPress(this, k); });
        // The handler clears k to swallow the key; returning true keeps the widget from getting
        // it.
        if (k.isNull())
            return true; // the handler swallowed the key
        break;
    }
    default:
        break;
    }
    // Returning false lets the widget handle every event as usual.
    return false;
}

// ---------------------------------------------------------------------------------------------
TWinControl::TWinControl(TComponent *owner, QWidget *widget) : TControl(owner, widget) {}

TWinControl::~TWinControl()
{
    // The children outlive this part of the object: they must no longer reach it.
    for (TControl *c : controls_)
        c->parent_ = nullptr;
    controls_.clear();
}

int TWinControl::ClientWidth() const
{
    return widget_ ? widget_->width() : 0;
}

int TWinControl::ClientHeight() const
{
    return widget_ ? widget_->height() : 0;
}

QRect TWinControl::AlignRect() const
{
    QWidget *host = ChildHost();
    return QRect(0, 0, host->width(), host->height());
}

void TWinControl::InsertControl(TControl *c)
{
    controls_.push_back(c);
    // An aligned child realigns the parent at once; an unaligned one keeps its bounds.
    if (c->Align() != alNone)
        Realign();
}

void TWinControl::RemoveControl(TControl *c)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
}

void TWinControl::Realign()
{
    // realigning_ stops the re-entry that placing an aligned child causes through SetBounds.
    if (realigning_)
        return;
    realigning_ = true;
    // Each strip is taken from r in turn. In a 400 x 300 area, a top control 30 high, a bottom one
    // 20 high and a left one 100 wide get (0,0,400,30), (0,280,400,20) and (0,30,100,250); a
    // client control gets (100,30,300,250).
    QRect r = AlignRect();
    auto place = [](TControl *c, const QRect &b) {
        c->SetBounds(b.x(), b.y(), b.width(), b.height());
    };
    auto collect = [&](TAlign a) {
        std::vector<TControl *> v;
        for (TControl *c : controls_)
            if (c->Align() == a && c->Visible())
                v.push_back(c);
        return v;
    };
    auto tops = collect(alTop);
    // Controls of one alignment keep their current order along the edge; stable_sort keeps list
    // order on ties. collect has already left out hidden controls.
    std::stable_sort(tops.begin(), tops.end(), [](TControl *a, TControl *b) { return a->Top() < b->Top(); });
    for (TControl *c : tops) {
        place(c, QRect(r.left(), r.top(), r.width(), c->Height()));
        r.setTop(r.top() + c->Height());
    }
    auto bottoms = collect(alBottom);
    // Bottoms go by descending Top, so the lowest is placed first against the bottom edge.
    std::stable_sort(bottoms.begin(), bottoms.end(), [](TControl *a, TControl *b) { return a->Top() > b->Top(); });
    for (TControl *c : bottoms) {
        place(c, QRect(r.left(), r.bottom() + 1 - c->Height(), r.width(), c->Height()));
        r.setBottom(r.bottom() - c->Height());
    }
    auto lefts = collect(alLeft);
    std::stable_sort(lefts.begin(), lefts.end(), [](TControl *a, TControl *b) { return a->Left() < b->Left(); });
    for (TControl *c : lefts) {
        // The height is clamped at 0 when tops and bottoms overrun the area.
        place(c, QRect(r.left(), r.top(), c->Width(), std::max(0, r.height())));
        r.setLeft(r.left() + c->Width());
    }
    auto rights = collect(alRight);
    std::stable_sort(rights.begin(), rights.end(), [](TControl *a, TControl *b) { return a->Left() > b->Left(); });
    for (TControl *c : rights) {
        place(c, QRect(r.right() + 1 - c->Width(), r.top(), c->Width(), std::max(0, r.height())));
        r.setRight(r.right() - c->Width());
    }
    for (TControl *c : collect(alClient))
        place(c, QRect(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height())));
    realigning_ = false;
}

void TWinControl::SizeChanged()
{
    // When children live in a separate host, its size is read through AlignRect.
    const QSize now = ChildHost() == widget_ ? widget_->size() : AlignRect().size();
    const QSize outer = widget_->size();
    // Resized runs only when the outer or host size really changed, so repeated resize events do
    // not rerun OnResize.
    if (outer == lastSize_ && now == lastHostSize_)
        return;
    lastSize_ = outer;
    lastHostSize_ = now;
    Resized();
}

void TWinControl::Resized()
{
    Realign();
    if (OnResize)
        Invoke([&] { OnResize(this); });
}

bool TWinControl::FilterEvent(QObject *watched, QEvent *event)
{
    // For a top-level window the frame size is recorded while visible, so bounds_ holds the outer
    // size as TForm::SetBounds sets it.
    if (watched == widget_ && event->type() == QEvent::Resize) {
        // Keep the recorded size in step with what the window system gave the widget.
        if (!settingGeometry_ && widget_->isWindow())
            bounds_.setSize(widget_->isVisible() ? widget_->frameGeometry().size() : widget_->size());
        SizeChanged();
        // false lets the widget handle the resize as well.
        return false;
    }
    return TControl::FilterEvent(watched, event);
}

// ---------------------------------------------------------------------------------------------
class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm *form) : QWidget(nullptr, Qt::Window), form_(form) {}

protected:
    void closeEvent(QCloseEvent *e) override
    {
        // Closes from the window system, such as the title bar button, go through the form's close
        // handler; close() from code goes to Qt.
        if (form_ && e->spontaneous()) {
            e->ignore();
            form_->HandleCloseRequest();
            return;
        }
        QWidget::closeEvent(e);
    }
    void moveEvent(QMoveEvent *e) override
    {
        QWidget::moveEvent(e);
        // Moves made by the operator update bounds_; moves made by SetBounds are skipped because
        // it has already set bounds_.
        if (form_ && !form_->settingGeometry_)
            form_->bounds_.moveTopLeft(frameGeometry().topLeft());
    }
    void changeEvent(QEvent *e) override
    {
        QWidget::changeEvent(e);
        // Activation is recorded for DialogOwner.
        if (e->type() == QEvent::ActivationChange && isActiveWindow())
            NoteRaised(this);
    }

private:
    TForm *form_;
};

TForm::TForm(TComponent *owner) : TWinControl(owner, new FormWidget(this))
{
    // Forms have no parent, so SetParent never installs their filter: the constructor does it.
    visible_ = false;
    widget_->hide();
    SetColor(QColor(0xF0, 0xF0, 0xF0));
    InstallFilter();
}

TForm::~TForm() = default;

void TForm::BeforeDestruction()
{
    if (OnDestroy)
        Invoke([&] { OnDestroy(this); });
}

void TForm::AfterConstruction()
{
    if (OnCreate)
        Invoke([&] { OnCreate(this); });
}

void TForm::SetCaption(const QString &caption)
{
    caption_ = caption;
    widget_->setWindowTitle(caption);
}

void TForm::SetBorderStyle(TBorderStyle style)
{
    borderStyle_ = style;
    Qt::WindowFlags f = widget_->windowFlags();
    // Both hints are cleared before bsNone adds the frameless one back. Qt hides a visible window
    // when its flags change, so it is shown again.
    f &= ~(Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    if (style == bsNone)
        f |= Qt::FramelessWindowHint;
    const bool wasVisible = widget_->isVisible();
    widget_->setWindowFlags(f);
    if (style == bsDialog || style == bsSingle || style == bsNone)
        widget_->setFixedSize(widget_->size());
    else
        widget_->setMinimumSize(0, 0), widget_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (wasVisible)
        widget_->show();
}

void TForm::SetFormStyle(TFormStyle style)
{
    formStyle_ = style;
    const bool wasVisible = widget_->isVisible();
    // Changing the flag hides a visible window; it is shown again.
    widget_->setWindowFlag(Qt::WindowStaysOnTopHint, style == fsStayOnTop);
    if (wasVisible)
        widget_->show();
}

void TForm::FrameMargins(int &dx, int &dy) const
{
    dx = dy = 0;
    // Frame margins are known only while the window is visible; a hidden form treats its outer
    // size as its client size.
    if (widget_->isVisible()) {
        dx = widget_->frameGeometry().width() - widget_->width();
        dy = widget_->frameGeometry().height() - widget_->height();
    }
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    // bounds_ keeps the outer size; the widget gets the client size, the outer size less the
    // frame.
    bounds_ = QRect(left, top, width, height);
    int dx, dy;
    FrameMargins(dx, dy);
    settingGeometry_ = true;
    const QSize client(std::max(0, width - dx), std::max(0, height - dy));
    const bool fixed = borderStyle_ != bsSizeable;
    // A form that is not sizeable is fixed at the new client size.
    if (fixed)
        widget_->setFixedSize(client);
    else
        widget_->resize(client);
    widget_->move(left, top);
    settingGeometry_ = false;
    // Called directly because a hidden window gets its resize events only when shown.
    SizeChanged();
}

void TForm::SetClientWidth(int w)
{
    int dx, dy;
    FrameMargins(dx, dy);
    // With a frame 16 pixels wider than the client, w = 400 gives an outer width of 416 and a
    // client width of 400.
    SetBounds(Left(), Top(), w + dx, Height());
}

void TForm::SetClientHeight(int h)
{
    int dx, dy;
    FrameMargins(dx, dy);
    SetBounds(Left(), Top(), Width(), h + dy);
}

bool TForm::IsShowing() const
{
    return widget_->isVisible();
}

void TForm::SetVisible(bool visible)
{
    if (visible) {
        // The first show lays the form out before OnShow runs; showing an already visible form
        // only raises and activates it, without OnShow.
        if (!widget_->isVisible()) {
            visible_ = true;
            widget_->show();
            widget_->raise();
            widget_->activateWindow();
            NoteRaised(widget_);
            if (!shownOnce_) {
                shownOnce_ = true;
                FirstShowLayout();
            }
            if (OnShow)
                Invoke([&] { OnShow(this); });
        } else {
            widget_->raise();
            widget_->activateWindow();
            NoteRaised(widget_);
        }
    } else {
        visible_ = false;
        widget_->hide();
    }
}

void TForm::FirstShowLayout()
{
    // A window gets its size when it first appears: what the design and the program left
    // unaligned falls into place, and the resize handler runs as for any later size change.
    ForEachControl(this, [](TControl *c) {
        if (c->IsWindowed())
            static_cast<TWinControl *>(c)->Realign();
    });
    // Recording the sizes makes the next resize event of the same size skip Resized.
    lastSize_ = widget_->size();
    lastHostSize_ = ChildHost() == widget_ ? widget_->size() : AlignRect().size();
    if (OnResize)
        Invoke([&] { OnResize(this); });
}

void TForm::HandleCloseRequest()
{
    // caHide is the default; a handler setting caNone keeps the form open, and other actions hide
    // it. Closing the main form ends the message loop.
    TCloseAction action = caHide;
    if (OnClose)
        Invoke([&] { OnClose(this, action); });
    if (action == caNone)
        return;
    SetVisible(false);
    if (Application && Application->MainForm == this)
        Application->Terminate();
}

void TForm::Close()
{
    // Close from code takes the same path as the title bar button.
    HandleCloseRequest();
}

void TForm::CentreOnScreen()
{
    // On a 1920 x 1080 screen an 800 x 600 form gets top 240 and left 560.
    const int top = static_cast<int>(std::nearbyint(ScreenHeight() / 2.0 - Height() / 2.0));
    const int left = static_cast<int>(std::nearbyint(ScreenWidth() / 2.0 - Width() / 2.0));
    SetTop(top);
    SetLeft(left);
}

void ForEachControl(TControl *root, const std::function<void(TControl *)> &fn)
{
    // Pre-order: the root first, then each child's subtree in list order.
    fn(root);
    if (root->IsWindowed()) {
        auto *w = static_cast<TWinControl *>(root);
        for (int i = 0; i < w->ControlCount(); ++i)
            ForEachControl(w->Controls(i), fn);
    }
}

void TForm::ScaleFromDesign(int designDpi)
{
    const int dpi = ScreenDpi();
    // Nothing changes when Scaled is off, the design resolution is not positive, or it equals the
    // screen's.
    if (!Scaled || designDpi <= 0 || dpi == designDpi)
        return;
    // From 96 to 144 dpi, 100 becomes 150.
    auto scale = [&](int v) { return static_cast<int>(std::nearbyint(static_cast<double>(v) * dpi / designDpi)); };
    // The form keeps its place; its size and every control inside it scale.
    SetBounds(Left(), Top(), scale(Width()), scale(Height()));
    for (int i = 0; i < ControlCount(); ++i) {
        ForEachControl(Controls(i), [&](TControl *c) {
            const QRect b = c->BoundsRect();
            c->SetBounds(scale(b.left()), scale(b.top()), scale(b.width()), scale(b.height()));
            c->ScaleDesign(static_cast<double>(dpi) / designDpi);
        });
    }
    // Containers realign only after every control has its scaled size, so aligned strips use the
    // final sizes.
    for (int i = 0; i < ControlCount(); ++i)
        ForEachControl(Controls(i), [&](TControl *c) {
            if (c->IsWindowed())
                static_cast<TWinControl *>(c)->Realign();
        });
    Realign();
}

QStringList ClippedCaptions(TControl *root)
{
    QStringList out;
    ForEachControl(root, [&](TControl *c) {
        // A control with any hidden ancestor below the root is skipped; the root's own visibility
        // is not tested.
        for (TControl *p = c; p && p != root; p = p->Parent())
            if (!p->Visible())
                return;
        const QSize lack = c->CaptionShortfall();
        if (lack.width() > 0 || lack.height() > 0)
            out << QStringLiteral("%1 \"%2\" lacks %3 x %4").arg(c->Name, c->Caption()).arg(lack.width()).arg(lack.height());
    });
    return out;
}

QStringList CutOffControls(TControl *root)
{
    QStringList out;
    ForEachControl(root, [&](TControl *c) {
        // The root and controls without a parent are not checked.
        if (c == root || !c->Parent())
            return;
        for (TControl *p = c; p && p != root; p = p->Parent())
            if (!p->Visible())
                return;
        QWidget *w = c->Widget();
        QWidget *host = w->parentWidget();
        // The content of a scroll box scrolls: its area is as large as the content.
        if (!host || host != c->Parent()->Widget())
            return;
        const QRect area = host->rect();
        const QRect g = w->geometry();
        // A widget at x 150, 80 wide, in a host 200 wide ends at 229 against the host's 199: 30
        // pixels across.
        const int across = std::max(0, area.left() - g.left()) + std::max(0, g.right() - area.right());
        const int down = std::max(0, area.top() - g.top()) + std::max(0, g.bottom() - area.bottom());
        if (across > 0 || down > 0)
            out << QStringLiteral("%1 lacks %2 x %3").arg(c->Name).arg(across).arg(down);
    });
    return out;
}

} // namespace vcl
