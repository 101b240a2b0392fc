// Fixture: a form's handlers and an operation, declared.
#pragma once

// The methods taking a TObject* sender have the void(TObject*) shape of TNotifyEvent, so they can
// serve the inherited control, timer and form events.
class TMF_Form : public TForm {
public:
    TMF_Form();
    void Button1Click(TObject* Sender);
    void Edit1Change(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void FormShow(TObject* Sender);
    void Edit2Change(TObject* Sender);
    void Timer2Timer(TObject* Sender);
    void Memo1Exit(TObject* Sender);
    void Edit3Change(TObject* Sender);
    // Refresh through Indirect take no sender, so none fits a TNotifyEvent as it stands.
    void Refresh();
    void Bind();
    void Later();
    void Indirect();
};
