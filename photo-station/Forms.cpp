// Creation of every window of the photo station, in its fixed order.
#include "Forms.h"

void CreateAllForms()
{
    using vcl::Application;
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->CreateForm(Form3);
    Application->CreateForm(Form4);
    Application->CreateForm(Form5);
    Application->CreateForm(Form7);
    Application->CreateForm(Form9);
    Application->CreateForm(Form10);
    Application->CreateForm(Form11);
    Application->CreateForm(excelopen);
    Application->CreateForm(Form12);
    Application->CreateForm(Form13);
}
