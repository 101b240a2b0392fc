/*
 * Builds the About box in code: a fixed-size dialog with a bordered panel that holds a large
 * banner label, a version label and a blue home-page link, plus an OK button. The link acts like a
 * hyperlink through its mouse handlers. Moving over it underlines it and shows the hand cursor,
 * pressing turns it red, and releasing the left button inside it opens the home page. Moving over
 * the panel or the bare form takes the hover look away again, and closing frees the form.
 */
#include "shell/About.h"

#include "platform/win/Shell.h"
#include "mainbar/WebAddresses.h"

TMF_About::TMF_About(TComponent* owner) : TForm(owner) {
    SetName("MF_About");
    SetCaption("About Vostrane");
    const int w = 283, h = 170;
    // A fixed-size dialog whose client area holds the panel and the button
    // (the frame comes around it), centred on the desktop.
    SetBorderStyle(bsDialog);
    SetFixedClientSize(w, h);
    // Width() and Height() are read after the client size is fixed, so the centring uses the
    // framed size of the dialog.
    SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2, Width(), Height());

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetBounds(8, 8, 267, 120);

    Image1 = new TLabel(this);
    Image1->SetName("Image1");
    Image1->SetParent(Panel1);
    Image1->SetBounds(4, 4, 259, 75);
    Image1->SetCaption("Vostrane");
    Image1->SetFontSize(28, true);

    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(Panel1);
    Label1->SetBounds(8, 80, 250, 16);
    Label1->SetCaption("Version 1.6");

    Label2 = new TLabel(this);
    Label2->SetName("Label2");
    Label2->SetParent(Panel1);
    Label2->SetBounds(8, 98, 250, 16);
    Label2->SetCaption(Web::HomePage);
    Label2->SetFontColor(clBlue);

    Button1 = new TButton(this);
    Button1->SetName("Button1");
    Button1->SetParent(this);
    Button1->SetCaption("OK");
    // (283 - 75) / 2 = 104 centres the 75-wide button in the 283-wide client area.
    Button1->SetBounds((w - 75) / 2, 136, 75, 25);
    Button1->SetDefault(true);   // Enter closes the box as "OK" does
    Button1->OnClick = [this](TObject*) { Close(); };

    Label2->OnClick = [this](TObject* s) { Label2Click(s); };
    Label2->OnMouseMove = [this](TObject* s, int x, int y) { Label2MouseMove(s, x, y); };
    Label2->OnMouseDown = [this](TObject* s, TMouseButton b, int x, int y) { Label2MouseDown(s, b, x, y); };
    Label2->OnMouseUp = [this](TObject* s, TMouseButton b, int x, int y) { Label2MouseUp(s, b, x, y); };
    Panel1->OnMouseMove = [this](TObject* s, int x, int y) { Panel1MouseMove(s, x, y); };
    OnMouseMove = [this](TObject* s, int x, int y) { FormMouseMove(s, x, y); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    DoCreate();
}

void TMF_About::Label2Click(TObject*) { OpenHomePage(); }

void TMF_About::OpenHomePage() { ShellExecuteA("open", Web::HomePage); }

void TMF_About::Label2MouseMove(TObject*, int, int) {
    Label2->SetFontUnderline(true);
    Label2->SetCursor(crHandPoint);
}

void TMF_About::Label2MouseDown(TObject*, TMouseButton, int, int) { Label2->SetFontColor(clRed); }

void TMF_About::Label2MouseUp(TObject*, TMouseButton Button, int X, int Y) {
    // The red pressed colour is reset before the release point is checked, so it goes back to blue
    // even when the release falls outside the link.
    Label2->SetFontColor(clBlue);
    // A left press released over the link is its click.
    if (Button == mbLeft && X >= 0 && Y >= 0 && X < Label2->Width() && Y < Label2->Height()) OpenHomePage();
}

void TMF_About::FormMouseMove(TObject*, int, int) { UnhoverLink(); }

void TMF_About::UnhoverLink() {
    Label2->SetFontUnderline(false);
    Label2->SetCursor(crArrow);
}

void TMF_About::Panel1MouseMove(TObject*, int, int) { UnhoverLink(); }

// caFree makes the form free itself when it closes, so a caller that creates it with new does not
// delete it.
void TMF_About::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }
