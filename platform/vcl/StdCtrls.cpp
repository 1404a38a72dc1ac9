// The standard controls over Qt widgets, and how much room a caption lacks as drawn.
#include "StdCtrls.h"

#include "Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vcl {

// ---------------------------------------------------------------------------------------------
int TStrings::Add(const QString &s)
{
    // Inserting at Count() appends, so the new index is the old count: with 3 items the string
    // goes in at 3 and 3 is returned.
    Insert(Count(), s);
    return Count() - 1;
}

int TStrings::IndexOf(const QString &s) const
{
    // Case-insensitive, and the first match wins: "abc" finds an earlier "ABC". Gives -1 when
    // nothing matches.
    for (int i = 0; i < Count(); ++i)
        if (Get(i).compare(s, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList TStrings::ToList() const
{
    QStringList out;
    for (int i = 0; i < Count(); ++i)
        out << Get(i);
    return out;
}

void TStrings::Assign(const QStringList &lines)
{
    // Cleared first, so afterwards the list holds exactly the given lines in that order.
    Clear();
    for (const QString &l : lines)
        Add(l);
}

QString TStrings::Text() const
{
    QString out;
    // Every line, the last one too, ends in CR LF: ["a","b"] gives "a\r\nb\r\n", and an empty list
    // gives "".
    for (int i = 0; i < Count(); ++i)
        out += Get(i) + QStringLiteral("\r\n");
    return out;
}

namespace {

void CheckIndex(int index, int count)
{
    // Get, Put and Delete of the wrappers below share this range check. The message names the
    // offending index.
    if (index < 0 || index >= count)
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

class ComboStrings : public TStrings {
public:
    explicit ComboStrings(QComboBox *c) : c_(c) {}
    int Count() const override { return c_->count(); }
    QString Get(int i) const override { CheckIndex(i, Count()); return c_->itemText(i); }
    void Put(int i, const QString &s) override { CheckIndex(i, Count()); c_->setItemText(i, s); }
    // No range check here: QComboBox itself prepends for a negative index and appends for one past
    // the end.
    void Insert(int i, const QString &s) override
    {
        // Inserting keeps the shown text as it was.
        const QString text = c_->currentText();
        // Blocks the combo's own signals while the list changes, so a current-index change that Qt
        // makes during the insert raises no activated signal.
        const QSignalBlocker b(c_);
        c_->insertItem(i, s);
        // Inserting can make an item current (the first item into an empty box does), which would
        // overwrite what the edit field showed. Restoring the saved text undoes that.
        if (c_->isEditable())
            c_->setEditText(text);
    }
    void Delete(int i) override { CheckIndex(i, Count()); const QSignalBlocker b(c_); c_->removeItem(i); }
    void Clear() override { const QSignalBlocker b(c_); c_->clear(); }

private:
    QComboBox *c_;
};

class ListStrings : public TStrings {
public:
    explicit ListStrings(QListWidget *l) : l_(l) {}
    int Count() const override { return l_->count(); }
    QString Get(int i) const override { CheckIndex(i, Count()); return l_->item(i)->text(); }
    void Put(int i, const QString &s) override { CheckIndex(i, Count()); l_->item(i)->setText(s); }
    void Insert(int i, const QString &s) override { l_->insertItem(i, s); }
    // takeItem only detaches the item from the list; deleting it frees it.
    void Delete(int i) override { CheckIndex(i, Count()); delete l_->takeItem(i); }
    void Clear() override { l_->clear(); }

private:
    QListWidget *l_;
};

class MemoStrings : public TStrings {
public:
    explicit MemoStrings(QPlainTextEdit *m) : m_(m) {}
    // The lines are the plain text split at LF; see lines() for how an empty memo counts.
    int Count() const override { return lines().size(); }
    QString Get(int i) const override { CheckIndex(i, Count()); return lines().at(i); }
    void Put(int i, const QString &s) override
    {
        QStringList l = lines();
        CheckIndex(i, l.size());
        l[i] = s;
        set(l);
    }
    void Insert(int i, const QString &s) override
    {
        QStringList l = lines();
        // The index is clamped rather than checked: with 2 lines, Insert(5, "x") makes "x" the
        // third line, and Insert(-1, "x") makes it the first.
        l.insert(std::clamp(i, 0, static_cast<int>(l.size())), s);
        set(l);
    }
    void Delete(int i) override
    {
        QStringList l = lines();
        CheckIndex(i, l.size());
        l.removeAt(i);
        set(l);
    }
    void Clear() override { set({}); }

private:
    QStringList lines() const
    {
        const QString t = m_->toPlainText();
        // An empty text is zero lines unless the last set() stored a list. The list [""] joins to
        // the same empty text but counts as one line, and hasLines_ tells the two apart.
        if (t.isEmpty() && !hasLines_)
            return {};
        // Text that is not empty always splits into at least one line, so "a" is one line and
        // "a\n" is two (the second empty).
        return t.split(QLatin1Char('\n'));
    }
    void set(const QStringList &l)
    {
        // Set before the text changes, so lines() reads the new text with the matching flag.
        hasLines_ = !l.isEmpty();
        m_->setPlainText(l.join(QLatin1Char('\n')));
    }
    QPlainTextEdit *m_;
    bool hasLines_ = false;
};

// Room a text lacks drawn in a font into the rectangle room with the given alignment flags (as
// the controls draw their captions): how far its glyphs reach beyond the rectangle, across and
// down. The text is drawn unclipped and its ink measured.
QSize InkShortfall(const QFont &font, const QString &text, const QRect &room, int flags)
{
    // A blank text lacks nothing. A nonblank text in a rectangle without area reports its negative
    // width plus one across and nothing down: width 0 gives 1, width -3 gives 4.
    if (text.trimmed().isEmpty() || room.width() <= 0 || room.height() <= 0)
        return text.trimmed().isEmpty() ? QSize(0, 0) : QSize(std::max(0, -room.width()) + 1, 0);
    const QFontMetrics fm(font);
    // The alignment bits are dropped so the rectangle gives the text's own extent. The width is
    // the room's width when wrapping and practically unbounded otherwise. The result only sizes
    // the padding.
    const QRect block = fm.boundingRect(QRect(0, 0, (flags & Qt::TextWordWrap) ? room.width() : 1 << 20, 1 << 20),
                                        flags & ~Qt::AlignVertical_Mask & ~Qt::AlignHorizontal_Mask, text);
    // Padding on every side wider than the text's whole extent, so any ink drawn past the room
    // still lands inside the image. A block of 120×16 gives a pad of 124.
    const int pad = 4 + std::max(block.width(), block.height());
    QImage image(room.width() + 2 * pad, room.height() + 2 * pad, QImage::Format_Grayscale8);
    // One byte per pixel, all white; only the dark text then counts below.
    image.fill(255);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        // TextDontClip lets the glyphs spill outside the rectangle, which is what makes the
        // overflow measurable.
        p.drawText(QRect(QPoint(pad, pad), room.size()), flags | Qt::TextDontClip, text);
    }
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // A pixel darker than 160 on the 0–255 scale counts as ink, so faint anti-aliased
            // fringes do not widen the box.
            if (line[x] < 160) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // No pixel dark enough anywhere: the text draws nothing, so nothing lacks room.
    if (right < 0)
        return QSize(0, 0);
    const QRect box(QPoint(pad, pad), room.size());
    // The overhang on each side is added up. For a 100-wide room with a pad of 124, the box spans
    // x 124..223; ink from 120 to 300 gives 4 + 77 = 81 across.
    return QSize(std::max(0, box.left() - left) + std::max(0, right - box.right()),
                 std::max(0, box.top() - top) + std::max(0, bottom - box.bottom()));
}

} // namespace

// ---------------------------------------------------------------------------------------------
class PanelWidget : public QWidget {
public:
    explicit PanelWidget(TPanel *p) : panel_(p) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Painting is handed to TPanel::Paint; the pointer is checked first.
        if (panel_)
            panel_->Paint(painter);
    }

public:
    TPanel *panel_;
};

TPanel::TPanel(TComponent *owner) : TWinControl(owner, new PanelWidget(this))
{
    // The widget fills its palette background before Paint draws the bevel, the caption and
    // OnPaint on top.
    widget_->setAutoFillBackground(true);
}

void TPanel::SetCaption(const QString &caption)
{
    caption_ = caption;
    Invalidate();
}

QSize TPanel::CaptionShortfall() const
{
    // Measured in the whole widget rectangle, centred, just as Paint draws the caption.
    return InkShortfall(widget_->font(), caption_, widget_->rect(), Qt::AlignCenter);
}

void TPanel::SetBevelOuter(TBevelCut b)
{
    bevelOuter_ = b;
    Invalidate();
}

void TPanel::Paint(QPainter &p)
{
    const QRect r = widget_->rect();
    // The bevel is drawn only when the panel is at least 2×2. Raised puts the light colour top and
    // left and the dark colour bottom and right; lowered swaps them.
    if (bevelOuter_ != bvNone && r.width() > 1 && r.height() > 1) {
        const QColor light = widget_->palette().color(QPalette::Light);
        const QColor dark = widget_->palette().color(QPalette::Dark);
        const QColor tl = bevelOuter_ == bvRaised ? light : dark;
        const QColor br = bevelOuter_ == bvRaised ? dark : light;
        p.setPen(tl);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(br);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    if (!caption_.isEmpty()) {
        // An enabled panel draws the caption in the font's colour, a disabled one in the disabled
        // text colour.
        p.setPen(widget_->isEnabled() ? font_.Color() : DisabledTextColor());
        p.drawText(r, Qt::AlignCenter, caption_);
    }
    if (OnPaint) {
        // canvas_ points at the live painter only while OnPaint runs. It is reset afterwards so
        // that no pointer outlives the painter.
        canvas_ = &p;
        Invoke([&] { OnPaint(this); });
        canvas_ = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
TGroupBox::TGroupBox(TComponent *owner) : TWinControl(owner, new QGroupBox) {}

void TGroupBox::SetCaption(const QString &caption)
{
    caption_ = caption;
    static_cast<QGroupBox *>(widget_)->setTitle(caption);
}

QSize TGroupBox::CaptionShortfall() const
{
    auto *box = static_cast<QGroupBox *>(widget_);
    if (box->title().isEmpty())
        return QSize(0, 0);
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    // The room runs from the label's corner to the box's right edge, with a height of at least
    // 1024 so that only the width can fall short. Only the across part is returned.
    const QRect room(label.left(), label.top(), box->width() - label.left(), std::max(label.height(), 1 << 10));
    return QSize(InkShortfall(box->font(), box->title(), room, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic).width(), 0);
}

QRect TGroupBox::AlignRect() const
{
    return widget_->contentsRect();
}

// ---------------------------------------------------------------------------------------------
TLabel::TLabel(TComponent *owner) : TControl(owner, new QLabel)
{
    static_cast<QLabel *>(widget_)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so a caption with "<" or "&" characters is shown as written and never taken as
    // rich text.
    static_cast<QLabel *>(widget_)->setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(const QString &caption)
{
    caption_ = caption;
    ShowCaption();
}

void TLabel::ShowCaption()
{
    auto *l = static_cast<QLabel *>(widget_);
    // The programs break lines with CR (or CR LF); the label shows each as a line break.
    QString shown = caption_;
    // CR LF is replaced first so that it becomes one break, not two: "a\r\nb" gives "a\nb".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (ellipsis_ == epPathEllipsis) {
        const QFontMetrics fm(l->font());
        const int room = l->contentsRect().width();
        const bool fits = fm.horizontalAdvance(shown) <= room;
        // The tooltip carries the full caption only while the shown text is shortened, and is
        // cleared once the caption fits.
        l->setToolTip(fits ? QString() : caption_);
        if (!fits) {
            // What comes before the first separator (the caption's own words and the root) and
            // the file name stay; the folders lose their start, the nearest folders show.
            auto separator = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
            int first = -1, last = -1;
            for (int i = 0; i < shown.size(); ++i)
                if (separator(shown[i])) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            // lead runs up to and including the first separator, and name follows the last one. In
            // "Save in C:\a\bb\ccc\f.txt", lead is "Save in C:\", name is "f.txt", and the folders
            // "a\bb\ccc\" lose their start first.
            const QString lead = shown.left(first + 1), name = shown.mid(last + 1);
            const int left = room - fm.horizontalAdvance(lead) - fm.horizontalAdvance(name);
            // Folder elision is used only when there are at least two separators and the room left
            // for the folders exceeds the width of "……/". Otherwise the whole text is cut in the
            // middle.
            if (first >= 0 && last > first && left > fm.horizontalAdvance(QStringLiteral("……/")))
                shown = lead + fm.elidedText(shown.mid(first + 1, last - first), Qt::ElideLeft, left) + name;
            else
                shown = fm.elidedText(shown, Qt::ElideMiddle, room);
        }
    }
    l->setText(shown);
    PlaceText();
}

void TLabel::PlaceText()
{
    auto *l = static_cast<QLabel *>(widget_);
    // tlCenter and tlBottom map directly; every other layout is treated as top.
    Qt::Alignment v = layout_ == tlCenter ? Qt::AlignVCenter : layout_ == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    // A single top-aligned line without wrapping, in a label lower than one text line, is centred
    // instead. The part cut off is then shared by the top and the bottom rather than all taken
    // from the bottom.
    if (layout_ == tlTop && !l->wordWrap() && !l->text().contains(QLatin1Char('\n')) &&
        l->contentsRect().height() < QFontMetrics(l->font()).height())
        v = Qt::AlignVCenter;
    // Only the vertical bits change; the horizontal alignment from SetAlignment is kept.
    l->setAlignment((l->alignment() & Qt::AlignHorizontal_Mask) | v);
}

void TLabel::SetEllipsisPosition(TEllipsisPosition e)
{
    ellipsis_ = e;
    ShowCaption();
}

void TLabel::SetBounds(int left, int top, int width, int height)
{
    TControl::SetBounds(left, top, width, height);
    // Path elision depends on the width, so the caption is shortened again. ShowCaption ends in
    // PlaceText, so the vertical placement follows either way.
    if (ellipsis_ != epNone)
        ShowCaption();
    else
        PlaceText();
}

void TLabel::ApplyFont()
{
    TControl::ApplyFont();
    // The font changes the text width and line height, so the same re-layout as in SetBounds
    // follows.
    if (ellipsis_ != epNone)
        ShowCaption();
    else
        PlaceText();
}

QSize TLabel::CaptionShortfall() const
{
    auto *l = static_cast<QLabel *>(widget_);
    // Measures the text as shown (possibly elided, with CR turned into LF), not caption_, in the
    // contents rectangle with the label's own alignment and wrapping.
    const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
    return InkShortfall(l->font(), l->text(), l->contentsRect(), flags);
}

void TLabel::SetAlignment(TAlignment a)
{
    auto *l = static_cast<QLabel *>(widget_);
    // Keeps the vertical bits chosen by PlaceText and replaces only the horizontal ones.
    Qt::Alignment v = l->alignment() & Qt::AlignVertical_Mask;
    l->setAlignment(v | (a == taCenter ? Qt::AlignHCenter : a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft));
}

void TLabel::SetLayout(TTextLayout t)
{
    layout_ = t;
    PlaceText();
}

void TLabel::SetWordWrap(bool w)
{
    static_cast<QLabel *>(widget_)->setWordWrap(w);
    PlaceText();
}

void TLabel::SetTransparent(bool t)
{
    // A transparent label fills no background, so the parent shows through around the text.
    widget_->setAutoFillBackground(!t);
}

// ---------------------------------------------------------------------------------------------
TEdit::TEdit(TComponent *owner) : TWinControl(owner, new QLineEdit)
{
    // textChanged also fires for SetText, so OnChange runs for changes made by the program as well
    // as by typing.
    QObject::connect(static_cast<QLineEdit *>(widget_), &QLineEdit::textChanged, [this] {
        if (OnChange)
            Invoke([&] { OnChange(this); });
    });
}

QString TEdit::Text() const
{
    return static_cast<QLineEdit *>(widget_)->text();
}

void TEdit::SetText(const QString &text)
{
    static_cast<QLineEdit *>(widget_)->setText(text);
}

bool TEdit::ReadOnly() const
{
    return static_cast<QLineEdit *>(widget_)->isReadOnly();
}

void TEdit::SetReadOnly(bool r)
{
    static_cast<QLineEdit *>(widget_)->setReadOnly(r);
}

void TEdit::SetMaxLength(int n)
{
    // A length of zero or less means the 32767-character limit.
    static_cast<QLineEdit *>(widget_)->setMaxLength(n > 0 ? n : 32767);
}

// ---------------------------------------------------------------------------------------------
TButton::TButton(TComponent *owner) : TWinControl(owner, new QPushButton)
{
    // Return or Enter presses the button that has the focus, as Space does.
    static_cast<QPushButton *>(widget_)->setAutoDefault(true);
    // clicked comes from the mouse, from the keyboard and from QAbstractButton::click alike, so
    // OnClick runs the same way for each.
    QObject::connect(static_cast<QPushButton *>(widget_), &QPushButton::clicked, [this] {
        if (OnClick)
            Invoke([&] { OnClick(this); });
    });
}

void TButton::SetCaption(const QString &caption)
{
    caption_ = caption;
    static_cast<QPushButton *>(widget_)->setText(caption);
}

QSize TButton::CaptionShortfall() const
{
    auto *b = static_cast<QPushButton *>(widget_);
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    return InkShortfall(b->font(), b->text(), room, Qt::AlignCenter | Qt::TextShowMnemonic);
}

void TButton::Click()
{
    // Ignored while the button is disabled or hidden, like a press by the operator.
    if (enabled_ && visible_)
        TControl::Click();
}

// ---------------------------------------------------------------------------------------------
TCheckBox::TCheckBox(TComponent *owner) : TWinControl(owner, new QCheckBox)
{
    // toggled also fires for SetChecked, so OnClick runs when the program changes the state.
    // Setting the state it already has emits nothing.
    QObject::connect(static_cast<QCheckBox *>(widget_), &QCheckBox::toggled, [this] {
        if (OnClick)
            Invoke([&] { OnClick(this); });
    });
}

void TCheckBox::SetCaption(const QString &caption)
{
    caption_ = caption;
    static_cast<QCheckBox *>(widget_)->setText(caption);
}

QSize TCheckBox::CaptionShortfall() const
{
    auto *c = static_cast<QCheckBox *>(widget_);
    QStyleOptionButton opt;
    opt.initFrom(c);
    opt.text = c->text();
    const QRect room = c->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, c);
    return InkShortfall(c->font(), c->text(), room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic);
}

bool TCheckBox::Checked() const
{
    return static_cast<QCheckBox *>(widget_)->isChecked();
}

void TCheckBox::SetChecked(bool checked)
{
    static_cast<QCheckBox *>(widget_)->setChecked(checked);
}

void TCheckBox::Click()
{
    // Flips the state; OnClick then follows through toggled.
    SetChecked(!Checked());
}

// ---------------------------------------------------------------------------------------------
TComboBox::TComboBox(TComponent *owner) : TWinControl(owner, new QComboBox)
{
    auto *c = static_cast<QComboBox *>(widget_);
    // Editable, but NoInsert means that typed text and Return never add items to the list.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    items_ = std::make_unique<ComboStrings>(c);
    // programmatic_ is true only inside SetText and SetItemIndex, so changes the program makes do
    // not run OnChange.
    auto fire = [this] {
        if (!programmatic_ && OnChange)
            Invoke([&] { OnChange(this); });
    };
    // activated comes only from choices in the list (or SelectByUser), not from setCurrentIndex.
    QObject::connect(c, &QComboBox::activated, fire);
    ConnectEdit();
}

void TComboBox::ConnectEdit()
{
    auto *c = static_cast<QComboBox *>(widget_);
    // The line edit exists only while the box is editable, so the old connection is dropped before
    // reconnecting to the current one, keeping at most one live connection.
    QObject::disconnect(editConnection_);
    if (c->lineEdit())
        editConnection_ = QObject::connect(c->lineEdit(), &QLineEdit::textEdited, [this] {
            if (!programmatic_ && OnChange)
                Invoke([&] { OnChange(this); });
        });
}

std::vector<QWidget *> TComboBox::InputWidgets() const
{
    auto *c = static_cast<QComboBox *>(widget_);
    // For the list-only style lineEdit() is null, so the second entry is then nullptr.
    return {widget_, c->lineEdit()};
}

QString TComboBox::Text() const
{
    return static_cast<QComboBox *>(widget_)->currentText();
}

void TComboBox::SetText(const QString &text)
{
    auto *c = static_cast<QComboBox *>(widget_);
    programmatic_ = true;
    // An exact, case-sensitive match selects that item. Without a match an editable box clears the
    // selection and shows the text. A list-only box without a match stays as it was.
    const int i = c->findText(text, Qt::MatchExactly);
    if (i >= 0)
        c->setCurrentIndex(i);
    else if (c->isEditable()) {
        c->setCurrentIndex(-1);
        c->setEditText(text);
    }
    programmatic_ = false;
}

int TComboBox::ItemIndex() const
{
    auto *c = static_cast<QComboBox *>(widget_);
    const int i = c->currentIndex();
    // In an editable box an item stays current while the operator edits the text. Once the text
    // differs, the index reads as -1: with "abc" current and "abd" typed, ItemIndex is -1.
    if (i >= 0 && c->isEditable() && c->itemText(i) != c->currentText())
        return -1;
    return i;
}

void TComboBox::SetItemIndex(int index)
{
    programmatic_ = true;
    // Index -1 clears the selection. OnChange stays silent, since activated does not fire for this
    // call and programmatic_ is set.
    static_cast<QComboBox *>(widget_)->setCurrentIndex(index);
    programmatic_ = false;
}

void TComboBox::SetStyle(TComboBoxStyle style)
{
    auto *c = static_cast<QComboBox *>(widget_);
    // Only csDropDown is editable; any other style gives a list-only box.
    c->setEditable(style == csDropDown);
    ConnectEdit();
}

void TComboBox::SelectByUser(int index)
{
    auto *c = static_cast<QComboBox *>(widget_);
    c->setCurrentIndex(index);
    // setCurrentIndex emits no activated, so it is emitted here and OnChange runs as for a choice
    // by the operator.
    emit c->activated(index);
}

void TComboBox::TypeByUser(const QString &text)
{
    auto *c = static_cast<QComboBox *>(widget_);
    if (c->lineEdit()) {
        c->lineEdit()->setText(text);
        // setText emits only textChanged; textEdited is emitted here to act as typing, which is
        // what ConnectEdit listens to.
        emit c->lineEdit()->textEdited(text);
    }
}

// ---------------------------------------------------------------------------------------------
TListBox::TListBox(TComponent *owner) : TWinControl(owner, new QListWidget)
{
    items_ = std::make_unique<ListStrings>(static_cast<QListWidget *>(widget_));
}

std::vector<QWidget *> TListBox::InputWidgets() const
{
    // Mouse input for the list's rows goes to the viewport, not the list widget itself.
    return {widget_, static_cast<QListWidget *>(widget_)->viewport()};
}

int TListBox::ItemIndex() const
{
    return static_cast<QListWidget *>(widget_)->currentRow();
}

void TListBox::SetItemIndex(int index)
{
    auto *l = static_cast<QListWidget *>(widget_);
    // Any index out of range clears the selection instead of failing.
    if (index < 0 || index >= l->count())
        l->setCurrentRow(-1);
    else
        l->setCurrentRow(index);
}

// ---------------------------------------------------------------------------------------------
TMemo::TMemo(TComponent *owner) : TWinControl(owner, new QPlainTextEdit)
{
    lines_ = std::make_unique<MemoStrings>(static_cast<QPlainTextEdit *>(widget_));
    auto *m = static_cast<QPlainTextEdit *>(widget_);
    // A memo's text starts close to its edge; Tab and Shift+Tab move the focus on.
    m->document()->setDocumentMargin(2);
    // Tab and Shift+Tab move the focus instead of inserting a tab character.
    m->setTabChangesFocus(true);
}

std::vector<QWidget *> TMemo::InputWidgets() const
{
    return {widget_, static_cast<QPlainTextEdit *>(widget_)->viewport()};
}

QSize TMemo::CaptionShortfall() const
{
    auto *m = static_cast<QPlainTextEdit *>(widget_);
    QWidget *view = m->viewport();
    QWidget *window = widget_->window();
    // The part of the text area the window shows (the memo may be wider than its window).
    const QRect shown = QRect(view->mapTo(window, QPoint(0, 0)), view->size()) & window->rect();
    const QFontMetrics fm(m->font());
    int widest = 0;
    for (const QString &line : m->toPlainText().split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    // The margin applies on both sides and is rounded up.
    const int margin = 2 * static_cast<int>(std::ceil(m->document()->documentMargin()));
    // Only the width counts: a widest line of 300 with margins of 4 in a visible width of 250
    // lacks 54.
    return QSize(std::max(0, widest + margin - shown.width()), 0);
}

void TMemo::SetScrollBars(TScrollStyle s)
{
    auto *m = static_cast<QPlainTextEdit *>(widget_);
    m->setHorizontalScrollBarPolicy(s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    m->setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    // Horizontal bars also switch wrapping off, so long lines can scroll. The other styles leave
    // the wrap mode as it was.
    if (s == ssHorizontal || s == ssBoth)
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
}

void TMemo::SetReadOnly(bool r)
{
    static_cast<QPlainTextEdit *>(widget_)->setReadOnly(r);
}

void TMemo::SetWordWrap(bool w)
{
    static_cast<QPlainTextEdit *>(widget_)->setLineWrapMode(w ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// ---------------------------------------------------------------------------------------------
TScrollBox::TScrollBox(TComponent *owner) : TWinControl(owner, new QScrollArea)
{
    area_ = static_cast<QScrollArea *>(widget_);
    content_ = new QWidget;
    area_->setWidget(content_);
    // The content is not resized with the view; UpdateRange sizes it from the children, which sets
    // the scroll range.
    area_->setWidgetResizable(false);
    content_->resize(0, 0);
}

QWidget *TScrollBox::ChildHost() const
{
    return content_;
}

QRect TScrollBox::AlignRect() const
{
    // The children align within the visible area, starting at the content's origin.
    return QRect(0, 0, area_->viewport()->width(), area_->viewport()->height());
}

std::vector<QWidget *> TScrollBox::InputWidgets() const
{
    return {widget_, area_->viewport(), content_};
}

int TScrollBox::HorzPosition() const
{
    return area_->horizontalScrollBar()->value();
}

int TScrollBox::VertPosition() const
{
    return area_->verticalScrollBar()->value();
}

void TScrollBox::UpdateRange()
{
    int w = 0, h = 0;
    for (TControl *c : controls_) {
        // Hidden children do not widen the scroll range.
        if (!c->Visible())
            continue;
        w = std::max(w, c->Left() + c->Width());
        h = std::max(h, c->Top() + c->Height());
    }
    // The content fills the viewport at least, so aligned children have room.
    w = std::max(w, area_->viewport()->width());
    h = std::max(h, area_->viewport()->height());
    // Children that reach 300×500 in a 400×300 viewport give content of 400×500, so only the
    // vertical range scrolls.
    content_->resize(w, h);
}

void TScrollBox::ChildBoundsChanged(TControl *)
{
    UpdateRange();
}

void TScrollBox::Resized()
{
    // The content is sized before the base class handles the resize.
    UpdateRange();
    TWinControl::Resized();
}

// ---------------------------------------------------------------------------------------------
class ImageWidget : public QWidget {
public:
    explicit ImageWidget(TImage *i) : image_(i) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (image_)
            image_->Paint(p);
    }

public:
    TImage *image_;
};

TImage::TImage(TComponent *owner) : TControl(owner, new ImageWidget(this)) {}

void TImage::SetPicture(const QImage &image)
{
    picture_ = image;
    Invalidate();
}

void TImage::Paint(QPainter &p)
{
    // With no picture nothing is drawn, and the widget shows its background.
    if (picture_.isNull())
        return;
    const QRect area = widget_->rect();
    QRect target(QPoint(0, 0), picture_.size());
    // Stretch with Proportional fits the picture while keeping its shape; Stretch alone fills the
    // whole area. Without Stretch, Proportional only shrinks a picture too large for the area:
    // 800×600 in 400×400 becomes 400×300.
    if (Stretch) {
        if (Proportional) {
            QSize s = picture_.size();
            s.scale(area.size(), Qt::KeepAspectRatio);
            target = QRect(QPoint(0, 0), s);
        } else {
            target = area;
        }
    } else if (Proportional && (picture_.width() > area.width() || picture_.height() > area.height())) {
        QSize s = picture_.size();
        s.scale(area.size(), Qt::KeepAspectRatio);
        target = QRect(QPoint(0, 0), s);
    }
    // The rectangle is centred on the area; without Center it stays at the top left.
    if (Center)
        target.moveCenter(area.center());
    // Smooth scaling is turned on only when the picture is drawn at a size other than its own.
    p.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != picture_.size());
    p.drawImage(target, picture_);
}

// ---------------------------------------------------------------------------------------------
TTrackBar::TTrackBar(TComponent *owner) : TWinControl(owner, new QSlider(Qt::Horizontal))
{
    auto *s = static_cast<QSlider *>(widget_);
    // The default range is 0 to 10.
    s->setRange(0, 10);
    s->setTickPosition(QSlider::TicksBelow);
    // valueChanged fires for SetPosition and SetRange as well, not only for dragging.
    QObject::connect(s, &QSlider::valueChanged, [this] {
        if (OnChange)
            Invoke([&] { OnChange(this); });
    });
}

int TTrackBar::Min() const { return static_cast<QSlider *>(widget_)->minimum(); }
int TTrackBar::Max() const { return static_cast<QSlider *>(widget_)->maximum(); }
void TTrackBar::SetRange(int min, int max) { static_cast<QSlider *>(widget_)->setRange(min, max); }
int TTrackBar::Position() const { return static_cast<QSlider *>(widget_)->value(); }
void TTrackBar::SetPosition(int position) { static_cast<QSlider *>(widget_)->setValue(position); }
void TTrackBar::SetFrequency(int f) { static_cast<QSlider *>(widget_)->setTickInterval(f); }
void TTrackBar::SetPageSize(int size) { static_cast<QSlider *>(widget_)->setPageStep(size); }

// ---------------------------------------------------------------------------------------------
TProgressBar::TProgressBar(TComponent *owner) : TWinControl(owner, new QProgressBar)
{
    static_cast<QProgressBar *>(widget_)->setTextVisible(false);
    Apply();
}

void TProgressBar::SetRange(int min, int max)
{
    min_ = min;
    // The maximum never goes below the minimum, and the position is pulled into the new range.
    // SetRange(5, 3) gives 5..5.
    max_ = std::max(min, max);
    position_ = std::clamp(position_, min_, max_);
    Apply();
}

void TProgressBar::SetPosition(int position)
{
    position = std::clamp(position, min_, max_);
    // Clamped first, so a value beyond the range lands on its end, and an unchanged position does
    // nothing.
    if (position == position_)
        return;
    position_ = position;
    // With an empty range the widget keeps the 0-of-0..1 setting made by Apply.
    if (max_ > min_)
        static_cast<QProgressBar *>(widget_)->setValue(position_);
}

void TProgressBar::Apply()
{
    // QProgressBar shows a busy animation for an empty range.
    auto *p = static_cast<QProgressBar *>(widget_);
    if (max_ > min_) {
        p->setRange(min_, max_);
        p->setValue(position_);
    } else {
        // An empty range such as 5..5 is shown as an empty bar of 0 to 1 rather than the busy
        // animation.
        p->setRange(0, 1);
        p->setValue(0);
    }
}

// ---------------------------------------------------------------------------------------------
TSpinEdit::TSpinEdit(TComponent *owner) : TWinControl(owner, new QSpinBox)
{
    ApplyRange();
    auto *s = static_cast<QSpinBox *>(widget_);
    auto fire = [this] {
        if (OnChange)
            Invoke([&] { OnChange(this); });
    };
    // Fires for SetValue and for the arrows as well as for typing.
    QObject::connect(s, &QSpinBox::valueChanged, fire);
    // An empty or incomplete text changes no value of the spin box, but it is a change of the
    // text: it fires OnChange too, and Value() reads it as MinValue.
    if (auto *edit = s->findChild<QLineEdit *>()) {
        QObject::connect(edit, &QLineEdit::textChanged, [s, fire] {
            // Only unacceptable text fires here; acceptable text changes the value and fires
            // through valueChanged, so one edit does not run OnChange twice.
            if (!s->hasAcceptableInput())
                fire();
        });
    }
}

std::vector<QWidget *> TSpinEdit::InputWidgets() const
{
    return {widget_};
}

void TSpinEdit::ApplyRange()
{
    auto *s = static_cast<QSpinBox *>(widget_);
    // Blocked so that a value clamped into the new range does not run OnChange.
    const QSignalBlocker b(s);
    // Equal limits (as both are at first) mean no limit: the box accepts the whole int range.
    if (min_ == max_)
        s->setRange(INT_MIN, INT_MAX);
    else
        s->setRange(min_, max_);
}

int TSpinEdit::Value() const
{
    auto *s = static_cast<QSpinBox *>(widget_);
    if (s->hasAcceptableInput())
        return s->value();
    bool ok = false;
    // Text outside the range still reads as its number, clamped: "12" with limits 0..10 gives 10.
    // Text that is no number gives MinValue, so an empty field reads as MinValue.
    int value = s->cleanText().trimmed().toInt(&ok, 10);
    if (!ok)
        value = min_;
    if (min_ != max_)
        value = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
    return value;
}

QString TSpinEdit::Text() const
{
    return static_cast<QSpinBox *>(widget_)->text();
}

void TSpinEdit::TypeByUser(const QString &text)
{
    // setText emits textChanged, so a text the spin box cannot accept fires OnChange as typing
    // would.
    if (auto *edit = widget_->findChild<QLineEdit *>())
        edit->setText(text);
}

void TSpinEdit::SetValue(int value)
{
    // Clamped the same way as Value(); with equal limits any int passes.
    if (min_ != max_)
        value = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
    static_cast<QSpinBox *>(widget_)->setValue(value);
}

void TSpinEdit::SetMinValue(int v)
{
    min_ = v;
    ApplyRange();
}

void TSpinEdit::SetMaxValue(int v)
{
    max_ = v;
    ApplyRange();
}

// ---------------------------------------------------------------------------------------------
TTimer::TTimer(TComponent *owner) : TComponent(owner), timer_(new QTimer)
{
    // The default interval is 1000 ms.
    timer_->setInterval(1000);
    QObject::connect(timer_, &QTimer::timeout, [this] { Fire(); });
}

TTimer::~TTimer()
{
    delete timer_;
}

int TTimer::Interval() const { return timer_->interval(); }

void TTimer::SetInterval(int ms)
{
    timer_->setInterval(ms);
    // Applies the enabled state again, so a running timer restarts with the new interval and a
    // non-positive interval stops it.
    SetEnabled(enabled_);
}

bool TTimer::Enabled() const { return enabled_; }

void TTimer::SetEnabled(bool e)
{
    enabled_ = e;
    // A timer with a non-positive interval stays stopped, though Enabled() still reports true.
    if (e && timer_->interval() > 0)
        timer_->start();
    else
        timer_->stop();
}

void TTimer::Fire()
{
    if (OnTimer)
        Invoke([&] { OnTimer(this); });
}

// ---------------------------------------------------------------------------------------------
TOpenDialog::TOpenDialog(TComponent *owner, bool save) : TComponent(owner), save_(save) {}

bool TOpenDialog::Execute()
{
    FileDialogRequest r;
    r.title = Title;
    r.filter = Filter;
    r.filterIndex = FilterIndex;
    r.initialDir = InitialDir;
    r.fileName = FileName;
    r.multiSelect = MultiSelect;
    r.save = save_;
    // Asks the current responder, which a ScriptedUi replaces in tests. An empty list means
    // cancel, and FileName and Files then keep their earlier values.
    const QStringList chosen = Ui().FileDialog(r);
    if (chosen.isEmpty())
        return false;
    Files = chosen;
    // With several files chosen, FileName is the first of them.
    FileName = chosen.first();
    return true;
}

} // namespace vcl
