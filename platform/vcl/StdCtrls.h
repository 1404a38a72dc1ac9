// The standard controls: panels, labels, edits, buttons, lists, images, sliders, timers, dialogs.
#pragma once

#include "Controls.h"
#include "base/Exception.h"

#include <QImage>
#include <QStringList>

class QPainter;
class QTimer;
class QScrollArea;

namespace vcl {

// A list of lines held by a control (combo box items, list box items, memo lines).
class TStrings {
public:
    virtual ~TStrings() = default;
    virtual int Count() const = 0;
    virtual QString Get(int index) const = 0;
    virtual void Put(int index, const QString &s) = 0;
    virtual void Insert(int index, const QString &s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    int Add(const QString &s);
    QString operator[](int index) const { return Get(index); }
    int IndexOf(const QString &s) const;
    QStringList ToList() const;
    void Assign(const QStringList &lines);
    // The lines joined, each followed by CR LF.
    QString Text() const;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TEllipsisPosition { epNone, epPathEllipsis };
enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent *owner);
    void SetCaption(const QString &caption) override;
    QSize CaptionShortfall() const override;
    void SetBevelOuter(TBevelCut b);
    TBevelCut BevelOuter() const { return bevelOuter_; }

    // Valid while OnPaint runs.
    QPainter *Canvas() const { return canvas_; }
    TNotifyEvent OnPaint;

private:
    friend class PanelWidget;
    void Paint(QPainter &p);
    TBevelCut bevelOuter_ = bvRaised;
    QPainter *canvas_ = nullptr;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent *owner);
    void SetCaption(const QString &caption) override;
    QSize CaptionShortfall() const override;
    QRect AlignRect() const override;
};

class TLabel : public TControl {
public:
    explicit TLabel(TComponent *owner);
    void SetCaption(const QString &caption) override;
    QSize CaptionShortfall() const override;
    void SetAlignment(TAlignment a);
    void SetLayout(TTextLayout l);
    void SetWordWrap(bool w);
    void SetTransparent(bool t);
    // epPathEllipsis: a caption too wide for the label keeps its start and its last path part
    // (the file name) and loses the middle of the folder part to "…"; the whole caption is the
    // label's tooltip. The caption itself stays whole.
    void SetEllipsisPosition(TEllipsisPosition e);
    void SetBounds(int left, int top, int width, int height) override;

protected:
    void ApplyFont() override;

private:
    void ShowCaption();
    // A single line at the top of a label lower than the font's line is centred, which keeps
    // its ink inside the label: the line's height holds room above the ideographs.
    void PlaceText();
    TEllipsisPosition ellipsis_ = epNone;
    TTextLayout layout_ = tlTop;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent *owner);
    QString Text() const;
    // Fires OnChange when the text changes, whoever changes it.
    void SetText(const QString &text);
    bool ReadOnly() const;
    void SetReadOnly(bool r);
    void SetMaxLength(int n);
    TNotifyEvent OnChange;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent *owner);
    void SetCaption(const QString &caption) override;
    QSize CaptionShortfall() const override;
    void Click() override;
};
using TBitBtn = TButton;

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent *owner);
    void SetCaption(const QString &caption) override;
    QSize CaptionShortfall() const override;
    bool Checked() const;
    // A change of state fires OnClick, whoever makes it.
    void SetChecked(bool checked);
    void Click() override;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent *owner);
    TStrings &Items() { return *items_; }
    QString Text() const;
    // Setting the text from the program does not fire OnChange.
    void SetText(const QString &text);
    int ItemIndex() const;
    void SetItemIndex(int index);
    void SetStyle(TComboBoxStyle style);
    // The operator's choice or typing.
    TNotifyEvent OnChange;
    // Simulates the operator picking an item.
    void SelectByUser(int index);
    void TypeByUser(const QString &text);

protected:
    std::vector<QWidget *> InputWidgets() const override;

private:
    void ConnectEdit();
    std::unique_ptr<TStrings> items_;
    bool programmatic_ = false;
    QMetaObject::Connection editConnection_;
};

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent *owner);
    TStrings &Items() { return *items_; }
    int ItemIndex() const;
    void SetItemIndex(int index);

