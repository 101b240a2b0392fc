// The About box: the product's banner, its version and a link to its home page.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TMF_About : public TForm {
public:
    explicit TMF_About(TComponent* owner);

    TPanel* Panel1;   // the bordered panel at the top
    TLabel* Image1;   // the banner (259 x 75)
    TLabel* Label1;   // "Version 1.6"
    TLabel* Label2;   // the home-page link
    TButton* Button1;   // "OK"

    void Label2Click(TObject* Sender);
    // The link's target, in the desktop's browser.
    void OpenHomePage();
    void Label2MouseMove(TObject* Sender, int X, int Y);
    void Label2MouseDown(TObject* Sender, TMouseButton Button, int X, int Y);
    void Label2MouseUp(TObject* Sender, TMouseButton Button, int X, int Y);
    void FormMouseMove(TObject* Sender, int X, int Y);
    // The link looks as it does when the pointer is not over it.
    void UnhoverLink();
    void Panel1MouseMove(TObject* Sender, int X, int Y);
    void FormClose(TObject* Sender, TCloseAction& Action);
};
