// Timers, panels, labels, buttons and edits.
#pragma once

#include <string>

#include "platform/vcl/Controls.h"

class QTimer;

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    TNotifyEvent OnTimer;

private:
    void Apply();
    QTimer* timer_;
    bool enabled_ = true;
    int interval_ = 1000;
};

class TPanel : public TCustomPanel {
public:
    explicit TPanel(TComponent* owner);
    void SetCaption(const std::string& caption) override;
};

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);
    void SetCaption(const std::string& caption) override;
    // On: the caption breaks into lines at the label's width, which stays as
    // the form set it (off: the label widens to a caption wider than it).
    void SetWordWrap(bool v);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor c);
    bool FontUnderline() const { return underline_; }
    void SetFontUnderline(bool u);
    // A size in points (0 keeps the default) and bold.
    void SetFontSize(int points, bool bold = false);
    // ---- font name and style (DialogCtrls.cpp) ----
    std::string FontName() const;
    void SetFontName(const std::string& name);
    bool FontBold() const;
    bool FontItalic() const;
    void SetFontStyle(bool bold, bool italic, bool underline);

private:
    void ApplyFont();
    TColor fontColor_ = clWindowText;
    bool underline_ = false;
};

// A plain multi-line text pane. Text() has CR LF line ends, as the class
// library's memo gives them; SetText takes CR LF, LF or CR.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner);
    std::string Text() const;
    void SetText(const std::string& text);
    bool ReadOnly() const;
    void SetReadOnly(bool v);
    void SetWordWrap(bool v);
    // ---- lines and change event (EditCtrls.cpp) ----
    // The lines, as the class library counts them: an empty memo has none and
    // a final empty line (after a last line end) is not counted.
    int LineCount() const;
    // Line i without its line end; the empty text beyond the last line.
    std::string Lines(int i) const;
    // Runs on every change of the text, by the user or the program.
    TNotifyEvent OnChange;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    void SetCaption(const std::string& caption) override;
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r) { modalResult_ = r; }
    // A cancel button is clicked by Escape pressed anywhere in its form
    // (while it is visible and enabled) when the focused control leaves the key.
    bool Cancel() const { return cancel_; }
    void SetCancel(bool v) { cancel_ = v; }
    // The default button is clicked by Enter pressed anywhere in its form
    // (while it is visible and enabled) when the focused control leaves the key.
    bool Default() const { return default_; }
    void SetDefault(bool v);
    void Click() override;

private:
    int modalResult_ = 0;
    bool cancel_ = false;
    bool default_ = false;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);
    std::string Text() const;
    void SetText(const std::string& text);
    TNotifyEvent OnChange;
    // ---- length limit and read-only state (DialogCtrls.cpp) ----
    void SetMaxLength(int n);
    bool ReadOnly() const;
    void SetReadOnly(bool v);
    // Shows every typed character as a mask character (a password box).
    void SetPasswordMode(bool v);
    // ---- look and keys of a search field (ExtCtrls.cpp) ----
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor c);
    void SetFontBold(bool bold);
    // A key typed in the field; the Enter key arrives as 13.
    std::function<void(TObject* Sender, char& Key)> OnKeyPress;
    // ---- background colour (EditCtrls.cpp) ----
    TColor Color() const { return color_; }
    void SetColor(TColor c);

private:
    TColor fontColor_ = clWindowText;
    TColor color_ = clWindow;
};

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner);
    void SetCaption(const std::string& caption) override;
    bool Checked() const;
    void SetChecked(bool v);
};
