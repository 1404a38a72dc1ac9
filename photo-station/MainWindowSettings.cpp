// The settings file "mysetfile.ini": section "程序参数" holds values of controls on six windows,
// section "鼠标参数" the slots of the two naming rules.
#include "Forms.h"
#include "MainWindowCrop.h"

#include "vcl/IniFile.h"
#include "vcl/Ui.h"
#include "win32/FileNames.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace vcl;

namespace {

// Both section names are used as given by every read and write below, so changing one would stop
// earlier files from being read back.
const QString kSection = QStringLiteral("程序参数");
const QString kSlots = QStringLiteral("鼠标参数");

enum class Kind { String, Integer, Boolean };

// One key of "程序参数" with its default and its accessors: String keys use defString with
// getString/setString, Integer and Boolean keys use defInt with getInt/setInt, and the unused pair
// stays nullptr. Boolean values travel as 0 or 1 through the int pair.
struct Setting {
    const char *key;
    Kind kind;
    const char *defString;
    int defInt;
    std::function<QString()> getString;
    std::function<void(const QString &)> setString;
    std::function<int()> getInt;
    std::function<void(int)> setInt;
};

// Binds a string key to an edit's text; the edit pointer is captured, so the edit must outlive the
// returned Setting.
Setting Text(const char *key, const char *def, TEdit *edit)
{
    return {key, Kind::String, def, 0, [edit] { return edit->Text(); },
            [edit](const QString &v) { edit->SetText(v); }, nullptr, nullptr};
}

Setting Int(const char *key, int def, std::function<int()> get, std::function<void(int)> set)
{
    return {key, Kind::Integer, nullptr, def, nullptr, nullptr, std::move(get), std::move(set)};
}

// The bool default is stored as 1 or 0 in defInt; the setter treats any non-zero value as checked.
Setting Bool(const char *key, bool def, TCheckBox *box)
{
    return {key, Kind::Boolean, nullptr, def ? 1 : 0, nullptr, nullptr, [box] { return box->Checked() ? 1 : 0; },
            [box](int v) { box->SetChecked(v != 0); }};
}

// Spin and Track only pick the int accessors of their control and pass them to Int.
Setting Spin(const char *key, int def, TSpinEdit *spin)
{
    return Int(key, def, [spin] { return spin->Value(); }, [spin](int v) { spin->SetValue(v); });
}

Setting Track(const char *key, int def, TTrackBar *bar)
{
    return Int(key, def, [bar] { return bar->Position(); }, [bar](int v) { bar->SetPosition(v); });
}

// The keys of "程序参数" in the order they are written and read.
std::vector<Setting> Settings(TForm1 *f)
{
    // Built anew on each call and reads the Form2, Form9, Form11, Form12 and Form13 globals, so
    // those windows must exist first. The format box comes before the crop box sizes, so
    // LoadSettings sets its text before the size check below. Its defaults of 390 by 480 match
    // "学籍照片" in the format table.
    return {
        {"m1.ComboBox1.Text", Kind::String, "学籍照片", 0, [f] { return f->ComboBox1->Text(); },
         [f](const QString &v) { f->ComboBox1->SetText(v); }, nullptr, nullptr},
        Int("m1.RzPanel1.Width", 390, [f] { return f->RzPanel1->Width(); }, [f](int v) { f->RzPanel1->SetWidth(v); }),
        Int("m1.RzPanel1.Height", 480, [f] { return f->RzPanel1->Height(); }, [f](int v) { f->RzPanel1->SetHeight(v); }),
        Int("m1.Image3.Width", 390, [f] { return f->Image3->Width(); }, [f](int v) { f->Image3->SetWidth(v); }),
        Int("m1.Image3.Height", 480, [f] { return f->Image3->Height(); }, [f](int v) { f->Image3->SetHeight(v); }),
        Text("m1.Edit2.Text", "", f->Edit2),
        Text("m1.Edit3.Text", "1.3倍", f->Edit3),
        Track("m1.TrackBar1.Position", 130, f->TrackBar1),
        Text("m2.Edit1.Text", "94", Form2->Edit1),
        Bool("m9.CheckBox1.Checked", true, Form9->CheckBox1),
        Bool("m9.CheckBox2.Checked", false, Form9->CheckBox2),
        Bool("m9.CheckBox3.Checked", true, Form9->CheckBox3),
        Text("m9.Edit3.Text", "FILE*", Form9->Edit3),
        Spin("m9.SpinEdit1.Value", 1, Form9->SpinEdit1),
        Text("m9.Edit4.Text", "", Form9->Edit4),
        Text("m9.Edit2.Text", "", Form9->Edit2),
        Track("m11.TrackBarRed.Position", 0, Form11->TrackBarRed),
        Track("m11.TrackBarGreen.Position", 0, Form11->TrackBarGreen),
        Track("m11.TrackBarBlue.Position", 0, Form11->TrackBarBlue),
        Bool("m11.CheckBox1.Checked", false, Form11->CheckBox1),
        Text("m12.Edit1.Text", "_", Form12->Edit1),
        Text("m12.Edit2.Text", "_", Form12->Edit2),
        Bool("m12.CheckBox1.Checked", true, Form12->CheckBox1),
        Spin("m12.SpinEdit1.Value", 3, Form12->SpinEdit1),
        Spin("m13.SpinEdit3.Value", 381, Form13->SpinEdit3),
        Spin("m13.SpinEdit4.Value", 60, Form13->SpinEdit4),
    };
}

// For example, rule 1, slot 2 and "col" give "strname1[2].col".
QString SlotKey(int rule, int n, const char *field)
{
    return QStringLiteral("strname%1[%2].%3").arg(rule).arg(n).arg(QString::fromLatin1(field));
}

} // namespace

