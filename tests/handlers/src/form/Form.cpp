// Fixture: a form binds its events to its handlers, then runs handlers and
// events from code.
#include "form/Form.h"

TMF_Form::TMF_Form() {
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    Memo1->OnEnter = [this](TObject* s) { Edit1Change(s); };
    OnClose = [this](TObject*, TCloseAction& a) { a = caFree; };
}

void TMF_Form::Button1Click(TObject*) { Refresh(); }
void TMF_Form::Edit1Change(TObject*) {}
void TMF_Form::Timer1Timer(TObject*) {}
void TMF_Form::FormShow(TObject*) {}

void TMF_Form::Refresh() {
    // FormShow(this) in a comment is no call, nor is one in a string:
    const char* text = "Timer1Timer(nullptr)";
    FormShow(this);
    Timer1Timer(nullptr);
    Edit1->OnChange(this);
    Button1->Click();
    Button1Click(nullptr);
    if (Visible()) Edit1Change(this);
}
