// Fixture: a form binds its events to its handlers (one behind a condition),
// then runs handlers and events from code, also through copies of events,
// std::invoke and member pointers.
#include "form/Form.h"

TMF_Form::TMF_Form() {
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    Memo1->OnEnter = [this](TObject* s) { Edit1Change(s); };
    OnClose = [this](TObject*, TCloseAction& a) { a = caFree; };
    Edit2->OnChange = [this](TObject* s) {
        if (Visible()) Edit2Change(s);
    };
}

void TMF_Form::Button1Click(TObject*) { Refresh(); }
void TMF_Form::Edit1Change(TObject*) {}
void TMF_Form::Timer1Timer(TObject*) {}
void TMF_Form::FormShow(TObject*) {}
void TMF_Form::Edit2Change(TObject*) {}

void TMF_Form::Refresh() {
    // FormShow(this) in a comment is no call, nor is one in a string:
    const char* text = "Timer1Timer(nullptr)";
    FormShow(this);
    Timer1Timer(nullptr);
    Edit1->OnChange(this);
    Button1->Click();
    Button1Click(nullptr);
    if (Visible()) Edit1Change(this);
    if (Edit1->OnChange) Refresh();
    auto changed = Edit1->OnChange;
    changed(this);
    const auto shown = OnShow;
    std::invoke(Button1->OnClick, this);
    std::invoke(&TMF_Form::Timer1Timer, this, nullptr);
    void (TMF_Form::*step)(TObject*) = &TMF_Form::FormShow;
    (this->*step)(this);
    Edit2Change(this);
}

// Bindings through std::bind and through a lambda with specifiers, then their
// handlers and events run from code: through a copy made with braces, a call
// qualified with the class, and operator().
void TMF_Form::Bind() {
    Timer2->OnTimer = std::bind(&TMF_Form::Timer2Timer, this, std::placeholders::_1);
    Memo1->OnExit = [this](TObject* s) noexcept { Memo1Exit(s); };
    Edit3->OnChange = [this](TObject* s) mutable -> void { Edit3Change(s); };
}

void TMF_Form::Later() {
    auto h{Button1->OnClick};
    h(this);
    Button1->TControl::Click();
    Edit1->OnChange.operator()(this);
    Timer2Timer(nullptr);
    Memo1Exit(this);
    this->TMF_Form::Edit3Change(this);
}

// A pointer to an event, a helper's member bound to a handler and then run by
// the helper, and a form's own event by its bare name.
struct Helper {
    std::function<void(TObject*)> OnStep;
    void Step() { OnStep(nullptr); }
};

void TMF_Form::Indirect() {
    auto* p = &Button1->OnClick;
    (*p)(this);
    Helper helper;
    helper.OnStep = [this](TObject* s) { FormShow(s); };
    helper.Step();
    OnShow(this);
    if (OnShow) TForm::OnShow(this);
}