// Rule 1 takes a single part in slot 5. Rule 2 takes parts in slots 3 to 5.
void TForm1::DefaultEmptyRules()
{
    // A rule the file holds comes back as it was saved; only a rule without any part (no file,
    // or a rule left empty) takes the default parts.
    const auto empty = [](const NamingSlot *rule) { return std::none_of(rule, rule + 6, SlotIsPart); };
    // A rule counts as empty when SlotIsPart holds for none of its six slots.
    if (empty(strname1)) {
        std::fill(strname1, strname1 + 6, NamingSlot{});
        strname1[5] = {2, 1};
    }
    if (empty(strname2)) {
        std::fill(strname2, strname2 + 6, NamingSlot{});
        strname2[3] = {5, 1};
        strname2[4] = {3, 2};
        strname2[5] = {0, 3};
    }
}

void TForm1::SaveSettings(const QString &path)
{
    // All keys go into one new file, made from the file as it was at the start of the save.
    TIniFile ini(path);
    // Writes go through the batch and reach the file only at Commit below.
    TIniFile::Batch batch(ini);
    for (const Setting &s : Settings(this)) {
        const QString key = QString::fromUtf8(s.key);
        switch (s.kind) {
        case Kind::String: batch.WriteString(kSection, key, s.getString()); break;
        case Kind::Integer: batch.WriteInteger(kSection, key, s.getInt()); break;
        case Kind::Boolean: batch.WriteBool(kSection, key, s.getInt() != 0); break;
        }
    }
    // Six slots per rule, two fields each: 24 keys in "鼠标参数".
    for (int n = 0; n < 6; ++n) {
        batch.WriteInteger(kSlots, SlotKey(1, n, "col"), strname1[n].col);
        batch.WriteInteger(kSlots, SlotKey(1, n, "sunxu"), strname1[n].sunxu);
        batch.WriteInteger(kSlots, SlotKey(2, n, "col"), strname2[n].col);
        batch.WriteInteger(kSlots, SlotKey(2, n, "sunxu"), strname2[n].sunxu);
    }
    batch.Commit();
}