protected:
    std::vector<QWidget *> InputWidgets() const override;

private:
    std::unique_ptr<TStrings> items_;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent *owner);
    TStrings &Lines() { return *lines_; }
    // How much the widest line lacks to show whole in the part of the memo its window shows.
    QSize CaptionShortfall() const override;
    void SetScrollBars(TScrollStyle s);
    void SetReadOnly(bool r);
    void SetWordWrap(bool w);

protected:
    std::vector<QWidget *> InputWidgets() const override;

private:
    std::unique_ptr<TStrings> lines_;
};

class TScrollBox : public TWinControl {
public:
    explicit TScrollBox(TComponent *owner);
    QWidget *ChildHost() const override;
    QRect AlignRect() const override;
    // Scroll position of the content.
    int HorzPosition() const;
    int VertPosition() const;

protected:
    std::vector<QWidget *> InputWidgets() const override;
    void ChildBoundsChanged(TControl *) override;
    void Resized() override;

private:
    void UpdateRange();
    QScrollArea *area_;
    QWidget *content_;
};

class TImage : public TControl {
public:
    explicit TImage(TComponent *owner);
    bool HasFont() const override { return false; }

    // The picture shown; an empty image when there is none.
    const QImage &Picture() const { return picture_; }
    void SetPicture(const QImage &image);
    void ClearPicture() { SetPicture(QImage()); }
    bool Stretch = false;
    bool Proportional = false;
    bool Center = false;
    bool Transparent = false;
    void SetStretch(bool v) { Stretch = v; Invalidate(); }

private:
    friend class ImageWidget;
    void Paint(QPainter &p);
    QImage picture_;
};

class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent *owner);
    int Min() const;
    int Max() const;
    void SetRange(int min, int max);
    int Position() const;
    // Clamped to the range; a change fires OnChange, whoever makes it.
    void SetPosition(int position);
    void SetFrequency(int f);
    // How far a click on the groove or Page Up/Down moves the slider; 0: not at all.
    void SetPageSize(int size);
    TNotifyEvent OnChange;
};

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent *owner);
    int Min() const { return min_; }
    int Max() const { return max_; }
    // An empty range (Min = Max) is drawn as an empty bar, not as a busy indicator.
    void SetRange(int min, int max);
    int Position() const { return position_; }
    // Clamped to the range.
    void SetPosition(int position);

private:
    void Apply();
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};

class TSpinEdit : public TWinControl {
public:
    explicit TSpinEdit(TComponent *owner);
    // The text as a decimal number; an empty or non-numeric text counts as MinValue. Clamped to
    // MinValue..MaxValue when they differ.
    int Value() const;
    // Clamped to MinValue..MaxValue when they differ; a change fires OnChange.
    void SetValue(int value);
    // The text in the box, as the operator typed it.
    QString Text() const;
    // Simulates the operator typing the whole text; OnChange fires as for typing (also for an
    // empty or incomplete number, which keeps the box's last valid value internally).
    void TypeByUser(const QString &text);
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    void SetMinValue(int v);
    void SetMaxValue(int v);
    TNotifyEvent OnChange;

protected:
    std::vector<QWidget *> InputWidgets() const override;

private:
    void ApplyRange();
    int min_ = 0;
    int max_ = 0;
};

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent *owner);
    ~TTimer() override;
    int Interval() const;
    void SetInterval(int ms);
    bool Enabled() const;
    void SetEnabled(bool e);
    TNotifyEvent OnTimer;
    // Runs the handler as the timer would.
    void Fire();

private:
    QTimer *timer_;
    bool enabled_ = true;
};

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent *owner, bool save = false);
    QString Filter;
    int FilterIndex = 1;
    QString FileName;
    QString InitialDir;
    QString Title;
    QStringList Files;
    bool MultiSelect = false;
    // Shows the dialog; true when the operator chose a file.
    bool Execute();

private:
    bool save_;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent *owner) : TOpenDialog(owner, true) {}
};

} // namespace vcl
