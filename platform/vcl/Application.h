// The application: forms in creation order, the message loop, the error box, Qt's Chinese texts.
#pragma once

#include "Controls.h"
#include "base/Exception.h"

#include <QString>

#include <functional>
#include <vector>

namespace vcl {

class TApplication {
public:
    QString Title;
    TForm *MainForm = nullptr;

    // Creates a form: the reference is set before the creation handler runs; the first form
    // created becomes the main window.
    template <class T>
    void CreateForm(T *&reference)
    {
        reference = new T(nullptr);
        forms_.push_back({reference, [&reference] { reference = nullptr; }});
        if (!MainForm)
            MainForm = reference;
        reference->AfterConstruction();
    }

    // Shows the main window and runs the message loop until it closes; then destroys the forms
    // in the reverse order of their creation.
    int Run();
    // Ends the message loop (the main window closed).
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Destroys every form, the last created first.
    void DestroyForms();

    // The default error box: title, stop icon, the exception's text, followed by "." when its
    // last character sorts after "."; the program goes on.
    void ShowException(const std::exception &e);

private:
    struct Created {
        TForm *form;
        std::function<void()> clear;
    };
    std::vector<Created> forms_;
    bool terminated_ = false;
};

extern TApplication *Application;

// Loads Qt's own Chinese texts (buttons, file, folder and print dialogs) for the running
// application; false when the translation files are missing.
bool InstallQtTranslations();

// Folder of the program's executable, without a trailing separator.
QString ProgramFolder();
// Tests point the program folder at a temporary one; "" restores the executable's.
void SetProgramFolder(const QString &folder);

} // namespace vcl