void TForm1::LoadSettings(const QString &path)
{
    // Each missing key takes the Setting's default, so a missing file gives every default.
    TIniFile ini(path);
    try {
        for (const Setting &s : Settings(this)) {
            const QString key = QString::fromUtf8(s.key);
            switch (s.kind) {
            case Kind::String: s.setString(ini.ReadString(kSection, key, QString::fromUtf8(s.defString))); break;
            case Kind::Integer: s.setInt(ini.ReadInteger(kSection, key, s.defInt)); break;
            case Kind::Boolean: s.setInt(ini.ReadBool(kSection, key, s.defInt != 0) ? 1 : 0); break;
            }
        }
        // A crop box under 1 pixel (a damaged file) takes the size of the format the format box
        // names, or of the default format; a crop result under 1 pixel the crop box's size.
        if (RzPanel1->Width() < 1 || RzPanel1->Height() < 1) {
            // FindPhotoFormat for "学籍照片" always finds the table entry, so format is never null
            // when it is used below.
            const PhotoFormat *format = FindPhotoFormat(ComboBox1->Text());
            if (!format)
                format = FindPhotoFormat(QStringLiteral("学籍照片"));
            RzPanel1->SetHeight(format->height);
            RzPanel1->SetWidth(format->width);
        }
        // This runs after the crop box repair, so a damaged result size copies the repaired box
        // size.
        if (Image3->Width() < 1 || Image3->Height() < 1) {
            Image3->SetHeight(RzPanel1->Height());
            Image3->SetWidth(RzPanel1->Width());
        }
        // A missing slot reads as col -1 and sunxu 0. DefaultEmptyRules then refills any rule left
        // without a part.
        for (int n = 0; n < 6; ++n) {
            strname1[n].col = ini.ReadInteger(kSlots, SlotKey(1, n, "col"), -1);
            strname1[n].sunxu = ini.ReadInteger(kSlots, SlotKey(1, n, "sunxu"), 0);
            strname2[n].col = ini.ReadInteger(kSlots, SlotKey(2, n, "col"), -1);
            strname2[n].sunxu = ini.ReadInteger(kSlots, SlotKey(2, n, "sunxu"), 0);
        }
        DefaultEmptyRules();
        // This caption differs from CropAreaCaption. It reads as the format text, ":", and
        // width*height, for example "学籍照片:390*480".
        RzGroupBox2->SetCaption(ComboBox1->Text() + QStringLiteral(":") + QString::number(RzPanel1->Width()) +
                                QStringLiteral("*") + QString::number(RzPanel1->Height()));
    } catch (...) {
        // Both exits copy slot 5's sunxu into the click counters, so a failed load still leaves
        // the counters matching the slots read so far.
        clickcount1 = strname1[5].sunxu;
        clickcount2 = strname2[5].sunxu;
        throw;
    }
    clickcount1 = strname1[5].sunxu;
    clickcount2 = strname2[5].sunxu;
}

void TForm1::DeleteSettingsFile(const QString &path)
{
    if (!win32::AnyFileExists(path))
        return;
    // Clear read-only: give the owner write permission again. A link is removed as it is: what
    // it points to is not touched.
    QFile file(path);
    // setPermissions on a link would change the file it points to, so links are skipped.
    if (!QFileInfo(path).isSymLink())
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    // On failure, the message names the path so the operator can delete the file by hand.
    if (!file.remove()) {
        ShowMessage(QStringLiteral("恢复初始值失败！请找到") + path + QStringLiteral("文件删除即可."));
        return;
    }
    ShowMessage(QStringLiteral("所有参数恢复到初始值."));
}

void TForm1::Button4Click(TObject *)
{
    SaveSettings(SettingsPath());
}

// With no file, the same message shows with nothing deleted. This handler itself sets no control
// back to its default.
void TForm1::Button5Click(TObject *)
{
    const QString path = SettingsPath();
    if (!win32::AnyFileExists(path))
        ShowMessage(QStringLiteral("所有参数恢复到初始值."));
    else
        DeleteSettingsFile(path);
}
