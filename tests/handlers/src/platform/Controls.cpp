// Fixture: the platform layer runs the events it delivers.
void TButton::Click() {
    if (OnClick) OnClick(this);
}
