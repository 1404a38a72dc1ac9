// The fixture of the sheet printer's tests: its windows, a recording record sheet, test photos.
#pragma once

#include "MainWindow.h"
#include "RecordSheet.h"

#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"
#include "vcl/ScriptedUi.h"
#include "win32/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A record sheet that records what a print run hands it instead of printing.
class RecordingReport : public TQR {
public:
    struct Output {
        QString kind; // "print" or "preview"
        QString date;
        QStringList values; // in grid order
        QImage photo;
        bool controlsEnabled = true; // any of the four run controls enabled at that moment
        report::Page page;           // the sheet as laid out for this output
    };
    std::vector<Output> outputs;
    std::function<void()> onOutput;
    // The real outputs, for runs that must reach the report engine.
    bool passThrough = false;

    void DirectPrint(QWidget *parent) override
    {
        Record(QStringLiteral("print"));
        if (passThrough)
            TQR::DirectPrint(parent);
    }
    void ShowPreview(QWidget *parent) override
    {
        Record(QStringLiteral("preview"));
        if (passThrough)
            TQR::ShowPreview(parent);
    }
    QStringList Names() const
    {
        QStringList names;
        for (const Output &o : outputs)
            names << o.values.value(1);
        return names;
    }

private:
    void Record(const QString &kind)
    {
        Output o;
        o.kind = kind;
        o.date = QSj().text;
        o.values = QStringList(kValueCount);
        for (int i = 1; i <= kValueCount; ++i)
            o.values[ValueColumn(i)] = q(i).text;
        o.photo = QRImage1().picture;
        o.page = page();
        o.controlsEnabled = Main->Button1->Enabled() || Main->BitBtn1->Enabled() || Main->Sg->Enabled()
                            || Main->BitBtn2->Enabled();
        outputs.push_back(o);
        if (onOutput)
            onOutput();
    }
};

// The sheet printer's main window and record sheet with a registry store in a temporary folder,
// a fixed screen and a scripted responder for every box.
class SheetwrightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("registry")));
        win32::SetRegistryFolder(dir.filePath(QStringLiteral("registry")));
        vcl::SetScreenOverride(1366, 768, 96);
    }

    void TearDown() override
    {
        vcl::Application->DestroyForms();
        delete QR;
        QR = nullptr;
        report = nullptr;
        PhotoFolder.clear();
        RowValues = RosterRow();
        UserInfo = TUserInfo();
        vcl::SetScreenOverride(-1, -1, -1);
        win32::SetRegistryFolder(QString());
    }

    // Creates both windows as the program does and shows the main window.
    void Start()
    {
        vcl::Application->CreateForm(Main);
        report = new RecordingReport();
        QR = report;
        Main->ShowForm();
    }

    QString StorePath() const { return dir.filePath(QStringLiteral("registry/registry-software-info.json")); }

    void WriteStore(const QByteArray &json) const
    {
        QFile f(StorePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }

    // Imports a workbook as the operator does: the button, then the file in the dialog.
    void Import(const QString &path)
    {
        ui.files.push_back({path});
        Main->Button1->Click();
    }

    // Puts students into the grid: each row the name, the identity-card number, the class and the
    // enrolment month; every other value names its row and column.
    void FillGrid(const std::vector<std::array<const char *, 4>> &students)
    {
        Main->Sg->SetRowCount(static_cast<int>(students.size()) + 1);
        for (std::size_t i = 0; i < students.size(); ++i) {
            QStringList row;
            for (int c = 0; c < kRosterColumnCount; ++c)
                row << QStringLiteral("r%1c%2").arg(i + 1).arg(c);
            row[kNameColumn] = QString::fromUtf8(students[i][0]);
            row[kIdNumberColumn] = QString::fromUtf8(students[i][1]);
            row[kClassColumn] = QString::fromUtf8(students[i][2]);
            row[kEnrolmentColumn] = QString::fromUtf8(students[i][3]);
            Main->Sg->SetRow(static_cast<int>(i) + 1, row);
        }
    }

    bool RunControlsEnabled() const
    {
        return Main->Button1->Enabled() && Main->BitBtn1->Enabled() && Main->Sg->Enabled()
               && Main->BitBtn2->Enabled();
    }

    QTemporaryDir dir;
    vcl::ScriptedUi ui;
    RecordingReport *report = nullptr;
};

enum class Colour { None, Red, Green, Blue, Other };

// Writes a solid-coloured JPEG photo, creating its folder.
inline void WritePhoto(const QString &path, Colour colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    graphics::Bitmap bitmap(30, 40);
    switch (colour) {
    case Colour::Red: bitmap.Fill(0, 0, 255); break;
    case Colour::Green: bitmap.Fill(0, 255, 0); break;
    default: bitmap.Fill(255, 0, 0); break;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(graphics::EncodeJpeg(bitmap, 90));
}

// The colour of a decoded photo, by its dominant channel.
inline Colour ColourOf(const QImage &image)
{
    if (image.isNull())
        return Colour::None;
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
        return Colour::Red;
    if (c.green() > 200 && c.red() < 60 && c.blue() < 60)
        return Colour::Green;
    if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
        return Colour::Blue;
    return Colour::Other;
}

inline const char *ColourName(Colour c)
{
    switch (c) {
    case Colour::Red: return "red";
    case Colour::Green: return "green";
    case Colour::Blue: return "blue";
    case Colour::Other: return "other";
    default: return "none";
    }
}
