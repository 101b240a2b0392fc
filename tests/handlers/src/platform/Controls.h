// Fixture: the events the platform layer's controls and forms deliver.
#pragma once

#include <functional>

struct TObject {};
enum TCloseAction { caNone, caFree };
using TNotifyEvent = std::function<void(TObject*)>;

struct TControl : TObject {
    TNotifyEvent OnClick, OnChange, OnEnter, OnExit;
    void Click();
};
struct TTimer : TObject {
    TNotifyEvent OnTimer;
};
struct TForm : TControl {
    TNotifyEvent OnShow;
    std::function<void(TObject*, TCloseAction&)> OnClose;
    bool Visible() const;
};
